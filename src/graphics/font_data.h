// The character generator's glyph tables, made at build time from the Shinonome 16-dot fonts by
// tools/font_table_gen.  Rows run top to bottom, the most significant bit leftmost.
#pragma once

#include <cstdint>

namespace mok::font_data {

constexpr int jis_cells = 94;  // cells in a JIS X 0208 row, and rows in the set

// JIS X 0201 codes 0 to 255: 16 rows of one byte.
extern const uint8_t single[256][16];
extern const bool single_present[256];

// JIS X 0208 row r, cell c (both from 1) at (r - 1) * 94 + (c - 1): 16 rows of two bytes.
extern const uint8_t jis[jis_cells * jis_cells][32];
extern const bool jis_present[jis_cells * jis_cells];

}  // namespace mok::font_data
