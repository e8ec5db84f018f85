// Key scripts: the notation, and the release of chunks when a program waits for a key.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "keyboard/KeyCodes.h"
#include "keyboard/KeyInjection.h"
#include "keyboard/Keyboard.h"
#include "video/Crt.h"
#include "video/TestScreen.h"

namespace {

using pc::keys::Entry;
using pc::keys::Extended;
using pc::keys::ParseKeyScript;
using pc::keys::ScriptToken;

// Parses the script and returns the entries of its tokens in order. The checks inside are EXPECTs,
// so a parse error or a token that is not a key marks the test as failed but still returns a
// vector, and the caller's comparison then runs too.
std::vector<std::uint16_t> Keys(const std::string& script) {
    std::vector<ScriptToken> tokens;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, tokens, error)) << error;
    std::vector<std::uint16_t> out;
    for (const auto& t : tokens) {
        EXPECT_EQ(t.kind, ScriptToken::Key);
        out.push_back(t.entry);
    }
    return out;
}

TEST(KeyScript, Names) {
    struct Case {
        const char* script;
        std::vector<std::uint16_t> keys;
    };
    // Entry takes a character and a scan code, Extended a scan code alone. A Ctrl letter carries
    // its place in the alphabet with the letter's own scan code: Ctrl-C is (3, 46). Modifier names
    // ignore case, as <alt-c> shows. Line ends in a script give no key, so "a b\nc\r\n" is four
    // keys. The two UTF-8 bytes of an accented e become the one byte 0x82 with scan code 0.
    const Case cases[] = {
        {"ab", {Entry('a', 30), Entry('b', 48)}},
        {"<Enter><Esc><Tab><BS><Space>", {Entry(13, 28), Entry(27, 1), Entry(9, 15), Entry(8, 14), Entry(' ', 57)}},
        {"<Up><Down><Left><Right>", {Extended(72), Extended(80), Extended(75), Extended(77)}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {Extended(71), Extended(79), Extended(73), Extended(81), Extended(82), Extended(83)}},
        {"<F1><F10>", {Extended(59), Extended(68)}},
        {"<Alt-Q><Alt-P><Alt-A><Alt-L><Alt-Z><Alt-M><alt-c>", {Extended(16), Extended(25), Extended(30), Extended(38), Extended(44), Extended(50), Extended(46)}},
        {"<Ctrl-A><Ctrl-C><Ctrl-Z>", {Entry(1, 30), Entry(3, 46), Entry(26, 44)}},
        {"<lt>>", {Entry('<', 51), Entry('>', 52)}},
        {"a b\nc\r\n", {Entry('a', 30), Entry(' ', 57), Entry('b', 48), Entry('c', 46)}},
        {"\xc3\xa9", {Entry(0x82, 0)}},
    };
    for (const auto& c : cases) EXPECT_EQ(Keys(c.script), c.keys) << c.script;
}

TEST(KeyScript, Errors) {
    // 4294967297 and 4294967303 are 2^32 + 1 and 2^32 + 7: reduced to 32 bits they would pass for
    // F1 and F7. The twenty-digit number does not fit 64 bits either. The three bytes E2 82 AC are
    // well-formed UTF-8, the euro sign, and are still refused.
    const char* bad[] = {"<Foo>", "<F11x>", "<F0>", "<F4294967297>", "<F001>", "<Alt-!>", "<Ctrl-1>", "a<b", "<snap >", "<snap a/b>", "\xe2\x82\xac",
                         "<F99999999999999999999>", "<F4294967303>"};
    for (const char* s : bad) {
        std::vector<ScriptToken> tokens;
        std::string error;
        EXPECT_FALSE(ParseKeyScript(s, tokens, error)) << s;
        EXPECT_FALSE(error.empty());
    }
    // PushKeys has no error argument, so a bad script reaches its caller as an exception.
    EXPECT_THROW(pc::PushKeys("<Nope>"), std::invalid_argument);
}

TEST(KeyScript, IdleAndSnap) {
    std::vector<ScriptToken> tokens;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("x<idle><snap main-1>y", tokens, error)) << error;
    // An ASSERT, because the indexing below needs the four tokens x, idle, snap and y.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1].kind, ScriptToken::Idle);
    EXPECT_EQ(tokens[2].kind, ScriptToken::Snap);
    EXPECT_EQ(tokens[2].name, "main-1");
}

// Chunks enter the buffer only when a program waits for a key with an empty buffer; a test
// for a waiting key never releases one; a snapshot is taken at the wait after its chunk.
TEST(KeyScript, ChunksAreReleasedByWaitsOnly) {
    calvotest::TempDir dir;
    pc::detail::StartHeadlessForTests();
    pc::detail::SetSnapshotDirForTests(dir.path().string());
    // The script splits into three chunks: "ab", then "c<F1>", then "d". Both <idle> and <snap>
    // end a chunk.
    pc::detail::UseKeyScriptForTests("ab<idle>c<F1><snap one>d");

    // Neither test for a key counts as a wait, so both say no although the script still holds
    // keys.
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_FALSE(pc::KeyAheadPending());
    EXPECT_EQ(pc::ReadKey(), 'a');  // the wait releases "ab" together: typed ahead
    EXPECT_TRUE(pc::KeyAheadPending());
    EXPECT_EQ(pc::ReadKey(), 'b');
    EXPECT_FALSE(pc::KeyPressed());  // "c" comes only after a pause
    pc::Write("screen one");
    EXPECT_EQ(pc::ReadKey(), 'c');
    // An extended key takes two reads, first 0 and then its scan code, 59 for F1.
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_TRUE(pc::KeyPressed());  // the second half of the extended key
    EXPECT_EQ(pc::ReadKey(), 59);
    EXPECT_FALSE(dir.exists("one.snap"));
    // The second text goes to row 2, so finding both rows in the snapshot proves that it was taken
    // at the wait below and not when "c<F1>" was released.
    pc::GotoXY(1, 2);
    pc::Write("screen two");
    pc::WaitForKey();  // waiting without taking: writes the snapshot, releases "d"
    auto one = calvotest::ReadSnapshot(dir.path() / "one.snap");
    ASSERT_TRUE(one.valid());
    EXPECT_EQ(one.text(1, 1, 10), "screen one");
    EXPECT_EQ(one.text(1, 2, 10), "screen two");
    EXPECT_TRUE(pc::KeyAheadPending());
    EXPECT_EQ(pc::ReadKey(), 'd');
    // With the script used up and the buffer empty, a wait throws instead of hanging the test.
    EXPECT_THROW(pc::ReadKey(), std::runtime_error);  // used up
}

TEST(KeyScript, FlushDropsTypedAheadKeys) {
    pc::detail::StartHeadlessForTests();
    pc::PushKeys("xy<Alt-C>");
    char c;
    unsigned char scan;
    // Looks at the next key without taking it. It is an ASSERT because c and scan have no value if
    // the call reports no key.
    ASSERT_TRUE(pc::KeyAheadPending(c, scan));
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(scan, 45);
    pc::FlushKeyboard();
    EXPECT_FALSE(pc::KeyPressed());
    // Pushed again after the flush, the key must arrive as a clean pair, 0 and then 46, with
    // nothing of the dropped keys before it.
    pc::PushKeys("<Alt-C>");
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_EQ(pc::ReadKey(), 46);
}

}  // namespace
