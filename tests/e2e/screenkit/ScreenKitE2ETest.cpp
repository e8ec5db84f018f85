// ScreenKit through the driver program, headless, on real files: boxes and the screen stack,
// the error window, drive changes and the file copy routine.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "TestSupport.h"

using namespace calvotest;

namespace {

// Each Driver has a temporary directory of its own that serves both as drive C: and as the host's
// working directory, so a file written with `dir.write("A.TXT", ...)` is C:\A.TXT to the program.
// A test adjusts `options` (drives, environment, stop point) before it calls Run.
struct Driver {
    TempDir dir;
    RunOptions options;

    Driver() {
        options.hostProgram = SKDRIVER;
        options.drives['C'] = dir.path().string();
        options.hostCwd = dir.path().string();
    }
    // Replaces only the arguments and the keys; drives, environment and stop point carry over to
    // the next Run of the same Driver. With no keys given, a run that still ends with exit code 0
    // also shows that no box waited for an answer.
    RunResult Run(std::vector<std::string> args, const std::string& keys = {}) {
        options.args = std::move(args);
        options.keys = keys;
        return RunHeadless(options);
    }
};

// The term i / 251 shifts the pattern, so that it does not simply repeat every 256 bytes: byte 0
// is 0, while byte 256 is (1792 + 1) & 0xFF = 1. A block that is lost, doubled or written at the
// wrong place therefore shows up when the contents are compared.
std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// The standard box (21,10)-(50,13) with its title `title` and the screen of the driver around it.
void ExpectStandardBox(const Snapshot& s, const std::string& title, std::uint8_t frameAttr) {
    // Double-line characters of code page 437: 201, 187, 200 and 188 are the corners, 205 the
    // horizontal and 186 the vertical line. Each side is sampled at one cell only.
    EXPECT_EQ(s.code(21, 10), 201);
    EXPECT_EQ(s.code(50, 10), 187);
    EXPECT_EQ(s.code(21, 13), 200);
    EXPECT_EQ(s.code(50, 13), 188);
    EXPECT_EQ(s.code(35, 10), 205);
    EXPECT_EQ(s.code(21, 12), 186);
    EXPECT_EQ(s.code(50, 11), 186);
    EXPECT_EQ(s.attr(21, 10), frameAttr);
    // Compares only as many cells as the title has, so a longer message that begins with `title`
    // would pass too; a test that cares must look at the cell behind it.
    EXPECT_EQ(s.text(23, 11, static_cast<int>(title.size())), title);
    EXPECT_EQ(s.attr(23, 11), frameAttr);
}

}  // namespace

// --- boxes and the screen stack ------------------------------------------------------------

TEST(ScreenKitBox, ColourBoxShowsCancelAndShadowAndRestoresTheScreen) {
    Driver d;
    // The first x closes the box and the second ends the program, so "closed" is taken while the
    // driver still shows its own screen.
    RunResult r = d.Run({"box"}, "<snap open>x<snap closed>x");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& open = r.snap("open");
    ASSERT_TRUE(open.valid());
    // In a colour attribute the high digit is the background and the low digit the foreground:
    // 0x71 is blue on light grey, 0x1F bright white on blue, and the shadow's 0x08 dark grey on
    // black.
    ExpectStandardBox(open, "Title", 0x71);
    EXPECT_EQ(open.attr(30, 12), 0x71);  // the interior is cleared in the reverse colours
    EXPECT_EQ(open.code(30, 12), ' ');
    EXPECT_EQ(open.text(45, 25, 6), "Cancel");
    EXPECT_EQ(open.attr(45, 25), 0x1F);
    // Shadow: column 51 from row 11 to 13 and row 14 from column 22 to 51, characters kept.
    for (int row = 11; row <= 13; ++row) {
        EXPECT_EQ(open.attr(51, row), 0x08) << row;
        // The driver fills every row it is checked on with one letter, counted from 'a' in row 1:
        // row 10 holds 'j', row 11 'k', row 12 'l' and row 14 'n'. The later tests rely on this to
        // tell that a row is untouched or restored.
        EXPECT_EQ(open.code(51, row), 'a' + row - 1) << row;
    }
    for (int col = 22; col <= 51; ++col) {
        EXPECT_EQ(open.attr(col, 14), 0x08) << col;
        EXPECT_EQ(open.code(col, 14), 'n') << col;
    }
    // Just outside the shadow nothing changed.
    EXPECT_EQ(open.attr(51, 10), 0x1F);
    EXPECT_EQ(open.attr(52, 11), 0x1F);
    EXPECT_EQ(open.attr(21, 14), 0x1F);
    EXPECT_EQ(open.attr(52, 14), 0x1F);
    EXPECT_EQ(open.attr(51, 15), 0x1F);

    const Snapshot& closed = r.snap("closed");
    // The two blanks matter: they show that the longer "Cancel" was fully overwritten.
    EXPECT_EQ(closed.text(45, 25, 6), "Exit  ");
    for (int row = 10; row <= 14; ++row) {
        // Rows 10 to 14 cover the box and its shadow. The full 80 columns are compared, so a
        // restore that is shifted or too narrow fails as well.
        EXPECT_EQ(closed.row(row), std::string(80, static_cast<char>('a' + row - 1))) << row;
        EXPECT_EQ(closed.attr(51, row), 0x1F);
    }
}

TEST(ScreenKitBox, MonochromeShadowIsShadeCharacters) {
    Driver d;
    d.options.env["CALVO_VIDEO"] = "mono";
    RunResult r = d.Run({"box"}, "<snap open>xx");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& open = r.snap("open");
    // Mode 7 is the monochrome text mode; the frame is then in reverse video, 0x70.
    EXPECT_EQ(open.mode, 7);
    ExpectStandardBox(open, "Title", 0x70);
    for (int row = 11; row <= 13; ++row) {
        // Here the letters under the shadow are replaced by 176, the light shade of code page 437,
        // in the normal attribute 0x07, while in colour only the attribute changes.
        EXPECT_EQ(open.code(51, row), 176) << row;
        EXPECT_EQ(open.attr(51, row), 0x07) << row;
    }
    for (int col = 22; col <= 51; ++col) {
        EXPECT_EQ(open.code(col, 14), 176) << col;
        EXPECT_EQ(open.attr(col, 14), 0x07) << col;
    }
    // The cells next to the shadow keep their letters: left of its bottom row, right of it, and
    // above its column, where row 10 holds 'j'.
    EXPECT_EQ(open.code(21, 14), 'n');
    EXPECT_EQ(open.code(52, 14), 'n');
    EXPECT_EQ(open.code(51, 10), 'j');
}

// --- the error window ----------------------------------------------------------------------

TEST(ScreenKitError, OnlyEnterClosesTheErrorWindow) {
    Driver d;
    // All keys before the first snapshot must be ignored. If one of them closed the window,
    // "still" would show the driver's screen instead of the box.
    RunResult r = d.Run({"error", "106"}, "<Esc>y<Space><F1><Up><snap still><Enter><snap gone>x");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& still = r.snap("still");
    ExpectStandardBox(still, "Invalid Numeric Format", 0x71);
    EXPECT_EQ(still.text(23, 12, 26), "Press [Enter] to Continue ");
    // The prompt has an attribute of its own, different from the 0x71 of the frame and the message
    // above it.
    EXPECT_EQ(still.attr(23, 12), 0x1F);
    EXPECT_EQ(still.text(45, 25, 6), "Exit  ");  // no "Cancel" on an error window
    EXPECT_EQ(r.snap("gone").row(11), std::string(80, 'k'));
    EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
}

TEST(ScreenKitError, MessagesForCodes) {
    // A code without a message of its own still opens the window, with the bare "ERROR:" as its
    // text.
    const struct {
        const char* code;
        const char* title;
    } cases[] = {
        {"159", "ERROR:"},  // critical error 9 is not in the table
        {"100", "Disk Read Error "},
        {"1008", "Insufficient Disk Space"},
        {"65535", "ERROR:"},
    };
    for (const auto& c : cases) {
        Driver d;
        RunResult r = d.Run({"error", c.code}, "<snap box><Enter>x");
        ASSERT_EQ(r.exitCode, 0) << c.code << r.stderrText;
        ExpectStandardBox(r.snap("box"), c.title, 0x71);
        // ExpectStandardBox does not look behind the title, so this makes sure the message ends
        // there: for "ERROR:", six characters from column 23, the cell in column 29 must be blank.
        EXPECT_EQ(r.snap("box").text(23 + static_cast<int>(std::string(c.title).size()), 11, 1), " ") << c.code;
    }
}

TEST(ScreenKitError, CodeZeroShowsNothing) {
    Driver d;
    // A box shown by mistake would be in the snapshot, which is taken before any key is sent.
    RunResult r = d.Run({"error", "0"}, "<snap after>x");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos);
    for (int row = 10; row <= 14; ++row)
        EXPECT_EQ(r.snap("after").row(row), std::string(80, static_cast<char>('a' + row - 1)));
}

// --- drives --------------------------------------------------------------------------------

TEST(ScreenKitDrive, NotReadyDriveIsReportedAndNothingChanges) {
    Driver d;
    d.dir.mkdir("SUB");
    // Starting in a subdirectory makes the before and after texts C:\SUB, so the test notices a
    // lost current directory as well as a changed drive.
    d.options.hostCwd = (d.dir.path() / "SUB").string();
    // In place of a host directory, this value gives a drive that exists but has no disk ready.
    d.options.drives['B'] = "!notready";
    // The key script has no snapshot named "exit"; the run supplies that one itself, with the
    // screen as the program leaves it.
    RunResult r = d.Run({"trydrive", "B"}, "<snap err><Enter>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectStandardBox(r.snap("err"), "Drive Not Ready", 0x71);
    EXPECT_NE(r.stdoutText.find("result 0 before C:\\SUB after C:\\SUB"), std::string::npos) << r.stdoutText;
    // The "Enter New Drive" box is closed after the error was answered.
    EXPECT_EQ(r.snap("exit").row(11), std::string(80, 'k'));
}

TEST(ScreenKitDrive, ReadyDriveSucceedsAndTheCurrentDriveStays) {
    Driver d;
    TempDir other;
    other.mkdir("DEEP");
    d.dir.mkdir("SUB");
    d.options.hostCwd = (d.dir.path() / "SUB").string();
    d.options.drives['D'] = other.path().string();
    // No keys are passed: a drive that is ready must be accepted without any box to answer. The
    // program reports C:\SUB afterwards, so trying D: does not make it the current drive.
    RunResult r = d.Run({"trydrive", "D"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 1 before C:\\SUB after C:\\SUB"), std::string::npos) << r.stdoutText;
    EXPECT_EQ(r.snap("exit").row(11), std::string(80, 'k'));
}

TEST(ScreenKitDrive, EnterOrEscIsNoDrive) {
    Driver d;
    // The escape character stands in the place of the drive letter. The result is 0 as for a drive
    // that fails, but without an error window, since the run has no key to close one.
    RunResult r = d.Run({"trydrive", "\x1b"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 0 before C:\\ after C:\\"), std::string::npos) << r.stdoutText;
}

// --- file copy -----------------------------------------------------------------------------

TEST(ScreenKitCopy, OntoItselfIsRefusedAndTheFileIsUntouched) {
    // The same name, another case, and a detour through a subdirectory all mean C:\A.TXT, so
    // comparing the two strings as typed would not be enough. SUB is created so that the path with
    // ".." leads through a directory that exists.
    for (const char* destination : {"C:\\A.TXT", "c:\\a.txt", "C:\\SUB\\..\\A.TXT"}) {
        Driver d;
        d.dir.mkdir("SUB");
        d.dir.write("A.TXT", "precious");
        RunResult r = d.Run({"copy", "C:\\A.TXT", destination}, "<snap err><Enter>");
        ASSERT_EQ(r.exitCode, 0) << destination << r.stderrText;
        ExpectStandardBox(r.snap("err"), "Can't Copy File Onto Itself", 0x71);
        EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos);
        EXPECT_EQ(d.dir.read("A.TXT"), "precious") << destination;
    }
}

// Other spellings of one host file: a directory link that stays on the drive, and a second
// drive mapped onto the same host directory. Creating the destination would empty the source.
TEST(ScreenKitCopy, AnotherPathToTheSameHostFileIsRefused) {
    struct Case { const char* source; const char* destination; };
    const Case cases[] = {
        {"C:\\SUB\\A.TXT", "C:\\LINK\\A.TXT"},
        {"C:\\SUB\\A.TXT", "D:\\A.TXT"},
        {"D:\\A.TXT", "C:\\LINK\\A.TXT"},
    };
    for (const Case& c : cases) {
        Driver d;
        d.dir.write("SUB/A.TXT", "precious");
        // LINK and SUB lead to one directory, and D: is mapped onto it below, so the names in each
        // case share no full DOS path although they reach one host file. Only a look at the host
        // files themselves can tell that they are the same.
        fs::create_directory_symlink(d.dir.path() / "SUB", d.dir.path() / "LINK");
        d.options.drives['D'] = (d.dir.path() / "SUB").string();
        RunResult r = d.Run({"copy", c.source, c.destination}, "<snap err><Enter>");
        ASSERT_EQ(r.exitCode, 0) << c.destination << r.stderrText;
        ExpectStandardBox(r.snap("err"), "Can't Copy File Onto Itself", 0x71);
        EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos) << c.destination;
        EXPECT_EQ(d.dir.read("SUB/A.TXT"), "precious") << c.source << " to " << c.destination;
    }
}

// The sizes lie around multiples of 30000 to catch errors at a block's edge: one byte less,
// exactly one, one byte more, exactly two, and 95000 as three and a rest of 5000. Size 0 is the
// copy without any data.
TEST(ScreenKitCopy, CopiesWholeFilesOfEverySize) {
    // The largest is written into room set aside in steps of 8 MB; what it did not use is
    // given back when the copy is closed.
    for (std::size_t size : {0u, 1u, 29999u, 30000u, 30001u, 60000u, 95000u, 20000000u}) {
        Driver d;
        const std::string data = Bytes(size);
        d.dir.write("SRC.BIN", data);
        d.dir.mkdir("OUT");
        RunResult r = d.Run({"copy", "C:\\SRC.BIN", "C:\\OUT\\DST.BIN"});
        ASSERT_EQ(r.exitCode, 0) << size << r.stderrText;
        EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos) << size;
        ASSERT_TRUE(d.dir.exists("OUT/DST.BIN")) << size;
        EXPECT_EQ(d.dir.read("OUT/DST.BIN"), data) << size;
        EXPECT_EQ(d.dir.read("SRC.BIN"), data) << size;
        struct stat st;
        ASSERT_EQ(stat((d.dir.path() / "OUT/DST.BIN").c_str(), &st), 0);
        // st_blocks counts units of 512 bytes that are really allocated, which the file's length
        // does not show. The 64 KB allow for the file system's rounding: 20000000 bytes may take
        // up to 20065536, while three full steps of 8 MB would be well above that.
        EXPECT_LE(st.st_blocks * 512, static_cast<std::int64_t>(size) + 64 * 1024) << size << ": room kept";
    }
}

TEST(ScreenKitCopy, CopyCarriesTheSourceDateAndTime) {
    // With size 0 no data is written, yet the copy must still get the source's time.
    for (std::size_t size : {0u, 40000u}) {
        Driver d;
        const fs::path src = d.dir.write("SRC.DWG", Bytes(size));
        // A time more than 400 days back cannot be confused with the time of the copy. Below, the
        // remainder of the division by 2 is taken off to reach an even second: 1001 becomes 1000.
        // This also holds for a clock with negative counts, as -1001 % 2 is -1 and the result is
        // -1000.
        const auto stamp = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(src)) -
                           std::chrono::hours(24 * 400) - std::chrono::seconds(1);
        // An even second, as DOS keeps times in 2-second steps.
        const auto even = stamp - std::chrono::seconds(
            std::chrono::duration_cast<std::chrono::seconds>(stamp.time_since_epoch()).count() % 2);
        fs::last_write_time(src, even);
        RunResult r = d.Run({"copy", "C:\\SRC.DWG", "C:\\DST.DWG"});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(fs::last_write_time(d.dir.path() / "DST.DWG"), even) << size;
        EXPECT_EQ(fs::last_write_time(src), even) << size;
    }
}

TEST(ScreenKitCopy, ReadOnlySourceStaysReadOnlyAndTheCopyIsNormal) {
    Driver d;
    const fs::path src = d.dir.write("RO.TXT", "read only");
    // Taking the write permission from owner, group and others is what makes the file read-only
    // for the program.
    fs::permissions(src, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    RunResult r = d.Run({"copy", "C:\\RO.TXT", "C:\\COPY.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
    EXPECT_EQ(d.dir.read("COPY.TXT"), "read only");
    EXPECT_EQ(fs::status(src).permissions() & fs::perms::owner_write, fs::perms::none);
    // Unlike the date and time, the read-only state is not carried over to the copy.
    EXPECT_NE(fs::status(d.dir.path() / "COPY.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(ScreenKitCopy, ExistingDestinationIsOverwrittenWithoutAQuestion) {
    Driver d;
    d.dir.write("NEW.TXT", "new");
    d.dir.write("OLD.TXT", "an older and much longer text");
    // The new text is shorter than the old one, so any remainder of the old file would show in the
    // comparison. With no keys in the script, a question before overwriting would have nobody to
    // answer it.
    RunResult r = d.Run({"copy", "C:\\NEW.TXT", "C:\\OLD.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
    EXPECT_EQ(d.dir.read("OLD.TXT"), "new");
}

TEST(ScreenKitCopy, MissingSourceAndMissingTargetDirectoryAreReported) {
    const struct {
        const char* source;
        const char* destination;
        const char* message;
    } cases[] = {
        {"C:\\NONE.TXT", "C:\\X.TXT", "File Not Found"},
        {"C:\\NODIR\\A.TXT", "C:\\X.TXT", "Path Not Found"},
        {"C:\\A.TXT", "C:\\NODIR\\X.TXT", "Path Not Found"},
    };
    for (const auto& c : cases) {
        Driver d;
        // A.TXT is there in all cases, so the third one fails because of the destination's
        // directory alone.
        d.dir.write("A.TXT", "a");
        RunResult r = d.Run({"copy", c.source, c.destination}, "<snap err><Enter>");
        ASSERT_EQ(r.exitCode, 0) << c.source << r.stderrText;
        ExpectStandardBox(r.snap("err"), c.message, 0x71);
        EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos);
        // The failed copy must not leave an empty destination behind.
        EXPECT_FALSE(d.dir.exists("X.TXT"));
    }
}

TEST(ScreenKitCopy, WriteProtectedTargetIsReportedAndSourceAttributeComesBack) {
    Driver d;
    TempDir target;
    const fs::path src = d.dir.write("RO.TXT", "x");
    fs::permissions(src, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The suffix ":ro" after the host path makes the drive write-protected for the program; the
    // host directory itself stays writable.
    d.options.drives['A'] = target.path().string() + ":ro";
    RunResult r = d.Run({"copy", "C:\\RO.TXT", "A:\\RO.TXT"}, "<snap err><Enter>");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectStandardBox(r.snap("err"), "Disk is Write Protected", 0x71);
    EXPECT_FALSE(fs::exists(target.path() / "RO.TXT"));
    // The source must still be read-only after a copy that failed, not just after one that
    // succeeded.
    EXPECT_EQ(fs::status(src).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(ScreenKitCopy, SourceOnAWriteProtectedDiskIsCopied) {
    Driver d;
    TempDir source;
    WriteFile(source.path() / "PROG.EXE", "program");
    // Nothing in the copy may need to write to the disk of the source, not even to change an
    // attribute there.
    d.options.drives['A'] = source.path().string() + ":ro";
    RunResult r = d.Run({"copy", "A:\\PROG.EXE", "C:\\PROG.EXE"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
    EXPECT_EQ(d.dir.read("PROG.EXE"), "program");
}

// --- names on real drives ------------------------------------------------------------------

TEST(ScreenKitNames, FileExistsAndHasSubdirectory) {
    Driver d;
    d.dir.write("FILES/A.TXT", "a");
    d.dir.write("FILES/B.TXT", "b");
    d.dir.mkdir("EMPTY");
    d.dir.mkdir("TREE/SUB");
    d.dir.write("TREE/X.TXT", "x");
    // A directory counts as existing, just like a file. A missing directory and a drive that is
    // not mapped give a plain 0 without an error window, as the run has no keys.
    RunResult r = d.Run({"exists", "C:\\FILES\\A.TXT", "C:\\FILES", "C:\\FILES\\NONE.TXT", "C:\\NODIR\\A.TXT",
                         "Q:\\A.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (const char* line : {"exists C:\\FILES\\A.TXT 1", "exists C:\\FILES 1", "exists C:\\FILES\\NONE.TXT 0",
                             "exists C:\\NODIR\\A.TXT 0", "exists Q:\\A.TXT 0"})
        EXPECT_NE(r.stdoutText.find(line), std::string::npos) << line << "\n" << r.stdoutText;

    // The second run uses the same drive contents. Only a real subdirectory counts: files alone,
    // as in FILES, or nothing at all, as in EMPTY, give 0, while TREE has SUB next to a file and
    // gives 1.
    r = d.Run({"subdir", "C:\\FILES\\*.*", "C:\\EMPTY\\*.*", "C:\\TREE\\*.*", "C:\\*.*"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (const char* line : {"subdir C:\\FILES\\*.* 0", "subdir C:\\EMPTY\\*.* 0", "subdir C:\\TREE\\*.* 1",
                             "subdir C:\\*.* 1"})
        EXPECT_NE(r.stdoutText.find(line), std::string::npos) << line << "\n" << r.stdoutText;
}

// --- file copy: full disk and read faults --------------------------------------------------

TEST(ScreenKitCopy, FullDiskIsReportedOnceAndLeavesNoDestination) {
    // The disk fills up midway, at once, one byte short of the end, in the last part after 90000
    // bytes, and, with 9000001, after the first 8 MB step of room set aside.
    const struct {
        std::size_t size;
        int room;
    } cases[] = {{100000, 50000}, {100000, 0}, {30000, 29999}, {95000, 90000}, {20000000, 9000001}};
    for (const auto& c : cases) {
        Driver d;
        TempDir target;
        d.dir.write("BIG.BIN", Bytes(c.size));
        d.options.drives['D'] = target.path().string() + ":full=" + std::to_string(c.room);
        RunResult r = d.Run({"copy", "C:\\BIG.BIN", "D:\\BIG.BIN"}, "<snap full><Enter>");
        // A second error box would wait for a key that the script does not have (status 86).
        ASSERT_EQ(r.exitCode, 0) << c.room << r.stderrText;
        ExpectStandardBox(r.snap("full"), "Insufficient Disk Space", 0x71);
        EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos) << c.room;
        EXPECT_FALSE(fs::exists(target.path() / "BIG.BIN")) << c.room;
        // Besides the destination's own name, no working file under another name may remain.
        EXPECT_TRUE(fs::is_empty(target.path())) << c.room;
        EXPECT_EQ(d.dir.read("BIG.BIN"), Bytes(c.size));
    }
}

TEST(ScreenKitCopy, FileThatJustFitsIsCopied) {
    Driver d;
    TempDir target;
    d.dir.write("BIG.BIN", Bytes(60000));
    // The counterpart of the 30000 bytes in a room of 29999: with exactly enough room the copy
    // must succeed, so it may not need a single byte beyond the file's own size.
    d.options.drives['D'] = target.path().string() + ":full=60000";
    RunResult r = d.Run({"copy", "C:\\BIG.BIN", "D:\\BIG.BIN"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
    EXPECT_EQ(ReadFile(target.path() / "BIG.BIN"), Bytes(60000));
}

TEST(ScreenKitCopy, ReadFaultIsReportedAndKeepsWhatWasCopiedWithTheSourceTime) {
    Driver d;
    TempDir faulty;
    const fs::path src = faulty.path() / "SRC.BIN";
    WriteFile(src, Bytes(45000));
    const auto stamp = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(src)) - std::chrono::hours(48);
    const auto even = stamp - std::chrono::seconds(
        std::chrono::duration_cast<std::chrono::seconds>(stamp.time_since_epoch()).count() % 2);
    fs::last_write_time(src, even);
    // With ":readfail" the file can be found and opened, but reading from it fails.
    d.options.drives['E'] = faulty.path().string() + ":readfail";
    // Two boxes follow each other: the device error, closed with Enter, and then the copy
    // routine's own message, answered with x.
    RunResult r = d.Run({"copy", "E:\\SRC.BIN", "C:\\DST.BIN"}, "<snap fault><Enter><snap reading>x");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectStandardBox(r.snap("fault"), "Device Read Fault", 0x71);
    const Snapshot& reading = r.snap("reading");
    ExpectStandardBox(reading, "Error Reading", 0x71);
    EXPECT_EQ(reading.text(23, 12, 11), "Source File");
    EXPECT_EQ(reading.attr(23, 12), 0x71);
    EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos);
    ASSERT_TRUE(d.dir.exists("DST.BIN"));
    // The very first read fails, so what was copied is nothing; the new file stays, empty and with
    // the source's time. A full disk, in contrast, leaves no destination.
    EXPECT_EQ(d.dir.read("DST.BIN"), "");
    EXPECT_EQ(fs::last_write_time(d.dir.path() / "DST.BIN"), even);
    EXPECT_EQ(ReadFile(src), Bytes(45000));
}

// --- file copy onto an existing file: the old file stays whole until the copy is ---------

namespace {

const std::string OldDrawing = "the drawing that was there\r\n";

// A driver that copies C:\SRC.BIN (300000 bytes unless told, several of the layer's write blocks) onto
// D:\DST.BIN, which holds OldDrawing.
struct OntoExisting : Driver {
    // A directory apart from drive C:, so that listing it shows exactly what a copy leaves on the
    // destination's side.
    TempDir target;
    std::string source;
    explicit OntoExisting(std::size_t size = 300000) : source(Bytes(size)) {
        dir.write("SRC.BIN", source);
        WriteFile(target.path() / "DST.BIN", OldDrawing);
        options.drives['D'] = target.path().string();
    }
    // Reads the host file directly and starts no program, because a program that lists the
    // directory may clear away leftovers and so change what the test wants to see.
    std::string Destination() const { return ReadFile(target.path() / "DST.BIN"); }
};

// Where a large copy stops: the 100th host write of a 20 MB copy is past its first step of
// 8 MB of room set aside.
const struct KillPoint {
    // The host operation and its number, at which the program stops before carrying it out: at
    // "write:1" no data is written yet, at "write:2" one block is.
    const char* point;
    // Must be large enough for the point to be reached, which is why "write:100" goes with 20 MB.
    std::size_t size;
} KillPoints[] = {{"write:1", 300000},
                  {"write:2", 300000},
                  {"close:1", 300000},
                  {"commit:1", 300000},
                  {"write:100", 20000000}};

}  // namespace

TEST(ScreenKitCopy, AFailedCopyLeavesTheExistingDestinationAsItWas) {
    const struct {
        const char* what;
        std::string sourceDrive, targetOptions, keys, box;
    } cases[] = {
        {"disk full at once", "C", ":full=0", "<snap box><Enter>", "Insufficient Disk Space"},
        {"disk full after a block", "C", ":full=30000", "<snap box><Enter>", "Insufficient Disk Space"},
        {"disk full in the last block", "C", ":full=299999", "<snap box><Enter>", "Insufficient Disk Space"},
        {"read fault on the source", "E", "", "<snap box><Enter><snap reading>x", "Device Read Fault"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OntoExisting d;
        TempDir faulty;
        WriteFile(faulty.path() / "SRC.BIN", d.source);
        d.options.drives['E'] = faulty.path().string() + ":readfail";
        // Appended to the host path that the constructor stored for D:. With 299999 bytes of room,
        // the source of 300000 lacks just one byte.
        d.options.drives['D'] += c.targetOptions;
        RunResult r = d.Run({"copy", c.sourceDrive + ":\\SRC.BIN", "D:\\DST.BIN"}, c.keys);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        ExpectStandardBox(r.snap("box"), c.box, 0x71);
        EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos);
        // After a read fault too, the old file stays, although the same fault on a new name leaves
        // an empty file there.
        EXPECT_EQ(d.Destination(), OldDrawing);
        EXPECT_EQ(HostNames(d.target.path()), std::vector<std::string>{"DST.BIN"});
    }
}

TEST(ScreenKitCopy, KilledDuringTheCopyTheOldDestinationIsWholeAndTheNewPartGoes) {
    // Mid-copy, with everything written but not closed, and just before the new file takes
    // the old one's place.
    for (const KillPoint& k : KillPoints) {
        SCOPED_TRACE(k.point);
        OntoExisting d(k.size);
        d.options.stopAt = k.point;
        // A negative number signals the whole process group, and SIGKILL cannot be caught, so the
        // program has no chance to tidy up.
        d.options.atStop = [](int pid) { kill(-pid, SIGKILL); };
        RunResult r = d.Run({"copy", "C:\\SRC.BIN", "D:\\DST.BIN"});
        ASSERT_TRUE(r.stopped);
        // Checked before any other program runs: the old file must be whole by itself, not
        // repaired afterwards.
        EXPECT_EQ(d.Destination(), OldDrawing);
        // The next program that lists the directory takes away what the killed one left.
        d.options.stopAt.clear();
        RunResult next = d.Run({"exists", "D:\\DST.BIN"});
        EXPECT_NE(next.stdoutText.find("exists D:\\DST.BIN 1"), std::string::npos) << next.stdoutText;
        EXPECT_EQ(HostNames(d.target.path()), std::vector<std::string>{"DST.BIN"});
    }
}

TEST(ScreenKitCopy, TwoCopiesOntoOneNameLeaveOneWholeFile) {
    // Onto a file that is there, and to a new name (the second program finds no file there
    // either while the first one writes).
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "onto an existing file" : "to a new name");
        OntoExisting first;
        if (!existing) fs::remove(first.target.path() / "DST.BIN");
        const std::string other(300000, 'b');
        first.dir.write("OTHER.BIN", other);
        // The first copy stops after its first block; a second program copies another file to
        // the same name meanwhile, then the first one goes on.
        first.options.stopAt = "write:2";
        // Called while the first program stands still. The second one has its own drive C: but the
        // same host directory as D:, and runs to its end before SIGCONT lets the first one go on,
        // so both copies are under way to one name at the same time.
        first.options.atStop = [&](int pid) {
            Driver second;
            second.dir.write("OTHER.BIN", other);
            second.options.drives['D'] = first.target.path().string();
            RunResult r = second.Run({"copy", "C:\\OTHER.BIN", "D:\\DST.BIN"});
            EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
            kill(pid, SIGCONT);
        };
        RunResult r = first.Run({"copy", "C:\\SRC.BIN", "D:\\DST.BIN"});
        ASSERT_TRUE(r.stopped);
        EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
        const std::string result = first.Destination();
        // Either copy may win; what counts is that the file comes from one of them alone. Both
        // sources are 300000 bytes long, so the length would not give a mixture away.
        EXPECT_TRUE(result == first.source || result == other) << "a mix of both";
        EXPECT_EQ(HostNames(first.target.path()), std::vector<std::string>{"DST.BIN"});
    }
}

// --- file copy to a new name: the name holds nothing until the copy is whole ---------------

TEST(ScreenKitCopy, KilledDuringTheCopyOfANewFileLeavesNothingUnderItsName) {
    for (const KillPoint& k : KillPoints) {
        SCOPED_TRACE(k.point);
        OntoExisting d(k.size);
        // The constructor puts an old file there; without it the destination is a new name.
        fs::remove(d.target.path() / "DST.BIN");
        d.options.stopAt = k.point;
        d.options.atStop = [&](int pid) {
            // Looked at while the program is stopped, so it holds at "commit:1" too, when all the
            // data is written already.
            EXPECT_FALSE(fs::exists(d.target.path() / "DST.BIN")) << "named before it was whole";
            kill(-pid, SIGKILL);
        };
        RunResult r = d.Run({"copy", "C:\\SRC.BIN", "D:\\DST.BIN"});
        ASSERT_TRUE(r.stopped);
        d.options.stopAt.clear();
        RunResult next = d.Run({"exists", "D:\\DST.BIN"});
        EXPECT_NE(next.stdoutText.find("exists D:\\DST.BIN 0"), std::string::npos) << next.stdoutText;
        // The run of "exists" before this has listed the directory, and with that the working file
        // of the killed copy must be gone.
        EXPECT_EQ(HostNames(d.target.path()), std::vector<std::string>{});
    }
}

// Nothing is written to the source, whatever its attribute, and a copy killed anywhere leaves
// it as it was (its change time tells that neither its permissions nor its stored attribute
// were touched on the way).
TEST(ScreenKitCopy, TheSourceIsNeverChangedNotEvenByAKill) {
    for (const bool readOnlyHidden : {false, true}) {
        // The empty point never stops the program, so the same checks also cover a copy that is
        // completed.
        for (const char* point : {"", "write:1", "write:2", "close:1", "commit:1"}) {
            SCOPED_TRACE(std::string(readOnlyHidden ? "read-only and hidden " : "archive alone ") + point);
            Driver d;
            const fs::path src = d.dir.write("SRC.DWG", Bytes(300000));
            if (readOnlyHidden) {
                // Stored DOS attribute: 0x22 is archive (0x20) and hidden (0x02); read-only comes
                // from the permissions set next. The attribute has to be set first, as Linux wants
                // write permission on a file for its user attributes. The length 4 leaves out the
                // closing null.
                ASSERT_EQ(setxattr(src.c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
                fs::permissions(src, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            }
            struct stat before{};
            // Taken only after the preparation, since setting the attribute and the permissions
            // moves the change time itself.
            ASSERT_EQ(stat(src.c_str(), &before), 0);
            d.options.stopAt = point;
            d.options.atStop = [](int pid) { kill(-pid, SIGKILL); };
            RunResult r = d.Run({"copy", "C:\\SRC.DWG", "C:\\COPY.DWG"});
            if (*point) {
                ASSERT_TRUE(r.stopped);
            } else {
                ASSERT_EQ(r.exitCode, 0) << r.stderrText;
                EXPECT_NE(r.stdoutText.find("result 1"), std::string::npos);
                EXPECT_EQ(d.dir.read("COPY.DWG"), Bytes(300000));
            }
            struct stat after{};
            ASSERT_EQ(stat(src.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            // The host sets the change time at every change of mode or attributes and a program
            // cannot set it back, so even a change that was undone again would show, which
            // comparing st_mode alone would miss.
            EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
            EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        }
    }
}

TEST(ScreenKitCopy, DriveThatIsNoLongerReadyAtTheEndKeepsTheOldDestination) {
    OntoExisting d;
    const fs::path away = d.target.path().string() + ".out";
    // The disk leaves the drive during the copy.
    d.options.stopAt = "write:2";
    d.options.atStop = [&](int pid) {
        // Files that are already open stay usable after the rename, but the path behind D: is
        // gone, so the trouble shows when the copy needs that path again.
        fs::rename(d.target.path(), away);
        kill(pid, SIGCONT);
    };
    RunResult r = d.Run({"copy", "C:\\SRC.BIN", "D:\\DST.BIN"}, "<snap box><Enter>");
    // Moved back before the first ASSERT, which would otherwise leave the test with the directory
    // still under its other name.
    fs::rename(away, d.target.path());
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ExpectStandardBox(r.snap("box"), "Drive Not Ready", 0x71);
    EXPECT_NE(r.stdoutText.find("result 0"), std::string::npos);
    EXPECT_EQ(d.Destination(), OldDrawing);
    // No further program has run here, so the failed copy itself must leave nothing beside the old
    // file.
    EXPECT_EQ(HostNames(d.target.path()), std::vector<std::string>{"DST.BIN"});
}

// --- the file-name editor with typed keys --------------------------------------------------

TEST(ScreenKitEdit, CursorShowsWhileTypingAndHidesAfter) {
    Driver d;
    RunResult r = d.Run({"edit", ".DWG"}, "hou<snap typing>se<Enter><snap done>x");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const Snapshot& typing = r.snap("typing");
    // The field is 12 cells wide, enough for 8 + 1 + 3 characters, and padded with blanks. Letters
    // typed in lower case appear as capitals and push the preset extension to the right.
    EXPECT_EQ(typing.text(23, 12, 12), "HOU.DWG     ");
    EXPECT_EQ(typing.text(22, 13, 3), "Ins");
    EXPECT_EQ(typing.text(45, 25, 6), "Cancel");
    EXPECT_TRUE(typing.cursorShown);
    // The field begins in column 23, so after three letters the cursor stands in column 26, on the
    // dot of ".DWG".
    EXPECT_EQ(typing.cursorColumn, 26);
    EXPECT_EQ(typing.cursorRow, 12);
    const Snapshot& done = r.snap("done");
    EXPECT_FALSE(done.cursorShown);
    EXPECT_EQ(done.text(23, 12, 12), "HOUSE.DWG   ");
    EXPECT_NE(r.stdoutText.find("text [HOUSE.DWG] lastkey 0"), std::string::npos) << r.stdoutText;
    EXPECT_EQ(r.snap("exit").row(12), std::string(80, 'l'));
}
