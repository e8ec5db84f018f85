// The headless presenter: keys from a key script, screens into snapshot files.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "keyboard/KeyCodes.h"
#include "video/Cp437.h"
#include "video/ScreenInternal.h"
#include "video/TestScreen.h"

namespace pc::detail {
namespace {

std::vector<keys::ScriptToken> g_script;
bool g_scriptLoaded = false;
std::string g_snapDirForTests;
bool g_snapDirOverride = false;

const char Hex[] = "0123456789abcdef";

}  // namespace

std::string SnapshotText() {
    const auto& s = State();
    std::string out;
    out.reserve(25 * 81 * 3 + 25 * 161 + 64);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) out += cp437::GlyphUtf8(s.video[r * 80 + c] & 0xFF);
        out += '\n';
    }
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            unsigned a = s.video[r * 80 + c] >> 8;
            out += Hex[a >> 4];
            out += Hex[a & 15];
        }
        out += '\n';
    }
    char line[96];
    std::snprintf(line, sizeof line, "cursor %d %d %s %d %d\nmode %d\n", s.cursorColumn + 1,
                  s.cursorRow + 1, (s.cursorStart & 0x20) ? "hidden" : "shown", s.cursorStart,
                  s.cursorEnd, s.videoMode);
    out += line;
    return out;
}

void SetSnapshotDirForTests(const std::string& dir) {
    g_snapDirForTests = dir;
    g_snapDirOverride = true;
}

void WriteSnapshot(const std::string& name) {
    std::string dir;
    if (g_snapDirOverride) {
        dir = g_snapDirForTests;
    } else if (const char* d = std::getenv("CALVO_SNAPSHOTS")) {
        dir = d;
    }
    if (dir.empty()) return;
    std::string path = dir + "/" + name + ".snap";
    std::string tmp = path + ".part";
    // stdio, not iostreams: a program that uses no stream links none of their locale code.
    std::string text = SnapshotText();
    FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "cannot write the snapshot %s\n", path.c_str());
        return;
    }
    std::rename(tmp.c_str(), path.c_str());
}

void UseKeyScriptText(std::string_view text) {
    std::string error;
    if (!keys::ParseKeyScript(text, g_script, error)) throw std::invalid_argument(error);
    g_scriptLoaded = true;
    State().scriptPos = 0;
    State().snapPending = false;
}

void LoadKeyScript() {
    if (g_scriptLoaded) return;
    g_scriptLoaded = true;
    g_script.clear();
    const char* file = std::getenv("CALVO_KEYS");
    if (!file || !*file) return;
    FILE* f = std::fopen(file, "rb");
    std::string text;
    char buf[4096];
    std::size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    if (!f || std::ferror(f)) {
        std::fprintf(stderr, "CALVO_KEYS: cannot read %s\n", file);
        std::_Exit(87);
    }
    std::fclose(f);
    std::string error;
    if (!keys::ParseKeyScript(text, g_script, error)) {
        std::fprintf(stderr, "CALVO_KEYS %s: %s\n", file, error.c_str());
        std::_Exit(87);
    }
}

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
