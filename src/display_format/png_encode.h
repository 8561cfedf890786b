// Indexed-colour PNG images built in memory: the display file and the copies sent to terminals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/colour.h"

namespace mok {

// One uncompressed tEXt chunk: its keyword (1 to 79 Latin-1 characters) and its text.
struct png_text {
  std::string key;
  std::string value;
};

// What an indexed image holds besides its rows.  Pixels are packed as PNG packs them: at bit
// depth 4 two a byte, the left one in the high nibble.
struct indexed_png {
  int width = 0;
  int height = 0;
  int bit_depth = 4;            // 4 or 8
  std::vector<rgb8> palette;    // at most 16 entries at depth 4, 256 at depth 8
  std::vector<uint8_t> alpha;   // the first entries' alpha (tRNS); those beyond are opaque
  std::vector<png_text> texts;  // tEXt chunks before the image data, in order
};

// The eight bytes every PNG file begins with.
extern const uint8_t png_signature[8];

// Appends one chunk: its length, type, data and CRC.
void append_png_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                      std::size_t size);

// Appends one tEXt chunk.
void append_png_text(std::vector<uint8_t>& out, const png_text& text);

// The IHDR, PLTE, (where there is an alpha) tRNS and the tEXt chunks of an indexed image, after
// the signature: what comes before its image data.
void append_indexed_png_header(std::vector<uint8_t>& out, const indexed_png& image);

}  // namespace mok
