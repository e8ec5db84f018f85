// Setting up the drive table at start: the user's drive settings, checked before the program
// takes the screen, and the drive of the program's own directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Internal.h"
#include "dos/DosState.h"
#include "dos/DriveSettings.h"

namespace pc::dosl {
namespace {

constexpr int BadSettingStatus = 88;
constexpr const char* ProgramDrivesVar = "CALVO_PROGRAMDRIVES";
// The most a settings file may hold. It sets at most 26 drives and the AutoCAD directory: 27
// lines of the longest host path (4096 bytes) are 110 KB, and 1 MB leaves room for comments
// many times that, while a device or a file that is no settings file is refused at once
// instead of filling memory.
constexpr std::size_t MostSettingsBytes = 1 << 20;

std::string origin;  // where the drives were set: "CALVO_DRIVES" or the settings file
int settingsDrives = 0;  // how many drives they set

[[noreturn]] void Stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(BadSettingStatus);
}

// A directory as the settings name it, as an absolute host path: relative to `base` (the
// settings file's folder; the working directory when empty), "~/" in the home directory.
std::string Absolute(const std::string& dir, const std::string& base) {
    namespace fs = std::filesystem;
    fs::path p = dir;
    const char* home = std::getenv("HOME");
    if (!base.empty() && home && *home && (dir == "~" || dir.rfind("~/", 0) == 0))
        p = fs::path(home) / dir.substr(dir.size() > 1 ? 2 : 1);
    else if (!base.empty() && p.is_relative())
        p = fs::path(base) / p;
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    std::string s = ec ? dir : abs.lexically_normal().string();
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void Map(const DriveSetting& s, const std::string& base) {
    Drive& d = drives[s.letter - 'A'];
    d = Drive();
    d.mapped = true;
    d.notReady = s.notReady;
    d.readOnly = s.readOnly;
    d.readFailAfter = s.readFailAfter;
    d.fullAfter = s.fullAfter;
    if (!s.directory.empty()) d.configured = Absolute(s.directory, base);
}

// The settings file whole. Only a regular file is one: a device never ends (/dev/zero), and
// a FIFO that nobody writes would keep the program waiting (it is opened without waiting).
std::string ReadSettingsFile(const char* file) {
    const std::string named = "the settings file " + detail::ShownText(file);
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Stop("cannot read " + named + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Stop("cannot read " + named + ": it is not a regular file");
    }
    std::string text(MostSettingsBytes + 1, '\0');
    std::size_t got = 0;
    for (ssize_t n; got < text.size(); got += static_cast<std::size_t>(n)) {
        n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) n = 0;
        else if (n < 0) Stop("cannot read " + named + ": " + std::strerror(errno));
        else if (n == 0) break;
    }
    ::close(fd);
    if (got > MostSettingsBytes) Stop("cannot read " + named + ": it is larger than 1 MB");
    text.resize(got);
    return text;
}

DriveSettings ReadSettings(std::string& base) {
    DriveSettings settings;
    std::string error;
    if (const char* list = std::getenv("CALVO_DRIVES")) {
        origin = "CALVO_DRIVES";
        if (!ParseDriveList(list, settings, error)) Stop(error);
        return settings;
    }
    const char* file = std::getenv("CALVO_SETTINGS");
    if (!file || !*file) {
        ParseDriveList("C=/", settings, error);
        return settings;
    }
    origin = file;
    const std::string text = ReadSettingsFile(file);
    if (!ParseSettingsFile(text, file, settings, error)) Stop(error);
    base = std::filesystem::path(file).parent_path().string();
    if (base.empty()) base = ".";
    return settings;
}

std::string OwnDirectory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

// The host drawing editor: CALVO_EDITOR when it is set (empty: none), else the settings
// file's editor line, whose program path is taken as its directories are (from the file's
// folder, "~/" from HOME). A program name without "/" is looked up along PATH at its start.
void SetHostEditor(std::vector<std::string> fromFile, const std::string& base) {
    hostEditor.clear();
    if (const char* v = std::getenv("CALVO_EDITOR")) {
        std::string error;
        if (!SplitEditorCommand(v, hostEditor, error)) Stop("CALVO_EDITOR \"" + detail::ShownText(v) + "\": " + error);
        return;
    }
    if (!fromFile.empty() && fromFile[0].find('/') != std::string::npos) fromFile[0] = Absolute(fromFile[0], base);
    hostEditor = std::move(fromFile);
}

}  // namespace

std::vector<std::string> hostEditor;
bool longNamesShown = false;

void SetUpDrives() {
    std::string base;
    DriveSettings settings = ReadSettings(base);
    settingsDrives = static_cast<int>(settings.drives.size());
    for (const DriveSetting& s : settings.drives) Map(s, base);
    SetHostEditor(std::move(settings.editor), base);
    longNamesShown = settings.longNames == 1;
    if (const char* v = std::getenv("CALVO_LONGNAMES")) {
        const int on = OnOff(v);
        if (on < 0) Stop("CALVO_LONGNAMES \"" + detail::ShownText(v) + "\": it is on or off, as in CALVO_LONGNAMES=on");
        longNamesShown = on == 1;
    }
    // Drives that programs of the run added for their own directories (set by the layer).
    DriveSettings added;
    std::string error;
    if (const char* v = std::getenv(ProgramDrivesVar); v && ParseDriveList(v, added, error))
        for (const DriveSetting& s : added.drives)
            if (!drives[s.letter - 'A'].mapped) Map(s, {});
}

void MapProgramDirectory() {
    std::string own = OwnDirectory();
    char real[PATH_MAX];
    if (own.empty() || !realpath(own.c_str(), real) || DriveHolding(real) >= 0) return;
    // The highest free letter, as emulators give their own drive Z:.
    int letter = 25;
    while (letter >= 0 && drives[letter].mapped) --letter;
    if (letter < 0 || std::strchr(real, ';')) return;
    Drive& d = drives[letter];
    d = Drive();
    d.mapped = true;
    d.readOnly = true;
    d.configured = real;
    std::string entry = std::string(1, static_cast<char>('A' + letter)) + "=" + real + ":ro";
    const char* before = std::getenv(ProgramDrivesVar);
    setenv(ProgramDrivesVar, (before && *before ? std::string(before) + ";" + entry : entry).c_str(), 1);
}

std::vector<std::string> SettingsWarnings() {
    std::vector<std::string> lines;
    const char* file = std::getenv("CALVO_SETTINGS");
    if (origin == "CALVO_DRIVES" && file && *file)
        lines.push_back("CALVO_DRIVES is set: its drives are used instead of those in " + detail::ShownText(file));
    for (int d = 0; d < 26; ++d) {
        const Drive& dr = drives[d];
        struct stat st;
        if (!dr.mapped || dr.notReady || dr.configured.empty()) continue;
        bool there = stat(dr.configured.c_str(), &st) == 0;
        if (there && S_ISDIR(st.st_mode)) continue;
        lines.push_back(detail::ShownText(origin) + ": drive " + static_cast<char>('A' + d) + ": is not ready: " +
                        detail::ShownText(dr.configured) + (there ? " is not a directory" : " does not exist"));
    }
    // Settings that map no drive leave the program only its own write-protected one.
    if (settingsDrives == 0) {
        int own = 25;
        while (own >= 0 && !drives[own].mapped) --own;
        lines.push_back(detail::ShownText(origin) + ": no drive is set; " +
                        (own < 0 ? std::string("the program has no drive")
                                 : std::string("the only drive is ") + static_cast<char>('A' + own) +
                                       ":, the program's own directory (write-protected)"));
    }
    return lines;
}

}  // namespace pc::dosl
