// The machine's character generator: 8x16 glyphs for single bytes (JIS X 0201) and 16x16 glyphs
// for Shift_JIS pairs (JIS X 0208).  Rows run top to bottom, the most significant bit leftmost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mok {

constexpr int glyph_height = 16;

// 16 bytes, one a row; nullptr when the code has no glyph.
const uint8_t* single_byte_glyph(uint8_t code);

// 32 bytes, two a row (left half first); nullptr when the pair has no glyph.
const uint8_t* double_byte_glyph(uint8_t lead, uint8_t trail);

// The JIS X 0208 code (0x2121 to 0x7E7E) of a Shift_JIS pair, or 0 when the bytes form no pair:
// lead bytes 0x81 to 0x9F and 0xE0 to 0xEF, trail bytes 0x40 to 0x7E and 0x80 to 0xFC.
uint16_t sjis_to_jis(uint8_t lead, uint8_t trail);

// True for the first byte of a Shift_JIS pair: 0x80 to 0x9F or 0xE0 to 0xFF.
inline bool is_lead_byte(uint8_t b) {
  return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

// How many of the first length bytes of text fit in room bytes without cutting a Shift_JIS pair
// in two.  A lead byte that ends the text stands alone.
std::size_t whole_characters_within(const char* text, std::size_t length, std::size_t room);

}  // namespace mok
