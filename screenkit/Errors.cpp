// The one error window, the Yes/No box, and the drive, directory and mask helpers that the
// programs' dialogs share.
#include <string>

#include "ScreenKit.h"
#include "dos/Dos.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

namespace {

struct Message {
    std::uint16_t code;
    const char* text;
};

// Codes 100-106 come from the run time's file layer, 150-162 are 150 plus a DOS critical-error
// number, 1001 and above are the programs' own conditions.
constexpr Message Messages[] = {
    {1, "Error Executing File"},
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "Access Denied"},
    {6, "Invalid File Handle"},
    {8, "Not Enough RAM to Execute"},
    {12, "Invalid File Access Code"},
    {15, "Invalid Drive"},
    {16, "Cannot Remove Current Dir"},
    {17, "Cannot Move Across Drives"},
    {100, "Disk Read Error "},
    {101, "Disk Write Error "},
    {102, "File Not Assigned"},
    {103, "File Not Open"},
    {104, "File Not Open For Input"},
    {105, "File Not Open For OutPut"},
    {106, "Invalid Numeric Format"},
    {150, "Disk is Write Protected"},
    {151, "Unknown Unit"},
    {152, "Drive Not Ready"},
    {153, "Unknown Command"},
    {154, "CRC Error In Data"},
    {155, "Bad Drive Structure Length"},
    {156, "Disk Seek Error"},
    {157, "Unknown Media Type"},
    {158, "Sector Not Found"},
    {160, "Device Write Fault"},
    {161, "Device Read Fault"},
    {162, "General Failure Error"},
    {1001, "Max # of DIRs = 300"},
    {1002, "Max # of Files = 1000"},
    {1003, "No Shell under AutoCAD"},
    {1004, "Cannot Remove Base Dir"},
    {1005, "Not Enough RAM to Execute"},
    {1006, "Cannot Rename Base Dir"},
    {1007, "Can't Copy File Onto Itself"},
    {1008, "Insufficient Disk Space"},
};

}  // namespace

// The first row with the code wins, and a code without a row, such as 7, gives the general
// heading. The view points at a string literal, so it stays valid after the call.
std::string_view ErrorMessage(std::uint16_t code) {
    for (const Message& m : Messages)
        if (m.code == code) return m.text;
    return "ERROR:";
}

// Returns whether the code is an error at all, so callers can pass an IOResult straight in and
// branch on the answer. With `show` set it does not return before Enter is pressed.
bool ReportError(std::uint16_t code, bool show) {
    if (code == 0) return false;
    if (show) {
        OpenBox(21, 10, 50, 13, ErrorMessage(code), false);
        UseNormalColours();
        pc::GotoXY(2, 2);
        pc::Write("Press [Enter] to Continue ");
        // Flushed once the box is up, so that an Enter typed earlier does not close it unread.
        FlushKeyboard();
        for (;;) {
            const char key = pc::ReadKey();
            if (key == 13) break;
            if (key == 0) pc::ReadKey();  // the scan code of an extended key
        }
        RestoreScreen();
    }
    return true;
}

// The answer is left in LastKey as 'Y', 'N' or 27, and callers have to read it there. `noKeys`
// only picks the word echoed: with 'N' and 27 in the set, Esc shows "No".
void AskYesNo(int x1, int y1, int x2, int y2, std::string_view title, std::string_view question,
              const std::set<char>& noKeys) {
    const BoundedString<79> heading(title), text(question);
    OpenBox(x1, y1, x2, y2, heading, false);
    ShowCursor();
    UseNormalColours();
    pc::GotoXY(2, 2);
    pc::Write(text.view());
    pc::GotoXY(pc::WhereX() + 1, pc::WhereY());
    FlushKeyboard();
    do {
        LastKey = pc::UpCase(pc::ReadKey());
        if (LastKey == 0) LastKey = pc::ReadKey();
    } while (LastKey != 'Y' && LastKey != 'N' && LastKey != 27);
    pc::Write(noKeys.count(LastKey) ? "No" : "Yes");
    // Holds the echoed word for 300 ms, since the box goes right after it.
    pc::Delay(300);
    HideCursor();
    RestoreScreen();
}

// Tests a drive by changing to its root, then goes back to the directory that was current, so the
// result is the only lasting effect when the way back succeeds. Enter or Esc in place of a letter
// gives false without trying a drive.
bool TryDrive(char letter) {
    pc::IoChecksOff checksOff;
    std::string saved;
    pc::GetDir(0, saved);
    bool result = false;
    if (letter == 13 || letter == 27) {
        RestoreScreen();
    } else {
        pc::ChDir(std::string(1, letter) + ":\\");
        result = !ReportError(static_cast<std::uint16_t>(pc::IOResult()), true);
        // Both branches restore the screen once, so the caller must have saved one before the
        // call; ReportError has already taken its own box down.
        RestoreScreen();
    }
    // The root, "C:\" of "C:\WORK", is entered first, so the old drive is current again even if
    // the full directory can no longer be entered.
    pc::ChDir(saved.substr(0, 3));
    if (!ReportError(static_cast<std::uint16_t>(pc::IOResult()), true)) {
        pc::ChDir(saved);
        ReportError(static_cast<std::uint16_t>(pc::IOResult()), true);
    }
    return result;
}

// One search is enough, since only the existence of a match matters and DosError carries that.
bool HasSubdirectory(std::string_view pattern) {
    const BoundedString<79> mask(pattern);
    pc::SearchRec entry;
    pc::FindFirst(mask.view(), pc::Directory | pc::SubdirectoriesOnly, entry);
    return pc::DosError == 0;
}

// With an extension present, drops what follows the first star in each part: "AB*CD.T*T" becomes
// "AB*.T*".
void CompactMask(BoundedString<12>& mask) {
    const int dot = pc::Pos('.', mask.view());
    BoundedString<8> name = dot == 0 ? mask.str() : pc::Copy(mask.view(), 1, dot - 1);
    BoundedString<3> ext = dot == 0 ? std::string() : pc::Copy(mask.view(), dot + 1, 255);
    const int nameStar = pc::Pos('*', name.view());
    // The 1-based position of the star is also the length that keeps it: in "AB*CD" it is 3,
    // leaving "AB*".
    if (nameStar != 0) name.resize(static_cast<std::size_t>(nameStar));
    if (!ext.empty()) {
        const int extStar = pc::Pos('*', ext.view());
        if (extStar != 0) ext.resize(static_cast<std::size_t>(extStar));
        mask = name + "." + ext;
    }
}
