// The help window (F1) and the help text in the viewer, run headless; and the shipped help
// index and text, which must agree with each other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ChildRun.h"

using namespace calvotest;

namespace {

struct Topic {
    int page = 0, column = 0, row = 0;
    std::string label, description;
};

std::vector<Topic> ReadIndex(const fs::path& file) {
    std::vector<std::string> lines = SplitLines(ReadFile(file));
    std::vector<Topic> topics;
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        Topic t;
        std::istringstream(lines[i]) >> t.page >> t.column >> t.row;
        t.label = lines[i + 1].substr(0, 8);
        t.description = lines[i + 2].substr(0, 30);
        topics.push_back(t);
    }
    return topics;
}

const std::vector<Topic>& Shipped() {
    static const std::vector<Topic> topics = ReadIndex(DistDir() / "CALVOHLP.DAT");
    return topics;
}

// The topic (1-24) whose label shows in the normal colours, 0 when none does.
int HighlightedTopic(const Snapshot& s, const std::vector<Topic>& topics = Shipped()) {
    int found = 0;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const Topic& t = topics[i];
        if (s.attr(t.column, t.row) == NormalAttr) {
            EXPECT_EQ(found, 0) << "two highlighted topics";
            found = static_cast<int>(i) + 1;
        }
    }
    return found;
}

// The browser on C:\ACAD\ with DWG highlighted, NOTES.TXT in DWG.
void HelpDrive(ChildDrive& b) {
    b.tmp().write("c/ACAD/DWG/NOTES.TXT", "notes\r\n");
    b.state("C:\\ACAD\\DWG\\");
}

constexpr const char* Leave = "<idle><Esc><idle><Esc>";

TEST(HelpIndex, TwentyFourTopicsInsideTheBoxEachOnAPageThatExplainsIt) {
    const std::vector<Topic>& topics = Shipped();
    ASSERT_EQ(topics.size(), 24u);
    const std::vector<std::string> text = SplitLines(ReadFile(DistDir() / "CALVOHLP.TXT"));
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const Topic& t = topics[i];
        SCOPED_TRACE("topic " + std::to_string(i + 1) + " " + t.label);
        // Labels of topics 1-12 in one column, 13-24 in the other, one row each, all inside
        // the box (3, 9)-(75, 22).
        EXPECT_EQ(t.column, i < 12 ? topics[0].column : topics[12].column);
        EXPECT_EQ(t.row, 10 + static_cast<int>(i % 12));
        EXPECT_GE(t.column, 4);
        EXPECT_LE(t.column + 9 + static_cast<int>(t.description.size()) - 1, 74);
        if (i < 12) {
            EXPECT_LT(t.column + 9 + static_cast<int>(t.description.size()), topics[12].column);
        }
        EXPECT_FALSE(t.label.empty());
        EXPECT_LE(t.label.size(), 8u);
    }
    // Every page of the text holds 23 lines of at most 78 characters, so that each starts
    // where the viewer starts a page.
    EXPECT_EQ(text.size() % 23, 0u);
    for (std::size_t n = 0; n < text.size(); ++n) EXPECT_LE(text[n].size(), 80u) << "line " << n + 1;
}

TEST(HelpIndex, TheViewerShowsEachTopicsPageWithItsLabelInTheHeading) {
    TempDir tmp;
    tmp.mkdir("c");
    fs::copy_file(DistDir() / "CALVOHLP.TXT", tmp.path() / "c" / "CALVOHLP.TXT");
    for (const Topic& t : Shipped()) {
        SCOPED_TRACE(t.label);
        RunOptions o;
        o.program = "SKIMMO.EXE";
        o.args = {"C:\\CALVOHLP.TXT", "/P", std::to_string(t.page)};
        o.keys = "<snap page><Esc>";
        o.drivesSetting = "C=" + (tmp.path() / "c").string();
        o.env["CALVO_VIDEO"] = "colour";
        RunResult r = RunHeadless(o);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        const std::string heading = r.snap("page").row(2);
        EXPECT_NE(heading.find(t.label), std::string::npos) << heading;
        EXPECT_EQ(r.snap("page").attr(1, 2), 0x1B);  // the heading is highlighted
    }
}

// What the help says about a full disk names the message the browser really shows: copying
// a file to a drive that cannot hold it.
TEST(HelpText, AFullDiskIsExplainedByTheMessageItGives) {
    BrowserDrive b("d");
    b.file("SRC/A.TXT", 100);
    b.state("C:\\SRC\\");
    b.secondDriveOptions(":full=60");
    RunResult r = b.run("<Space><Alt-C>C<Alt-D>d<idle><Alt-C><idle>N<snap err>");
    ASSERT_TRUE(r.has("err")) << r.stderrText;
    const std::string shown = Trimmed(r.snap("err").text(23, 11, 27));
    ASSERT_EQ(shown, "Insufficient Disk Space") << ScreenText(r, "err");

    const std::vector<std::string> text = SplitLines(ReadFile(DistDir() / "CALVOHLP.TXT"));
    int explained = 0;
    for (std::size_t n = 1; n < text.size(); ++n) {
        if (text[n].find("is full") == std::string::npos) continue;
        ++explained;
        EXPECT_TRUE(text[n].find(shown) != std::string::npos ||
                    text[n - 1].find(shown) != std::string::npos)
            << "line " << n + 1 << ": " << text[n];
    }
    EXPECT_GT(explained, 0);
}

TEST(HelpWindow, TopicsHighlightAndMoves) {
    ChildDrive b;
    HelpDrive(b);
    RunResult r = b.runWith("<F10><snap main><F1><snap help><Up><snap up><Down><snap down>"
                            "<Down><Down><Down><Down><snap t5><Right><snap t17><Left><snap l5>"
                            "<Left><snap l17>HKP<snap letters><Esc><snap closed>" + std::string(Leave),
                            ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& h = r.snap("help");
    EXPECT_EQ(h.text(31, 9, 11), "Help Window");
    EXPECT_EQ(h.attr(31, 9), ReverseAttr);
    EXPECT_EQ(h.text(45, 25, 6), "Cancel");
    EXPECT_EQ(h.text(3, 9, 1), "╔");
    EXPECT_EQ(h.text(75, 22, 1), "╝");
    for (const Topic& t : Shipped()) {
        EXPECT_EQ(h.text(t.column, t.row, static_cast<int>(t.label.size())), t.label);
        EXPECT_EQ(h.text(t.column + 9, t.row, static_cast<int>(t.description.size())), t.description);
        EXPECT_EQ(h.attr(t.column + 9, t.row), ReverseAttr);
    }
    EXPECT_EQ(HighlightedTopic(h), 1);
    // The whole label is highlighted, and only the label.
    const Topic& first = Shipped()[0];
    for (int k = 0; k < static_cast<int>(first.label.size()); ++k) EXPECT_EQ(h.attr(first.column + k, first.row), NormalAttr);
    EXPECT_EQ(h.attr(first.column + static_cast<int>(first.label.size()), first.row), ReverseAttr);

    EXPECT_EQ(HighlightedTopic(r.snap("up")), 24);
    EXPECT_EQ(HighlightedTopic(r.snap("down")), 1);
    EXPECT_EQ(HighlightedTopic(r.snap("t5")), 5);
    EXPECT_EQ(HighlightedTopic(r.snap("t17")), 17);
    EXPECT_EQ(HighlightedTopic(r.snap("l5")), 5);
    EXPECT_EQ(HighlightedTopic(r.snap("l17")), 17);
    // Typed letters with the codes of the arrows move as the arrows do: H up, K and M across,
    // P down.
    EXPECT_EQ(HighlightedTopic(r.snap("letters")), 5);
    ExpectSameScreen(r.snap("main"), r.snap("closed"));
}

TEST(HelpWindow, EnterF1AndSemicolonShowTheTopicsPageAndTheWindowComesBack) {
    for (const char* key : {"<Enter>", "<F1>", ";"}) {
        SCOPED_TRACE(key);
        ChildDrive b;
        HelpDrive(b);
        RunResult r = b.runWith("<F1><Down><Down><snap help>" + std::string(key) +
                                    "<snap viewer><Esc><snap again><Esc>" + Leave,
                                ChildSettings{});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        const Snapshot& v = r.snap("viewer");
        EXPECT_EQ(Trimmed(v.row(1)), "Skimmo: C:\\CALVO\\CalvoHLP.TXT");
        EXPECT_NE(v.row(2).find(Shipped()[2].label), std::string::npos) << v.row(2);
        ExpectSameScreen(r.snap("help"), r.snap("again"));
        EXPECT_EQ(HighlightedTopic(r.snap("again")), 3);
    }
}

TEST(HelpWindow, OpensFromTheFilePaneAndGivesItBack) {
    ChildDrive b;
    HelpDrive(b);
    RunResult r = b.runWith("<Enter><snap pane><F1><snap help><Esc><snap back><Esc>" + std::string(Leave),
                            ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.snap("help").text(31, 9, 11), "Help Window");
    ExpectSameScreen(r.snap("pane"), r.snap("back"));
}

// An index of the layout the browser reads, with its own positions and pages: page 1 and a
// page number above 255, of which the low byte counts.
TEST(HelpWindow, PositionsAndPagesComeFromTheIndex) {
    ChildDrive b;
    HelpDrive(b);
    std::string dat;
    for (int n = 1; n <= 24; ++n) {
        const int page = n == 1 ? 1 : (n == 2 ? 258 : 5);
        dat += std::to_string(page) + " " + std::to_string(n <= 12 ? 8 : 50) + " " +
               std::to_string(9 + n - (n > 12 ? 12 : 0)) + "\r\nLABEL" + std::to_string(n) + "XYZW\r\n" +
               (n == 1 ? "Description of topic 1 that is longer than thirty" : "Topic " + std::to_string(n)) +
               "\r\n";
    }
    WriteFile(b.homePath("CALVOHLP.DAT"), dat);
    RunResult r = b.runWith("<F1><snap help><Enter><snap page1><Esc><Down><Enter><snap page2><Esc><Esc>" +
                                std::string(Leave),
                            ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& h = r.snap("help");
    EXPECT_EQ(h.text(8, 10, 9), "LABEL1XY ");          // cut to 8 characters
    EXPECT_EQ(h.text(17, 10, 31), "Description of topic 1 that is ");  // cut to 30
    EXPECT_EQ(h.text(59, 10, 8), "Topic 13");
    EXPECT_EQ(h.text(50, 21, 8), "LABEL24X");
    EXPECT_EQ(h.attr(8, 10), NormalAttr);
    EXPECT_EQ(h.attr(15, 10), NormalAttr);
    EXPECT_EQ(h.attr(16, 10), ReverseAttr);
    EXPECT_NE(r.snap("page1").row(2).find("Help"), std::string::npos) << r.snap("page1").row(2);
    EXPECT_NE(r.snap("page2").row(2).find("F1  Using this help"), std::string::npos) << r.snap("page2").row(2);
}

TEST(HelpWindow, MissingFilesAreReported) {
    struct Case {
        const char* missing;
        const char* keys;   // after F1
        const char* title;  // of the box
        bool windowStays;
    } cases[] = {
        {"CALVOHLP.DAT", "<snap box><Enter>", "File Not Found", false},
        {"CALVOHLP.TXT", "<Enter><snap box><Enter>", "File Not Found", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        ChildDrive b;
        HelpDrive(b);
        fs::remove(b.homePath(c.missing));
        RunResult r = b.runWith("<F10><snap main><F1>" + std::string(c.keys) + "<snap after><Esc><snap closed>" + Leave,
                                ChildSettings{});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        const Snapshot& box = r.snap("box");
        EXPECT_EQ(Trimmed(box.text(23, 11, 27)), c.title) << ScreenText(r, "box");
        EXPECT_EQ(r.snap("after").text(31, 9, 11) == "Help Window", c.windowStays);
        if (c.windowStays) ExpectSameScreen(r.snap("main"), r.snap("closed"));
    }
}

// A damaged index stops the program with the run time's input error; the swap module's exit
// procedure still gives the swap file back.
TEST(HelpWindow, ADamagedIndexStopsTheProgramAndTheSwapFileGoes) {
    for (const char* dat : {"2 6 10\r\nF1\r\nHelp\r\nx 6 11\r\n", "2 6 10\r\nF1\r\nHelp\r\n"}) {
        SCOPED_TRACE(dat);
        ChildDrive b;
        HelpDrive(b);
        WriteFile(b.homePath("CALVOHLP.DAT"), dat);
        RunResult r = b.runWith("<F10><F1>", ChildSettings{});
        EXPECT_EQ(r.exitCode, 106) << r.stderrText;
        EXPECT_FALSE(b.swapFileLeft());
    }
}

// The message names the viewer with its full path; in the box's 28 columns that text runs
// on to the second line and pushes the title out.
TEST(HelpWindow, AMissingViewerIsNamedWithItsPath) {
    ChildDrive b;
    HelpDrive(b);
    fs::remove(b.homePath("SKIMMO.EXE"));
    RunResult r = b.runWith("<F10><F1><snap help><Enter><snap box><Enter><snap after><Esc>" + std::string(Leave),
                            ChildSettings{});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& box = r.snap("box");
    EXPECT_EQ(box.text(23, 11, 27) + Trimmed(box.text(22, 12, 28)), "C:\\CALVO\\Skimmo.EXE Not Found");
    ExpectSameScreen(r.snap("help"), r.snap("after"));
}

}  // namespace
