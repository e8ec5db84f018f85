// The installer's procedures that compute something: the search-path test, the last path
// component, the picker's character set, sort and prefix search, and the first CALVO.CFG.
#include <gtest/gtest.h>

#include "Installer.h"

namespace {

struct PathCase {
    const char* path;
    bool holds;
};

TEST(SearchPath, ProgramDirectoryMustBeOneOfTheFirstFifteenElementsExactly) {
    const PathCase cases[] = {
        {"C:\\DOS;C:\\CALVO", true},
        {"C:\\CALVO", true},
        {"C:\\CALVO;C:\\DOS", true},
        {"C:\\DOS;C:\\CALVO;", true},
        {"c:\\calvo", false},               // the comparison is case-sensitive
        {"C:\\CALVO\\", false},
        {"C:\\DOS;;C:\\CALVO", false},     // splitting stops at an empty element
        {";C:\\CALVO", false},
        {"", false},
        {";", false},
        {"C:\\DOS;C:\\CALVOX", false},
        // Fourteen elements are split off; the rest, semicolons and all, is the fifteenth.
        {"A;B;C;D;E;F;G;H;I;J;K;L;M;N;C:\\CALVO", true},
        {"A;B;C;D;E;F;G;H;I;J;K;L;M;N;O;C:\\CALVO", false},
        {"A;B;C;D;E;F;G;H;I;J;K;L;M;C:\\CALVO;O", true},
    };
    for (const PathCase& c : cases) EXPECT_EQ(PathHoldsDir(c.path, "C:\\CALVO"), c.holds) << c.path;
}

TEST(SearchPath, LastComponentOfADirectory) {
    EXPECT_EQ(LastComponent("\\ACAD\\"), "ACAD");
    EXPECT_EQ(LastComponent("\\R10\\ACAD\\"), "ACAD");
    EXPECT_EQ(LastComponent("\\"), "\\");
}

TEST(Picker, CharactersOfDosNames) {
    const std::string allowed = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()-.@[]^_`{}~";
    for (int c = 1; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(IsPickChar(ch), allowed.find(ch) != std::string::npos) << c;
    }
}

TEST(Picker, SortKeepsEntryOneAndOrdersByBytes) {
    const char* names[] = {"\\", "ZED", "A_B", "AB", "A1", "~X"};
    PickCount = 6;
    for (int k = 1; k <= PickCount; ++k) PickDirs[k] = names[k - 1];
    SortPickDirs();
    const char* sorted[] = {"\\", "A1", "AB", "A_B", "ZED", "~X"};
    for (int k = 1; k <= PickCount; ++k) EXPECT_EQ(PickDirs[k].str(), sorted[k - 1]) << k;

    PickPrefix = "A";
    EXPECT_EQ(FindPickPrefix(), 2);
    PickPrefix = "A_";
    EXPECT_EQ(FindPickPrefix(), 4);
    PickPrefix = "\\";
    EXPECT_EQ(FindPickPrefix(), 1);
    PickPrefix = "ZEDS";
    EXPECT_EQ(FindPickPrefix(), 0);
}

TEST(FirstConfig, AcadDirectoryWithoutItsClosingBackslashButAtTheRoot) {
    AcadDrive = "D:";
    AcadSubdir = "\\R12\\ACAD\\";
    ConfigRecord r = FirstConfig(DotCommandsSince);
    EXPECT_EQ(r.AcadDir().str(), "D:\\R12\\ACAD");
    for (std::size_t i = r.AcadDirLength; i < r.AcadDirChars.size(); ++i) EXPECT_EQ(r.AcadDirChars[i], 0) << i;
    EXPECT_EQ(r.ExitDirMode, 0x01);
    EXPECT_EQ(r.ShellUnderAcad, 0);
    EXPECT_EQ(r.DotCommands, 1);
    EXPECT_EQ(r.RerunAfterAcad, 1);

    AcadSubdir = "\\";
    r = FirstConfig(DotCommandsSince - 1);
    EXPECT_EQ(r.AcadDir().str(), "D:\\");
    EXPECT_EQ(r.DotCommands, 0);
}

TEST(FirstConfig, DateInTheHighWordIsCompared) {
    // 3 September 1987 23:28:00 and the stamps around it; the time word is unsigned, so a
    // time of day after 16:00 (high bit set) on the same date still counts as later.
    EXPECT_TRUE(DotCommandsFor(0x0F23BB80));
    EXPECT_FALSE(DotCommandsFor(0x0F23BB7F));
    EXPECT_TRUE(DotCommandsFor(0x0F23BFFF));
    EXPECT_FALSE(DotCommandsFor(0x0F22FFFF));
    EXPECT_TRUE(DotCommandsFor(0x0F240000));
    EXPECT_FALSE(DotCommandsFor(0x00210000));  // 1 January 1980
}

}  // namespace
