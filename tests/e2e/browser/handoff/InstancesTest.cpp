// Two browsers of one installation running at the same time, as from two terminals: each is a
// real process on the same home directory. Browser A starts a copy and then waits in its DOS
// shell (the probe waits for a flag file) while the test runs browser B, or changes
// TagFile.LST, or A's shell kills A with SIGKILL.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "ChildRun.h"

using namespace calvotest;

namespace {

// C:\SRCA and C:\SRCB with two drawings each, an empty C:\DST. The tree of C:\ is \, CALVO,
// DOS, DST, SRCA, SRCB: from SRCA one Up highlights DST, from SRCB two.
void TwoSources(ChildDrive& b) {
    b.tmp().write("c/SRCA/A1.DWG", "drawing a1");
    b.tmp().write("c/SRCA/A2.DWG", "drawing a2");
    b.tmp().write("c/SRCB/B1.DWG", "drawing b1");
    b.tmp().write("c/SRCB/B2.DWG", "drawing b2");
    b.dir("DST");
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// After the browsers have ended, the home directory holds no hold and no swap file.
void ExpectNoHoldLeft(const ChildDrive& b) {
    for (const std::string& n : Names(b.homeDir())) {
        EXPECT_EQ(n.find(".hold"), std::string::npos) << n;
        EXPECT_EQ(n.find(".$$$"), std::string::npos) << n;
    }
}

// Browser A: all files of C:\SRCA tagged, "Copy", DST highlighted, then Alt-O: the probe
// shell waits for the flag file. `after` are its keys once the shell has ended.
class BrowserA {
public:
    BrowserA(ChildDrive& b, const std::string& after, bool killedInShell = false) : b_(b) {
        b.state("C:\\SRCA\\");
        ChildSettings s;
        s.env["PROBE_WAITFOR"] = flag().string();
        if (killedInShell) s.env["PROBE_KILLPARENT"] = "1";
        run_ = std::async(std::launch::async, [&b, s, after] {
            return b.runWith("<Space><Alt-C><idle>C<idle><Up><idle><Alt-O><idle>Y<idle>" + after, s);
        });
    }
    // A test that stops early still lets A end at once.
    ~BrowserA() {
        if (run_.valid()) Finish();
    }
    // Waits until A is in its shell, with its copy pending.
    bool InShell() const {
        for (int i = 0; i < 3000 && b_.reports().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !b_.reports().empty();
    }
    // Ends A's shell and A's run.
    RunResult Finish() {
        WriteFile(flag(), "");
        return run_.get();
    }

private:
    fs::path flag() const { return b_.root() / "shell-may-end"; }
    ChildDrive& b_;
    std::future<RunResult> run_;
};

// The rest of a browser's run after a copy's completion box: Enter, then leave.
constexpr const char* CompleteAndLeave = "<snap complete><Enter><idle><Esc><idle><Esc>";

// B starts its own copy while A's is pending: B is told that the list is in use and A's list
// stays; A then copies exactly its own files. (With one list for both, B overwrote it and A
// copied B's files.)
TEST(TwoBrowsers, ASecondBrowserNeverTakesThePendingListOfTheFirst) {
    ChildDrive b;
    TwoSources(b);
    BrowserA a(b, std::string("<snap aback><Alt-C><idle>N<idle>") + CompleteAndLeave);
    ASSERT_TRUE(a.InShell());
    const std::string listOfA = b.homeFile("TagFile.LST");
    EXPECT_EQ(listOfA, "2\r\nA1.DWG\r\nA2.DWG\r\n");

    b.state("C:\\SRCB\\");
    RunResult rb = b.runWith("<Space><Alt-C><idle><snap inuse><Enter><idle><Esc><idle><Esc>", ChildSettings{});
    EXPECT_EQ(rb.exitCode, 0) << rb.stderrText;
    const Snapshot& inUse = rb.snap("inuse");
    EXPECT_EQ(inUse.text(23, 11, 23), "  TagFile.LST Is in Use") << ScreenText(rb, "inuse");
    EXPECT_EQ(inUse.text(23, 12, 22), "  by Another Calvorine");
    EXPECT_EQ(b.homeFile("TagFile.LST"), listOfA);

    RunResult ra = a.Finish();
    EXPECT_EQ(ra.exitCode, 0) << ra.stderrText;
    EXPECT_EQ(ra.snap("complete").text(23, 11, 17), "Copy Complete ...") << ScreenText(ra, "complete");
    EXPECT_EQ(Names(b.c() / "DST"), (std::vector<std::string>{"A1.DWG", "A2.DWG"}));
    EXPECT_EQ(Names(b.c() / "SRCB"), (std::vector<std::string>{"B1.DWG", "B2.DWG"}));
    EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));
    ExpectNoHoldLeft(b);
}

// A list that another program changed while the copy was pending is not acted on: A says so,
// copies nothing and leaves the list to whoever wrote it.
TEST(TwoBrowsers, AListChangedByAnotherProgramIsNotActedOn) {
    ChildDrive b;
    TwoSources(b);
    BrowserA a(b, "<Alt-C><idle>N<idle><snap changed><Enter><idle><Esc><idle><Esc>");
    ASSERT_TRUE(a.InShell());
    const std::string other = "1\r\nB1.DWG\r\n";
    WriteFile(b.homePath("TagFile.LST"), other);
    RunResult ra = a.Finish();
    EXPECT_EQ(ra.exitCode, 0) << ra.stderrText;
    const Snapshot& changed = ra.snap("changed");
    EXPECT_EQ(changed.text(23, 11, 25), "  TagFile.LST Was Changed") << ScreenText(ra, "changed");
    EXPECT_EQ(changed.text(23, 12, 20), "  by Another Program");
    EXPECT_TRUE(Names(b.c() / "DST").empty());
    EXPECT_EQ(b.homeFile("TagFile.LST"), other);
}

// A browser killed with SIGKILL while its copy is pending holds nothing: the next browser
// starts its own copy at once (over the list the killed one left) and copies its own files.
TEST(TwoBrowsers, ABrowserKilledWhileACopyIsPendingHoldsNothing) {
    ChildDrive b;
    TwoSources(b);
    BrowserA a(b, "", /*killedInShell=*/true);
    ASSERT_TRUE(a.InShell());
    RunResult ra = a.Finish();
    EXPECT_EQ(ra.exitCode, -1) << "killed";
    EXPECT_EQ(b.homeFile("TagFile.LST"), "2\r\nA1.DWG\r\nA2.DWG\r\n");

    b.state("C:\\SRCB\\");
    RunResult rb = b.runWith(std::string("<Space><Alt-C><idle><snap ask>C<idle><Up><Up><idle><Alt-C><idle>N<idle>") +
                                 CompleteAndLeave,
                             ChildSettings{});
    EXPECT_EQ(rb.exitCode, 0) << rb.stderrText;
    EXPECT_EQ(rb.snap("ask").text(23, 11, 20), "Copy or Move files? ") << ScreenText(rb, "ask");
    EXPECT_EQ(Names(b.c() / "DST"), (std::vector<std::string>{"B1.DWG", "B2.DWG"}));
    EXPECT_FALSE(b.hasHomeFile("TagFile.LST"));
    // B took over what the killed browser left behind, and removed it when it ended.
    ExpectNoHoldLeft(b);
}

}  // namespace
