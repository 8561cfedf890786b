#include "display_format/display_png.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <utility>

#include "display_format/adler32.h"
#include "display_format/plane_png.h"
#include "display_format/png_encode.h"

namespace mok {

namespace {

// The image data inflated: every row its filter byte, then 640 pixels two a byte.
constexpr std::size_t row_bytes = 1 + screen_width / 2;
constexpr std::size_t image_bytes = row_bytes * screen_height;

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A text chunk "Painted" holding a date as mok writes it, 2026-12-20; one of any other form says
// nothing about when the picture was painted.
bool is_painted_date(const std::string& text) {
  const std::size_t key = sizeof painted_key;  // the key and its NUL
  if (text.size() != key + 10 || text.compare(0, key, painted_key, key) != 0) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    const char c = text[key + i];
    if (i == 4 || i == 7 ? c != '-' : c < '0' || c > '9') return false;
  }
  return true;
}

// The header of the only picture mok writes: 640x400, 4 bits, palette, deflate, no interlace.
constexpr uint8_t display_header[13] = {0, 0, 2, 128, 0, 0, 1, 144, 4, 3, 0, 0, 0};

// Where the parts of a display file lie in its bytes, once its chunks are found whole.
struct display_layout {
  const uint8_t* palette = nullptr;                        // 16 entries of red, green, blue
  std::vector<std::pair<const uint8_t*, uint32_t>> image;  // the IDAT chunks' bodies, in order
};

// What walk_chunks has met so far.
struct chunks_met {
  bool header = false;
  bool display = false;
  bool image_ended = false;
};

// Takes one whole chunk, its CRC right, into chunks and layout.  False, with the reason, for a
// chunk that a display file of mok's does not hold there.
bool take_chunk(const std::string& name, const uint8_t* body, uint32_t length, chunks_met& met,
                display_chunks& chunks, display_layout& layout, std::string& reason) {
  if (!met.header && name != "IHDR") {
    reason = "it does not begin with a PNG header";
    return false;
  }
  if (!layout.image.empty() && name != "IDAT") met.image_ended = true;
  if (name == "IHDR") {
    if (met.header || length != sizeof display_header ||
        std::memcmp(body, display_header, sizeof display_header) != 0) {
      reason = "it is not a 640x400 picture of 16 colours";
      return false;
    }
    met.header = true;
  } else if (name == "PLTE") {
    if (length != 3 * palette_size || layout.palette != nullptr || !layout.image.empty()) {
      reason = "its palette is not one of 16 colours before the image";
      return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
      if (four_bit(body[i]) < 0) {
        reason = "its palette is not one of 4-bit intensities";
        return false;
      }
    }
    layout.palette = body;
  } else if (name == "IDAT") {
    if (met.image_ended) {
      reason = "its image data is broken up";
      return false;
    }
    layout.image.emplace_back(body, length);
  } else if (name == "tEXt") {
    const std::string text(reinterpret_cast<const char*>(body), length);
    if (text == std::string("Display\0on", 10) || text == std::string("Display\0off", 11)) {
      met.display = true;
      chunks.display_on = text.back() == 'n';
    } else if (is_painted_date(text)) {
      chunks.painted_on = text.substr(sizeof painted_key);
    }
  } else if ((name[0] & 0x20) == 0) {
    // A critical chunk that a picture of mok's never holds.
    reason = "it holds a " + name + " chunk";
    return false;
  }
  return true;
}

bool walk_chunks(const std::vector<uint8_t>& bytes, display_chunks& chunks, display_layout& layout,
                 std::string& reason) {
  chunks = display_chunks{};
  layout = display_layout{};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
    reason = "it is not a PNG file";
    return false;
  }
  chunks_met met;
  std::size_t at = 8;
  // The CRC fields of the chunks so far, summed as the record sums them; where the record lies.
  uint32_t crcs = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint32_t crcs_before_record = 0;
  const uint8_t* record = nullptr;
  uint32_t record_length = 0;
  bool record_last = false;
  for (;;) {
    if (bytes.size() - at < 12) {
      reason = "it is cut short";
      return false;
    }
    const uint32_t length = be32(&bytes[at]);
    if (length > bytes.size() - at - 12) {
      reason = "it is cut short";
      return false;
    }
    const uint8_t* type = &bytes[at + 4];
    const uint8_t* body = &bytes[at + 8];
    const uint32_t crc = static_cast<uint32_t>(crc32(0, type, length + 4));
    if (crc != be32(body + length)) {
      reason = "it is damaged";
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    at += 12 + std::size_t{length};
    if (met.header && name == "IEND") break;
    if (!take_chunk(name, body, length, met, chunks, layout, reason)) return false;
    record_last = name == record_chunk_type;
    if (record_last) {
      record = body;
      record_length = length;
      crcs_before_record = crcs;
    }
    crcs = static_cast<uint32_t>(crc32(crcs, body + length, 4));
  }
  if (at != bytes.size()) {
    reason = "it goes on after its end";
    return false;
  }
  if (layout.palette == nullptr || layout.image.empty()) {
    reason = layout.palette == nullptr ? "it has no palette" : "it holds no image";
    return false;
  }
  if (!met.display) {
    reason = "it does not say whether the display is on";
    return false;
  }
  for (int i = 0; i < palette_size; ++i) {
    const uint8_t* c = layout.palette + 3 * i;
    chunks.palette[i] =
        rgb4{static_cast<uint8_t>(four_bit(c[0])), static_cast<uint8_t>(four_bit(c[1])),
             static_cast<uint8_t>(four_bit(c[2]))};
  }
  // The record vouches for the file only as the last chunk, checking every one before it.
  if (record_last && record_length >= 4 &&
      be32(record) == crc32(crcs_before_record, record + 4, record_length - 4)) {
    chunks.recorded = true;
    chunks.inputs.assign(reinterpret_cast<const char*>(record) + 4, record_length - 4);
  }
  return true;
}

// The stream's own Adler-32: the four bytes (most significant first) that end it, `end` bytes into
// the image data, which may lie across its chunks.
uint32_t stream_check(const display_layout& layout, std::size_t end) {
  uint32_t check = 0;
  const std::size_t first = end - 4;
  std::size_t at = 0;  // where the chunk's body starts in the stream
  for (const auto& [body, length] : layout.image) {
    for (std::size_t i = first > at ? first - at : 0; i < length && at + i < end; ++i) {
      check = check << 8 | body[i];
    }
    at += length;
    if (at >= end) break;
  }
  return check;
}

// Inflates the image data into exactly the rows of the picture: inflating stops when they are
// full, so a stream that claims far more costs no more than the rows, and one that is longer,
// shorter or damaged (its Adler-32 among it) is refused.
bool inflate_rows(const display_layout& layout, uint8_t* rows, std::string& reason) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    reason = "out of memory";
    return false;
  }
  // zlib still reads the stream's Adler-32 but leaves the summing to us: ours takes a fifth of
  // its instructions.
  inflateValidate(&z, 0);
  z.next_out = rows;
  z.avail_out = static_cast<uInt>(image_bytes);
  int result = Z_OK;
  // Once the rows are full, one byte of room tells a stream that ends there from one that goes
  // on.
  uint8_t spare = 0;
  bool rows_full = false;
  std::size_t part = 0;
  for (; part < layout.image.size() && result == Z_OK; ++part) {
    z.next_in = const_cast<Bytef*>(layout.image[part].first);
    z.avail_in = layout.image[part].second;
    // An empty IDAT chunk gives inflate nothing to do; it is no error of the stream's.
    while (z.avail_in > 0 && result == Z_OK) {
      result = inflate(&z, Z_NO_FLUSH);
      if (result == Z_OK && z.avail_out == 0) {
        if (rows_full) {
          result = Z_BUF_ERROR;  // more image data than the picture holds
        } else {
          rows_full = true;
          z.next_out = &spare;
          z.avail_out = 1;
        }
      }
    }
  }
  const bool ended = result == Z_STREAM_END;
  const bool damaged = !ended && result != Z_OK && result != Z_BUF_ERROR;
  const bool more =
      z.total_out > image_bytes || (ended && (z.avail_in > 0 || part < layout.image.size()));
  const bool whole = ended && !more && z.total_out == image_bytes;
  const bool summed_right =
      whole && adler32_update(1, rows, image_bytes) == stream_check(layout, z.total_in);
  inflateEnd(&z);
  if (!summed_right) {
    reason = damaged || whole ? "its image data is damaged"
             : more           ? "its image data holds more than the picture"
                              : "its image data is cut short";
    return false;
  }
  return true;
}

// mok writes every row as it is (filter type 0), so any other filter byte is no row of its.
bool rows_unfiltered(const uint8_t* rows, std::string& reason) {
  for (std::size_t at = 0; at < image_bytes; at += row_bytes) {
    if (rows[at] != 0) {
      reason = "its image data has a row that mok does not write";
      return false;
    }
  }
  return true;
}

// The whole file read as a picture: its chunks, then its rows into screen where one is given.
// Without a screen and with image_unless_recorded, a file its record vouches for is not inflated.
bool read_picture(const std::vector<uint8_t>& bytes, display_chunks& chunks, plane* screen,
                  std::string& reason, bool image_unless_recorded = false) {
  display_layout layout;
  if (!walk_chunks(bytes, chunks, layout, reason)) return false;
  if (screen == nullptr && image_unless_recorded && chunks.recorded) return true;
  // Left unset: inflating fills every byte that is looked at, or fails.
  const std::unique_ptr<uint8_t[]> rows(new uint8_t[image_bytes]);
  if (!inflate_rows(layout, rows.get(), reason) || !rows_unfiltered(rows.get(), reason)) {
    return false;
  }
  if (screen == nullptr) return true;
  screen->palette = chunks.palette;
  for (int y = 0; y < screen_height; ++y) {
    const uint8_t* in = &rows[static_cast<std::size_t>(y) * row_bytes + 1];
    uint8_t* out = &screen->pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = 0; x < screen_width / 2; ++x) {
      out[2 * x] = in[x] >> 4;
      out[2 * x + 1] = in[x] & 0x0F;
    }
  }
  screen->display_on = chunks.display_on;
  return true;
}

}  // namespace

const char painted_key[8] = "Painted";
const char record_chunk_type[5] = "mkIN";

std::vector<uint8_t> encode_display_png(const plane& p, std::string_view painted_on,
                                        std::string_view inputs) {
  // The plane at its own cell size is the plane itself.  That encoder writes a row that repeats
  // one above (most of a picture of patterns and rules) as one reference, sooner than zlib finds
  // it: 0.2 ms for the sample picture against 0.33 ms with libpng at zlib's level 3.
  plane_png_layout layout;
  layout.texts = {{"Display", p.display_on ? "on" : "off"}};
  if (!painted_on.empty()) layout.texts_after_image = {{painted_key, std::string(painted_on)}};
  layout.end_left_open = !inputs.empty();
  std::vector<uint8_t> png = encode_plane_png(p, layout);
  if (inputs.empty()) return png;
  // The record, last before the end, sums the CRC fields of the chunks written so far, each the
  // last four bytes of its chunk.
  uint32_t crcs = static_cast<uint32_t>(crc32(0, nullptr, 0));
  for (std::size_t at = sizeof png_signature; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{be32(&png[at])};
    crcs = static_cast<uint32_t>(crc32(crcs, &png[at + 8 + length], 4));
    at += 12 + length;
  }
  crcs = static_cast<uint32_t>(
      crc32(crcs, reinterpret_cast<const Bytef*>(inputs.data()), static_cast<uInt>(inputs.size())));
  std::vector<uint8_t> record = {static_cast<uint8_t>(crcs >> 24), static_cast<uint8_t>(crcs >> 16),
                                 static_cast<uint8_t>(crcs >> 8), static_cast<uint8_t>(crcs)};
  record.insert(record.end(), inputs.begin(), inputs.end());
  append_png_chunk(png, record_chunk_type, record.data(), record.size());
  append_png_end(png);
  return png;
}

bool check_display_png(const std::vector<uint8_t>& bytes, display_chunks& chunks,
                       std::string& reason, bool image_unless_recorded) {
  return read_picture(bytes, chunks, nullptr, reason, image_unless_recorded);
}

bool decode_display_png(const std::vector<uint8_t>& bytes, plane& screen, std::string& reason) {
  display_chunks chunks;
  return read_picture(bytes, chunks, &screen, reason);
}

display_reading check_display_file(display_file_bytes file, display_depth depth) {
  display_reading r;
  r.bytes = std::move(file.bytes);
  r.reason = std::move(file.reason);
  if (file.what == display_file_bytes::result::absent) return r;
  r.what = display_reading::result::not_a_picture;
  if (file.what != display_file_bytes::result::read) return r;
  display_layout layout;
  const bool whole = depth == display_depth::chunks_only
                         ? walk_chunks(r.bytes, r.chunks, layout, r.reason)
                         : read_picture(r.bytes, r.chunks, nullptr, r.reason, true);
  if (whole) {
    r.what = display_reading::result::picture;
    r.reason.clear();
  }
  return r;
}

}  // namespace mok
