// Delete and rename of files in the file pane.
#include "DeleteRename.h"

#include <algorithm>
#include <string>

#include "DirsDrives.h"
#include "FilePane.h"
#include "MainScreen.h"
#include "Model.h"
#include "dos/Dos.h"
#include "runtime/IoResult.h"
#include "video/Crt.h"

namespace {

constexpr char KeyEsc = 27;

// The directory of the listed files, with its closing backslash.
std::string ListedDir() { return StripTail(SearchSpec, FileMask); }

// NAME.EXT of a record; the dot is written also without an extension (DOS ignores it).
BoundedString<12> DottedName(const FileEntry& e) { return BoundedString<12>(e.Name + "." + e.Ext); }

// The model after a successful delete of record FileIndex.
void RemoveHighlightedRecord() {
    const FileEntry& gone = FileList[FileIndex];
    TotalBytes = std::max<std::int64_t>(0, TotalBytes - gone.Size);
    if (gone.Tagged) {
        if (TaggedCount > 0) --TaggedCount;
        TaggedBytes = std::max<std::int64_t>(0, TaggedBytes - gone.Size);
    }
    if (FileCount == 1) FilePaneDone = true;
    std::copy(FileList + FileIndex + 1, FileList + FileCount + 1, FileList + FileIndex);
    --FileCount;
}

// The pane after the record on the cursor line went: the lines below move up; with records
// hidden above the pane, the record before the deleted one comes onto the cursor line,
// otherwise the bottom line shows the next record that was below the pane.
void CloseUpPane() {
    SelectWindow(2);
    UseNormalColours();
    pc::GotoXY(1, FileRow);
    pc::DelLine();
    if (FileRow < FileIndex) {
        pc::GotoXY(1, 1);
        pc::InsLine();
        DrawFileLine(1, FileIndex - FileRow);
        --FileIndex;
    } else if (ListHeight - 1 < FileCount) {
        DrawFileLine(ListHeight, FileIndex + ListHeight - FileRow);
    }
    if (FileIndex == FileCount + 1) {
        if (FileIndex > 1) --FileIndex;
        if (FileRow > 1) --FileRow;
    }
}

}  // namespace

void DeleteOneFile(bool ask) {
    const FileEntry& entry = FileList[FileIndex];
    SelectWindow(2);
    if (ask) {
        pc::GotoXY(1, FileRow);
        UseNormalColours();
        pc::ClrEol();
        pc::Write(" Delete File ");
        UseReverseColours();
        pc::Write(DottedName(entry).view());
        UseNormalColours();
        pc::Write(" ? ");
        ShowCursor();
        LastKey = pc::UpCase(pc::ReadKey());
        if (LastKey == 0) LastKey = pc::ReadKey();
    } else {
        LastKey = 'Y';
    }
    HideCursor();

    if (LastKey == 'Y') {
        if (ask) {
            UseHeadingColours();
            pc::Write("Yes");
            UseNormalColours();
        }
        int code;
        {
            pc::IoChecksOff checksOff;
            pc::Erase(ListedDir() + DottedName(entry));
            code = pc::IOResult();
        }
        if (!ReportError(static_cast<std::uint16_t>(code), true)) {
            RemoveHighlightedRecord();
            CloseUpPane();
            ShowBytesFree(CurrentDriveNumber());
            ShowTotals();
            ShowTaggedTotals();
        }
    }

    SelectWindow(2);
    if (FileCount > 0) {
        DrawFileCursor();
    } else {
        UseNormalColours();
        pc::GotoXY(1, FileRow);
        pc::ClrEol();
        pc::Write(" No " + FileMask + " Files");
    }
}

void DeleteCommand() {
    if (TaggedCount == 0) {
        DeleteOneFile(true);
        SelectWindow(2);
        return;
    }
    AskYesNo(21, 10, 50, 13, "Delete All", "Tagged files?", {KeyEsc, 'N'});
    if (LastKey != 'Y') {
        SelectWindow(2);
        return;
    }
    AskYesNo(21, 10, 50, 13, "Confirm Removal of", "Each File?", {'N'});
    if (LastKey == KeyEsc) {
        SelectWindow(2);
        return;
    }
    const bool ask = LastKey == 'Y';

    SelectWindow(2);
    FileIndex = 1;
    while (!FileList[FileIndex].Tagged && FileIndex < FileCount) ++FileIndex;
    CentreFileCursor();

    bool stop = false;
    while (FileIndex < FileCount && TaggedCount > 0 && !stop) {
        const std::uint16_t before = TaggedCount;
        if (FileList[FileIndex].Tagged) {
            DeleteOneFile(ask);
            // Kept, or its deletion failed: go on with the next record. A deleted record's
            // successor has moved up onto the cursor.
            if (TaggedCount == before) FileCursorDown();
        } else {
            FileCursorDown();
        }
        if (LastKey == KeyEsc) stop = true;
        if (pc::KeyPressed()) {
            char key = pc::ReadKey();
            if (key == 0) {
                pc::ReadKey();  // an extended key is passed over whole
            } else if (key == KeyEsc) {
                stop = true;
            }
        }
    }
    if (TaggedCount > 0 && !stop && FileCount > 0 && FileList[FileIndex].Tagged) DeleteOneFile(ask);
    SelectWindow(2);
}

void RenameFileCommand() {
    const std::string dir = ListedDir();
    const BoundedString<12> oldName = DottedName(FileList[FileIndex]);
    OpenBox(21, 10, 50, 13, "Rename " + oldName + " To ...", true);
    BoundedString<12> newName = oldName;
    EditLine(21, 10, 50, 13, newName, 12, false);
    SelectWindow(2);
    if (LastKey != KeyEsc) {
        int code;
        {
            pc::IoChecksOff checksOff;
            pc::Rename(dir + oldName, dir + newName);
            code = pc::IOResult();
        }
        if (!ReportError(static_cast<std::uint16_t>(code), true)) {
            FileEntry& entry = FileList[FileIndex];
            SplitFileName(newName, entry.Name, entry.Ext);
        }
    }
    SelectWindow(2);
    RestoreScreen();
    DrawFileCursor();
}
