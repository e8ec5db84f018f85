// The file copy routine: one file, block by block through a 30000-byte heap buffer, with the
// source's date and time kept on the copy. Every failure is shown in its own box before the
// routine returns, so callers only look at the result.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "ScreenKit.h"
#include "dos/Dos.h"
#include "runtime/IoResult.h"

namespace {

constexpr std::int64_t CopyBufferSize = 30000;
constexpr int DiskWriteError = 101;

struct BufferRelease {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t(4096)); }
};

std::uint16_t Code(int result) { return static_cast<std::uint16_t>(result); }

// Opens an existing file for reading only, so that a source on a write-protected disk can be
// copied as well.
void ResetForReading(pc::DosFile& f) {
    const int savedMode = pc::FileMode;
    pc::FileMode = 0;
    pc::Reset(f);
    pc::FileMode = savedMode;
}

}  // namespace

int FileCopySourceFault = 0;

bool FileCopy(std::string_view source, std::string_view destination) {
    const BoundedString<255> from(source), to(destination);
    pc::IoChecksOff checksOff;
    FileCopySourceFault = 0;

    // A destination that exists stays whole until the copy is: a copy that fails leaves it as
    // it was (the layer writes the new file beside it until it is closed).
    const bool replacing = FileExists(to.view());
    // The same file can only be refused before anything is opened: creating the destination
    // would empty the source. Two spellings of one full path name the same file as well, and
    // so do two paths that reach one host file (a directory link, two drives on one directory),
    // which a destination that does not exist cannot.
    if (from == to.view() || pc::FExpand(from.view()) == pc::FExpand(to.view()) ||
        (replacing && pc::SameFile(from.view(), to.view()))) {
        ReportError(1007, true);
        return false;
    }

    // The source is opened for reading as it is: a read-only, hidden or system file opens so
    // as well, and a copy that is killed never leaves its attribute changed.
    pc::DosFile src, dst;
    pc::Assign(src, from.view());
    ResetForReading(src);
    if (ReportError(Code(pc::IOResult()), true)) return false;

    pc::Assign(dst, to.view());
    pc::Rewrite(dst);
    if (ReportError(Code(pc::IOResult()), true)) {
        pc::Close(src);
        pc::IOResult();
        return false;
    }

    // Page-aligned, which lets the host move the blocks faster.
    std::unique_ptr<unsigned char[], BufferRelease> buffer(
        new (std::align_val_t(4096)) unsigned char[CopyBufferSize]);
    SaveScreen();
    bool readFailed = false, writeFailed = false, diskFull = false;
    std::int64_t n = 0;
    bool atEnd = false;
    // The end of the source is where its size said it was when the copy began; counting the
    // bytes read spares asking the host for the position and size after every block.
    const std::int64_t size = pc::FileSize(src);
    pc::IOResult();
    std::int64_t position = 0;
    do {
        n = 0;
        // No more than is left: a read past the end would only ask the host for nothing.
        pc::BlockRead(src, buffer.get(), std::clamp<std::int64_t>(size - position, 0, CopyBufferSize), &n);
        const int readCode = pc::IOResult();
        if (readCode != 0) {
            ReportError(Code(readCode), true);
            readFailed = true;
            FileCopySourceFault = readCode;
        } else {
            std::int64_t written = 0;
            pc::BlockWrite(dst, buffer.get(), n, &written);
            int writeCode = pc::IOResult();
            if (writeCode == 0 && written < n) writeCode = DiskWriteError;
            if (writeCode == DiskWriteError) {
                // The disk is full: no part of the file is left behind, and a file that was
                // there keeps what it held. (The destination, made above, is one the copy
                // has: a new one gets its name only when it is closed whole.)
                ReportError(1008, true);
                pc::Abandon(dst);
                pc::IOResult();
                diskFull = true;
                writeFailed = true;
            } else if (writeCode != 0) {
                ReportError(Code(writeCode), true);
                writeFailed = true;
            }
        }
        position += n;
        atEnd = position >= size;
    } while (!atEnd && !readFailed && !writeFailed && n != 0);
    RestoreScreen();

    if (n == 0 && !atEnd) {
        MessageBox("Error Reading", "Source File");
        if (FileCopySourceFault == 0) FileCopySourceFault = 100;
    }
    buffer.reset();

    bool result = false;
    if (replacing && (readFailed || writeFailed)) {
        // The file that was there stays as it was, instead of a part of the source.
        if (!diskFull) pc::Abandon(dst);
        pc::IOResult();
    } else if (!writeFailed) {
        std::int32_t time = 0;
        pc::GetFTime(src, time);
        pc::SetFTime(dst, time);
        pc::Close(dst);
        // A close that fails (a diskette taken out during the copy) is shown like any other
        // failure, and the copy does not count as made.
        const bool closeFailed = ReportError(Code(pc::IOResult()), true);
        result = !readFailed && !closeFailed;
    } else if (!diskFull) {
        pc::Close(dst);  // keeps what was written
        ReportError(Code(pc::IOResult()), true);
    }

    pc::Close(src);
    ReportError(Code(pc::IOResult()), true);
    return result;
}
