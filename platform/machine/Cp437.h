// The PC's character set (code page 437) and its Unicode glyphs, as the screen shows them:
// every one of the 256 codes has a glyph, the control codes included (01h a smiling face,
// 04h a diamond, 7Fh a house). Code 0 shows as a blank.
#pragma once

#include <cstdint>
#include <string>

namespace pc::cp437 {

// The Unicode code point shown for a code.
char32_t Glyph(std::uint8_t code);
// The code whose glyph is the code point; -1 when none. A blank gives 20h, U+00A0 gives FFh.
int CodeOf(char32_t glyph);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);
// The glyph of a code as UTF-8 (code 0 as a blank).
const std::string& GlyphUtf8(std::uint8_t code);
// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns -1 on a malformed sequence
// (pos then moves one byte on).
long DecodeUtf8(const std::string& text, std::size_t& pos);

}  // namespace pc::cp437
