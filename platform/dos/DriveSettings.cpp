/*
 * Turns drive settings text into DriveSettings values. ParseDriveList cuts its input at semicolons
 * and ParseSettingsFile at line ends; both pass a drive entry through ControlByteIn and then
 * ParseEntry, which gives the options behind the directory to TakeOption. These helpers return the
 * complaint as text, with "" for success, and the two parsers stop at the first complaint and put
 * the place in front of it. Both parsers reset `out` first, so after a failure it holds just what
 * was accepted before the bad entry.
 */
#include "dos/DriveSettings.h"

#include "Internal.h"

namespace pc {
namespace {

constexpr const char* Example = "C=/home/me/cad";

std::string_view Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    // Blank or empty input finds no first character, and the early answer keeps npos out of the
    // arithmetic. For " ab " b is 1 and e is 2, so two characters are kept.
    return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
}

// ASCII only, whatever the locale: the drive table is indexed by letter - 'A', so a letter beyond
// A-Z would fall outside its 26 places.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string Quoted(std::string_view s) { return "\"" + detail::ShownText(s) + "\""; }

// What is wrong with a setting that holds a control byte (a tab is a blank): "" when none.
// A NUL would end the directory's name at the host, and the others have no place in a path.
std::string ControlByteIn(std::string_view entry) {
    // The test compares as unsigned because bytes from 0x80 up, as in UTF-8 names, are negative
    // where char is signed and would count as below 0x20.
    for (const char c : entry)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return "the control byte " + detail::ShownText(std::string_view(&c, 1)) + " has no place in a setting";
    return {};
}

// One option after a colon; "" when taken, else what is wrong with it.
std::string TakeOption(std::string_view opt, DriveSetting& d) {
    // Options match exactly, in lower case and without trimming, so ":RO" is unknown.
    if (opt == "ro") {
        d.readOnly = true;
    } else if (opt == "readfail") {
        d.readFailAfter = 0;
    } else if (opt.substr(0, 9) == "readfail=") {
        std::string_view n = opt.substr(9);
        // At most 18 digits: the largest such number is below 2^63, so std::stoll cannot throw out
        // of range. The digit test also rules out signs and blanks.
        if (n.empty() || n.size() > 18 || n.find_first_not_of("0123456789") != std::string_view::npos)
            return "readfail= needs a number of bytes, as in :readfail=4096";
        d.readFailAfter = std::stoll(std::string(n));
    } else if (opt == "notready") {
        d.notReady = true;
    } else if (opt.substr(0, 5) == "full=") {
        std::string_view n = opt.substr(5);
        if (n.empty() || n.size() > 18 || n.find_first_not_of("0123456789") != std::string_view::npos)
            return "full= needs a number of bytes, as in :full=4096";
        d.fullAfter = std::stoll(std::string(n));
    } else {
        return "unknown option " + Quoted(":" + std::string(opt)) + " (the options are :ro, :notready, :readfail, :readfail=N, :full=N)";
    }
    return {};
}

// One LETTER=VALUE entry, added to out; "" when it is well formed, else what is wrong.
std::string ParseEntry(std::string_view entry, DriveSettings& out) {
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
        // "C:/x" has no "=", and gets a hint of its own because the colon is the likely slip.
        if (entry.size() >= 2 && IsLetter(entry[0]) && entry[1] == ':')
            return std::string("the drive letter is followed by \"=\", not \":\", as in ") + Example;
        return std::string("not of the form LETTER=DIRECTORY, as in ") + Example;
    }
    std::string_view name = Trim(entry.substr(0, eq)), value = Trim(entry.substr(eq + 1));
    if (name.empty()) return "no drive letter before \"=\"";
    if (name.size() != 1 || !IsLetter(name[0])) return Quoted(name) + " is not a drive letter A-Z";
    DriveSetting d;
    d.letter = Upper(name[0]);
    // The letter is already upper case here, so "c=/a" and "C=/b" collide.
    for (const DriveSetting& other : out.drives)
        if (other.letter == d.letter) return std::string("drive ") + d.letter + ": is mapped twice";
    if (value.empty()) return "no directory after \"=\"";
    if (value[0] == '!') {
        // The whole value must match, so "!notready:ro" is refused: a drive without a disk takes
        // no options.
        if (value != "!notready") return "unknown " + Quoted(value) + " (a drive without a disk is !notready)";
        d.notReady = true;
        out.drives.push_back(d);
        return {};
    }
    // Must come before the option loop, which would otherwise take the colon of "D:ro" for the
    // start of an option.
    if (value.size() >= 2 && IsLetter(value[0]) && value[1] == ':')
        return Quoted(value) + " is a DOS path; a drive maps a host directory, as in " + Example;
    // Options follow the directory, each after a colon; a colon followed by a "/" belongs to
    // the directory.
    for (std::size_t c; (c = value.rfind(':')) != std::string_view::npos;) {
        std::string_view opt = value.substr(c + 1);
        // Options are peeled from the right. "/mnt/a:b/c:ro" first yields "ro"; the next rest,
        // "b/c", holds a slash, so the loop ends with "/mnt/a:b/c" as the directory.
        if (opt.find('/') != std::string_view::npos) break;
        if (std::string wrong = TakeOption(opt, d); !wrong.empty()) return wrong;
        // Each round shortens the value by at least the colon, so the loop ends. Trimming drops
        // blanks before the colon, as in "/x :ro".
        value = Trim(value.substr(0, c));
    }
    if (value.empty()) return "no directory before the options";
    d.directory = std::string(value);
    // Stored only once everything has passed, so a refused entry leaves no half-filled drive in
    // `out`.
    out.drives.push_back(std::move(d));
    return {};
}

}  // namespace

bool SplitEditorCommand(std::string_view command, std::vector<std::string>& words, std::string& error) {
    words.clear();
    error.clear();
    std::size_t i = 0;
    while ((i = command.find_first_not_of(" \t", i)) != std::string_view::npos) {
        std::string word;
        // Quoted and plain parts that touch join into one word: a"b c"d gives "ab cd", and a lone
        // "" gives an empty word.
        while (i < command.size() && command[i] != ' ' && command[i] != '\t') {
            if (command[i] != '"') {
                word += command[i++];
                continue;
            }
            std::size_t close = command.find('"', i + 1);
            if (close == std::string_view::npos) {
                error = "a double quote is not closed, as in editor = \"/opt/My CAD/cad\" --new";
                return false;
            }
            word += command.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        words.push_back(std::move(word));
    }
    return true;
}

int OnOff(std::string_view value) {
    std::string v(value);
    for (char& c : v) c = Upper(c);
    return v == "ON" ? 1 : v == "OFF" ? 0 : -1;
}

bool ParseDriveList(std::string_view setting, DriveSettings& out, std::string& error) {
    out = DriveSettings();
    error.clear();
    std::size_t pos = 0;
    // When the last entry ends at the end of the text, pos becomes size + 1 and the loop stops. An
    // empty setting takes one round and succeeds with no drives.
    while (pos <= setting.size()) {
        std::size_t end = setting.find(';', pos);
        if (end == std::string_view::npos) end = setting.size();
        std::string_view entry = Trim(setting.substr(pos, end - pos));
        pos = end + 1;
        if (entry.empty()) continue;
        std::string wrong = ControlByteIn(entry);
        if (wrong.empty()) wrong = ParseEntry(entry, out);
        if (!wrong.empty()) {
            error = "CALVO_DRIVES entry " + Quoted(entry) + ": " + wrong;
            return false;
        }
    }
    return true;
}

bool ParseSettingsFile(std::string_view text, std::string_view origin, DriveSettings& out, std::string& error) {
    out = DriveSettings();
    error.clear();
    std::size_t pos = 0;
    for (int number = 1; pos < text.size(); ++number) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Files with CR LF line ends leave a CR here, which ControlByteIn would refuse.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view line = Trim(raw);
        // A "#" counts only at the start of the line; further on it belongs to the value. Skipped
        // lines still advance `number`.
        if (line.empty() || line[0] == '#') continue;
        const auto refuse = [&](const std::string& wrong) {
            error = detail::ShownText(origin) + " line " + std::to_string(number) + " " + Quoted(line) + ": " + wrong;
            return false;
        };
        if (std::string wrong = ControlByteIn(line); !wrong.empty()) return refuse(wrong);
        std::string wrong;
        std::size_t eq = line.find('=');
        // Without "=" the key is empty, so the line falls through to ParseEntry, which words the
        // complaint. The named branches can therefore rely on eq being a real position.
        std::string key(Trim(line.substr(0, eq == std::string_view::npos ? 0 : eq)));
        for (char& c : key) c = Upper(c);
        if (key == "ACAD") {
            std::string_view dir = Trim(line.substr(eq + 1));
            if (!out.acadDir.empty())
                wrong = "the AutoCAD directory is given twice";
            else if (dir.size() < 3 || !IsLetter(dir[0]) || dir[1] != ':' || dir[2] != '\\')
                wrong = "acad names a DOS directory with its drive, as in acad = C:\\ACAD";
            else
                out.acadDir = std::string(dir);
        } else if (key == "EDITOR") {
            // The split runs only when no editor is stored yet, since it clears its target. On an
            // open quote it fills `wrong` itself; success with no words gets the message below.
            if (!out.editor.empty())
                wrong = "the drawing editor is given twice";
            else if (SplitEditorCommand(line.substr(eq + 1), out.editor, wrong) && out.editor.empty())
                wrong = "editor names a host program and its arguments, as in editor = librecad";
        } else if (key == "LONGNAMES") {
            const int value = OnOff(Trim(line.substr(eq + 1)));
            if (out.longNames >= 0)
                wrong = "longnames is given twice";
            else if (value < 0)
                wrong = "longnames is on or off, as in longnames = on";
            else
                out.longNames = value;
        } else {
            wrong = ParseEntry(line, out);
        }
        if (!wrong.empty()) return refuse(wrong);
    }
    return true;
}

}  // namespace pc
