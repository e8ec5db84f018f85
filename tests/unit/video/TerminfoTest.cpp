// The terminfo reader against the terminal library itself: for the descriptions installed on
// this machine, every capability the presenter uses must read the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <curses.h>
#include <term.h>

#include "video/Terminfo.h"

namespace {

namespace ti = pc::detail::terminfo;

// Null means the capability is absent and -1 that the name is no string capability; both become an
// empty string. The result is a copy, so it outlives the library's terminal data.
std::string LibraryString(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return (!s || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

TEST(Terminfo, ReadsWhatTheTerminalLibraryReads) {
    // Pairs the name the library looks up with the index the reader uses; both must mean the same
    // capability.
    struct Cap {
        const char* name;
        int index;
    } const strings[] = {
        {"smcup", ti::cap::EnterCaMode}, {"rmcup", ti::cap::ExitCaMode}, {"kcuu1", ti::cap::KeyUp},
        {"kcud1", ti::cap::KeyDown},     {"kcub1", ti::cap::KeyLeft},    {"kcuf1", ti::cap::KeyRight},
        {"khome", ti::cap::KeyHome},     {"kend", ti::cap::KeyEnd},      {"kpp", ti::cap::KeyPpage},
        {"knp", ti::cap::KeyNpage},      {"kich1", ti::cap::KeyIc},      {"kdch1", ti::cap::KeyDc},
        {"kcbt", ti::cap::KeyBtab},      {"kf1", ti::cap::KeyF1},        {"kf2", ti::cap::KeyF2},
        {"kf9", ti::cap::KeyF9},         {"kf10", ti::cap::KeyF10},      {"indn", ti::cap::ParmIndex},
        {"rin", ti::cap::ParmRindex},    {"rep", ti::cap::RepeatChar},
    };
    int checked = 0;
    for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "screen", "linux", "vt100",
                             "rxvt-unicode-256color", "dumb"}) {
        SCOPED_TRACE(term);
        int err = 0;
        // Makes this terminal the one the tiget calls below answer for. Passing &err makes a
        // failure return here instead of ending the process.
        if (setupterm(const_cast<char*>(term), -1, &err) != OK) continue;  // not installed here
        ti::Entry e;
        ASSERT_TRUE(ti::Load(term, e));
        ++checked;
        EXPECT_EQ(e.Flag(ti::cap::BackColorErase), tigetflag(const_cast<char*>("bce")) > 0);
        // The library gives -1 for an absent number, so Number has to do the same.
        EXPECT_EQ(e.Number(ti::cap::MaxColors), tigetnum(const_cast<char*>("colors")));
        for (const auto& c : strings) EXPECT_EQ(e.String(c.index), LibraryString(c.name)) << c.name;
        // These names are looked up by text, not by index; one without a string value must read as
        // empty.
        for (const char* ext : {"Ss", "Se", "smxx", "XT"}) EXPECT_EQ(e.Extended(ext), LibraryString(ext)) << ext;
        // Frees the library's entry only after its last lookup, before the next round sets up
        // another.
        del_curterm(cur_term);
    }
    // Fails when every name was skipped, which would otherwise pass without comparing anything.
    EXPECT_GT(checked, 0) << "no terminal description installed";
}

TEST(Terminfo, RefusesWhatIsNoEntry) {
    ti::Entry e;
    // The explicit lengths keep the zero bytes; without its 4, the third string would end after
    // three bytes.
    const std::string bad[] = {"", "x", std::string("\x1a\x01\x05\x00", 4), std::string(12, '\xff'),
                               std::string("\x1a\x01\x10\x00\x01\x00\x01\x00\x01\x00\xff\x7f", 12)};
    for (const auto& b : bad) EXPECT_FALSE(ti::Parse(b, e)) << b.size();
    EXPECT_FALSE(ti::Load("../etc/passwd", e));
    EXPECT_FALSE(ti::Load("no-such-terminal-type", e));
}

}  // namespace
