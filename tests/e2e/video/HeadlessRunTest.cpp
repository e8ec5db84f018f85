// Headless runs of layer programs: snapshots, the end of the key script, lines written before
// a program takes over the screen, and a child program that goes on with its parent's
// screen, keyboard and key script.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using calvotest::RunHeadless;
using calvotest::RunOptions;
using calvotest::SupportProgram;

// The common base of the runs here; tests add their environment or arguments to the result, and
// Driver swaps the program.
RunOptions KeyShow(const std::string& keys) {
    RunOptions o;
    o.hostProgram = SupportProgram("KEYSHOW.EXE").string();
    o.keys = keys;
    o.timeoutSeconds = 30;
    return o;
}

TEST(HeadlessRun, SnapshotsEndAndExit) {
    // Q ends the program before the script is used up, which is why "exit" is there and "end" is
    // not.
    auto r = RunHeadless(KeyShow("a<F1><snap two>Q"));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(r.has("two"));
    ASSERT_TRUE(r.has("exit"));
    EXPECT_FALSE(r.has("end"));
    const auto& two = r.snap("two");
    EXPECT_EQ(two.text(21, 5, 7), "97  'a'");
    EXPECT_EQ(two.text(21, 6, 8), "0 59  F1");
    EXPECT_EQ(two.code(20, 4), 201);
    EXPECT_EQ(two.attr(20, 4), 0x1F);
    // 0x9E is 0x80 for blink, 0x10 for the blue background and 0x0E for yellow.
    EXPECT_EQ(two.attr(33, 4), 0x9E);  // the blinking star
    EXPECT_FALSE(two.cursorShown);
    EXPECT_EQ(two.mode, 3);
    EXPECT_EQ(r.snap("exit").row(5), two.row(5));
    EXPECT_EQ(r.stdoutText, "") << "a program that takes over the screen writes nothing to stdout";

    // Used up: "end" at the next wait, exit status 86, no "exit".
    auto e = RunHeadless(KeyShow("xy"));
    EXPECT_EQ(e.exitCode, 86);
    ASSERT_TRUE(e.has("end"));
    EXPECT_FALSE(e.has("exit"));
    EXPECT_EQ(e.snap("end").text(21, 6, 7), "121  'y");
}

TEST(HeadlessRun, MonochromeSettings) {
    struct Case {
        std::map<std::string, std::string> env;
        int mode;
    };
    // NO_COLOR alone gives mode 7, but CALVO_VIDEO=colour wins over it and gives mode 3 again.
    const Case cases[] = {
        {{}, 3},
        {{{"NO_COLOR", "1"}}, 7},
        {{{"CALVO_VIDEO", "mono"}}, 7},
        {{{"NO_COLOR", "1"}, {"CALVO_VIDEO", "colour"}}, 3},
    };
    for (const auto& c : cases) {
        auto o = KeyShow("Q");
        o.env = c.env;
        auto r = RunHeadless(o);
        ASSERT_TRUE(r.has("exit")) << r.stderrText;
        EXPECT_EQ(r.snap("exit").mode, c.mode);
        // The same cell is read in both modes: plain 0x07 in mode 7, white on blue 0x1F in mode 3.
        EXPECT_EQ(r.snap("exit").attr(20, 4), c.mode == 7 ? 0x07 : 0x1F);
    }
}

TEST(HeadlessRun, LinesBeforeTakingOverGoToStandardOutput) {
    // The script can be empty because KEYSHOW ends here without waiting for a key; a wait would
    // end the run with 86 instead of 0.
    auto o = KeyShow("");
    o.args = {"/ECHO", "Usage: KEYSHOW", "File Not Found"};
    auto r = RunHeadless(o);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, "Usage: KEYSHOW\nFile Not Found\n");
    ASSERT_TRUE(r.has("exit"));
    EXPECT_EQ(r.snap("exit").text(1, 1, 14), "Usage: KEYSHOW");
    EXPECT_EQ(r.snap("exit").text(1, 2, 14), "File Not Found");
    // Two lines were written from row 1, so the cursor waits on row 3.
    EXPECT_EQ(r.snap("exit").cursorRow, 3);
}

// A CALVO_PCSTATE that does not lead to this run's state (closed descriptor, another file,
// garbage) starts a run of its own.
TEST(HeadlessRun, StaleSharedStateStartsANewRun) {
    for (const char* stale : {"250:1234abcd", "0:1", "2:ffff", "junk"}) {
        auto o = KeyShow("a<snap one>Q");
        o.env["CALVO_PCSTATE"] = stale;
        auto r = RunHeadless(o);
        EXPECT_EQ(r.exitCode, 0) << stale << ": " << r.stderrText;
        ASSERT_TRUE(r.has("one")) << stale;
        EXPECT_EQ(r.snap("one").text(21, 5, 7), "97  'a'") << stale;
        EXPECT_TRUE(r.has("exit")) << stale << ": the program is the outermost of its run";
    }
}

TEST(HeadlessRun, BadKeyScriptIsReported) {
    auto r = RunHeadless(KeyShow("a<Bogus>"));
    // A script error has its own status, apart from the 86 of a script that is used up.
    EXPECT_EQ(r.exitCode, 87);
    EXPECT_NE(r.stderrText.find("<Bogus>"), std::string::npos) << r.stderrText;
}

// Runs the driver, which reads the first key itself and then starts args[0], KEYSHOW, with /KEEP.
// The first key of a script is therefore the parent's, and the child reads from the second on.
RunOptions Driver(const std::string& keys) {
    RunOptions o = KeyShow(keys);
    o.hostProgram = SCREEN_CHILD_DRIVER;
    o.args = {SupportProgram("KEYSHOW.EXE").string(), "/KEEP"};
    return o;
}

TEST(HeadlessRun, ChildGoesOnWithTheScreenAndTheScript) {
    // The parent takes p, the child x and y. Q ends the child, the parent reads z, and its next
    // read finds the script used up: hence 86.
    auto r = RunHeadless(Driver("p<idle>xy<snap child>Q<idle>z"));
    EXPECT_EQ(r.exitCode, 86) << r.stderrText;
    ASSERT_TRUE(r.has("child"));
    const auto& child = r.snap("child");
    EXPECT_EQ(child.text(1, 2, 8), "PARENT p") << "the child draws on the parent's screen";
    // 0x2F is the attribute the parent set before it wrote "PARENT", so the child's start has left
    // that cell as it was.
    EXPECT_EQ(child.attr(1, 2), 0x2F);
    EXPECT_EQ(child.text(21, 5, 8), "120  'x'");
    EXPECT_EQ(child.text(21, 6, 8), "121  'y'");
    ASSERT_TRUE(r.has("end"));
    const auto& end = r.snap("end");
    EXPECT_EQ(end.text(1, 24, 7), "AFTER z");
    EXPECT_EQ(end.text(21, 6, 8), "121  'y'") << "the parent sees what the child left";
    // The child did end by Q, yet that leaves no "exit" snapshot; the outermost program is the
    // parent, and it ends on the used-up script.
    EXPECT_FALSE(r.has("exit"));
}

TEST(HeadlessRun, ScriptUsedUpInTheChildEndsTheRun) {
    auto r = RunHeadless(Driver("p<idle>x"));
    EXPECT_EQ(r.exitCode, 86);
    ASSERT_TRUE(r.has("end"));
    EXPECT_EQ(r.snap("end").text(21, 5, 8), "120  'x'");
    // The parent writes "AFTER" on row 24 before it reads again, so blanks there show that it
    // never resumed.
    EXPECT_EQ(r.snap("end").text(1, 24, 5), "     ") << "the parent must not go on";
}

TEST(HeadlessRun, TypedAheadKeysReachTheChild) {
    // "pxQ" is one chunk: x and Q wait in the buffer while the parent starts its child.
    auto r = RunHeadless(Driver("pxQ<idle>w"));
    EXPECT_EQ(r.exitCode, 86);
    ASSERT_TRUE(r.has("end"));
    EXPECT_EQ(r.snap("end").text(21, 5, 8), "120  'x'");
    EXPECT_EQ(r.snap("end").text(1, 24, 7), "AFTER w");
}

}  // namespace
