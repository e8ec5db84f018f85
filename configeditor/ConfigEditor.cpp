/*
 * Runs a five-item form over a configuration record kept on disk. RunConfigEditor loads the record
 * or falls back to defaults, unpacks it into the texts of ItemValue, reads labels, positions and
 * help lines into Items, and then alternates EditorPass and SaveQuestion until ExitRequested is
 * set. Drawing and editing work on ItemValue and Items; Config is written again only after the
 * user answers "Y", when ConfigFromValues packs the texts back before SaveConfigFile encodes them.
 * Items and ItemValue must therefore be filled before anything is drawn.
 */
#include "ConfigEditor.h"

#include <string>

#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

ConfigItem Items[ItemCount + 1];
BoundedString<79> ItemValue[ItemCount + 1];
ConfigRecord Config;
int SelectedItem = 1;
int PreviousItem = 1;
bool ExitRequested = false;
bool SaveFailed = false;
int StartVideoMode = 3;

namespace {

constexpr std::string_view ConfigFileName = "CALVO.CFG";
constexpr std::string_view SupportFileName = "CVConfig.Dat";

constexpr int BarColumn = 3;
// From column 3, 76 cells reach column 78, the same as ValueEnd, so the bar covers a value's last
// character.
constexpr int BarWidth = 76;
constexpr int ValueEnd = 78;  // every value ends in this column
constexpr int HelpTop = 21;

// CP437 line characters of the frame.
constexpr char TeeRight = static_cast<char>(204);   // ╠
constexpr char TeeLeft = static_cast<char>(185);    // ╣
constexpr char Double = static_cast<char>(205);     // ═
constexpr char TitleOpen = static_cast<char>(181);  // ╡
constexpr char TitleClose = static_cast<char>(198); // ╞

bool IsYes(std::string_view v) { return v == "Y"; }

// The support file ends before all 25 lines are read.
void NeedLine(pc::DosText& t) {
    if (pc::Eof(t)) pc::RunError(100, "CVConfig.Dat is incomplete");
}

}  // namespace

// --- values and the record --------------------------------------------------------------

void ValuesFromConfig() {
    ItemValue[1] = Config.AcadDir();
    // A mode byte other than 1 shows as "Drawing", and ConfigFromValues turns that into 2: a
    // stored 7 is saved as 2. In the same way a flag of 5 shows as "Y" and is saved as 1.
    ItemValue[2] = Config.ExitDirMode == 0x01 ? "AutoCAD" : "Drawing";
    ItemValue[3] = Config.ShellUnderAcad != 0 ? "Y" : "N";
    ItemValue[4] = Config.DotCommands != 0 ? "Y" : "N";
    ItemValue[5] = Config.RerunAfterAcad != 0 ? "Y" : "N";
}

void ConfigFromValues() {
    Config.SetAcadDir(ItemValue[1].view());
    Config.ExitDirMode = ItemValue[2] == "AutoCAD" ? 0x01 : 0x02;
    Config.ShellUnderAcad = IsYes(ItemValue[3].view()) ? 1 : 0;
    Config.DotCommands = IsYes(ItemValue[4].view()) ? 1 : 0;
    Config.RerunAfterAcad = IsYes(ItemValue[5].view()) ? 1 : 0;
}

// --- CALVO.CFG --------------------------------------------------------------------------

bool LoadConfigFile() {
    pc::IoChecksOff noChecks;
    pc::DosFile f;
    pc::Assign(f, HomeDir + ConfigFileName);
    int savedMode = pc::FileMode;
    pc::FileMode = 0;  // reading only: a write-protected CALVO.CFG is still read
    pc::Reset(f);
    // FileMode is shared by the whole program, so it goes back before the result is tested; the
    // early return then leaves it restored too.
    pc::FileMode = savedMode;
    if (pc::IOResult() != 0) return false;

    std::array<std::uint8_t, ConfigRecordSize> bytes{};
    std::int64_t got = 0;
    pc::BlockRead(f, bytes.data(), ConfigRecordSize, &got);
    // A file shorter than the record can be read without an error code, so the count is compared
    // as well. Bytes after the record are ignored.
    bool ok = pc::IOResult() == 0 && got == ConfigRecordSize;
    pc::Close(f);
    // Reading the result clears it, so a code left by Close does not reach a later check.
    pc::IOResult();
    // Config changes only after a complete read; on failure it keeps its content and the caller
    // sets the defaults.
    if (ok) Config = DecodeConfig(bytes);
    return ok;
}

void SetDefaultConfig() {
    Config = ConfigRecord{};
    std::string dir;
    // Drive 0 stands for the current drive, so the default is the current directory.
    pc::GetDir(0, dir);
    Config.SetAcadDir(dir);
    Config.ExitDirMode = 0x01;
    Config.ShellUnderAcad = 0;
    Config.DotCommands = 1;
    Config.RerunAfterAcad = 1;
}

// The first failure met is the one reported. ReportError is also called with code 0 after a good
// save, and its negated answer is the result.
bool SaveConfigFile() {
    pc::IoChecksOff noChecks;
    pc::DosFile f;
    pc::Assign(f, HomeDir + ConfigFileName);
    pc::Rewrite(f);
    int code = pc::IOResult();
    if (code == 0) {
        auto bytes = EncodeConfig(Config);
        std::int64_t written = 0;
        pc::BlockWrite(f, bytes.data(), ConfigRecordSize, &written);
        code = pc::IOResult();
        if (code == 0 && written < ConfigRecordSize) code = 101;  // the disk is full
        // A record that was not written whole is not kept: the old one stays as it was.
        if (code != 0) pc::Abandon(f);
        else pc::Close(f);
        // The result is fetched after Abandon as well, which clears it, but it counts only when
        // the write succeeded: a 101 from a short write is not replaced.
        const int closeCode = pc::IOResult();
        if (code == 0) code = closeCode;
    }
    // A save that failed is shown, so that it never looks like one that worked.
    return !ReportError(static_cast<std::uint16_t>(code), true);
}

// --- CVConfig.Dat -----------------------------------------------------------------------

bool ReadSupportFile() {
    pc::DosText t;
    pc::Assign(t, HomeDir + SupportFileName);
    {
        // Checking is off only inside this block, so a file that cannot be opened gives false and
        // does not stop the program.
        pc::IoChecksOff noChecks;
        pc::Reset(t);
        if (pc::IOResult() != 0) return false;
    }
    // From here on a failure stops the program (checking is on).
    for (int i = 1; i <= ItemCount; ++i) {
        ConfigItem& item = Items[i];
        long column = 0, row = 0;
        NeedLine(t);
        pc::ReadInt(t, column);
        pc::ReadLnInt(t, row);
        item.Column = static_cast<std::uint8_t>(column);
        item.Row = static_cast<std::uint8_t>(row);
        NeedLine(t);
        pc::ReadLn(t, item.Label);
        // Each item takes one position line, one label line and three help lines, which makes 25
        // lines for the five items.
        for (auto& help : item.Help) {
            NeedLine(t);
            pc::ReadLn(t, help);
        }
    }
    pc::Close(t);
    return true;
}

// --- the screen -------------------------------------------------------------------------

void DrawEditorScreen() {
    // The editor owns the whole screen: it starts from a clear screen in the normal colours.
    UseNormalColours();
    // ClrScr clears only the current window, so the window must cover the full screen first.
    pc::Window(1, 1, 80, 25);
    pc::ClrScr();
    DrawFrame(1, 1, 80, 24);
    UseHeadingColours();
    WriteAt(18, 3, NoNumber, "  C a l v o r i n e   C o n f i g u r a t i o n  ");
    UseNormalColours();
    WriteAt(1, 20, NoNumber, std::string(1, TeeRight) + std::string(78, Double) + TeeLeft);
    WriteAt(26, 24, NoNumber, std::string(1, TitleOpen) + "Calvorine Configuration" + TitleClose);
    UseReverseColours();
    WriteAt(2, 25, NoNumber, "[Esc]");
    UseNormalColours();
    WriteAt(8, 25, NoNumber, "Exit");
}

void DrawLabel(int item) { WriteAt(Items[item].Column, Items[item].Row, NoNumber, Items[item].Label); }

// The value with one blank in front, ending in column 78. A text longer than the field of
// item 1 shows its first EditLength characters, so that it never runs into the frame.
void DrawValue(int item) {
    std::string shown = pc::Copy(ItemValue[item].view(), 1, EditLength);
    // "Y" puts its blank in column 77 and the letter in 78; a text of 65 characters starts with
    // its blank in column 13.
    WriteAt(ValueEnd - static_cast<int>(shown.size()), Items[item].Row, NoNumber, " " + shown);
}

void HighlightItem(int item) { PaintAttr(BarColumn, Items[item].Row, BarWidth, BarAttrWord); }

void UnhighlightItem(int item) { PaintAttr(BarColumn, Items[item].Row, BarWidth, NormalAttrWord); }

void ShowHelp(int item) {
    UseNormalColours();
    // Rows 21 to 23, between the dividing line in row 20 and the frame's bottom in row 24. The
    // window keeps ClrScr from wiping the items.
    pc::Window(3, HelpTop, 79, HelpTop + HelpLines - 1);
    pc::ClrScr();
    for (int k = 0; k < HelpLines; ++k) WriteAt(3, HelpTop + k, NoNumber, Items[item].Help[k]);
}

// --- the editor -------------------------------------------------------------------------

void ActOnItem(int item) {
    const ConfigItem& it = Items[item];
    if (item == 1) {
        UnhighlightItem(item);
        // The field spans 66 columns, one more than the 65 characters it accepts.
        EditField(it.Column + 11, it.Row, it.Column + 76, it.Row, ItemValue[1], EditLength);
        UseNormalColours();
        DrawLabel(item);
        DrawValue(item);
        HighlightItem(item);
    } else if (item == 2) {
        // Both words have seven letters, so the new one covers the old one without any erasing.
        ItemValue[2] = ItemValue[2] == "AutoCAD" ? "Drawing" : "AutoCAD";
        UseReverseColours();
        DrawLabel(item);
        DrawValue(item);
        UseNormalColours();
    } else {
        ItemValue[item] = ItemValue[item] == "Y" ? "N" : "Y";
        UseReverseColours();
        DrawValue(item);
        UseNormalColours();
    }
}

void EditorPass() {
    UseNormalColours();
    for (int i = 1; i <= ItemCount; ++i) {
        DrawLabel(i);
        DrawValue(i);
    }
    // With both numbers equal, the loop sees no move until a key changes the selection.
    // SelectedItem itself survives from one pass to the next.
    PreviousItem = SelectedItem;
    HighlightItem(SelectedItem);
    ShowHelp(SelectedItem);

    for (;;) {
        char key = pc::ReadKey();
        if (key == 0) {
            // An extended key arrives as two reads, 0 and then its scan code: 72 is Up and 80 is
            // Down. The selection wraps, so Up on item 1 goes to item 5.
            LastKey = pc::ReadKey();
            if (LastKey == 72)
                SelectedItem = SelectedItem == 1 ? ItemCount : SelectedItem - 1;
            else if (LastKey == 80)
                SelectedItem = SelectedItem == ItemCount ? 1 : SelectedItem + 1;
        } else {
            LastKey = key;
            if (key == 27) return;
            // Any ordinary key except Esc acts on the item, not just Enter.
            ActOnItem(SelectedItem);
        }
        if (SelectedItem != PreviousItem) {
            UnhighlightItem(PreviousItem);
            UseNormalColours();
            DrawValue(PreviousItem);
            ShowHelp(SelectedItem);
            HighlightItem(SelectedItem);
            // Updated last, because the steps above still need the number of the item being left.
            PreviousItem = SelectedItem;
        }
    }
}

void SaveQuestion() {
    // The answer comes back in LastKey. Esc matches neither branch, so ExitRequested stays false
    // and the caller starts another pass with the edits intact.
    AskYesNo(21, 10, 50, 13, "Exiting CVConfig ...", "Save Changes? ", {27, 'N'});
    if (LastKey == 'Y') {
        ConfigFromValues();
        if (!SaveConfigFile()) SaveFailed = true;
        // Set even when the save failed: the program still ends, and SaveFailed carries the
        // failure into the exit code.
        ExitRequested = true;
    } else if (LastKey == 'N') {
        ExitRequested = true;
    }
}

int RunConfigEditor() {
    pc::SetCheckBreak(false);
    pc::SetDosBreakFlag(false);
    // Has to come before both files are read, since their paths are built from HomeDir.
    FindHomeDir("CALVORIN.EXE");
    StartVideoMode = pc::VideoMode();
    StartScreenKit();
    ExitRequested = false;
    ScreenRows = 25;
    ScreenStackTop = 1;
    InitWindowTable();
    // A missing or short record is no error here; the defaults reach the disk only if the user
    // saves.
    if (!LoadConfigFile()) SetDefaultConfig();
    ValuesFromConfig();

    if (!ReadSupportFile()) {
        MessageBox("Can't Read Support File", "\"CVConfig.DAT\"");
        ShowCursor();
        return 0;
    }
    SaveScreen();
    DrawEditorScreen();
    SelectedItem = 1;
    while (!ExitRequested) {
        EditorPass();
        SaveQuestion();
    }
    ShowCursor();
    pc::SetVideoMode(StartVideoMode);
    return SaveFailed ? 1 : 0;
}
