// The character generator: looks glyphs up in the tables made at build time.
#include "graphics/font.h"

#include "graphics/font_data.h"

namespace mok {

const uint8_t* single_byte_glyph(uint8_t code) {
  return font_data::single_present[code] ? font_data::single[code] : nullptr;
}

uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
  // Each lead byte covers two JIS rows: trail bytes 0x40 to 0x9E (skipping 0x7F) the odd row,
  // 0x9F to 0xFC the even row after it.  Lead bytes 0x81 to 0x9F give rows 1 to 62, 0xE0 to 0xEF
  // rows 63 to 94.
  int row;
  if (lead >= 0x81 && lead <= 0x9F) {
    row = (lead - 0x81) * 2 + 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    row = (lead - 0xE0) * 2 + 63;
  } else {
    return 0;
  }
  int cell;
  if (trail >= 0x40 && trail <= 0x7E) {
    cell = trail - 0x40 + 1;
  } else if (trail >= 0x80 && trail <= 0x9E) {
    cell = trail - 0x80 + 64;
  } else if (trail >= 0x9F && trail <= 0xFC) {
    ++row;
    cell = trail - 0x9F + 1;
  } else {
    return 0;
  }
  return static_cast<uint16_t>((0x20 + row) << 8 | (0x20 + cell));
}

const uint8_t* double_byte_glyph(uint8_t lead, uint8_t trail) {
  const uint16_t jis = sjis_to_jis(lead, trail);
  if (jis == 0) return nullptr;
  const int index = ((jis >> 8) - 0x21) * font_data::jis_cells + ((jis & 0xFF) - 0x21);
  return font_data::jis_present[index] ? font_data::jis[index] : nullptr;
}

std::size_t whole_characters_within(const char* text, std::size_t length, std::size_t room) {
  // Walk from the start: only there is it known which bytes begin a character.
  std::size_t fit = 0;
  while (fit < length) {
    const std::size_t width =
        is_lead_byte(static_cast<uint8_t>(text[fit])) && fit + 1 < length ? 2 : 1;
    if (fit + width > room) break;
    fit += width;
  }
  return fit;
}

}  // namespace mok
