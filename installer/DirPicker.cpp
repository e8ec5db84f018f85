// The AutoCAD directory picker: one directory level at a time in window 1, the directory
// itself on the first line and its subdirectories below it as a small tree. Arrows, Home and
// End move, typed letters find a name, "+" enters a subdirectory, "-" goes up, Enter takes the
// highlighted directory and Esc gives the caller its own directory back.
#include <algorithm>
#include <string>

#include "Installer.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

BoundedString<12> PickDirs[MaxPickDirs + 2];
int PickCount = 1;
int PickIndex = 1;
std::uint8_t PickRow = 1;
BoundedString<12> PickPrefix;

namespace {

constexpr int PathNotFound = 3;
constexpr int ListWidth = 13;  // columns of window 1
constexpr char LastBranch = static_cast<char>(192);  // └
constexpr char Branch = static_cast<char>(195);      // ├
constexpr char Double = static_cast<char>(205);      // ═

int PickLines() { return ScreenRows - 9; }

// The DOS result of the last directory search of a level.
int LevelSearchResult = 0;

void FormFullPath() {
    if (PickIndex == 1)
        AcadFullPath = AcadDrive + AcadSubdir;
    else
        AcadFullPath = AcadDrive + AcadSubdir + PickDirs[PickIndex] + "\\";
}

// Entry k on list row `row` of window 1.
void DrawPickLine(int row, int k, bool highlighted) {
    if (highlighted)
        UseReverseColours();
    else
        UseNormalColours();
    std::string line;
    if (k != 1) line += k == PickCount ? LastBranch : Branch;
    line += PickDirs[k].view();
    if (k == 1 && PickDirs[1] == "\\") line += " (Root)";
    pc::GotoXY(1, row);
    if (static_cast<int>(line.size()) >= ListWidth) {
        // A line that fills the window: its last cell is stored directly, so that the cursor
        // does not move on to the next row (on the last row that would scroll the list).
        pc::Write(std::string_view(line).substr(0, ListWidth - 1));
        const int cell = (pc::WindowTop() + row - 2) * pc::ScreenColumns + (pc::WindowLeft() + ListWidth - 2);
        pc::VideoMemory()[cell] =
            static_cast<std::uint16_t>(pc::TextAttr() << 8 | static_cast<unsigned char>(line[ListWidth - 1]));
    } else {
        // The rest of a shorter line is cleared, also behind a 12-character name that has no
        // tree character (the listed directory itself): a full line drawn there before would
        // otherwise leave its last character beside it.
        pc::Write(line);
        pc::ClrEol();
    }
    UseNormalColours();
}

void DrawPickList() {
    const int top = PickIndex - PickRow;
    for (int r = 1; r <= PickListLines(); ++r) DrawPickLine(r, top + r, false);
    DrawPickLine(PickRow, PickIndex, true);
}

void ShowLimit() {
    ReportError(1001, true);
    SelectInstallWindow(1);
}

// Reads the listed directory: its subdirectories from entry 2 on, at most 300.
void ReadPickLevel(bool showLimit) {
    int count = 1;
    pc::SearchRec found;
    pc::FindFirst(AcadDrive + AcadSubdir + "*.*", pc::Directory | pc::SubdirectoriesOnly, found);
    LevelSearchResult = pc::DosError;
    while (pc::DosError == 0 && count < MaxPickDirs + 1) {
        PickDirs[++count] = found.Name;
        if (count < MaxPickDirs + 1) pc::FindNext(found);
    }
    PickDirs[1] = LastComponent(AcadSubdir.view());
    PickCount = count;
    if (showLimit && PickCount == MaxPickDirs + 1) ShowLimit();
}

void PickParent() {
    if (AcadSubdir == "\\") return;
    const BoundedString<12> left = PickDirs[1];
    AcadSubdir.resize(AcadSubdir.size() - 1);
    while (!AcadSubdir.empty() && AcadSubdir.back() != '\\') AcadSubdir.resize(AcadSubdir.size() - 1);
    pc::ClrScr();
    ReadPickLevel(true);
    SortPickDirs();
    PickIndex = 1;
    for (int k = 2; k <= PickCount; ++k) {
        if (PickDirs[k] == left) {
            PickIndex = k;
            break;
        }
    }
    PickRow = static_cast<std::uint8_t>(std::min(PickIndex, PickLines()));
    FormFullPath();
    DrawPickList();
}

void Reload() {
    pc::ClrScr();
    ReadPickLevel(false);
    FlushKeyboard();
    const bool wentUp = LevelSearchResult == PathNotFound && AcadSubdir != "\\";
    if (LevelSearchResult == PathNotFound) PickParent();
    if (!wentUp && PickCount == MaxPickDirs + 1) ShowLimit();
    PickIndex = 1;
    PickRow = 1;
    SortPickDirs();
    FormFullPath();
    DrawPickList();
}

void PickEnter() {
    if (PickIndex == 1) return;
    AcadSubdir += PickDirs[PickIndex] + "\\";
    PickIndex = 1;
    PickRow = 1;
    pc::ClrScr();
    ReadPickLevel(true);
    SortPickDirs();
    FormFullPath();
    DrawPickList();
}

void PickUp() {
    if (PickIndex <= 1) return;
    DrawPickLine(PickRow, PickIndex, false);
    if (PickRow == 1) {
        pc::GotoXY(1, 1);
        pc::InsLine();
    } else {
        --PickRow;
    }
    --PickIndex;
    DrawPickLine(PickRow, PickIndex, true);
    FormFullPath();
}

void PickDown() {
    if (PickIndex >= PickCount) return;
    DrawPickLine(PickRow, PickIndex, false);
    ++PickIndex;
    if (PickRow == PickListLines()) {
        pc::GotoXY(1, 1);
        pc::DelLine();
    } else {
        ++PickRow;
    }
    DrawPickLine(PickRow, PickIndex, true);
    FormFullPath();
}

void PickHome() {
    if (PickIndex <= 1) return;
    PickIndex = 1;
    PickRow = 1;
    DrawPickList();
    FormFullPath();
}

void PickEnd() {
    if (PickIndex >= PickCount) return;
    PickIndex = PickCount;
    PickRow = static_cast<std::uint8_t>(PickListLines());
    DrawPickList();
    FormFullPath();
}

// The typed prefix over the top frame line above the list.
void ClearPrefixDisplay() { WriteAt(3, 1, NoNumber, std::string(ListWidth, Double)); }

void ShowPrefix() {
    ClearPrefixDisplay();
    UseReverseColours();
    WriteAt(3, 1, NoNumber, PickPrefix.view());
    UseNormalColours();
}

void PrefixSearch(char c) {
    if (c == 8) {
        if (!PickPrefix.empty()) PickPrefix.resize(PickPrefix.size() - 1);
        ShowPrefix();
        return;
    }
    PickPrefix += c;
    int found = 0;
    for (int attempt = 0; attempt < 2 && found == 0; ++attempt) {
        ShowPrefix();
        found = FindPickPrefix();
        if (found == 0) PickPrefix = c;
    }
    if (found == 0 || PickPrefix == "\\") {
        PickPrefix.clear();
        ClearPrefixDisplay();
    }
    if (found != 0 && found != PickIndex) {
        PickIndex = found;
        PickRow = static_cast<std::uint8_t>(std::min(found, PickLines()));
        FormFullPath();
        DrawPickList();
    }
}

}  // namespace

int PickListLines() { return std::min(PickCount, PickLines()); }

bool IsPickChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')) return true;
    if (u >= 0x21 && u <= 0x29) return true;
    switch (u) {
        case 0x2D: case 0x2E: case 0x40: case 0x5B: case 0x5D: case 0x5E:
        case 0x5F: case 0x60: case 0x7B: case 0x7D: case 0x7E:
            return true;
        default:
            return false;
    }
}

void SortPickDirs() {
    // Names of one directory are unique, so ascending byte order fixes the order completely.
    std::sort(PickDirs + 2, PickDirs + PickCount + 1, [](const BoundedString<12>& a, const BoundedString<12>& b) {
        return std::lexicographical_compare(a.view().begin(), a.view().end(), b.view().begin(), b.view().end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                            });
    });
}

int FindPickPrefix() {
    const int n = static_cast<int>(PickPrefix.size());
    for (int k = 1; k <= PickCount; ++k)
        if (pc::Copy(PickDirs[k].view(), 1, n) == PickPrefix.view()) return k;
    return 0;
}

void PickAcadDirectory() {
    PickPrefix.clear();
    const BoundedString<79> callersSubdir = AcadSubdir, callersFullPath = AcadFullPath;
    AcadSubdir = "\\";
    PickIndex = 1;
    PickRow = 1;
    FormFullPath();
    Reload();
    for (;;) {
        const char key = pc::ReadKey();
        if (key == 0) {
            LastKey = pc::ReadKey();
            switch (static_cast<unsigned char>(LastKey)) {
                case 72: PickUp(); break;
                case 80: PickDown(); break;
                case 71: PickHome(); break;
                case 79: PickEnd(); break;
                default: break;
            }
        } else {
            LastKey = pc::UpCase(key);
            if (LastKey == 13) return;
            if (LastKey == 27) {
                AcadSubdir = callersSubdir;
                AcadFullPath = callersFullPath;
                return;
            }
            if (LastKey == '+')
                PickEnter();
            else if (LastKey == '-')
                PickParent();
            else if (LastKey == ' ')
                PickPrefix.clear();
            else if (LastKey == 8 || LastKey == '\\' || IsPickChar(LastKey))
                PrefixSearch(LastKey);
        }
        if (pc::DosError == PathNotFound) Reload();
    }
}

void RunDirectoryPicker() {
    OpenBox(21, 5, 61, 14, "", false);
    WriteAt(3, 3, NoNumber, "Drive = " + AcadDrive);
    UseNormalColours();
    pc::GotoXY(6, 1);
    pc::Write(" Select your ACAD Directory ");
    UseReverseColours();
    static constexpr const char* Keys[] = {
        "   [Up] : Scroll Up",
        "   [Dn] : Scroll Down",
        "[Enter] : Select directory",
        "    [+] : Change to Directory",
        "    [-] : Change to Parent Directory",
    };
    int row = 3;
    for (const char* line : Keys) {
        pc::GotoXY(2, row++);
        pc::Write(line);
    }
    UseNormalColours();
    SelectInstallWindow(1);
    PickAcadDirectory();
    RestoreScreen();
}
