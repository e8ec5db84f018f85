// Terminal byte sequences to PC key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/KeyCodes.h"
#include "keyboard/KeyDecoder.h"

namespace {

using pc::keys::Entry;
using pc::keys::Extended;
using pc::keys::KeyDecoder;

// Feeds the bytes to a new decoder in one piece. Timeout then settles what Feed holds back:
// "\x1bO" could still become "\x1bOP", F1, and turns into Alt-O only when nothing follows.
std::vector<std::uint16_t> Decode(const std::string& bytes, bool timeout = true) {
    KeyDecoder d;
    std::vector<std::uint16_t> out;
    d.Feed(bytes, out);
    if (timeout) d.Timeout(out);
    return out;
}

// Entry pairs a character with its scan code; Extended has a scan code only, for keys without a
// character such as arrows, function keys and Alt with a letter.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::uint16_t> keys;
};

// In the reports ending in u, the second number is 1 plus the modifier bits: Shift 1, Alt 2, Ctrl
// 4, Num Lock 128. So 3 is Alt, 7 is Ctrl-Alt, and 131 = 1 + 2 + 128 is Alt with Num Lock on,
// which must read as plain Alt. Where a sequence is to be dropped, a plain letter behind it shows
// that decoding resumes at the right byte.
TEST(KeyDecoder, Sequences) {
    // Some literals are split, as "\x1b" "a", because a hex escape takes in every hex digit that
    // follows. The meta bit counts on a raw byte only: 0xf8 is 'x' + 0x80 and gives Alt-X, but
    // U+00F8 typed as UTF-8 must not. The huge numbers are 2^32 + 3 and 2^32 + 11, which cut to 32
    // bits would read as 3 (Del) and 11 (F1).
    const Case cases[] = {
        {"letters", "aZ", {Entry('a', 30), Entry('Z', 44)}},
        {"digits and punctuation", "1.", {Entry('1', 2), Entry('.', 52)}},
        {"enter", "\r", {Entry(13, 28)}},
        {"tab", "\t", {Entry(9, 15)}},
        {"backspace DEL", "\x7f", {Entry(8, 14)}},
        {"backspace BS", "\b", {Entry(8, 14)}},
        {"ctrl-a", "\x01", {Entry(1, 30)}},
        {"ctrl-c is a key", "\x03", {Entry(3, 46)}},
        {"ctrl-z", "\x1a", {Entry(26, 44)}},
        {"esc alone", "\x1b", {Entry(27, 1)}},
        {"up", "\x1b[A", {Extended(72)}},
        {"down ss3", "\x1bOB", {Extended(80)}},
        {"right", "\x1b[C", {Extended(77)}},
        {"left", "\x1b[D", {Extended(75)}},
        {"home xterm", "\x1b[H", {Extended(71)}},
        {"home ss3", "\x1bOH", {Extended(71)}},
        {"home vt", "\x1b[1~", {Extended(71)}},
        {"home rxvt", "\x1b[7~", {Extended(71)}},
        {"end xterm", "\x1b[F", {Extended(79)}},
        {"end vt", "\x1b[4~", {Extended(79)}},
        {"end rxvt", "\x1b[8~", {Extended(79)}},
        {"pgup", "\x1b[5~", {Extended(73)}},
        {"pgdn", "\x1b[6~", {Extended(81)}},
        {"ins", "\x1b[2~", {Extended(82)}},
        {"del", "\x1b[3~", {Extended(83)}},
        {"f1 ss3", "\x1bOP", {Extended(59)}},
        {"f4 ss3", "\x1bOS", {Extended(62)}},
        {"f1 vt", "\x1b[11~", {Extended(59)}},
        {"f5", "\x1b[15~", {Extended(63)}},
        {"f6", "\x1b[17~", {Extended(64)}},
        {"f10", "\x1b[21~", {Extended(68)}},
        {"f1 linux", "\x1b[[A", {Extended(59)}},
        {"f5 linux", "\x1b[[E", {Extended(63)}},
        {"ctrl-up reads as up", "\x1b[1;5A", {Extended(72)}},
        {"shift-tab", "\x1b[Z", {Extended(15)}},
        {"alt-q esc prefix", "\x1bq", {Extended(16)}},
        {"alt-p", "\x1bp", {Extended(25)}},
        {"alt-a", "\x1b" "a", {Extended(30)}},
        {"alt-l", "\x1bl", {Extended(38)}},
        {"alt-z", "\x1bz", {Extended(44)}},
        {"alt-m", "\x1bM", {Extended(50)}},
        {"alt-c", "\x1b" "c", {Extended(46)}},
        {"alt-o after a pause", "\x1bO", {Extended(24)}},
        {"alt-x meta bit", "\xf8", {Extended(45)}},
        {"alt-1", "\x1b" "1", {Extended(120)}},
        {"esc esc", "\x1b\x1b", {Entry(27, 1), Entry(27, 1)}},
        {"esc then arrow", "\x1b\x1b[A", {Entry(27, 1), Extended(72)}},
        {"utf-8 to code page", "\xc3\xa9", {Entry(0x82, 0)}},
        {"typed letters the PC set lacks are no alt keys", "\xc3\xa3\xc3\xb8" "a", {Entry('a', 30)}},
        {"typed accented letter stays a letter", "\xc3\xb3", {Entry(0xA2, 0)}},
        // Unambiguous key reports (progressive keyboard enhancement, "disambiguate").
        {"report esc", "\x1b[27u", {Entry(27, 1)}},
        {"report esc esc", "\x1b[27u\x1b[27u", {Entry(27, 1), Entry(27, 1)}},
        {"report alt-s", "\x1b[115;3u", {Extended(31)}},
        {"report alt-shift-v", "\x1b[118;4u", {Extended(47)}},
        {"report ctrl-c", "\x1b[99;5u", {Entry(3, 46)}},
        {"report ctrl-alt-o is alt-o", "\x1b[111;7u", {Extended(24)}},
        {"report with lock bits", "\x1b[111;131u", {Extended(24)}},
        {"report shift-tab", "\x1b[9;2u", {Extended(15)}},
        {"report enter, tab, backspace", "\x1b[13u\x1b[9u\x1b[127u", {Entry(13, 28), Entry(9, 15), Entry(8, 14)}},
        {"report shifted letter", "\x1b[97;2u", {Entry('A', 30)}},
        {"report alternate keys", "\x1b[97:65;4u", {Extended(30)}},
        {"report private key dropped", "\x1b[57399u" "a", {Entry('a', 30)}},
        {"report huge code dropped", "\x1b[99999999999999u" "a", {Entry('a', 30)}},
        {"f1 and f3 as reported", "\x1b[P\x1b[1P\x1b[13~\x1b[1;3S", {Extended(59), Extended(59), Extended(61), Extended(62)}},
        {"answers are no keys", "\x1b[?1u\x1b[?62;22c" "a", {Entry('a', 30)}},
        {"unmapped utf-8 dropped", "\xe2\x82\xac" "a", {Entry('a', 30)}},
        {"unknown csi dropped whole", "\x1b[200~x", {Entry('x', 45)}},
        // numbers that overflowed into Del and F1 (found by fuzzing)
        {"huge csi number dropped whole", "\x1b[4294967299~x", {Entry('x', 45)}},
        {"huge csi number with more parameters", "\x1b[4294967307;5~x", {Entry('x', 45)}},
        {"mouse report dropped", "\x1b[<0;3;4Mk", {Entry('k', 37)}},
        {"keys run together", "\x1b[A\x1b[Bq\r", {Extended(72), Extended(80), Entry('q', 16), Entry(13, 28)}},
    };
    // The whole vector is compared, so a surplus key or a wrong order fails as well as a wrong
    // code.
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, IncompleteSequencesWaitForMoreBytes) {
    // One decoder serves all the steps, because the bytes held back between calls are what is
    // tested.
    KeyDecoder d;
    std::vector<std::uint16_t> out;
    d.Feed("\x1b", out);
    EXPECT_TRUE(out.empty());
    // Pending tells the caller that bytes are held back, so that it can call Timeout if no more
    // arrive.
    EXPECT_TRUE(d.Pending());
    d.Feed("[", out);
    EXPECT_TRUE(out.empty());
    d.Feed("6", out);
    EXPECT_TRUE(out.empty());
    d.Feed("~", out);
    EXPECT_EQ(out, std::vector<std::uint16_t>{Extended(81)});
    EXPECT_FALSE(d.Pending());

    // Feed appends to out, so it is emptied before each new part.
    out.clear();
    // Taken alone, 0xc3 could also be 'C' with the meta bit, so it has to wait for the next byte.
    // Together with 0xbc it is one letter, 0x81 in the PC's set.
    d.Feed("\xc3", out);  // half a UTF-8 character
    EXPECT_TRUE(out.empty());
    d.Feed("\xbc", out);
    EXPECT_EQ(out, std::vector<std::uint16_t>{Entry(0x81, 0)});

    out.clear();
    d.Feed("\x1b[", out);
    // Esc with a letter becomes an Alt key at this point, but an unfinished "\x1b[" falls apart
    // into two ordinary keys.
    d.Timeout(out);  // nothing more came: Esc, then the bracket
    EXPECT_EQ(out, (std::vector<std::uint16_t>{Entry(27, 1), Entry('[', 26)}));
}

// The answers are noted in the decoder and stay noted, each kind on its own: the device answer
// must not set the other two.
TEST(KeyDecoder, NotesTheTerminalsAnswers) {
    KeyDecoder d;
    std::vector<std::uint16_t> out;
    d.Feed("\x1b[?62;22c", out);
    EXPECT_TRUE(d.DeviceAnswered());
    EXPECT_FALSE(d.ReportsAnswered());
    // The 0 says that no enhancement is switched on, yet the terminal knows the question, and that
    // is what counts.
    d.Feed("\x1b[?0u", out);
    EXPECT_TRUE(d.ReportsAnswered());
    EXPECT_FALSE(d.MarginsAnswered());
    d.Feed("\x1b[?69;0$y", out);  // not recognised
    EXPECT_FALSE(d.MarginsAnswered());
    // The number before $y is the state of mode 69: 0 means unknown to the terminal, 2 known but
    // switched off. A known mode counts even while it is off.
    d.Feed("\x1b[?69;2$y", out);
    EXPECT_TRUE(d.MarginsAnswered());
    EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, SequencesOfTheTerminalDescriptionComeFirst) {
    KeyDecoder d;
    // Added before any bytes are fed. 68 is the code that the table above expects for "\x1b[21~",
    // so programs see the same F10 whichever sequence a terminal uses.
    d.AddSequence("\x1b[25~", Extended(68));  // a terminal that sends this for F10
    std::vector<std::uint16_t> out;
    d.Feed("\x1b[25~", out);
    EXPECT_EQ(out, std::vector<std::uint16_t>{Extended(68)});
}

}  // namespace
