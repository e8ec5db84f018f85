// The host drawing editor: with CALVO_EDITOR (or the settings' editor line) set, Exec of the
// DOS program ACAD.EXE runs that host program in its place, on the drawing the command tail
// names, as its host file. The drawing's name comes from outside (a file's name on a drive):
// it reaches the program as one argument of its own, through no shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "video/Crt.h"

namespace pc::dosl {
namespace {

// What the PC's screen shows of a host text: printable ASCII, '?' for anything else.
std::string Shown(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c < ' ' || c > '~') c = '?';
    return out;
}

std::string ProgramName() { return Shown(std::filesystem::path(hostEditor[0]).filename().string()); }

void Say(const std::string& line) {
    if (pc::WhereX() != 1) pc::WriteLn();
    pc::WriteLn(line);
}

// The program file: a name with a "/" as it is (a relative one from the host directory the
// program started in, not the drawing's), else the first executable file of that name along
// the host PATH, as a shell would find it. 0 or errno.
int FindProgram(std::string& file) {
    const std::string& name = hostEditor[0];
    if (name.find('/') != std::string::npos) {
        std::error_code ec;
        file = std::filesystem::absolute(name, ec).string();
        if (ec) file = name;
        return 0;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    int err = ENOENT;
    bool found = false;
    ForEachListPart(dirs, ':', [&](std::string_view dir) {
        if (found) return;
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        if (access(candidate.c_str(), X_OK) == 0) {
            file = candidate;
            found = true;
        } else {
            err = EACCES;
        }
    });
    return found ? 0 : err;
}

bool HasExtension(std::string_view name) {
    std::size_t slash = name.find_last_of("\\/:");
    return name.find('.', slash == std::string_view::npos ? 0 : slash + 1) != std::string_view::npos;
}

// The drawing a DOS name stands for: the name as it is when it has an extension, else with
// DWG when that file is there, else with DXF (a new drawing, when it is not there either).
// 0 or the DOS code; `dosPath` is the drawing's full DOS path.
int FindDrawing(const std::string& name, std::string& hostPath, std::string& dosPath) {
    std::vector<std::string> candidates;
    if (HasExtension(name))
        candidates = {name};
    else
        candidates = {name + ".DWG", name + ".DXF"};
    Target t;
    for (const std::string& candidate : candidates) {
        if (int c = ResolveTarget(candidate, t)) return c;
        dosPath = pc::FExpand(candidate);
        hostPath = t.hostPath;
        if (t.entry && t.entry->kind == Kind::File) return 0;
    }
    return t.entry ? 5 : 0;  // a directory (or an entry DOS cannot use) of that name
}

void NotStarted(const std::string& reason) {
    Say("Cannot start the drawing editor " + Shown(hostEditor[0]) + ":");
    Say(reason);
}

// Why a drawing's DOS name leads to no file, by the DOS code.
std::string Unreachable(const std::string& dosPath, int code) {
    const char* why = code == 3     ? "its directory does not exist"
                      : code == 5   ? "it is a directory"
                      : code == 15  ? "its drive is not mapped"
                      : code == 152 ? "its drive is not ready"
                                    : "it is not a valid name";
    return "the drawing " + Shown(dosPath) + ": " + why + ".";
}

std::string LastLine(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return {};
    char buf[4096];
    off_t from = st.st_size > static_cast<off_t>(sizeof buf) ? st.st_size - static_cast<off_t>(sizeof buf) : 0;
    ssize_t n = pread(fd, buf, sizeof buf, from);
    if (n <= 0) return {};
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    std::size_t nl = text.find_last_of('\n');
    if (nl != std::string_view::npos) text.remove_prefix(nl + 1);
    return Shown(text.substr(0, 150));
}

}  // namespace

bool RunsHostEditor(const Target& program) {
    return !hostEditor.empty() && program.entry && program.dosName == "ACAD.EXE";
}

int PrepareHostEditor(std::string_view tail, ChildLaunch& run) {
    run = ChildLaunch();
    run.hostEditor = true;
    run.argv = hostEditor;
    // The drawing is the first word of the tail; AutoCAD's further words have no meaning here.
    std::size_t b = tail.find_first_not_of(" \t");
    std::string word;
    if (b != std::string_view::npos) word = std::string(tail.substr(b, tail.find_first_of(" \t", b) - b));
    if (word.empty()) {
        run.cwd = CurrentHostDir(currentDrive);
        if (run.cwd.empty()) run.cwd = drives[currentDrive].root;
    } else {
        std::string hostPath;
        if (int c = FindDrawing(word, hostPath, run.drawing)) {
            NotStarted(Unreachable(run.drawing.empty() ? pc::FExpand(word) : run.drawing, c));
            return c;
        }
        run.argv.push_back(hostPath);
        run.cwd = std::filesystem::path(hostPath).parent_path().string();
    }
    if (int err = FindProgram(run.file)) {
        NotStarted(err == ENOENT ? "it is not found along PATH." : std::string(std::strerror(err)) + ".");
        return DosCode(err);
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    run.ownWindow = (x11 && *x11) || (wayland && *wayland);
    return 0;
}

int HostEditorOutput() {
    const char* tmp = std::getenv("TMPDIR");
    return open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

void ShowEditorWaiting(const ChildLaunch& run) {
    Say(ProgramName() + (run.drawing.empty() ? std::string() : " has " + run.drawing) +
        " open in a window of its own.");
    Say("The PC waits until it ends.");
}

void ShowEditorNotStarted(int err) { NotStarted(std::string(std::strerror(err)) + "."); }

void ShowEditorEnded(int status, int outFd) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::string how = WIFEXITED(status) ? "ended with exit status " + std::to_string(WEXITSTATUS(status))
                                        : std::string("was ended by a signal (") + strsignal(WTERMSIG(status)) + ")";
    std::string said = LastLine(outFd);
    Say(ProgramName() + " " + how + (said.empty() ? "." : ": " + said));
}

}  // namespace pc::dosl
