// Indexed-colour PNG chunks, written into memory.
#include "display_format/png_encode.h"

#include <zlib.h>

namespace mok {

// Builds a PNG in memory by appending to the caller's vector, leaving what it already holds
// unchanged. The header function writes the signature and then the chunks that must precede the
// image data; the caller appends IDAT and IEND after it. Chunks, texts included, are framed in one
// place, append_png_chunk.
const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The array reference admits only four-letter literals with their closing zero. data must not
// point into out, which may reallocate as it grows.
void append_png_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                      std::size_t size) {
  const auto be32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  be32(static_cast<uint32_t>(size));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  // The CRC covers type and body but not the length, so it starts at type_at, an index that stays
  // valid when out reallocates.
  be32(static_cast<uint32_t>(crc32(0, &out[type_at], static_cast<uInt>(out.size() - type_at))));
}

void append_png_text(std::vector<uint8_t>& out, const png_text& text) {
  std::vector<uint8_t> body(text.key.begin(), text.key.end());
  // The zero ends the key, so the key itself must hold none; the value runs to the chunk's end.
  body.push_back(0);
  body.insert(body.end(), text.value.begin(), text.value.end());
  append_png_chunk(out, "tEXt", body.data(), body.size());
}

void append_indexed_png_header(std::vector<uint8_t>& out, const indexed_png& image) {
  out.insert(out.end(), png_signature, png_signature + sizeof png_signature);
  const auto w = static_cast<uint32_t>(image.width);
  const auto h = static_cast<uint32_t>(image.height);
  // Sizes go high byte first: a width of 640 becomes 0, 0, 2, 128.
  const uint8_t header[13] = {static_cast<uint8_t>(w >> 24),
                              static_cast<uint8_t>(w >> 16),
                              static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(w),
                              static_cast<uint8_t>(h >> 24),
                              static_cast<uint8_t>(h >> 16),
                              static_cast<uint8_t>(h >> 8),
                              static_cast<uint8_t>(h),
                              static_cast<uint8_t>(image.bit_depth),
                              3,  // indexed colour
                              0,
                              0,
                              0};  // deflate, the adaptive filters, no interlace
  append_png_chunk(out, "IHDR", header, sizeof header);
  std::vector<uint8_t> colours;
  for (const rgb8& c : image.palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  append_png_chunk(out, "PLTE", colours.data(), colours.size());
  // Must follow PLTE. It may be shorter than the palette: slots past its end are opaque.
  if (!image.alpha.empty()) append_png_chunk(out, "tRNS", image.alpha.data(), image.alpha.size());
  for (const png_text& text : image.texts) append_png_text(out, text);
}

}  // namespace mok
