// Inside the DOS layer: replacing a file in one step. The new contents are written to a hidden
// host file beside the old one, which a rename then puts in its place, so that the name always
// holds either the whole old file or the whole new one, whatever happens in between.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace pc::dosl {

// A new file being written under a hidden name in the directory where it is to appear, or
// with no name at all (an unnamed host file, which a kill leaves nothing of).
struct Replacement {
    int dirfd = -1;          // the directory, held so that commit and discard act in it
    std::string tempName;    // the hidden name in it ("" for an unnamed file)
    std::string finalName;   // the name it is to take
    std::string hostDir;     // the directory's host path (for the listing cache)
    int unnamed = -1;        // the unnamed file's descriptor (the caller's), -1 for a hidden name
    int fd = -1;             // the new file's descriptor (the caller's): its scratch mark goes on commit
    bool fresh = false;      // no file had the name when it was begun (BeginNewFile)
    bool active() const { return dirfd >= 0 || unnamed >= 0; }
    std::string tempPath() const { return (hostDir == "/" ? std::string() : hostDir) + "/" + tempName; }
};

// Creates the hidden file that is to take the name `finalName` in the directory open as dirfd
// (host path hostDir; the replacement keeps a descriptor of its own of it). When a file of
// that name exists (old: its stat, oldFd: the file open), the new one gets its permissions,
// owner and extended attributes (all but the stored DOS attributes, which the caller sets);
// else it is made with `mode`. Returns the descriptor (read/write), or -1 with errno.
int BeginReplacement(int dirfd, const std::string& hostDir, const std::string& finalName, int oldFd,
                     const struct stat* old, mode_t mode, Replacement& r);
// Creates the file that is to take the name `finalName` in the directory open as dirfd, which
// no file has: unnamed where the host makes such files and can give them a name later, else
// under a hidden name. It is made with `mode`. Returns the descriptor (read/write), or -1
// with errno.
int BeginNewFile(int dirfd, const std::string& hostDir, const std::string& finalName, mode_t mode, Replacement& r);
// Puts the file in place of the old one; 0 or errno (the hidden file is then removed). A new
// file takes its name only while that is free; a regular file that took the name since it was
// begun is replaced like any other, anything else under it (a link, a directory) is kept and
// the commit fails (EACCES). `tookFreeName` tells whether a new file took a name that no file
// had (its entry is new to the directory).
int CommitReplacement(Replacement& r, bool* tookFreeName = nullptr);
// Removes the hidden file; the old file stays as it was.
void DiscardReplacement(Replacement& r);

// Makes `backupName` in the directory open as dirfd hold the file open as fileFd (O_PATH will
// do) as it is now, in one step, replacing a file of that name: a second host name of the
// same file where the host allows it (so it is the file with its date, attributes and
// permissions), else a copy with all of them. 0 or errno.
int SaveBackup(int fileFd, int dirfd, const std::string& backupName);

// Host names of files being written: never listed, never found by a DOS name.
bool IsReplacementName(std::string_view hostName);
// Removes such a file of the directory open as dirfd when its writer is gone (a program
// killed while it wrote).
void RemoveIfAbandoned(int dirfd, const std::string& hostName);

// A point where a test can have the program stop itself (CALVO_STOP=NAME or NAME:N, the Nth
// time the point is reached), so that it can be killed or watched there.
void StopPoint(std::string_view name);

}  // namespace pc::dosl
