// Skimmo's start-up, key loop and end on the PC screen and the DOS file of the layer.
#include <cstring>
#include <new>

#include "Viewer.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

namespace {

const char* const KeyRowText =
    " [PgUp]-prev. screen  [PgDn]-next screen  [Home]-Beginning  [Esc]/[Enter]-EXIT";

constexpr char KeyEsc = 27;
constexpr char KeyEnter = 13;
constexpr char ScanHome = 71;
constexpr char ScanPgUp = 73;
constexpr char ScanPgDn = 81;

pc::DosFile ViewFile;
std::uint16_t SavedScreen[ImageCells];
int SavedColumn = 1, SavedRow = 1;

// The viewed file and the PC screen and keyboard. File failures stop the program with their
// DOS error (I/O checking stays on).
class DosPaging : public PagingServices {
public:
    void SeekFile(std::int64_t offset) override { pc::Seek(ViewFile, offset); }
    std::uint16_t ReadFile(std::uint8_t* buffer, std::uint16_t count) override {
        std::int64_t got = 0;
        pc::BlockRead(ViewFile, buffer, count, &got);
        // The cast loses nothing as long as the read gives at most `count` bytes, itself a 16-bit
        // number.
        return static_cast<std::uint16_t>(got);
    }
    bool FileAtEnd() override { return pc::Eof(ViewFile); }
    void DiscardTypeAhead() override { pc::FlushKeyboard(); }
    void ShowImage(const std::uint16_t* image) override {
        std::memcpy(pc::VideoMemory(), image, sizeof(std::uint16_t) * ImageCells);
    }
};

DosPaging TheDosPaging;

// Rows 1 and 25 are written here once and for all, because LayoutPage fills only the text area
// between them. It also overwrites the loading message in row 2.
void PrepareImage(const std::string& fileName) {
    for (int cell = 0; cell < ImageCells; ++cell)
        ScreenImage[cell] = static_cast<std::uint16_t>(NormalAttr << 8 | ' ');
    PutText(0, std::string(80, ' '), BarAttr);
    // The key text is 78 characters long, so the blanks keep the bar colour in the last two cells
    // of the row.
    PutText(KeyRowStart, std::string(80, ' '), BarAttr);
    PutText(KeyRowStart, KeyRowText, BarAttr);
    PutText(TextStart, "Loading " + fileName + " ...", NormalAttr);
    Services->ShowImage(ScreenImage);
    // Goes into the image after the copy to the screen, so the title appears with the first
    // ShowPage. PutText cuts only at the image's end; without the cut to 80 a long name would run
    // on into row 2.
    PutText(0, ("Skimmo: " + fileName).substr(0, 80), BarAttr);
}

void KeyLoop() {
    bool endFlag = false;
    while (!endFlag) {
        const char key = pc::ReadKey();
        if (key == KeyEsc || key == KeyEnter) {
            endFlag = true;
        } else if (key == 0) {
            // An extended key arrives as two reads, 0 and then its scan code. The second read must
            // happen even for keys without a function, or their code would be taken for a
            // character: code 13 would end the program as Enter.
            switch (pc::ReadKey()) {
                case ScanHome: GoHome(); break;
                case ScanPgUp: PageUp(); break;
                case ScanPgDn: PageDown(); break;
                default: break;
            }
        }
    }
}

}  // namespace

int RunSkimmo() {
    if (pc::ParamCount() == 0) {
        pc::WriteLn("Usage: Skimmo <filename>");
        return 1;
    }
    const std::string fileName = pc::ParamStr(1);
    {
        pc::SearchRec found;
        pc::FindFirst(fileName, pc::AnyFile, found);
        if (pc::DosError != 0) {
            pc::WriteLn("File Not Found");
            return 1;
        }
    }

    pc::SetCheckBreak(false);
    pc::SetDosBreakFlag(false);
    ChooseAttributes(pc::VideoMode());
    // Must precede PrepareImage and ReadWindow, which both call through this pointer.
    Services = &TheDosPaging;

    std::memcpy(SavedScreen, pc::VideoMemory(), sizeof SavedScreen);
    SavedColumn = pc::CursorColumn();
    SavedRow = pc::CursorRow();
    pc::SetCursorPosition(1, 1);
    PrepareImage(fileName);

    // A name that the search found but that is no file (a directory, a wildcard) stops the
    // program here with its DOS error, the screen not put back.
    pc::FileMode = 0;
    pc::Assign(ViewFile, fileName);
    pc::Reset(ViewFile);
    ViewWindow = new (std::nothrow) std::uint8_t[WindowSize];
    if (ViewWindow == nullptr) pc::RunError(203, "not enough memory for the file window");
    WindowOffset = 0;
    // Reset has left the file at its start, which matches the WindowOffset of 0 set above.
    ReadWindow();
    ClearPageTable();
    CurrentPage = 1;
    ReadPos = PageTable[CurrentPage].Pos;
    WindowOffset = PageTable[CurrentPage].Offset;
    RunOpen = false;

    // With "/P 3" two pages are laid out unseen and ShowPage then shows page 3. A parameter of 0,
    // 1 or less skips nothing.
    if (pc::ParamCount() == 3 && pc::ParamStr(2) == "/P") SkipPages(PageParameter(pc::ParamStr(3)));
    ShowPage();
    pc::FlushKeyboard();
    KeyLoop();

    pc::Close(ViewFile);
    delete[] ViewWindow;
    ViewWindow = nullptr;
    std::memcpy(pc::VideoMemory(), SavedScreen, sizeof SavedScreen);
    pc::SetCursorPosition(SavedColumn, SavedRow);
    return 0;
}
