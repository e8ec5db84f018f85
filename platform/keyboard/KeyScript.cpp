/*
 * The script's tokens are parsed once into a list private to this process, while the position in
 * it lives in the shared PC state. Either loader fills the list and sets the loaded flag, after
 * which ReleaseChunk moves keys from the position into the key buffer.
 */
#include "keyboard/KeyScript.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "Internal.h"
#include "keyboard/KeyCodes.h"
#include "machine/KeyBuffer.h"
#include "machine/PcState.h"

namespace pc::detail {
namespace {

std::vector<keys::ScriptToken> g_script;
bool g_scriptLoaded = false;

}  // namespace

void UseKeyScriptText(std::string_view text) {
    std::string error;
    // Parsing comes first, so a malformed text throws before the loaded flag or the shared
    // position changes.
    if (!keys::ParseKeyScript(text, g_script, error)) throw std::invalid_argument(error);
    g_scriptLoaded = true;
    State().scriptPos = 0;
    State().snapPending = false;
}

void LoadKeyScript() {
    if (g_scriptLoaded) return;
    // Set before the environment is read, so a run without CALVO_KEYS keeps an empty script and
    // does not look again. The shared position is not reset here, as a parent may already have
    // used part of the script.
    g_scriptLoaded = true;
    g_script.clear();
    const char* file = std::getenv("CALVO_KEYS");
    if (!file || !*file) return;
    FILE* f = std::fopen(file, "rb");
    std::string text;
    char buf[4096];
    std::size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (!f || std::ferror(f)) {
        std::fprintf(stderr, "CALVO_KEYS: cannot read %s\n", pc::detail::ShownText(file).c_str());
        std::_Exit(87);
    }
    std::fclose(f);
    std::string error;
    if (!keys::ParseKeyScript(text, g_script, error)) {
        std::fprintf(stderr, "CALVO_KEYS %s: %s\n", pc::detail::ShownText(file).c_str(),
                     pc::detail::ShownText(error, 200).c_str());
        std::_Exit(87);
    }
}

// With the tokens a, b, Idle, c the first call pushes a and b and moves the position to 3, the
// second pushes c, and the third returns false. True means that tokens were left, not that a key
// was pushed: a chunk may be a lone Idle.
bool ReleaseChunk() {
    auto& s = State();
    if (s.scriptPos >= g_script.size()) return false;
    while (s.scriptPos < g_script.size()) {
        const auto& t = g_script[s.scriptPos];
        if (t.kind == keys::ScriptToken::Idle) {
            ++s.scriptPos;
            break;
        }
        if (t.kind == keys::ScriptToken::Snap) {
            ++s.scriptPos;
            std::snprintf(s.pendingSnap, sizeof s.pendingSnap, "%s", t.name.c_str());
            s.snapPending = true;
            break;
        }
        if (!KeyBufferPush(t.entry)) break;  // full: the rest of the chunk comes next time
        ++s.scriptPos;
    }
    return true;
}

}  // namespace pc::detail
