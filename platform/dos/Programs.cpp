// The command line, the environment, file search, path expansion and running child programs.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Internal.h"
#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"

extern char** environ;

namespace pc {

using namespace dosl;

namespace {

std::int64_t childMemoryNeed = 45000;

std::vector<std::string> args;
int exitCode = 0;
std::vector<std::string> envSnapshot;

std::string PathInDosForm(std::string_view hostPath) {
    std::string out;
    std::size_t p = 0;
    while (p <= hostPath.size()) {
        std::size_t e = hostPath.find(':', p);
        if (e == std::string_view::npos) e = hostPath.size();
        std::string dir(hostPath.substr(p, e - p));
        p = e + 1;
        if (dir.empty() || dir[0] != '/') continue;
        std::string dos = HostToDos(dir);
        if (dos.empty()) continue;
        if (!out.empty()) out += ';';
        out += dos;
    }
    return out;
}

std::string ComspecInDosForm() {
    const char* c = std::getenv("COMSPEC");
    if (c && *c) return c[0] == '/' ? HostToDos(c) : std::string(c);
    const char* sh = std::getenv("SHELL");
    std::string shell = sh && *sh ? sh : "";
    if (shell.empty()) {
        if (passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell) shell = pw->pw_shell;
    }
    if (shell.empty()) shell = "/bin/sh";
    return HostToDos(shell);
}

// One host environment entry as a DOS program sees it.
std::string DosEntry(const char* e) {
    if (std::strncmp(e, "PATH=", 5) == 0) return "PATH=" + PathInDosForm(e + 5);
    if (std::strncmp(e, "COMSPEC=", 8) == 0) return "COMSPEC=" + ComspecInDosForm();
    return e;
}

void BuildEnv() {
    envSnapshot.clear();
    bool comspec = false;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "COMSPEC=", 8) == 0) comspec = true;
    if (!comspec) {
        std::string c = ComspecInDosForm();
        if (!c.empty()) envSnapshot.push_back("COMSPEC=" + c);
    }
    for (char** e = environ; e && *e; ++e) envSnapshot.push_back(DosEntry(*e));
}

bool IsFile(std::string_view dosName) {
    Target t;
    return ResolveTarget(dosName, t) == 0 && t.entry && t.entry->kind == Kind::File;
}

int ExecErrorCode(int err) {
    switch (err) {
    case ENOENT: case ENOTDIR: return 2;
    case EACCES: case EPERM: return 5;
    case ENOEXEC: return 11;
    case E2BIG: return 10;
    case ENOMEM: case EAGAIN: return 8;
    default: return 1;
    }
}

// The current drive and the current directory of each drive belong to the machine, not to
// one program: what a child leaves them at is what its parent finds when the child has
// ended (CALVO.BAT and AutoCAD go on in the directory the browser changed to). A child
// started by Exec gets the write end of a pipe, named in CALVO_DOSRETURN, and writes its
// state there when it ends, one line in the form of CALVO_DOSSTATE; the parent takes the
// last line it finds once the child has ended. The bytes written per drive come back too:
// a disk fills up whoever writes to it.
//
// The outermost program of a run has nobody to hand its state to; with CALVO_DOSSTATE_OUT
// set it writes it to that host file instead, for whatever started the run:
//   line 1        the current drive, "C:"
//   lines 2...    the current directory of each mapped drive, in letter order, "C:\ACAD"
int returnFd = -1;

void WriteReport(const char* file) {
    std::string s(1, static_cast<char>('A' + currentDrive));
    s += ":\n";
    for (int d = 0; d < 26; ++d)
        if (drives[d].mapped) s += std::string(1, static_cast<char>('A' + d)) + ":" + drives[d].curDir + "\n";
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t w = write(fd, s.data(), s.size());
    (void)w;
    close(fd);
}

void ReturnDosState() {
    if (returnFd >= 0) {
        std::string s = StateForChild("") + "\n";
        ssize_t w = write(returnFd, s.data(), s.size());
        (void)w;
        close(returnFd);
        returnFd = -1;
        return;
    }
    if (inheritedState) return;
    if (const char* out = std::getenv("CALVO_DOSSTATE_OUT"); out && *out) WriteReport(out);
}

void TakeReturnedState(const std::string& text) {
    std::size_t end = text.rfind('\n');
    if (end == std::string::npos) return;
    std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
    begin = (begin == std::string::npos || begin >= end) ? 0 : begin + 1;
    std::string line = text.substr(begin, end - begin);
    if (std::size_t c = line.find("|cwd="); c != std::string::npos) line.erase(c);
    if (line.empty() || line[0] < 'A' || line[0] > 'Z') return;
    int current = line[0] - 'A';
    std::size_t pos = line.find('|');
    while (pos != std::string::npos) {
        std::size_t next = line.find('|', pos + 1);
        std::string f = line.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        pos = next;
        if (f.size() >= 3 && f[0] >= 'A' && f[0] <= 'Z' && f[1] == ':' && f[2] == '\\') {
            if (drives[f[0] - 'A'].mapped) drives[f[0] - 'A'].curDir = f.substr(2);
        } else if (f.size() >= 5 && f.compare(0, 2, "w:") == 0 && f[2] >= 'A' && f[2] <= 'Z' && f[3] == '=') {
            drives[f[2] - 'A'].written = std::strtoll(f.c_str() + 4, nullptr, 10);
        }
    }
    if (drives[current].mapped) currentDrive = current;
}
}  // namespace

namespace dosl {
void InitPrograms(int argc, char** argv) {
    // A DOS program gets one command tail and splits it at blanks and tabs; so do the host
    // arguments here, whichever way the host split them.
    args.clear();
    args.emplace_back(argc > 0 && argv[0] ? argv[0] : "");
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i] ? argv[i] : "";
        std::size_t p = 0;
        while ((p = a.find_first_not_of(" \t", p)) != std::string_view::npos) {
            std::size_t e = a.find_first_of(" \t", p);
            if (e == std::string_view::npos) e = a.size();
            args.emplace_back(a.substr(p, e - p));
            p = e;
        }
    }
    exitCode = 0;
    envSnapshot.clear();
    // Handed on at the program's end, however it ends (return from main, Halt, a run-time
    // stop: each goes through exit).
    static bool returnSet = false;
    if (!returnSet) {
        returnSet = true;
        if (const char* r = std::getenv("CALVO_DOSRETURN"); r && *r) {
            char* endp = nullptr;
            long fd = std::strtol(r, &endp, 10);
            if (endp && *endp == 0 && fd > 2 && fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
                returnFd = static_cast<int>(fd);
                fcntl(returnFd, F_SETFD, FD_CLOEXEC);  // not for this program's own children
            }
        }
        std::atexit(ReturnDosState);
    }
}
}  // namespace dosl

int ParamCount() { return args.empty() ? 0 : static_cast<int>(args.size()) - 1; }

std::string ParamStr(int i) {
    if (i == 0) {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return {};
        buf[n] = 0;
        return HostToDos(buf);
    }
    if (i < 0 || i >= static_cast<int>(args.size())) return {};
    return args[static_cast<std::size_t>(i)];
}

int EnvCount() {
    BuildEnv();
    return static_cast<int>(envSnapshot.size());
}

std::string EnvStr(int i) {
    if (envSnapshot.empty()) BuildEnv();
    if (i < 1 || i > static_cast<int>(envSnapshot.size())) return {};
    return envSnapshot[static_cast<std::size_t>(i - 1)];
}

std::string GetEnv(std::string_view name) {
    std::string key(name);
    if (UpperCase(key) == "COMSPEC") return ComspecInDosForm();
    const char* v = std::getenv(key.c_str());
    if (!v) {
        // DOS keeps names in upper case.
        std::string up = UpperCase(key);
        for (char** e = environ; e && *e && !v; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq && UpperCase(std::string_view(*e, static_cast<std::size_t>(eq - *e))) == up) v = eq + 1;
        }
    }
    if (!v) return {};
    if (UpperCase(key) == "PATH") return PathInDosForm(v);
    return v;
}

namespace {
// The host directory of a DOS directory: resolved as far as it exists, the rest as the DOS
// names the layer would create; "" when its drive is not mapped or not ready.
std::string HostDirOf(std::string_view dosDir) {
    DosPath p;
    if (ParsePath(dosDir, false, p) != 0 || CheckDrive(p.drive) != 0) return {};
    std::size_t known = p.parts.size();
    std::string host;
    while (ResolveDir(p, known, host) != 0) {
        if (known == 0) return {};
        --known;
    }
    for (std::size_t i = known; i < p.parts.size(); ++i) host = JoinHost(host, names::HostForm(p.parts[i]));
    return host;
}

std::string PathInHostForm(std::string_view dosPath) {
    std::string out;
    auto add = [&](const std::string& dir) {
        if (!dir.empty()) out += (out.empty() ? "" : ":") + dir;
    };
    ForEachListPart(dosPath, ';', [&](std::string_view dir) {
        if (!dir.empty()) add(HostDirOf(dir));
    });
    const char* before = std::getenv("PATH");
    ForEachListPart(before ? before : "", ':', [&](std::string_view part) {
        std::string dir(part);
        if (!dir.empty() && dir[0] == '/' && HostToDos(dir).empty()) add(dir);
    });
    return out;
}
}  // namespace

void SetEnv(std::string_view name, std::string_view value) {
    std::string key = UpperCase(name);
    std::string v(value);
    if (key == "PATH") v = PathInHostForm(value);
    if (v.empty() && key != "PATH")
        unsetenv(key.c_str());
    else
        setenv(key.c_str(), v.c_str(), 1);
    envSnapshot.clear();
}

std::string FSearch(std::string_view name, std::string_view dirList) {
    if (name.empty() || names::HasWildcards(name)) return {};
    if (IsFile(name)) return std::string(name);
    std::size_t p = 0;
    while (p < dirList.size()) {
        std::size_t e = dirList.find(';', p);
        if (e == std::string_view::npos) e = dirList.size();
        std::string dir(dirList.substr(p, e - p));
        p = e + 1;
        if (dir.empty()) continue;
        char last = dir.back();
        std::string candidate = dir + ((last == '\\' || last == ':' || last == '/') ? "" : "\\") + std::string(name);
        if (IsFile(candidate)) return candidate;
    }
    return {};
}

std::string FExpand(std::string_view path) {
    std::string s = UpperCase(path);
    for (char& c : s)
        if (c == '/') c = '\\';
    char drive = CurrentDriveLetter();
    if (s.size() >= 2 && s[1] == ':') {
        drive = s[0];
        s.erase(0, 2);
    }
    bool trailing = s.size() > 1 && s.back() == '\\';
    std::string base;
    if (s.empty() || s[0] != '\\') {
        std::string cd;
        GetDir(drive >= 'A' && drive <= 'Z' ? drive - 'A' + 1 : 0, cd);
        base = cd.substr(2);
        if (base.back() != '\\') base += '\\';
        s = base + s;
    }
    std::vector<std::string> parts;
    std::size_t p = 0;
    while (p < s.size()) {
        std::size_t e = s.find('\\', p);
        if (e == std::string::npos) e = s.size();
        std::string c = s.substr(p, e - p);
        p = e + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    std::string out(1, drive);
    out += ":";
    for (auto& c : parts) out += "\\" + c;
    if (parts.empty() || trailing) out += "\\";
    return out;
}

void SetChildMemoryNeed(std::int64_t bytes) { childMemoryNeed = bytes; }

void Exec(std::string_view path, std::string_view commandTail) { Exec(path, commandTail, {}); }

void Exec(std::string_view path, std::string_view commandTail, const std::vector<std::string>& extraEnv) {
    exitCode = 0;
    Target t;
    if (int c = ResolveTarget(path, t)) {
        DosError = c;
        return;
    }
    // The program and the directory it starts in are opened beneath their drives' roots,
    // and the child is started from those descriptors.
    struct stat st;
    HostFd program(t.isRoot || !t.entry || t.entry->kind != Kind::File ? -1 : OpenEntry(t, O_PATH));
    if (program.fd < 0 || fstat(program.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        DosError = 2;
        return;
    }
    std::int64_t need = std::min<std::int64_t>(st.st_size, childMemoryNeed);
    if (ConventionalFree() < need) {
        DosError = 8;
        return;
    }
    std::string tail(commandTail.substr(0, 126));
    ChildLaunch run;
    if (RunsHostEditor(t)) {
        if (int c = PrepareHostEditor(tail, run)) {
            DosError = c;
            return;
        }
    } else {
        run.file = t.hostPath;
        run.argv = {t.hostPath};
        std::size_t p = 0;
        while (p < tail.size()) {
            std::size_t b = tail.find_first_not_of(" \t", p);
            if (b == std::string::npos) break;
            std::size_t e = tail.find_first_of(" \t", b);
            if (e == std::string::npos) e = tail.size();
            run.argv.push_back(tail.substr(b, e - b));
            p = e;
        }
        run.cwd = CurrentHostDir(currentDrive);
        if (run.cwd.empty()) run.cwd = drives[currentDrive].root;
    }
    const std::string& cwd = run.cwd;
    // A DOS program starts in its directory opened beneath the drive's root; the host editor,
    // a host program of the settings, is started by its path in the directory it names.
    HostFd startDir(run.hostEditor || cwd.empty() ? -1 : OpenBeneath(currentDrive, cwd, O_PATH | O_DIRECTORY));
    std::vector<std::string> envs;
    auto replaced = [&](const char* e) {
        for (const std::string& x : extraEnv) {
            std::size_t eq = x.find('=');
            if (eq != std::string::npos && std::strncmp(e, x.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "CALVO_DOSSTATE=", 15) != 0 && std::strncmp(*e, "CALVO_DOSRETURN=", 16) != 0 &&
            !replaced(*e))
            envs.emplace_back(*e);
    for (const std::string& x : extraEnv)
        if (x.find('=') != std::string::npos) envs.push_back(x);
    envs.push_back("CALVO_DOSSTATE=" + StateForChild(cwd));
    int retfd[2] = {-1, -1};
    if (pipe2(retfd, O_CLOEXEC | O_NONBLOCK) == 0) envs.push_back("CALVO_DOSRETURN=" + std::to_string(retfd[1]));
    std::vector<char*> av, ev;
    for (auto& a : run.argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : envs) ev.push_back(e.data());
    ev.push_back(nullptr);

    auto closeReturn = [&] {
        for (int& fd : retfd)
            if (fd >= 0) close(fd), fd = -1;
    };
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        closeReturn();
        DosError = 4;
        return;
    }
    // A program in a window of its own reads no keys from the terminal and writes nothing on
    // it, which shows the PC's screen meanwhile; what it writes is kept for its last line.
    int outFd = -1, nullFd = -1;
    if (run.ownWindow) {
        outFd = HostEditorOutput();
        nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    }
    FlushHeldWrites();  // the child sees every file as written so far
    NameNewFiles();     // and under its name
    WriteNames();       // and every DOS name given so far
    ReleaseKeptDirectories();  // the child may move them; the parent's path to them may change
    pc::detail::BeforeChild(run.ownWindow);
    pid_t pid = fork();
    if (pid == 0) {
        pc::detail::ChildInterrupts();
        // A DOS program whose directory cannot be entered stays in the parent's directory.
        if (run.hostEditor && !cwd.empty() && chdir(cwd.c_str()) != 0) {
            int err = errno;
            ssize_t w = write(pipefd[1], &err, sizeof err);
            (void)w;
            _exit(127);
        }
        if (startDir.fd >= 0 && fchdir(startDir.fd) != 0) {
            // stays in the parent's directory
        }
        if (retfd[1] >= 0) fcntl(retfd[1], F_SETFD, 0);
        if (nullFd >= 0) {
            dup2(nullFd, 0);
            dup2(outFd >= 0 ? outFd : nullFd, 1);
            dup2(outFd >= 0 ? outFd : nullFd, 2);
        }
        if (run.hostEditor) {
            execve(run.file.c_str(), av.data(), ev.data());
        } else {
            execveat(program.fd, "", av.data(), ev.data(), AT_EMPTY_PATH);
            if (errno == ENOENT) {
                // A script: its interpreter opens it by the descriptor's path, which must stay open.
                fcntl(program.fd, F_SETFD, 0);
                execveat(program.fd, "", av.data(), ev.data(), AT_EMPTY_PATH);
            }
        }
        int err = errno;
        ssize_t w = write(pipefd[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    if (nullFd >= 0) close(nullFd);
    pc::detail::ChildStarted(pid);
    close(pipefd[1]);
    if (retfd[1] >= 0) close(retfd[1]), retfd[1] = -1;
    if (pid < 0) {
        closeReturn();
        close(pipefd[0]);
        if (outFd >= 0) close(outFd);
        pc::detail::AfterChild();
        DosError = 8;
        return;
    }
    int err = 0;
    ssize_t n;
    do n = read(pipefd[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(pipefd[0]);
    bool started = n != static_cast<ssize_t>(sizeof err);
    if (run.ownWindow && started) {
        ShowEditorWaiting(run);
        pc::detail::ShowScreenNow();
    }
    int status = pc::detail::WaitForChild(pid);
    pc::detail::AfterChild();
    InvalidateAll();  // the child may have changed any directory
    if (retfd[0] >= 0) {
        std::string returned;
        char buf[512];
        ssize_t got;
        while ((got = read(retfd[0], buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0) returned.append(buf, static_cast<std::size_t>(got));
        closeReturn();
        if (started) TakeReturnedState(returned);
    }
    if (run.hostEditor) {
        if (started)
            ShowEditorEnded(status, outFd);
        else
            ShowEditorNotStarted(err);
    }
    if (outFd >= 0) close(outFd);
    if (!started) {
        DosError = ExecErrorCode(err);
        return;
    }
    DosError = 0;
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else
        exitCode = 1 << 8;  // ended from outside, as by Ctrl-C
}

int DosExitCode() { return exitCode; }

}  // namespace pc
