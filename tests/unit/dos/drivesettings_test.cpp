// The drive settings as the user writes them: CALVO_DRIVES and the PC's settings file.
#include <gtest/gtest.h>

#include "dos/DriveSettings.h"

using namespace pc;
using namespace std::string_literals;

namespace {

// Options come out in this fixed order whatever order the user wrote them in:
// "D=/tmp/small:full=4096:ro" is described as "D=/tmp/small ro full=4096". An option that is off
// adds nothing, so an unexpected one shows up in the comparison too.
std::string Describe(const DriveSetting& d) {
    std::string s = std::string(1, d.letter) + "=" + d.directory;
    if (d.readOnly) s += " ro";
    if (d.notReady) s += " notready";
    // Zero means reads fail from the start, which is what a plain :readfail gives; a positive
    // figure is the number of bytes after which they fail, and a negative one means no read fault.
    if (d.readFailAfter == 0) s += " readfail";
    if (d.readFailAfter > 0) s += " readfail=" + std::to_string(d.readFailAfter);
    // Zero is a real limit here, a disk with no room at all, so the test is >= 0; only a negative
    // value means no limit.
    if (d.fullAfter >= 0) s += " full=" + std::to_string(d.fullAfter);
    return s;
}

// Drives are joined in the order they are stored, so the expected strings check the order of
// entries as well as their contents. No drives give an empty string.
std::string Parsed(const DriveSettings& s) {
    std::string out;
    for (const DriveSetting& d : s.drives) out += (out.empty() ? "" : "|") + Describe(d);
    return out;
}

}  // namespace

// The second case shows the tolerance for loose writing: the blanks around ";" are dropped, the
// empty entries at ";;" and at the end are skipped, and "c" becomes "C". Its A drive has no
// directory, hence "A= notready" with nothing between "=" and the blank.
TEST(DriveList, WellFormedEntries) {
    struct Case {
        const char* setting;
        const char* drives;
    } cases[] = {
        {"C=/home/me/cad", "C=/home/me/cad"},
        {"c=/x ; D=/mnt/archive:ro;;A=!notready;", "C=/x|D=/mnt/archive ro|A= notready"},
        {"D=/tmp/small:full=4096:ro", "D=/tmp/small ro full=4096"},
        {"E=/y:readfail;F=/z:notready", "E=/y readfail|F=/z notready"},
        {"E=/y:readfail=8192", "E=/y readfail=8192"},
        {"C=/", "C=/"},
        {"C=relative/dir", "C=relative/dir"},
        {"C=/srv/a:b/c:ro", "C=/srv/a:b/c ro"},  // a colon followed by a "/" is the directory's
        {"", ""},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so that a letter mapped by one case cannot affect the
        // next.
        DriveSettings s;
        std::string error;
        EXPECT_TRUE(ParseDriveList(c.setting, s, error)) << c.setting << ": " << error;
        EXPECT_EQ(Parsed(s), c.drives) << c.setting;
    }
}

// Messages are compared whole, so a change of wording in the parser has to be repeated here. The
// quoted text is the faulty entry alone, not the whole list: the title sequence is split at its
// ";" first, which is why only "\x1b]0" is quoted.
TEST(DriveList, MalformedEntriesAreNamedWithWhatIsWrong) {
    // Builds the expected text of the cut case. "D=" and 39 escapes of four characters make 158; a
    // 40th would make 162 and pass the limit of 160, so the cut falls between escapes and never
    // inside one.
    const auto Repeated = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string setting;
        std::string error;
    } cases[] = {
        {"C:/home/me/cad", "CALVO_DRIVES entry \"C:/home/me/cad\": the drive letter is followed by \"=\", not \":\", as in C=/home/me/cad"},
        {"C=/a;D=/b;c=/d", "CALVO_DRIVES entry \"c=/d\": drive C: is mapped twice"},
        {"C=/a:rw", "CALVO_DRIVES entry \"C=/a:rw\": unknown option \":rw\" (the options are :ro, :notready, :readfail, :readfail=N, :full=N)"},
        {"C=/a:full=", "CALVO_DRIVES entry \"C=/a:full=\": full= needs a number of bytes, as in :full=4096"},
        {"C=/a:full=4k", "CALVO_DRIVES entry \"C=/a:full=4k\": full= needs a number of bytes, as in :full=4096"},
        {"C=/a:readfail=x", "CALVO_DRIVES entry \"C=/a:readfail=x\": readfail= needs a number of bytes, as in :readfail=4096"},
        {"CD=/a", "CALVO_DRIVES entry \"CD=/a\": \"CD\" is not a drive letter A-Z"},
        {"1=/a", "CALVO_DRIVES entry \"1=/a\": \"1\" is not a drive letter A-Z"},
        {"=/a", "CALVO_DRIVES entry \"=/a\": no drive letter before \"=\""},
        {"C=", "CALVO_DRIVES entry \"C=\": no directory after \"=\""},
        {"C=:ro", "CALVO_DRIVES entry \"C=:ro\": no directory before the options"},
        {"B=!notthere", "CALVO_DRIVES entry \"B=!notthere\": unknown \"!notthere\" (a drive without a disk is !notready)"},
        {"C=C:\\CAD", "CALVO_DRIVES entry \"C=C:\\CAD\": \"C:\\CAD\" is a DOS path; a drive maps a host directory, as in C=/home/me/cad"},
        {"/home/me/cad", "CALVO_DRIVES entry \"/home/me/cad\": not of the form LETTER=DIRECTORY, as in C=/home/me/cad"},
        // Control bytes are refused, and every outside byte is shown escaped: a title sequence
        // would otherwise reach the terminal as a command.
        {"\x1b]0;pwned\x07=x", "CALVO_DRIVES entry \"\\x1b]0\": the control byte \\x1b has no place in a setting"},
        {"D=/\x01tmp/x", "CALVO_DRIVES entry \"D=/\\x01tmp/x\": the control byte \\x01 has no place in a setting"},
        {"D=/tmp/\x7f", "CALVO_DRIVES entry \"D=/tmp/\\x7f\": the control byte \\x7f has no place in a setting"},
        // Escaped bytes count four characters each towards the cut.
        {"D=" + std::string(100, '\x01'), "CALVO_DRIVES entry \"D=" + Repeated("\\x01", 39) + "...\": the control byte \\x01 has no place in a setting"},
        // Bytes of no UTF-8 character and the C1 controls escaped, letters kept.
        {"D=/tmp/\xc3\xa9t\xe9\xc2\x9b:x", "CALVO_DRIVES entry \"D=/tmp/\xc3\xa9t\\xe9\\xc2\\x9b:x\": unknown option \":x\" (the options are :ro, :notready, :readfail, :readfail=N, :full=N)"},
    };
    for (const Case& c : cases) {
        DriveSettings s;
        std::string error;
        EXPECT_FALSE(ParseDriveList(c.setting, s, error)) << c.setting;
        EXPECT_EQ(error, c.error);
    }
}

// Keywords and the on/off value are read without regard to case, and "~" and relative directories
// are kept as written, not resolved by the parser.
TEST(SettingsFile, LinesCommentsAndTheAutoCadDirectory) {
    DriveSettings s;
    std::string error;
    // Mixes CR LF and LF line ends, and the last line has no line end at all, yet its drive must
    // still be found.
    std::string text =
        "# the drives of this PC\r\n"
        "\n"
        "  A = /opt/dist :ro\r\n"
        "C=C\n"
        "D = ~/drawings\n"
        "   # an indented comment\n"
        "ACAD = C:\\R12\\ACAD\n"
        "editor = librecad --new\n"
        "longnames = On\n"
        "B = !notready";
    ASSERT_TRUE(ParseSettingsFile(text, "settings", s, error)) << error;
    EXPECT_EQ(Parsed(s), "A=/opt/dist ro|C=C|D=~/drawings|B= notready");
    EXPECT_EQ(s.acadDir, "C:\\R12\\ACAD");
    EXPECT_EQ(s.editor, (std::vector<std::string>{"librecad", "--new"}));
    // Three states: 1 for on, 0 for off and -1 for not given, so that a caller can tell an
    // explicit "off" from silence.
    EXPECT_EQ(s.longNames, 1);
    ASSERT_TRUE(ParseSettingsFile("LONGNAMES=off\n", "settings", s, error)) << error;
    EXPECT_EQ(s.longNames, 0);
    // The same settings object is parsed into again: C was mapped by the first text, yet this is
    // no "mapped twice", and longNames goes back to -1. Each parse starts afresh instead of adding
    // to the last.
    ASSERT_TRUE(ParseSettingsFile("C=/c\n", "settings", s, error)) << error;
    EXPECT_EQ(s.longNames, -1) << "not given: off, unless CALVO_LONGNAMES says otherwise";
}

TEST(SettingsFile, MalformedLinesAreNamedByNumber) {
    // The bad option stands after 100003 characters, far beyond the cut, and must still be
    // reported: the cut shortens only the quoted text, here "C=/" and 157 letters, not what is
    // parsed.
    const std::string huge = "C=/" + std::string(100000, 'a') + ":rw\n";
    struct Case {
        // A std::string, not a char pointer, because one case holds a NUL; with its s suffix the
        // literal keeps the bytes after it.
        std::string text;
        std::string error;
    } cases[] = {
        {"# drives\nC=/a\nC:/b\n", "pc/settings line 3 \"C:/b\": the drive letter is followed by \"=\", not \":\", as in C=/home/me/cad"},
        {"C=/a\n\nc = /b\n", "pc/settings line 3 \"c = /b\": drive C: is mapped twice"},
        {"D=/x :rw\n", "pc/settings line 1 \"D=/x :rw\": unknown option \":rw\" (the options are :ro, :notready, :readfail, :readfail=N, :full=N)"},
        {"acad = ACAD\n", "pc/settings line 1 \"acad = ACAD\": acad names a DOS directory with its drive, as in acad = C:\\ACAD"},
        {"acad = C:\\A\nacad = C:\\B\n", "pc/settings line 2 \"acad = C:\\B\": the AutoCAD directory is given twice"},
        {"longnames = yes\n", "pc/settings line 1 \"longnames = yes\": longnames is on or off, as in longnames = on"},
        {"longnames = on\nlongnames = off\n", "pc/settings line 2 \"longnames = off\": longnames is given twice"},
        {"drive C = /x\n", "pc/settings line 1 \"drive C = /x\": \"drive C\" is not a drive letter A-Z"},
        {"editor =\n", "pc/settings line 1 \"editor =\": editor names a host program and its arguments, as in editor = librecad"},
        {"editor = cad\nEDITOR = cad\n", "pc/settings line 2 \"EDITOR = cad\": the drawing editor is given twice"},
        {"editor = \"/opt/My CAD\n", "pc/settings line 1 \"editor = \"/opt/My CAD\": a double quote is not closed, as in editor = \"/opt/My CAD/cad\" --new"},
        // A NUL would end the directory's name at the host: "/" writable, not "/<NUL>tmp/x".
        {"# drives\nD = /\0tmp/x\n"s, "pc/settings line 2 \"D = /\\x00tmp/x\": the control byte \\x00 has no place in a setting"},
        {"A=/a\n\x1b]0;pwned\x07 = x\n", "pc/settings line 2 \"\\x1b]0;pwned\\x07 = x\": the control byte \\x1b has no place in a setting"},
        {"C=/a\rb\r\n", "pc/settings line 1 \"C=/a\\x0db\": the control byte \\x0d has no place in a setting"},
        {"editor = cad --x\x1b[2J\n", "pc/settings line 1 \"editor = cad --x\\x1b[2J\": the control byte \\x1b has no place in a setting"},
        // A huge value gives a readable line: the quoted text is cut after 160 characters.
        {huge, "pc/settings line 1 \"C=/" + std::string(157, 'a') + "...\": unknown option \":rw\" (the options are :ro, :notready, :readfail, :readfail=N, :full=N)"},
    };
    for (const Case& c : cases) {
        DriveSettings s;
        std::string error;
        // Only the start of the text is printed, or a failure of the huge case would flood the
        // log.
        EXPECT_FALSE(ParseSettingsFile(c.text, "pc/settings", s, error)) << c.text.substr(0, 80);
        EXPECT_EQ(error, c.error);
    }
    // The file's name is outside text as well.
    DriveSettings s;
    std::string error;
    EXPECT_FALSE(ParseSettingsFile("C:/b\n", "pc/new\nline\x1b[2J", s, error));
    EXPECT_EQ(error.substr(0, 29), "pc/new\\x0aline\\x1b[2J line 1 ");
}

// The host editor's command is a list of words, never a shell's text: only blanks split it,
// only double quotes group, and everything else is passed as it stands.
TEST(EditorCommand, WordsAsWritten) {
    // Quotes may open in the middle of a word: --file="a b" gives the single word "--file=a b". A
    // quoted nothing is an empty word of its own, while an empty command has no words.
    struct Case {
        const char* command;
        std::vector<std::string> words;
    } cases[] = {
        {"librecad", {"librecad"}},
        {"  flatpak\trun   org.librecad.librecad ", {"flatpak", "run", "org.librecad.librecad"}},
        {"\"/opt/My CAD/cad\" --file=\"a b\" \"\"", {"/opt/My CAD/cad", "--file=a b", ""}},
        {"cad $HOME ~/x a;b `c` \\n '*'", {"cad", "$HOME", "~/x", "a;b", "`c`", "\\n", "'*'"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Starts with a leftover word to show that the result replaces the old contents; the empty
        // command would otherwise leave "stale" behind.
        std::vector<std::string> words{"stale"};
        std::string error;
        EXPECT_TRUE(SplitEditorCommand(c.command, words, error)) << c.command;
        EXPECT_EQ(words, c.words) << c.command;
    }
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(SplitEditorCommand("cad \"half", words, error));
    // Only the core of the message is checked; the settings file test above holds its full
    // wording, with the line number in front.
    EXPECT_NE(error.find("a double quote is not closed"), std::string::npos) << error;
}
