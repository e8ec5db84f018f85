// The help window and the help text in the viewer.
#include "Help.h"

#include "ChildPrograms.h"
#include "Swap.h"
#include "dos/Dos.h"
#include "video/Crt.h"

// Shows the help index as a two-column list and opens the viewer at the page of the highlighted
// topic. HelpWindow reads the index into HelpTopics each time it opens, so the table is filled
// before a label is painted or a page number used. Its key loop moves HelpSelection through
// HelpTopicAfterKey and hands the topic's page to ShowHelpPage, which starts the viewer either
// directly or with the program swapped out.
HelpTopic HelpTopics[HelpTopicCount + 1];
int HelpSelection = 1;
int HelpPrevious = 1;

namespace {

constexpr char KeyEnter = 13, KeyEsc = 27;
constexpr char CodeUp = 72, CodeDown = 80, CodeLeft = 75, CodeRight = 77, CodeF1 = 59;

// A number of the index as the run time reads a 16-bit integer; the topic keeps its low byte.
std::uint8_t LowByte(long value) { return static_cast<std::uint8_t>(static_cast<std::int16_t>(value) & 0xFF); }

// Reads the 24 topics. The file is read without checks of its own: a line without its
// numbers stops the program with the run time's input error.
void ReadTopics(pc::DosText& index) {
    // Each topic takes three lines in the index: the numbers page, column and row, then the label,
    // then the description. Slot 0 of the table stays unused.
    for (int n = 1; n <= HelpTopicCount; ++n) {
        HelpTopic& t = HelpTopics[n];
        long page = 0, column = 0, row = 0;
        pc::ReadInt(index, page);
        pc::ReadInt(index, column);
        pc::ReadLnInt(index, row);
        t.Page = LowByte(page);
        t.Column = LowByte(column);
        t.Row = LowByte(row);
        pc::ReadLn(index, t.Label);
        pc::ReadLn(index, t.Description);
    }
}

// Recolours just the cells of the label; its text and the description beside it stay as written.
void PaintLabel(int topic, std::uint16_t attr) {
    const HelpTopic& t = HelpTopics[topic];
    PaintAttr(t.Column, t.Row, static_cast<int>(t.Label.size()), attr);
}

}  // namespace

std::string HelpIndexPath() { return HomeDir + "CalvoHLP.DAT"; }
std::string HelpTextPath() { return HomeDir + "CalvoHLP.TXT"; }

int HelpTopicAfterKey(int topic, char code) {
    switch (code) {
        case CodeUp: return topic == 1 ? HelpTopicCount : topic - 1;
        case CodeDown: return topic == HelpTopicCount ? 1 : topic + 1;
        case CodeLeft:
        // The halves are 1 to 12 and 13 to 24, so both keys do the same: topic 3 goes to 15, and
        // 15 goes back to 3.
        case CodeRight: return topic <= HelpTopicCount / 2 ? topic + HelpTopicCount / 2 : topic - HelpTopicCount / 2;
        default: return topic;
    }
}

void HelpWindow() {
    const std::uint8_t entryWindow = CurrentWindow;
    bool opened;
    pc::DosText index;
    {
        // Checks are off only in this block, so a missing index reaches ReportError as a code
        // instead of stopping the program.
        pc::IoChecksOff checksOff;
        pc::Assign(index, HelpIndexPath());
        pc::Reset(index);
        opened = !ReportError(static_cast<std::uint16_t>(pc::IOResult()), true);
    }
    if (opened) {
        ReadTopics(index);
        pc::Close(index);

        OpenBox(3, 9, 75, 22, "", true);
        UseReverseColours();
        WriteAt(31, 9, NoNumber, "Help Window");
        for (int n = 1; n <= HelpTopicCount; ++n) {
            const HelpTopic& t = HelpTopics[n];
            WriteAt(t.Column, t.Row, NoNumber, t.Label);
            WriteAt(t.Column + 9, t.Row, NoNumber, t.Description);
        }
        UseNormalColours();

        HelpSelection = 1;
        HelpPrevious = 1;
        // The box is written in reverse colours, so the normal attribute is what marks the
        // selected label.
        PaintLabel(HelpSelection, NormalAttrWord);
        for (;;) {
            char key = pc::ReadKey();
            // A zero announces an extended key, whose code comes with the second read. The arrows
            // and F1 arrive this way.
            if (key == 0) key = pc::ReadKey();
            LastKey = key;
            HelpPrevious = HelpSelection;
            HelpSelection = HelpTopicAfterKey(HelpSelection, key);
            if (HelpSelection != HelpPrevious) {
                PaintLabel(HelpPrevious, BarAttrWord);
                PaintLabel(HelpSelection, NormalAttrWord);
            }
            // F1 arrives as the code 59, and a typed ";" is the same code.
            if (key == KeyEnter || key == CodeF1)
                ShowHelpPage(HelpTopics[HelpSelection].Page);
            else if (key == KeyEsc)
                break;
        }
        RestoreScreen();
    }
    SelectWindow(entryWindow);
}

void ShowHelpPage(std::int16_t page) {
    const std::uint8_t entryWindow = CurrentWindow;
    const std::string pageText = std::to_string(page);
    if (!ReportError(TryOpenForReading(HelpTextPath()), true)) {
        if (!FileExists(ViewerPath())) {
            MessageBox("Unable to View Help File:", ViewerPath() + " Not Found");
        } else {
            const std::string commandLine = HelpTextPath() + " /P " + pageText;
            // Nonzero means too little free memory for the viewer, so the image has to go out
            // first.
            if (CheckFreeMemory(ViewerMemoryNeed) != 0) {
                // The run time's interrupt vectors are exchanged before the child starts and again
                // after it ends; the two calls must stay paired around the run.
                pc::SwapVectors();
                const std::uint16_t result = RunSwappedProc(ViewerPath(), commandLine);
                pc::SwapVectors();
                ReportError(result, true);
                RenewSwap();
            } else {
                pc::SwapVectors();
                pc::Exec(ViewerPath(), commandLine);
                pc::SwapVectors();
            }
        }
    }
    SelectWindow(entryWindow);
}
