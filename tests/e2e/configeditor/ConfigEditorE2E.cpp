// CVConfig run headless on a drive C: in a temporary directory: the program and its support
// file in C:\CALVO, started in C:\WORK. The screen is checked cell by cell, CALVO.CFG byte
// by byte.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace calvotest;

namespace {

// Text attributes with the background in the high digit and the foreground in the low one: 0x1F is
// white on blue, 0x71 blue on light grey, 0x1B light cyan on blue. They hold for the colour screen
// only; the monochrome test spells out its own values.
constexpr std::uint8_t Normal = 0x1F, Reverse = 0x71, Heading = 0x1B;

// Column and row count from 1, as the snapshots do. The three help lines are what rows 21 to 23
// show while the item carries the bar.
struct Item {
    int column = 0, row = 0;
    std::string label;
    std::array<std::string, 3> help;
};

// Read at the first call and kept for the whole run. The constructor of Drive copies it to every
// test drive that names no support file of its own, so what is expected and what the program reads
// come from the same text.
const std::string& ShippedDat() {
    static const std::string dat = ReadFile(DistDir() / "CVConfig.Dat");
    return dat;
}

// Entry 0 stays empty so that an index is the item's number on the screen. The tests take labels,
// positions and help from here, so they follow a changed support file without being edited.
std::array<Item, 6> ShippedItems() {
    std::vector<std::string> lines = SplitLines(ShippedDat());
    std::array<Item, 6> items;
    for (int i = 1; i <= 5; ++i) {
        // Five lines an item: position, label, three lines of help. Item 3 starts at index (3 - 1)
        // * 5 = 10. The checked at() below makes a file that is too short throw instead of giving
        // wrong items.
        std::size_t at = static_cast<std::size_t>(i - 1) * 5;
        std::istringstream pos(lines.at(at));
        pos >> items[i].column >> items[i].row;
        items[i].label = lines.at(at + 1);
        for (int k = 0; k < 3; ++k) items[i].help[k] = lines.at(at + 2 + k);
    }
    return items;
}

// Builds the 84 bytes of CALVO.CFG: the length of the directory in byte 0, its text from byte 1,
// zeros up to byte 79, then one byte each for items 2 to 5. "C:\ACAD" gives 7 in byte 0 and text
// in bytes 1 to 7. The directory may have at most 79 characters; a longer one would run into the
// bytes from 80 on.
std::string Record(const std::string& dir, std::uint8_t mode, std::uint8_t shell, std::uint8_t dot,
                   std::uint8_t rerun) {
    std::string r(84, '\0');
    r[0] = static_cast<char>(dir.size());
    r.replace(1, dir.size(), dir);
    r[80] = static_cast<char>(mode);
    r[81] = static_cast<char>(shell);
    r[82] = static_cast<char>(dot);
    r[83] = static_cast<char>(rerun);
    return r;
}

// The fixture drive with CVCONFIG.EXE and a support file in C:\CALVO.
class Drive {
public:
    // An argument without a value leaves that file out, while an empty string writes an empty
    // file; the tests need both. The program is copied in as well, so that it starts from C:\CALVO
    // and has its home there.
    explicit Drive(std::optional<std::string> cfg = std::nullopt,
                   std::optional<std::string> dat = ShippedDat()) {
        disk.mkdir("WORK");
        disk.mkdir("CALVO");
        fs::copy_file(DistProgram("CVCONFIG.EXE"), home() / "CVCONFIG.EXE");
        if (dat) disk.write("CALVO/CVConfig.Dat", *dat);
        if (cfg) disk.write("CALVO/CALVO.CFG", *cfg);
    }
    fs::path home() const { return disk.path() / "CALVO"; }
    fs::path cfg() const { return home() / "CALVO.CFG"; }

    // The drive options are read here and not in the constructor, so a test can fill the drive
    // first and limit it afterwards. The start directory C:\WORK matters too: it is the default
    // the editor shows for item 1 when there is no record.
    RunResult Run(const std::string& keys, std::map<std::string, std::string> env = {}) {
        RunOptions o;
        o.hostProgram = (home() / "CVCONFIG.EXE").string();
        o.drives['C'] = disk.path().string() + driveOptions;
        o.hostCwd = (disk.path() / "WORK").string();
        o.keys = keys;
        o.env = std::move(env);
        return RunHeadless(o);
    }

    TempDir disk;
    std::string driveOptions;  // ":full=N" ...
};

// The value of an item as shown: ending in column 78 with a blank in front.
void ExpectValue(const Snapshot& s, const Item& item, const std::string& value) {
    // Values are aligned to the right: "AutoCAD" has 7 characters, starts in column 79 - 7 = 72
    // and ends in 78. The comparison begins one column earlier, so a longer value left over from
    // before is noticed.
    int start = 79 - static_cast<int>(value.size());
    EXPECT_EQ(s.text(start - 1, item.row, static_cast<int>(value.size()) + 1), " " + value)
        << "row " << item.row;
}

// The bar covers columns 3 to 78 whatever the label and value are, and must not spill into 2 or
// 79. The ASSERT leaves only this helper, so one wrong bar gives one message and not 76, and the
// calling test goes on.
void ExpectBar(const Snapshot& s, int row, std::uint8_t attr) {
    for (int x = 3; x <= 78; ++x) ASSERT_EQ(s.attr(x, row), attr) << "column " << x << " row " << row;
    EXPECT_EQ(s.attr(2, row), Normal);
    EXPECT_EQ(s.attr(79, row), Normal);
}

// The blanks up to 77 columns prove that a short help line wiped out a longer one shown before it.
// A help line over 77 characters would make the unsigned subtraction wrap and the string
// constructor throw; the test of the shipped file guards that limit.
void ExpectHelp(const Snapshot& s, const Item& item) {
    for (int k = 0; k < 3; ++k) {
        const std::string& h = item.help[k];
        EXPECT_EQ(s.text(3, 21 + k, 77), h + std::string(77 - h.size(), ' ')) << "help line " << k;
    }
}

TEST(ConfigEditor, ShippedSupportFileLeavesTheValueColumnsFree) {
    auto items = ShippedItems();
    // Item 1 is edited from its label column + 11 to + 76: with column 3 the field ends
    // inside the frame and the value ends where every value ends, in column 78.
    EXPECT_EQ(items[1].column, 3);
    EXPECT_LE(items[1].label.size(), 10u);  // a 65-character value has its blank in column 13
    // The longest value of each item, by item number: 65 characters of a directory, 7 for
    // "AutoCAD" or "Drawing", 1 for Y or N.
    const int longest[6] = {0, 65, 7, 1, 1, 1};
    for (int i = 1; i <= 5; ++i) {
        // The label's last column must lie left of the blank in front of the longest value. For
        // item 1 that blank is in 78 - 65 = 13, so a label of 10 characters from column 3, ending
        // in 12, just fits.
        EXPECT_LT(items[i].column + static_cast<int>(items[i].label.size()) - 1, 78 - longest[i]) << i;
        // Between the title in row 3 and the divider in row 20.
        EXPECT_TRUE(items[i].row > 3 && items[i].row < 20) << i;
        for (const auto& h : items[i].help) EXPECT_LE(h.size(), 77u) << i;
        for (int j = 1; j < i; ++j) EXPECT_NE(items[i].row, items[j].row);
    }
}

TEST(ConfigEditor, ScreenWithTheShippedSupportFileAndTheDefaults) {
    Drive d;  // no CALVO.CFG
    RunResult r = d.Run("<snap start><Esc><idle>N");
    ASSERT_TRUE(r.has("start")) << r.stderrText;
    const Snapshot& s = r.snap("start");
    auto items = ShippedItems();

    // Frame, title, divider and bottom line.
    EXPECT_EQ(s.code(1, 1), 201);
    EXPECT_EQ(s.code(80, 1), 187);
    EXPECT_EQ(s.code(1, 24), 200);
    EXPECT_EQ(s.code(80, 24), 188);
    for (int y = 2; y <= 23; ++y) {
        // The divider's row has joints instead of plain sides; they are checked further down.
        if (y == 20) continue;
        EXPECT_EQ(s.code(1, y), 186) << y;
        EXPECT_EQ(s.code(80, y), 186) << y;
    }
    const std::string title = "  C a l v o r i n e   C o n f i g u r a t i o n  ";
    // One column more than the title is read, to show that it ends there. The title's own outer
    // blanks are coloured as well: its 49 characters fill columns 18 to 66, and 67 is back to
    // normal.
    EXPECT_EQ(s.text(18, 3, static_cast<int>(title.size()) + 1), title + " ");
    for (int x = 18; x < 18 + static_cast<int>(title.size()); ++x) EXPECT_EQ(s.attr(x, 3), Heading) << x;
    EXPECT_EQ(s.attr(18 + static_cast<int>(title.size()), 3), Normal);
    EXPECT_EQ(s.code(1, 20), 204);
    for (int x = 2; x <= 79; ++x) EXPECT_EQ(s.code(x, 20), 205) << x;
    EXPECT_EQ(s.code(80, 20), 185);
    EXPECT_EQ(s.text(26, 24, 25), "╡Calvorine Configuration╞");
    EXPECT_EQ(s.text(2, 25, 10), "[Esc] Exit");
    for (int x = 2; x <= 6; ++x) EXPECT_EQ(s.attr(x, 25), Reverse);
    for (int x = 8; x <= 11; ++x) EXPECT_EQ(s.attr(x, 25), Normal);
    EXPECT_EQ(s.attr(40, 12), Normal);

    // The items: labels from the support file, the defaults as values.
    const std::string values[6] = {"", "C:\\WORK", "AutoCAD", "N", "Y", "Y"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(s.text(items[i].column, items[i].row, static_cast<int>(items[i].label.size())),
                  items[i].label);
        ExpectValue(s, items[i], values[i]);
        // Item 1 is left out because it carries the bar at the start, which is checked after the
        // loop.
        if (i > 1) ExpectBar(s, items[i].row, Normal);
    }
    ExpectBar(s, items[1].row, Reverse);
    ExpectHelp(s, items[1]);
    EXPECT_FALSE(s.cursorShown);

    // "N" leaves without creating CALVO.CFG; the video mode is set again (a cleared screen).
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(d.cfg()));
    // No key asks for this snapshot; it holds the screen as the program left it.
    ASSERT_TRUE(r.has("exit"));
    EXPECT_EQ(r.snap("exit").row(1), std::string(80, ' '));
    EXPECT_EQ(r.snap("exit").attr(1, 1), 0x07);
    EXPECT_TRUE(r.snap("exit").cursorShown);
}

TEST(ConfigEditor, MonochromeUsesTheMonoColours) {
    Drive d;
    RunResult r = d.Run("<snap start><Esc><idle>N", {{"CALVO_VIDEO", "mono"}});
    const Snapshot& s = r.snap("start");
    auto items = ShippedItems();
    // Mode 7 is the monochrome text mode. There the heading is bright, the bar and the key name
    // are reversed, and the rest is plain.
    EXPECT_EQ(s.mode, 7);
    EXPECT_EQ(s.attr(18, 3), 0x0F);
    EXPECT_EQ(s.attr(2, 25), 0x70);
    EXPECT_EQ(s.attr(8, 25), 0x07);
    EXPECT_EQ(s.attr(3, items[1].row), 0x70);
    EXPECT_EQ(s.attr(3, items[2].row), 0x07);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only.
struct ShownCase {
    const char* name;
    std::string record;
    std::array<std::string, 6> values;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ConfigEditorShows : public ::testing::TestWithParam<ShownCase> {};

// N at the save question leaves the file exactly as it was, time included.
TEST_P(ConfigEditorShows, TheRecordsValuesAndNWritesNothing) {
    Drive d(GetParam().record);
    auto before = fs::last_write_time(d.cfg());
    // Down and Enter switch item 2 before leaving, so N has a real change to throw away. Without
    // that an unchanged file would prove little.
    RunResult r = d.Run("<snap start><Down><Enter><Esc><idle>N");
    ASSERT_TRUE(r.has("start")) << r.stderrText;
    auto items = ShippedItems();
    for (int i = 1; i <= 5; ++i) ExpectValue(r.snap("start"), items[i], GetParam().values[i]);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(d.cfg()), GetParam().record);
    EXPECT_EQ(fs::last_write_time(d.cfg()), before);
}

// The records also cover bytes the installer's two do not have: only 1 in byte 80 shows as
// "AutoCAD", while 3 and 0 show as "Drawing", and any value but zero in byte 81, such as 9, shows
// as Y.
INSTANTIATE_TEST_SUITE_P(
    Records, ConfigEditorShows,
    ::testing::Values(
        // As the installer writes it, for a new and for an old ACAD.EXE.
        ShownCase{"InstallerNewAcad", Record("C:\\ACAD", 1, 0, 1, 1), {"", "C:\\ACAD", "AutoCAD", "N", "Y", "Y"}},
        ShownCase{"InstallerOldAcad", Record("D:\\R9", 1, 0, 0, 1), {"", "D:\\R9", "AutoCAD", "N", "N", "Y"}},
        ShownCase{"RootDirectory", Record("C:\\", 1, 0, 1, 1), {"", "C:\\", "AutoCAD", "N", "Y", "Y"}},
        ShownCase{"BothElements", Record("C:\\ACAD", 3, 9, 0, 0), {"", "C:\\ACAD", "Drawing", "Y", "N", "N"}},
        ShownCase{"NoElement", Record("C:\\ACAD", 0, 1, 1, 0), {"", "C:\\ACAD", "Drawing", "Y", "Y", "N"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ConfigEditor, YWritesTheRecordKeepingTheBytesNotListed) {
    // Bytes past the directory's text are not zero, as in a file CVConfig wrote before.
    std::string before = Record("C:\\ACAD\\R12", 3, 5, 1, 0);
    // The directory has 11 characters and fills bytes 1 to 11, so the filling starts at 12, with
    // an "m". These bytes must come back unchanged although they mean nothing to the editor.
    for (int i = 12; i < 80; ++i) before[i] = static_cast<char>('a' + i % 26);
    Drive d(before);
    RunResult r = d.Run("<Esc><idle>Y");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    std::string expected = before;
    expected[80] = 0x02;  // both elements: "Drawing", saved as the second element only
    expected[81] = 0x01;  // any true value is written as 1
    EXPECT_EQ(ReadFile(d.cfg()), expected);
}

TEST(ConfigEditor, WithoutCalvoCfgYCreatesItFromTheDefaults) {
    Drive d;
    RunResult r = d.Run("<Esc><idle>Y");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    // The same values the screen shows as defaults, with zeros after the directory since there was
    // no older record to keep bytes from.
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\WORK", 1, 0, 1, 1));
}

TEST(ConfigEditor, UnreadableCalvoCfgCountsAsMissing) {
    // One byte short of the 84 of a record. The directory and the settings still in it differ from
    // the defaults, so a record used in part would show on the screen or in the saved file.
    Drive d(Record("C:\\ACAD", 2, 1, 0, 0).substr(0, 83));
    RunResult r = d.Run("<snap start><Esc><idle>Y");
    auto items = ShippedItems();
    ExpectValue(r.snap("start"), items[1], "C:\\WORK");
    ExpectValue(r.snap("start"), items[2], "AutoCAD");
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\WORK", 1, 0, 1, 1));
}

TEST(ConfigEditor, ASaveThatFailsIsShownAndKeepsTheOldRecord) {
    const std::string before = Record("C:\\ACAD", 1, 0, 1, 1);
    // Both limits are below the 84 bytes of a record: one leaves no room at all, the other room
    // for only a part. The limit is set after the drive is built, so the old record is already
    // there in full.
    for (const char* full : {":full=0", ":full=40"}) {
        SCOPED_TRACE(full);
        Drive d(before);
        d.driveOptions = full;
        RunResult r = d.Run("<Esc><idle>Y<snap failed><Enter>");
        EXPECT_EQ(r.exitCode, 1) << r.stderrText;
        const Snapshot& s = r.snap("failed");
        EXPECT_EQ(s.text(23, 11, 17), "Disk Write Error ");
        EXPECT_EQ(ReadFile(d.cfg()), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(d.home()), fs::directory_iterator()), 3)
            << "CVCONFIG.EXE, CVConfig.Dat and CALVO.CFG, nothing half-made beside them";
    }
}

TEST(ConfigEditor, EnterTwiceOnItemThreeGivesBackItsValue) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    // The first Enter turns N into Y and the second turns it back, so the Y at the save question
    // must write the record that was read, byte 81 being 0 again.
    RunResult r = d.Run("<Down><Down><Enter><snap once><Enter><snap twice><Esc><idle>Y");
    auto items = ShippedItems();
    const Snapshot& once = r.snap("once");
    ExpectValue(once, items[3], "Y");
    EXPECT_EQ(once.attr(78, items[3].row), Reverse);
    ExpectBar(once, items[3].row, Reverse);
    ExpectBar(once, items[1].row, Normal);
    ExpectHelp(once, items[3]);
    ExpectValue(r.snap("twice"), items[3], "N");
    ExpectBar(r.snap("twice"), items[3].row, Reverse);
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\ACAD", 1, 0, 1, 1));
}

TEST(ConfigEditor, UpAndDownWrapAround) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    // Up from item 1 goes to item 5, Down from there to item 1, and two more Downs to item 3.
    RunResult r = d.Run("<Up><snap up><Down><snap down><Down><Down><snap three><Esc><idle>N");
    auto items = ShippedItems();
    const Snapshot& up = r.snap("up");
    ExpectBar(up, items[5].row, Reverse);
    ExpectBar(up, items[1].row, Normal);
    ExpectHelp(up, items[5]);
    const Snapshot& down = r.snap("down");
    ExpectBar(down, items[1].row, Reverse);
    ExpectBar(down, items[5].row, Normal);
    ExpectHelp(down, items[1]);
    ExpectBar(r.snap("three"), items[3].row, Reverse);
    ExpectHelp(r.snap("three"), items[3]);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ConfigEditor, ItemTwoSwitchesAndLeavingTheRowKeepsTheValue) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    // The blank after the first Down is a key of its own and switches the item as Enter does. The
    // bar then goes to item 3 and returns, and Enter switches item 2 a second time.
    RunResult r = d.Run("<Down> <snap drawing><Down><snap left><Up><Enter><Esc><idle>Y");
    auto items = ShippedItems();
    const Snapshot& s = r.snap("drawing");
    ExpectValue(s, items[2], "Drawing");
    EXPECT_EQ(s.attr(items[2].column, items[2].row), Reverse);
    EXPECT_EQ(s.attr(78, items[2].row), Reverse);
    const Snapshot& left = r.snap("left");
    ExpectValue(left, items[2], "Drawing");
    ExpectBar(left, items[2].row, Normal);
    ExpectBar(left, items[3].row, Reverse);
    // Switched twice: back to "AutoCAD".
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\ACAD", 1, 0, 1, 1));
}

TEST(ConfigEditor, EscAtTheSaveQuestionReturnsWithTheChanges) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    auto before = fs::last_write_time(d.cfg());
    // Items 2 and 4 are changed before the first Esc. The second Esc answers the question and must
    // lead back to the editor; only the third Esc with N ends the run, without saving.
    RunResult r = d.Run(
        "<Down><Enter><Down><Down><Enter><snap changed><Esc><snap ask><Esc><snap back><Esc><idle>N");
    auto items = ShippedItems();
    const Snapshot& ask = r.snap("ask");
    EXPECT_EQ(ask.text(23, 11, 20), "Exiting CVConfig ...");
    EXPECT_EQ(ask.text(23, 12, 14), "Save Changes? ");
    EXPECT_EQ(ask.code(21, 10), 201);
    EXPECT_EQ(ask.code(50, 13), 188);
    EXPECT_TRUE(ask.cursorShown);

    // Back in the editor: the screen is the one before the question, changes and all.
    const Snapshot& changed = r.snap("changed");
    const Snapshot& back = r.snap("back");
    ExpectValue(back, items[2], "Drawing");
    ExpectValue(back, items[4], "N");
    ExpectBar(back, items[4].row, Reverse);
    ExpectBar(back, items[2].row, Normal);
    ExpectHelp(back, items[4]);
    // All 2000 cells are compared, text and colours, because the box of the question covered part
    // of the screen and everything under it has to be put back.
    for (int y = 1; y <= 25; ++y) {
        EXPECT_EQ(back.row(y), changed.row(y)) << "row " << y;
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(back.attr(x, y), changed.attr(x, y)) << x << "," << y;
    }
    EXPECT_FALSE(back.cursorShown);
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\ACAD", 1, 0, 1, 1));
    EXPECT_EQ(fs::last_write_time(d.cfg()), before);
}

TEST(ConfigEditor, ItemOneIsEditedInItsField) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    // Delete the seven characters, type the new directory, Enter.
    RunResult r = d.Run("<Enter><snap editing><Del><Del><Del><Del><Del><Del><Del>D:\\CAD<Enter>"
                        "<snap edited><Esc><idle>Y");
    auto items = ShippedItems();
    const Item& one = items[1];
    const Snapshot& editing = r.snap("editing");
    EXPECT_TRUE(editing.cursorShown);
    // The field starts 11 columns after the label's column, which is column 14 with the shipped
    // file, and the cursor begins on its first character.
    EXPECT_EQ(editing.cursorColumn, one.column + 11);
    EXPECT_EQ(editing.cursorRow, one.row);
    EXPECT_EQ(editing.attr(one.column + 11, one.row), Reverse);  // the field
    EXPECT_EQ(editing.attr(one.column, one.row), Normal);         // the bar is taken away

    const Snapshot& edited = r.snap("edited");
    EXPECT_FALSE(edited.cursorShown);
    EXPECT_EQ(edited.text(one.column, one.row, static_cast<int>(one.label.size())), one.label);
    ExpectValue(edited, one, "D:\\CAD");
    // In the field the text stands at the left, as a value it stands at the right. "D:\CAD" starts
    // in column 73 with its blank in 72, so these 58 columns, 14 to 71, must have been cleared of
    // what was typed.
    EXPECT_EQ(edited.text(one.column + 11, one.row, 58), std::string(58, ' '));
    ExpectBar(edited, one.row, Reverse);

    // The new text; the byte after it keeps what was read (the "D" of C:\ACAD).
    std::string expected = Record("C:\\ACAD", 1, 0, 1, 1);
    // Seven bytes replace seven: the length 6 and six characters, so byte 7 still holds the old
    // last letter. The length is a string of its own because in one literal the "D" would be read
    // as a further hex digit of the escape.
    expected.replace(0, 7, std::string(1, '\x06') + "D:\\CAD");
    EXPECT_EQ(ReadFile(d.cfg()), expected);
}

TEST(ConfigEditor, EscInTheFieldKeepsTheOldValue) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    RunResult r = d.Run("<Enter>XYZ<Esc><snap cancelled><Esc><idle>Y");
    auto items = ShippedItems();
    ExpectValue(r.snap("cancelled"), items[1], "C:\\ACAD");
    // The old value starts in column 72 with its blank in 71. Three more characters would have
    // moved the start to 69, so a blank here shows that nothing typed was kept.
    EXPECT_EQ(r.snap("cancelled").text(70, items[1].row, 1), " ");
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\ACAD", 1, 0, 1, 1));
}

TEST(ConfigEditor, ValueOf79CharactersStaysInsideItsRowAndIsKept) {
    // 3 + 76 = 79 characters, the most a record can hold.
    std::string dir = "C:\\" + std::string(76, 'D');
    ASSERT_EQ(dir.size(), 79u);
    std::string record = Record(dir, 1, 0, 1, 1);
    Drive d(record);
    RunResult r = d.Run("<snap start><Enter><snap editing><Esc><snap kept><Esc><idle>Y");
    auto items = ShippedItems();
    const Item& one = items[1];
    for (const char* name : {"start", "kept"}) {
        const Snapshot& s = r.snap(name);
        EXPECT_EQ(s.text(one.column, one.row, static_cast<int>(one.label.size())), one.label) << name;
        ExpectValue(s, one, dir.substr(0, 65));
        EXPECT_EQ(s.code(1, one.row), 186) << name;
        EXPECT_EQ(s.code(80, one.row), 186) << name;
        EXPECT_EQ(s.text(1, 1, 1), "╔") << name;
    }
    // The field shows what it can hold, from its first column.
    EXPECT_EQ(r.snap("editing").text(one.column + 11, one.row, 66), dir.substr(0, 65) + " ");
    EXPECT_EQ(ReadFile(d.cfg()), record);  // Esc in the field: the whole value is kept

    // Enter keeps what the field showed; the bytes after it keep what was read.
    Drive d2(record);
    d2.Run("<Enter><Enter><Esc><idle>Y");
    std::string expected = record;
    // Only the length changes, from 79 to 65. Bytes 66 to 79 still hold the end of the old
    // directory, although it no longer counts.
    expected[0] = 65;
    EXPECT_EQ(ReadFile(d2.cfg()), expected);
}

// Run from a directory on no drive while every letter is taken (so the layer has none left
// for the program's own directory), the program has no path of its own: its home is where
// CALVORIN.EXE lies along PATH.
TEST(ConfigEditor, HomeFoundThroughCalvorinAlongPath) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1));
    // An empty file will do: the program is not run here, only found by its name. The first
    // directory of PATH below does not have it, so the search has to go on to the second.
    d.disk.write("CALVO/CALVORIN.EXE", "");
    RunOptions o;
    o.program = "CVCONFIG.EXE";  // in the dist directory, outside drive C:
    o.drives['C'] = d.disk.path().string();
    for (char l = 'A'; l <= 'Z'; ++l)
        if (l != 'C') o.drives[l] = "!notready";
    o.hostCwd = (d.disk.path() / "WORK").string();
    o.env["PATH"] = (d.disk.path() / "WORK").string() + ":" + d.home().string() + ":/usr/bin:/bin";
    // Item 3 is switched so that the save changes the record. The old directory on the screen
    // shows that the record was read from the home found, and byte 81 turned to 1 shows that it
    // was written there too.
    o.keys = "<snap start><Down><Down><Enter><Esc><idle>Y";
    RunResult r = RunHeadless(o);
    ASSERT_TRUE(r.has("start")) << r.stderrText;
    ExpectValue(r.snap("start"), ShippedItems()[1], "C:\\ACAD");
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\ACAD", 1, 1, 1, 1));
}

TEST(ConfigEditor, MissingSupportFileShowsTheMessageAndEnds) {
    Drive d(Record("C:\\ACAD", 1, 0, 1, 1), std::nullopt);
    // The x is the key that closes the message. The program then ends normally, and the record it
    // never got to show stays as it was.
    RunResult r = d.Run("<snap message>x");
    ASSERT_TRUE(r.has("message")) << r.stderrText;
    const Snapshot& s = r.snap("message");
    EXPECT_EQ(s.text(23, 11, 23), "Can't Read Support File");
    EXPECT_EQ(s.text(23, 12, 14), "\"CVConfig.DAT\"");
    EXPECT_EQ(s.attr(23, 12), Reverse);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.snap("exit").cursorShown);
    EXPECT_EQ(r.snap("exit").text(23, 11, 23), std::string(23, ' '));  // the box is closed
    EXPECT_EQ(ReadFile(d.cfg()), Record("C:\\ACAD", 1, 0, 1, 1));
}

struct BadDatCase {
    const char* name;
    std::string dat;
    // Expected both as the exit code and as the number in the report: 100 for a file that ends too
    // early, 106 for a position line without numbers.
    int code;
};

void PrintTo(const BadDatCase& c, std::ostream* os) { *os << c.name; }

class ConfigEditorBadSupportFile : public ::testing::TestWithParam<BadDatCase> {};

TEST_P(ConfigEditorBadSupportFile, StopsWithTheRunTimeReport) {
    Drive d(std::nullopt, GetParam().dat);
    // These keys would save the defaults if the editor came up. That no CALVO.CFG appears shows
    // the program stopped before it got to them.
    RunResult r = d.Run("<Esc><idle>Y");
    EXPECT_EQ(r.exitCode, GetParam().code) << r.stderrText;
    EXPECT_NE(r.stderrText.find("Runtime error " + std::to_string(GetParam().code)), std::string::npos)
        << r.stderrText;
    EXPECT_FALSE(r.has("end"));
    EXPECT_FALSE(fs::exists(d.cfg()));
}

// Cutting the length of FirstLines(k) off the front of FirstLines(25) gives lines k + 1 to 25,
// which is how the cases below replace a single line.
std::string FirstLines(int n) {
    std::vector<std::string> lines = SplitLines(ShippedDat());
    std::string out;
    for (int i = 0; i < n; ++i) out += lines.at(i) + "\r\n";
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigEditorBadSupportFile,
    ::testing::Values(BadDatCase{"Empty", "", 100},
                      BadDatCase{"TwentyFourLines", FirstLines(24), 100},
                      BadDatCase{"NoNumbers", "Column and row\r\n" + FirstLines(25).substr(FirstLines(1).size()), 106},
                      BadDatCase{"NoNumbersForItemThree",
                                 FirstLines(10) + "three\r\n" + FirstLines(25).substr(FirstLines(11).size()),
                                 106}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
