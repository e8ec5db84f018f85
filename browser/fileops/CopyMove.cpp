// Copy and move of the tagged files: the list file, the pending operation and its panels,
// the rename mask and the batch.
#include "CopyMove.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "DirsDrives.h"
#include "MainScreen.h"
#include "Search.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

BoundedString<79> FromPath, ToPath;

namespace {

constexpr char KeyEnter = 13, KeyEsc = 27;
// CP437 frame characters of the panels.
constexpr char DoubleH = '\xcd', TeeLeft2 = '\xcc', TeeRight2 = '\xb9', TeeUp = '\xcf';
constexpr int PanelWidth = 76;

void WriteText(int x, int y, std::string_view text) { WriteAt(x, y, NoNumber, text); }

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The last 76 characters of a path: what fits between the frame lines.
std::string PanelText(std::string_view text) {
    if (text.size() > PanelWidth) text = text.substr(text.size() - PanelWidth);
    return std::string(text);
}

// A key, upper-cased; an extended key is read whole and given as 0, so that its scan code
// never counts as a letter.
char ReadLetter() {
    char key = pc::UpCase(pc::ReadKey());
    if (key == 0) pc::ReadKey();
    return key;
}

// The batch box's interior, where its two lines are written.
void SelectBoxInterior() { pc::Window(22, 11, 49, 12); }

// TagFile.LST is one file of the installation, and another browser (in another terminal, or
// started from this one's DOS shell) may have an operation pending on it. A browser holds the
// name from its first Alt-C to the end of its operation, and acts only on the list it wrote.
pc::NameHold TagFileHold;
std::vector<std::string> TagFileLines;  // what this browser wrote there

std::string TagFilePath() { return HomeDir + TagFileName; }

// Takes TagFile.LST for this browser; false, after saying why, when another running browser
// holds it (its list is never overwritten) or the name cannot be held.
bool TakeTagFile() {
    pc::TakeHold(TagFileHold, TagFilePath());
    if (pc::DosError == pc::SharingViolation) {
        MessageBox("  TagFile.LST Is in Use", "  by Another Calvorine");
        return false;
    }
    return !ReportError(static_cast<std::uint16_t>(pc::DosError), true);
}

// True while TagFile.LST is still this browser's: held by it and holding the list it wrote.
bool TagFileIsOurs() {
    if (!pc::HoldsName(TagFileHold)) return false;
    pc::IoChecksOff checksOff;
    pc::DosText list;
    pc::Assign(list, TagFilePath());
    pc::Reset(list);
    std::vector<std::string> lines;
    while (pc::IOResult() == 0 && !pc::Eof(list) && lines.size() <= TagFileLines.size()) {
        lines.emplace_back();
        pc::ReadLn(list, lines.back(), pc::WholeLine);
    }
    const bool same = pc::IOResult() == 0 && lines == TagFileLines;
    pc::Close(list);
    pc::IOResult();
    return same;
}

// Writes TagFile.LST: the count, then one NAME.EXT per tagged record (the dot always). The
// result of the whole write is looked at once, after closing.
bool WriteTagFile() {
    TagFileLines = {std::to_string(TaggedCount)};
    for (int i = 1; i <= FileCount; ++i)
        if (FileList[i].Tagged) TagFileLines.push_back(FileList[i].Name + "." + FileList[i].Ext);
    pc::IoChecksOff checksOff;
    pc::DosText list;
    pc::Assign(list, TagFilePath());
    pc::Rewrite(list);
    for (const std::string& line : TagFileLines) pc::WriteLn(list, line);
    pc::Close(list);
    return !ReportError(static_cast<std::uint16_t>(pc::IOResult()), true);
}

// The rename mask split at its first dot; without a dot the extension part is empty.
void SplitMask(std::string_view mask, BoundedString<8>& name, BoundedString<3>& ext) {
    const int dot = pc::Pos('.', mask);
    if (dot == 0) {
        name = mask;
        ext.clear();
    } else {
        name = pc::Copy(mask, 1, dot - 1);
        ext = pc::Copy(mask, dot + 1, 255);
    }
}

}  // namespace

void CopyMoveCommand() {
    if (CopyPending || MovePending)
        RunCopyMove();
    else
        StartCopyMove();
}

void StartCopyMove() {
    if (FileCount == 0) return;
    if (TaggedCount == 0) {
        MessageBox("  No Tagged Files Found", "     Use [Space Bar]");
        return;
    }
    if (!TakeTagFile()) {
        SelectWindow(1);
        return;
    }
    if (!WriteTagFile()) {
        pc::ReleaseHold(TagFileHold);
        SelectWindow(1);
        return;
    }
    FromPath = StripTail(SearchSpec, FileMask);

    OpenBox(21, 10, 50, 13, "Copy or Move files? ", false);
    // The initials of Copy and Move in the title are the keys.
    UseHeadingColours();
    pc::GotoXY(2, 1);
    pc::Write('C');
    pc::GotoXY(10, 1);
    pc::Write('M');
    pc::GotoXY(22, 1);
    ShowCursor();
    char key;
    do {
        key = ReadLetter();
    } while (key != KeyEsc && key != 'C' && key != 'M');
    HideCursor();
    if (key == KeyEsc) {
        // Nothing is pending; TagFile.LST stays until it is written again or an operation
        // ends, free for any browser.
        pc::ReleaseHold(TagFileHold);
        UseNormalColours();
        RestoreScreen();
        SelectWindow(1);
        return;
    }
    if (key == 'C') {
        CopyPending = true;
        pc::Write("Copy");
    } else {
        MovePending = true;
        pc::Write("Move");
    }
    UseNormalColours();
    pc::Delay(300);
    RestoreScreen();
    ShowFromPanel();

    OpenBox(21, 10, 50, 13, "  Highlight Destination", false);
    UseReverseColours();
    pc::GotoXY(2, 2);
    pc::Write("  Press [Alt][C] Again");
    UseNormalColours();
    // The key that ends the wait stays in the buffer: it is the command loop's next key.
    pc::WaitForKey();
    RestoreScreen();
    SelectWindow(1);
}

void ShowFromPanel() {
    ListHeight = static_cast<std::uint16_t>(ListHeight - 2);
    DirRow = static_cast<std::uint8_t>(std::min<int>(DirIndex, ListHeight));
    DrawDirPane();
    HighlightDirEntry();
    InitWindowTable();

    const int l = ListHeight;
    UseNormalColours();
    WriteText(1, l + 5, std::string(1, TeeLeft2) + std::string(78, DoubleH) + TeeRight2);
    WriteText(3, l + 6, Blanks(PanelWidth));
    WriteText(57, l + 5, std::string(1, TeeUp));
    WriteText(57, l + 7, std::string(1, DoubleH));

    std::string from = FromPath.str();
    if (from.size() > 3 && from.back() == '\\') from.pop_back();
    UseReverseColours();
    WriteText(3, l + 6, PanelText(from));
    UseHeadingColours();
    WriteText(3, l + 5, std::string(CopyPending ? "Copy" : "Move") + " From");
    UseNormalColours();
    if (CopyPending || MovePending) WriteText(45, ScreenRows, "Cancel");
}

void ShowToPanel() {
    const int l = ListHeight;
    UseNormalColours();
    WriteText(3, l + 6, Blanks(PanelWidth));
    if (ToPath.size() > 3 && ToPath.back() == '\\') ToPath.resize(ToPath.size() - 1);
    UseReverseColours();
    WriteText(3, l + 6, PanelText(ToPath));
    UseHeadingColours();
    WriteText(3, l + 5, std::string(CopyPending ? "Copy" : "Move") + " To  ");
    UseNormalColours();
    ShowFromPanel();
}

BoundedString<12> ApplyRenameMask(std::string_view part, std::string_view mask) {
    BoundedString<12> result;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        if (mask[k] == '*') {
            if (k < part.size()) result += part.substr(k);
            break;
        }
        if (mask[k] == '?') {
            if (k < part.size()) result += part[k];
        } else {
            result += mask[k];
        }
    }
    return result;
}

void AskContinue(bool& stop) {
    SelectBoxInterior();
    UseReverseColours();
    pc::GotoXY(2, 2);
    pc::Write("Continue? ");
    pc::ClrEol();
    ShowCursor();
    UseNormalColours();
    FlushKeyboard();
    char key;
    do {
        key = ReadLetter();
    } while (key != KeyEsc && key != 'N' && key != 'Y');
    HideCursor();
    if (key != 'Y') stop = true;
}

void RunCopyMove() {
    const bool copying = CopyPending;
    const std::string verb = copying ? "Copy" : "Move";
    const std::string gerund = copying ? "Copying" : "Moving";
    const std::string participle = copying ? "Copied" : "Moved";

    ToPath = StripTail(SearchSpec, FileMask);
    AskYesNo(21, 10, 50, 13, "Should " + participle + " file(s) have", "Different Name(s)?",
             std::set<char>{KeyEsc, 'N'});
    BoundedString<12> renameMask = "*.*";
    if (LastKey == 'Y') {
        AutoRefresh = false;
        EnterMask("Enter \"" + verb + " To\" Mask", renameMask);
        AutoRefresh = true;
    }
    BoundedString<8> maskName;
    BoundedString<3> maskExt;
    SplitMask(renameMask, maskName, maskExt);
    ShowToPanel();
    if (LastKey == KeyEsc) {
        EndCopyMove();
        return;
    }

    pc::IoChecksOff checksOff;
    pc::DosText list;
    pc::Assign(list, TagFilePath());
    pc::Reset(list);
    if (ReportError(static_cast<std::uint16_t>(pc::IOResult()), true)) {
        EndCopyMove();
        return;
    }
    if (!TagFileIsOurs()) {
        // Changed since this browser wrote it: its names may be anybody's files.
        pc::Close(list);
        pc::IOResult();
        MessageBox("  TagFile.LST Was Changed", "  by Another Program");
        EndCopyMove();
        return;
    }
    long count = 0;
    pc::ReadLnInt(list, count);
    if (ReportError(static_cast<std::uint16_t>(pc::IOResult()), true)) {
        // A count that is no number: the list was not written by this program.
        pc::Close(list);
        pc::IOResult();
        EndCopyMove();
        return;
    }
    long done = 0;
    TaggedCount = 0;
    ShowTaggedTotals();
    OpenBox(21, 10, 50, 13, gerund + " files ...", true);
    pc::GotoXY(2, 2);
    pc::Write(std::to_string(count) + " Left");

    bool stop = false;
    do {
        if (pc::Eof(list)) break;
        BoundedString<12> source;
        pc::ReadLn(list, source);
        if (pc::IOResult() != 0) break;
        if (!source.empty() && source.back() == '.') source.resize(source.size() - 1);
        BoundedString<8> name;
        BoundedString<3> ext;
        SplitMask(source, name, ext);
        const BoundedString<8> newName = ApplyRenameMask(name, maskName);
        const BoundedString<3> newExt = ApplyRenameMask(ext, maskExt);
        BoundedString<12> destination = newName;
        if (!newExt.empty()) destination += "." + newExt;
        if (ToPath.empty() || ToPath.back() != '\\') ToPath += '\\';

        const int l = ListHeight;
        WriteText(3, l + 6, Blanks(PanelWidth));
        WriteText(3, l + 8, Blanks(PanelWidth));
        UseReverseColours();
        WriteText(3, l + 6, PanelText(FromPath + source));
        WriteText(3, l + 8, PanelText(ToPath + destination));
        UseNormalColours();

        const long remaining = count - done;
        if (copying) {
            if (FileCopy(FromPath + source, ToPath + destination) || remaining < 2)
                ShowBytesFree(CurrentDriveNumber());
            else
                AskContinue(stop);
        } else {
            // The rename service only: a move never copies data, so a destination on another
            // drive fails (17) and the file stays where it was.
            pc::Rename(FromPath + source, ToPath + destination);
            if (ReportError(static_cast<std::uint16_t>(pc::IOResult()), true) && remaining > 1)
                AskContinue(stop);
        }

        ++done;
        SelectBoxInterior();
        UseReverseColours();
        pc::GotoXY(2, 2);
        pc::Write(std::to_string(count - done) + " Left");
        pc::ClrEol();
        UseNormalColours();
        if (pc::KeyPressed() && ReadLetter() == KeyEsc) stop = true;
    } while (!pc::Eof(list) && !stop && done <= count);
    pc::Close(list);
    pc::IOResult();

    if (!stop) {
        SelectBoxInterior();
        UseReverseColours();
        pc::ClrScr();
        pc::GotoXY(2, 1);
        pc::Write(verb + " Complete ...");
        pc::GotoXY(2, 2);
        pc::Write("Press [Enter] to Continue");
        UseNormalColours();
        // The tagged block's heading and file count.
        WriteText(59, 9, Blanks(17));
        WriteText(62, 10, Blanks(17));
        FlushKeyboard();
        while (ReadLetter() != KeyEnter) {
        }
    }
    // The box is closed on both paths, so that the screen stack stays balanced.
    RestoreScreen();
    HideCursor();
    EndCopyMove();
}

void ClearCopyMove() {
    AskYesNo(21, 10, 50, 13, "Copy\\Move Mask Selected ...", "Clear From screen?",
             std::set<char>{'N'});
    if (LastKey == KeyEsc || LastKey == 'Y') EndCopyMove();
    SelectWindow(1);
}

void EndCopyMove() {
    ListHeight = static_cast<std::uint16_t>(ScreenRows - 6);
    DirRow = static_cast<std::uint8_t>(std::min<int>(DirIndex, ListHeight));
    const std::string listFile = TagFilePath();
    if (FileExists(listFile) && TagFileIsOurs()) {
        // A list that cannot be deleted (read-only, write-protected disk) is reported; the
        // operation ends all the same. A list that is no longer this browser's stays.
        pc::IoChecksOff checksOff;
        pc::Erase(listFile);
        ReportError(static_cast<std::uint16_t>(pc::IOResult()), true);
    }
    pc::ReleaseHold(TagFileHold);
    InitWindowTable();
    DrawMainScreen();
    ShowBytesFree(CurrentDriveNumber());
    DrawDirPane();
    HighlightDirEntry();
    if (AutoRefresh) RefreshFilePane(true);
    CopyPending = false;
    MovePending = false;
}
