/*
 * Runs a built program without a screen and collects what it leaves behind, on top of small
 * helpers for temporary trees, whole files and screen snapshots. RunHeadless writes the key script
 * into a fresh TempDir, builds the environment, forks, and feeds and drains the pipes until the
 * program ends or the deadline passes. It then parses the snapshots and the DOS state file from
 * that directory into the RunResult. The result shares ownership of the directory, so its paths
 * stay usable as long as a copy of the result exists. Snapshot lookups use 1-based columns and
 * rows and answer out-of-range cells with an empty or zero value.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine/Cp437.h"

extern char** environ;

namespace calvotest {

// --- TempDir ------------------------------------------------------------------------------

TempDir::TempDir() {
    // A TMPDIR that is set but empty counts as unset, otherwise the directory would be made at the
    // root of the file system.
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/calvotest-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // Errors go into ec because an exception leaving a destructor would end the test program.
    std::error_code ec;
    // Tests make files and directories read-only; give the owner its rights back first.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A directory is visited before the walk descends into it, so its rights are back in time
        // for its contents to be listed. Links are left out because fs::permissions follows them
        // and would change a directory outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk yields only entries below path_, so the top directory needs its own call.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& contents) {
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    WriteFile(p, contents);
    return p;
}

fs::path TempDir::mkdir(const std::string& relative) {
    fs::path p = path_ / relative;
    fs::create_directories(p);
    return p;
}

std::string TempDir::read(const std::string& relative) const { return ReadFile(path_ / relative); }

bool TempDir::exists(const std::string& relative) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path_ / relative, ec)) ;
}

// --- files ----------------------------------------------------------------------------------

std::string ReadFile(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + file.string());
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& file, const std::string& contents) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << contents;
    if (!f) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        // The test nl > start keeps the look-behind inside the current line: for "a\n\nb" the
        // second line has nl equal to start and comes out empty. A CR at the end of a text without
        // a last LF is dropped too.
        std::size_t end = nl > start && text[nl - 1] == '\r' ? nl - 1 : nl;
        lines.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
    return lines;
}

std::string CalvoCfg(const std::string& acadDir, int exitDirMode, int shellUnderAcad, int dotCommands,
                     int rerunAfterAcad) {
    std::string rec(84, '\0');
    // The first byte is the length, capped at 79 so that the string ends before the mode byte at
    // offset 80.
    rec[0] = static_cast<char>(std::min<std::size_t>(acadDir.size(), 79));
    // As many bytes are replaced as are put in, so the record stays 84 bytes long. "C:\ACAD" gives
    // length 7 and fills bytes 1 to 7; bytes 8 to 79 stay zero.
    rec.replace(1, static_cast<unsigned char>(rec[0]), acadDir.substr(0, 79));
    rec[80] = static_cast<char>(exitDirMode);
    rec[81] = static_cast<char>(shellUnderAcad);
    rec[82] = static_cast<char>(dotCommands);
    rec[83] = static_cast<char>(rerunAfterAcad);
    return rec;
}

fs::path DistDir() { return fs::path(CALVO_DIST_DIR); }
fs::path DistProgram(const std::string& dosName) { return DistDir() / dosName; }
fs::path SupportProgram(const std::string& dosName) { return fs::path(CALVO_TESTBIN_DIR) / dosName; }

// --- snapshots ------------------------------------------------------------------------------

Snapshot ParseSnapshot(const std::string& text) {
    // The text is 25 glyph rows, 25 attribute rows, a cursor line and a mode line, 52 in all. Any
    // early return leaves rows empty, and that is what makes valid() false; other fields may
    // already be set by then. A CR is kept here, so lines ending in CR LF fail the length checks.
    Snapshot s;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    if (lines.size() < 52) return s;
    std::vector<std::u32string> rows;
    for (int r = 0; r < 25; ++r) {
        std::u32string row;
        const std::string& line = lines[r];
        std::size_t pos = 0;
        while (pos < line.size()) {
            long cp = pc::cp437::DecodeUtf8(line, pos);
            // An undecodable sequence still takes one cell, so the row is counted in glyphs and
            // not in bytes.
            row += cp < 0 ? U'\uFFFD' : static_cast<char32_t>(cp);
        }
        if (row.size() != 80) return s;
        rows.push_back(std::move(row));
    }
    std::vector<std::uint8_t> attrs;
    for (int r = 25; r < 50; ++r) {
        const std::string& line = lines[r];
        if (line.size() != 160) return s;
        // Two lowercase hex digits a cell, nothing else.
        auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1; };
        for (int c = 0; c < 80; ++c) {
            int hi = digit(line[c * 2]), lo = digit(line[c * 2 + 1]);
            if (hi < 0 || lo < 0) return s;
            // The first digit is the high half: "1f" gives 1 << 4 | 15, which is 0x1F.
            attrs.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        }
    }
    char shown[16] = {};
    // The width 15 leaves room for the terminating zero in shown; all five fields must convert, as
    // in "cursor 1 25 shown 6 7".
    if (std::sscanf(lines[50].c_str(), "cursor %d %d %15s %d %d", &s.cursorColumn, &s.cursorRow, shown,
                    &s.cursorStart, &s.cursorEnd) != 5)
        return s;
    if (std::strcmp(shown, "shown") != 0 && std::strcmp(shown, "hidden") != 0) return s;
    s.cursorShown = std::strcmp(shown, "shown") == 0;
    if (lines[51] != "mode 3" && lines[51] != "mode 7") return s;
    s.mode = lines[51][5] - '0';
    s.attributes = std::move(attrs);
    // Assigned last, after every check has passed, since filled rows mark the snapshot as valid.
    s.rows = std::move(rows);
    return s;
}

Snapshot ReadSnapshot(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return {};
    std::stringstream ss;
    ss << f.rdbuf();
    return ParseSnapshot(ss.str());
}

std::string Snapshot::row(int r) const { return text(1, r, 80); }

std::string Snapshot::text(int column, int r, int length) const {
    std::string out;
    if (r < 1 || r > static_cast<int>(rows.size())) return out;
    // Cells outside columns 1 to 80 are skipped but still use up length: column 0 with length 3
    // gives columns 1 and 2.
    for (int c = column; c < column + length && c <= 80; ++c)
        if (c >= 1) pc::cp437::AppendUtf8(out, rows[r - 1][c - 1]);
    return out;
}

std::uint8_t Snapshot::attr(int column, int r) const {
    if (column < 1 || column > 80 || r < 1 || r > 25 || attributes.size() != 2000) return 0;
    // Cells are stored row by row: column 19 of row 5 is index 4 * 80 + 18 = 338.
    return attributes[(r - 1) * 80 + (column - 1)];
}

std::uint8_t Snapshot::code(int column, int r) const {
    if (column < 1 || column > 80 || r < 1 || r > static_cast<int>(rows.size())) return 0;
    int c = pc::cp437::CodeOf(rows[r - 1][column - 1]);
    return static_cast<std::uint8_t>(c < 0 ? '?' : c);
}

const Snapshot& RunResult::snap(const std::string& name) const {
    auto it = snapshots.find(name);
    if (it != snapshots.end()) return it->second;
    // The message lists the snapshots that were taken and the program's stderr, so a failed lookup
    // shows how far the run got.
    std::string have;
    for (const auto& [n, s] : snapshots) have += " " + n;
    throw std::out_of_range("no snapshot '" + name + "'; there are:" + (have.empty() ? " none" : have) +
                            "\nstderr: " + stderrText);
}

// --- running a program ----------------------------------------------------------------------

namespace {

bool Removed(const std::string& entry, const RunOptions& o) {
    std::string name = entry.substr(0, entry.find('='));
    // Inherited CALVO_ settings are dropped so that the caller's shell cannot influence a run.
    // Names given in o.env are dropped as well, since the new value is appended later and a name
    // should not appear twice.
    if (name.rfind("CALVO_", 0) == 0 || name == "NO_COLOR") return true;
    for (const auto& u : o.unsetEnv)
        if (u == name) return true;
    return o.env.count(name) != 0;
}

}  // namespace

RunResult RunHeadless(const RunOptions& o) {
    RunResult result;
    result.workDir = std::make_shared<TempDir>();
    fs::path work = result.workDir->path();
    result.snapshotDir = work / "snaps";
    fs::create_directories(result.snapshotDir);
    fs::path keys = work / "keys.txt";
    WriteFile(keys, o.keys);

    std::string program = !o.hostProgram.empty() ? o.hostProgram : DistProgram(o.program).string();

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!Removed(*e, o)) env.emplace_back(*e);
    env.push_back("CALVO_SCREEN=headless");
    env.push_back("CALVO_KEYS=" + keys.string());
    env.push_back("CALVO_SNAPSHOTS=" + result.snapshotDir.string());
    fs::path dosState = work / "dosstate.txt";
    env.push_back("CALVO_DOSSTATE_OUT=" + dosState.string());
    std::string drives = o.drivesSetting;
    // The map is used only without a ready-made setting: C to /x and D to /y:ro become
    // "C=/x;D=/y:ro".
    if (drives.empty()) {
        for (const auto& [letter, dir] : o.drives) {
            if (!drives.empty()) drives += ';';
            drives += std::string(1, letter) + "=" + dir;
        }
    }
    if (!drives.empty()) env.push_back("CALVO_DRIVES=" + drives);
    if (!o.stopAt.empty()) env.push_back("CALVO_STOP=" + o.stopAt);
    for (const auto& [k, v] : o.env) {
        bool unset = false;
        // A name in both env and unsetEnv ends up unset.
        for (const auto& u : o.unsetEnv) unset = unset || u == k;
        if (!unset) env.push_back(k + "=" + v);
    }

    std::vector<std::string> args{program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    // These arrays point into the strings of args and env, so neither vector may change from here
    // until execve. Building them before the fork leaves the child no memory to allocate.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2], in[2];
    // Close-on-exec keeps the pipe's original descriptors out of the started program; the copies
    // dup2 makes on 0, 1 and 2 do not inherit the flag. A leaked write end of stdin would keep the
    // program from ever seeing end of input.
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(in, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever runs first and kill(-pid)
        // can reach the program's children too.
        setpgid(0, 0);
        signal(SIGINT, SIG_DFL);
        // An ignored signal stays ignored across execve, and this process ignores SIGPIPE once an
        // earlier run has got that far.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!o.hostCwd.empty() && chdir(o.hostCwd.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        const char msg[] = "cannot start the program\n";
        ssize_t ignored = ::write(2, msg, sizeof msg - 1);
        (void)ignored;
        // _exit skips the exit handlers and buffered output the child copied from the test
        // process.
        _exit(127);
    }
    setpgid(pid, pid);
    close(in[0]);
    // While the parent held a write end open, reading would never reach end of file and the loop
    // below would run to its deadline.
    close(out[1]);
    close(err[1]);
    int status = 0;
    bool reaped = false;
    if (!o.stopAt.empty()) {
        // The program runs until its stop point (or its end) before anything is read from it.
        if (waitpid(pid, &status, WUNTRACED) == pid) {
            if (WIFSTOPPED(status)) {
                result.stopped = true;
                // The program stays stopped unless the callback kills or continues it; if it does
                // neither, the deadline ends the run.
                if (o.atStop) o.atStop(pid);
            } else {
                // The status has been collected, so the process must not be waited for again
                // below.
                reaped = true;
            }
        }
    }
    // A program that ends without reading its input then makes write fail instead of killing the
    // test process. The setting stays in force after the run.
    signal(SIGPIPE, SIG_IGN);
    std::string input = o.stdinText;
    std::size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    } else {
        // A blocking write could hang both sides: the program waiting for its output to be read,
        // this loop waiting for room in the pipe.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    // The clock starts here, so time spent reaching a stop point and in atStop does not count.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // The negative id addresses the whole group, so children holding the pipes open die as
            // well.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        pollfd p[3];
        int n = 0;
        if (outOpen) p[n++] = {out[0], POLLIN, 0};
        if (errOpen) p[n++] = {err[0], POLLIN, 0};
        if (in[1] >= 0) p[n++] = {in[1], POLLOUT, 0};
        int r = poll(p, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
        // Neither a timeout of at most one second nor an interrupted poll is an end; the deadline
        // is checked again at the top.
        if (r <= 0) continue;
        for (int i = 0; i < n; ++i) {
            if (!p[i].revents) continue;
            if (p[i].fd == in[1]) {
                ssize_t w = ::write(in[1], input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // Closing after the last byte gives the program its end of input; a failed write
                // gives up the rest.
                if (w < 0 || written >= input.size()) {
                    close(in[1]);
                    in[1] = -1;
                }
                continue;
            }
            char buf[4096];
            ssize_t got = ::read(p[i].fd, buf, sizeof buf);
            std::string& sink = p[i].fd == out[0] ? result.stdoutText : result.stderrText;
            // Zero means every writer has closed its end; an error ends the stream in the same
            // way.
            if (got > 0) {
                sink.append(buf, static_cast<std::size_t>(got));
            } else {
                (p[i].fd == out[0] ? outOpen : errOpen) = false;
            }
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    if (reaped) {
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (result.timedOut) {
        // SIGKILL has been sent, so this blocking wait collects the process and leaves no zombie.
        waitpid(pid, &status, 0);
        result.exitCode = -1;
    } else {
        // The pipes close when the program ends; a program that closed them early is
        // still given the rest of the time.
        for (;;) {
            pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                result.timedOut = true;
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(2000);
        }
        // Only a normal end within the time gives a real code; a signal or the timeout gives -1.
        result.exitCode = (!result.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(result.snapshotDir, ec)) {
        if (entry.path().extension() != ".snap") continue;
        // The key is the file name without its extension, so end.snap becomes "end".
        result.snapshots[entry.path().stem().string()] = ReadSnapshot(entry.path());
    }
    if (fs::exists(dosState)) {
        bool first = true;
        for (const std::string& line : SplitLines(ReadFile(dosState))) {
            if (line.size() < 2 || line[1] != ':') continue;
            // The first line with a drive letter only names the current drive; later ones are
            // stored by letter. "C:", "C:\ACAD", "D:\" give finalDrive C and two directories.
            if (first) result.finalDrive = line[0];
            else result.finalDirs[line[0]] = line;
            first = false;
        }
    }
    return result;
}

std::vector<std::string> HostNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string RunResult::finalDir(char letter) const {
    auto it = finalDirs.find(letter);
    return it == finalDirs.end() ? std::string() : it->second;
}

}  // namespace calvotest
