// Leaving the browser and handing the chosen drawing to AutoCAD.
#include "Handoff.h"

#include <initializer_list>

#include "CommandLoop.h"
#include "Config.h"
#include "MainScreen.h"
#include "Model.h"
#include "dos/Dos.h"
#include "video/Crt.h"

const MenuItem HandOffMenuItems[HandOffItems + 1] = {
    {},
    {3, 2, "End "},
    {3, 3, "Save"},
    {3, 4, "Quit"},
    {3, 6, "Insert"},
};

BoundedString<79> ScriptLine;

namespace {

constexpr char KeyEnter = 13;
constexpr char KeyEsc = 27;
constexpr char ScanUp = 72;
constexpr char ScanDown = 80;

constexpr std::string_view ScriptFile = "Calvorin.SCR";
constexpr std::string_view BatchFile = "CV.BAT";

bool DrawingChosen() { return SelectedFile != "None"; }

// Writes text at a position of the active text window.
void At(int x, int y, std::string_view text) {
    pc::GotoXY(x, y);
    pc::Write(text);
}

// Creates HomeDir + name holding the lines (none: an empty file). Returns the first DOS or
// I/O error, 0 when the file was written and closed.
int WriteHomeFile(std::string_view name, std::initializer_list<std::string_view> lines) {
    pc::IoChecksOff unchecked;
    pc::DosText text;
    pc::Assign(text, HomeDir + name);
    pc::Rewrite(text);
    int code = pc::IOResult();
    if (code != 0) return code;
    for (std::string_view line : lines) {
        pc::WriteLn(text, line);
        code = pc::IOResult();
        if (code != 0) break;
    }
    pc::Close(text);
    int closeCode = pc::IOResult();
    return code != 0 ? code : closeCode;
}

// Reads keys until one, upper-cased, is Y, N or Esc; extended keys are passed over whole.
char ReadYesNoKey() {
    for (;;) {
        LastKey = pc::UpCase(pc::ReadKey());
        if (LastKey == 0) {
            pc::ReadKey();
            continue;
        }
        if (LastKey == 'Y' || LastKey == 'N' || LastKey == KeyEsc) return LastKey;
    }
}

void DropNewDrawing() {
    NewDrawingChosen = false;
    SelectedPath = "None";
    SelectedFile = "None";
}

// Writes DrawingName at column 71 of the key line in the reverse colours, blinking or not.
void ShowDrawingName(bool blinking) {
    UseReverseColours();
    if (blinking) {
        pc::TextColor(ReverseColours.Foreground + 16);
    } else {
        WriteAt(70, ScreenRows, NoNumber, std::string(10, ' '));
    }
    WriteAt(71, ScreenRows, NoNumber, DrawingName);
    UseNormalColours();
}

}  // namespace

// --- the texts written ----------------------------------------------------------------------

BoundedString<79> BuildScriptLine(HandOff choice, std::string_view prefix, bool newDrawing,
                                  bool explode, std::string_view path, std::string_view file) {
    BoundedString<79> line;
    switch (choice) {
        case HandOff::End: line = prefix; line += "END "; break;
        case HandOff::Save:
            line = prefix;
            line += "SAVE  ";
            line += prefix;
            line += "QUIT Y ";
            break;
        case HandOff::Quit: line = prefix; line += "QUIT Y "; break;
        case HandOff::Insert:
            line = prefix;
            line += explode ? "INSERT *" : "INSERT ";
            break;
    }
    if (choice != HandOff::Insert) line += newDrawing ? "1 " : "2 ";
    line += path;
    line += file;
    return line;
}

std::string StartBatchLine(std::string_view path, std::string_view file) {
    // A "%" in a batch line starts a variable of the command interpreter; a name that holds
    // one is written with it doubled, which the interpreter reads as the character itself.
    std::string line = "Acad ";
    for (char c : std::string(path) + std::string(file)) {
        line += c;
        if (c == '%') line += '%';
    }
    return line;
}

ExitDirTarget ExitDirFor(std::uint8_t exitDirMode, std::string_view acadDir,
                         std::string_view selectedPath) {
    if (exitDirMode == 0x01) return {std::string(acadDir), "AutoCAD"};
    std::string dir(selectedPath);
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    return {dir, "Drawing"};
}

std::string ShortSelectedPath(std::string_view path) {
    if (path == "None") return "None";
    BoundedString<14> shown = pc::Copy(path, 1, 2);
    shown += LastPathPart(path);
    return shown.str();
}

// --- the menu -------------------------------------------------------------------------------

void DrawMenuItem(int item) {
    const MenuItem& m = HandOffMenuItems[item];
    At(m.X, m.Y, m.Text);
    UseHeadingColours();
    At(m.X, m.Y, pc::Copy(m.Text, 1, 1));
    UseNormalColours();
}

void HighlightMenuItem(int item) {
    const MenuItem& m = HandOffMenuItems[item];
    UseReverseColours();
    At(m.X, m.Y, m.Text);
    UseNormalColours();
}

void ConfirmDiscard() {
    UseNormalColours();
    pc::ClrScr();
    UseReverseColours();
    At(2, 2, HandOffMenuItems[3].Text);
    if (!DrawingName.empty()) ShowDrawingName(true);
    UseNormalColours();
    At(5, 4, "Really Want to Discard");
    At(5, 5, "All Changes To Current");
    At(5, 6, "Drawing File? (Y/N) ");
    ShowCursor();
    char answer = ReadYesNoKey();
    HideCursor();
    UseHeadingColours();
    pc::Write(answer == 'Y' ? "Yes" : "No");
    if (!DrawingName.empty()) ShowDrawingName(false);
    UseNormalColours();
    pc::Delay(300);
    if (answer == 'Y') QuitRequested = true;
}

char AskExplode() {
    UseNormalColours();
    pc::ClrScr();
    UseReverseColours();
    At(2, 2, HandOffMenuItems[4].Text);
    UseNormalColours();
    At(5, 4, "EXPLODE Block While");
    At(5, 5, "Inserting? (Y/N) ");
    ShowCursor();
    char answer = ReadYesNoKey();
    UseHeadingColours();
    if (answer == 'Y') pc::Write("Yes");
    if (answer == 'N') pc::Write("No");
    UseNormalColours();
    pc::Delay(300);
    HideCursor();
    if (answer != KeyEsc) QuitRequested = true;
    return answer;
}

void HandOffMenu() {
    for (;;) {
        UseNormalColours();
        pc::ClrScr();
        At(7, 2, "\xC4\xBF");
        At(7, 3, "\xC4\xB4 Current Drawing File ");
        At(7, 4, "\xC4\xD9");
        At(10, 6, "File As Block ");
        At(5, 8, "Press       to Resume");
        UseHeadingColours();
        At(11, 8, "[Esc]");
        UseNormalColours();
        for (int item = 2; item <= HandOffItems; ++item) DrawMenuItem(item);
        int selected = 1;
        HighlightMenuItem(selected);

        int choice = 0;  // 0: Esc
        for (bool done = false; !done;) {
            LastKey = pc::UpCase(pc::ReadKey());
            int previous = selected;
            int letter = static_cast<int>(std::string_view("ESQI").find(LastKey)) + 1;
            if (LastKey != 0 && letter > 0) {
                selected = letter;
                DrawMenuItem(previous);
                HighlightMenuItem(selected);
                choice = selected;
                done = true;
            } else if (LastKey == 0) {
                LastKey = pc::ReadKey();
                if (LastKey == ScanUp) selected = selected == 1 ? HandOffItems : selected - 1;
                if (LastKey == ScanDown) selected = selected == HandOffItems ? 1 : selected + 1;
                if (selected != previous) {
                    DrawMenuItem(previous);
                    HighlightMenuItem(selected);
                }
            } else if (LastKey == KeyEnter) {
                choice = selected;
                done = true;
            } else if (LastKey == KeyEsc) {
                done = true;
            }
        }
        if (choice == 0) return;

        HandOff handOff = static_cast<HandOff>(choice);
        bool explode = false;
        if (handOff == HandOff::End || handOff == HandOff::Save) QuitRequested = true;
        if (handOff == HandOff::Quit) ConfirmDiscard();
        if (handOff == HandOff::Insert) explode = AskExplode() == 'Y';
        ScriptLine = BuildScriptLine(handOff, CommandPrefix, NewDrawingChosen, explode,
                                     SelectedPath, SelectedFile);
        if (QuitRequested) break;
    }

    if (ReportError(static_cast<std::uint16_t>(WriteHomeFile(ScriptFile, {ScriptLine.view()})),
                    false)) {
        QuitRequested = false;
        RestoreScreen();
        MessageBox("Error Writing to File", "\"Calvorin.SCR\"");
    }
}

void WriteStartBatch() {
    std::string start = StartBatchLine(SelectedPath, SelectedFile);
    int code = Config.RerunAfterAcad ? WriteHomeFile(BatchFile, {start, "CALVO"})
                                     : WriteHomeFile(BatchFile, {start});
    QuitRequested = true;
    if (ReportError(static_cast<std::uint16_t>(code), false)) {
        RestoreScreen();
        MessageBox("Error Writing to File", "\"CV.BAT\"");
        QuitRequested = false;
    }
    WriteHomeFile(ScriptFile, {});
}

void ChangeToExitDir() {
    ExitDirTarget target = ExitDirFor(Config.ExitDirMode, Config.AcadDir(), SelectedPath);
    int code;
    {
        pc::IoChecksOff unchecked;
        pc::ChDir(target.Dir);
        code = pc::IOResult();
    }
    if (ReportError(static_cast<std::uint16_t>(code), false))
        MessageBox("Error Changing to", target.Label + " directory");
}

// --- the exit window ------------------------------------------------------------------------

void ExitWindow() {
    OpenBox(18, 8, 52, 17, "", false);
    WriteAt(59, 18, NoNumber, std::string(21, ' '));
    WriteAt(59, 19, NoNumber, std::string(21, ' '));

    UseReverseColours();
    WriteAt(30, 8, NoNumber, "Exit Window");
    At(2, 2, "Current Path:");
    At(2, 4, "Current File:");
    if (!DrawingChosen()) {
        At(2, 6, "  Press Any Key to Resume");
    } else {
        At(2, 6, "Press [Enter] to Load AutoCAD");
        At(4, 8, " Press Any Key to Resume");
    }
    if (!NewDrawingChosen) At(3, 7, "Press [Esc] to Exit Calvorine");

    UseHeadingColours();
    At(16, 2, ShortSelectedPath(SelectedPath));
    At(16, 4, SelectedFile);

    UseNormalColours();
    LastKey = pc::ReadKey();
    if (LastKey == 0) LastKey = pc::ReadKey();

    if (LastKey == KeyEnter) {
        if (DrawingChosen()) {
            if (RunningUnderAcad()) {
                HandOffMenu();
            } else {
                WriteStartBatch();
            }
            if (QuitRequested) {
                SaveState();
                ChangeToExitDir();
            }
        }
    } else if (LastKey == KeyEsc) {
        if (NewDrawingChosen) {
            DropNewDrawing();
        } else {
            QuitRequested = true;
            ReportError(static_cast<std::uint16_t>(WriteHomeFile(ScriptFile, {})), false);
            if (!RunningUnderAcad())
                ReportError(static_cast<std::uint16_t>(WriteHomeFile(BatchFile, {"CD\\"})),
                            false);
        }
    } else if (NewDrawingChosen) {
        DropNewDrawing();
    }

    RestoreScreen();
    ShowSelection(SelectedPath, SelectedFile);
    SelectWindow(1);
}

// --- Alt-N ----------------------------------------------------------------------------------

void NameNewDrawing() {
    OpenBox(21, 10, 50, 13, "New Drawing File Name:", true);
    BoundedString<12> name = ".DWG";
    EditLine(21, 10, 50, 13, name, 12, false);
    RestoreScreen();
    BoundedString<8> drawing;
    BoundedString<3> extension;  // the extension typed is dropped
    SplitFileName(name, drawing, extension);
    if (LastKey != KeyEsc && !drawing.empty()) {
        NewDrawingChosen = true;
        SelectedPath = StripTail(SearchSpec, FileMask);
        SelectedFile = drawing;
        ShowSelection(SelectedPath, SelectedFile);
        CommandLoopDone = true;
    }
    SelectWindow(1);
}
