// The headless presenter: screens into snapshot files (its keys come from keyboard/KeyScript).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Internal.h"
#include "machine/Cp437.h"
#include "video/ScreenInternal.h"
#include "video/TestScreen.h"

namespace pc::detail {
namespace {

std::string g_snapDirForTests;
// Kept apart from the directory, so that an empty one set by a test still overrides the
// environment and turns snapshots off.
bool g_snapDirOverride = false;

const char Hex[] = "0123456789abcdef";

}  // namespace

std::string SnapshotText() {
    const auto& s = State();
    std::string out;
    // At most 3 UTF-8 bytes for a glyph, then 2 hex digits a cell, each row with its newline; 64
    // for the cursor and mode lines.
    out.reserve(25 * 81 * 3 + 25 * 161 + 64);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) out += cp437::GlyphUtf8(s.video[r * 80 + c] & 0xFF);
        out += '\n';
    }
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            // The high byte is the attribute: cell 0x1F41 gives "A" in the text block and "1f"
            // here.
            unsigned a = s.video[r * 80 + c] >> 8;
            out += Hex[a >> 4];
            out += Hex[a & 15];
        }
        out += '\n';
    }
    char line[96];
    // Column and row are written 1-based, the cursor's start and end lines as stored; bit 0x20 of
    // the start line hides it.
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
    // Written beside the target and renamed when complete, so a failed write leaves an earlier
    // snapshot as it was.
    std::string tmp = path + ".part";
    // stdio, not iostreams: a program that uses no stream links none of their locale code.
    std::string text = SnapshotText();
    FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only at the close, so its failure counts too.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "cannot write the snapshot %s\n", pc::detail::ShownText(path).c_str());
        return;
    }
    std::rename(tmp.c_str(), path.c_str());
}

}  // namespace pc::detail
