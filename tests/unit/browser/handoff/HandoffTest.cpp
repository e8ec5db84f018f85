// The texts the browser leaves for AutoCAD and DOS, and where it goes before it ends.
#include <gtest/gtest.h>

#include <string>

#include "FilePane.h"
#include "Handoff.h"

namespace {

// Checks the command texts and target directories built for leaving the browser, and the file
// search by typed prefix. The text builders get what they need as arguments, so their cases are
// independent tables. The prefix search reads the global file list instead, which its test fills
// first. Directories are passed with their closing backslash, and the file name is appended
// directly to it.
constexpr const char* Dir = "C:\\ACAD\\DWG\\";

// One row: the arguments of BuildScriptLine and the line it must give. In these rows explode
// matters only to Insert, where it puts a star before the path.
struct ScriptCase {
    HandOff choice;
    const char* prefix;
    bool newDrawing;
    bool explode;
    const char* expected;
};

TEST(ScriptLine, EveryChoiceWithAndWithoutDotsAndNewDrawing) {
    // In an AutoCAD script a blank acts as Enter, so the two blanks after SAVE are deliberate: the
    // second accepts the offered name. The prefix goes before each command, hence twice in the
    // Save line, but not before the answers Y and 2.
    const ScriptCase cases[] = {
        {HandOff::End, "", false, false, "END 2 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Save, "", false, false, "SAVE  QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Quit, "", false, false, "QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Insert, "", false, true, "INSERT *C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Insert, "", false, false, "INSERT C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::End, ".", false, false, ".END 2 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Save, ".", false, false, ".SAVE  .QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Quit, ".", false, false, ".QUIT Y 2 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Insert, ".", false, true, ".INSERT *C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Insert, ".", false, false, ".INSERT C:\\ACAD\\DWG\\HOUSE"},
        // A new drawing: the digit is 1; Insert has no digit at all.
        {HandOff::End, "", true, false, "END 1 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Save, ".", true, false, ".SAVE  .QUIT Y 1 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Quit, "", true, false, "QUIT Y 1 C:\\ACAD\\DWG\\HOUSE"},
        {HandOff::Insert, "", true, false, "INSERT C:\\ACAD\\DWG\\HOUSE"},
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(BuildScriptLine(c.choice, c.prefix, c.newDrawing, c.explode, Dir, "HOUSE").str(),
                  c.expected)
            << "choice " << static_cast<int>(c.choice) << " prefix '" << c.prefix << "'";
    }
}

TEST(ScriptLine, IsCutAt79Characters) {
    const std::string path =
        "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGG\\";
    // 17 characters of commands, 65 of path and 5 of name make 87, so the cut takes HOUSE and the
    // last three characters of the path.
    const std::string full = ".SAVE  .QUIT Y 2 " + path + "HOUSE";
    ASSERT_GT(full.size(), 79u);
    EXPECT_EQ(BuildScriptLine(HandOff::Save, ".", false, false, path, "HOUSE").str(),
              full.substr(0, 79));
    // Exactly 79 stays whole.
    const std::string path79 = path.substr(0, 79 - 6 - 5);
    EXPECT_EQ(BuildScriptLine(HandOff::End, "", false, false, path79, "HOUSE").str(),
              "END 2 " + path79 + "HOUSE");
}

TEST(StartBatch, LineStartsAutoCadOnTheDrawing) {
    EXPECT_EQ(StartBatchLine(Dir, "HOUSE"), "Acad C:\\ACAD\\DWG\\HOUSE");
    EXPECT_EQ(StartBatchLine("C:\\", "A"), "Acad C:\\A");
    // "%" is legal in a DOS name but starts a variable in a batch line.
    EXPECT_EQ(StartBatchLine("C:\\50%\\", "A%B"), "Acad C:\\50%%\\A%%B");
}

// The mode is compared as a whole value, not tested for a bit: 0x03 has bit zero set and still
// selects the drawing directory.
TEST(ExitDir, OnlyExactlyBitZeroGoesToAutoCad) {
    struct Case {
        std::uint8_t mode;
        const char* selected;
        const char* dir;
        const char* label;
    } cases[] = {
        {0x01, Dir, "C:\\ACAD", "AutoCAD"},
        {0x02, Dir, "C:\\ACAD\\DWG", "Drawing"},
        {0x00, Dir, "C:\\ACAD\\DWG", "Drawing"},
        {0x03, Dir, "C:\\ACAD\\DWG", "Drawing"},
        {0xFF, Dir, "C:\\ACAD\\DWG", "Drawing"},
        {0x02, "C:\\", "C:\\", "Drawing"},  // a root keeps its backslash
        {0x02, "D:\\X\\", "D:\\X", "Drawing"},
    };
    for (const Case& c : cases) {
        // The closing backslash is removed except at a root, because in DOS "C:" alone means the
        // current directory of that drive.
        ExitDirTarget t = ExitDirFor(c.mode, "C:\\ACAD", c.selected);
        // Without the cast the mode would be printed as a character.
        EXPECT_EQ(t.Dir, c.dir) << int(c.mode) << " " << c.selected;
        EXPECT_EQ(t.Label, c.label) << int(c.mode);
    }
}

// Drive and last directory are joined without a backslash. LONGNAME.EXT just fills the 12
// characters of a DOS name, and a text without a drive passes unchanged.
TEST(ExitWindow, ShortFormOfTheSelectedPath) {
    EXPECT_EQ(ShortSelectedPath("C:\\ACAD\\DWG\\"), "C:DWG");
    EXPECT_EQ(ShortSelectedPath("C:\\"), "C:\\");
    EXPECT_EQ(ShortSelectedPath("None"), "None");
    EXPECT_EQ(ShortSelectedPath("D:\\A\\LONGNAME.EXT\\"), "D:LONGNAME.EXT");
}

TEST(FilePrefix, MatchesNameDotExtensionInListOrder) {
    FileCount = 4;
    auto set = [](int i, const char* name, const char* ext) {
        FileList[i].Name = name;
        FileList[i].Ext = ext;
    };
    set(1, "ABC", "DWG");
    set(2, "ABD", "DWG");
    set(3, "README", "");
    set(4, "ABD", "BAK");
    // Entries 1, 2 and 4 all match, and the lowest position wins.
    EXPECT_EQ(FindFileByPrefix("A"), 1);
    EXPECT_EQ(FindFileByPrefix("ABD"), 2);
    // The prefix runs on past the dot, so ABD.DWG at 2 no longer matches.
    EXPECT_EQ(FindFileByPrefix("ABD.B"), 4);
    EXPECT_EQ(FindFileByPrefix("README."), 3);  // a name without extension ends in a dot
    EXPECT_EQ(FindFileByPrefix("README.T"), 0);
    EXPECT_EQ(FindFileByPrefix("X"), 0);
    // The entries are still in the list, but only those up to FileCount are searched. The result 0
    // can mean no match because positions start at 1.
    FileCount = 0;
    EXPECT_EQ(FindFileByPrefix("A"), 0);
}

}  // namespace
