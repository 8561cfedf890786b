// The plane's PNG encoder.  Rows that repeat one within deflate's reach are one back reference,
// and a new row is built from pieces of the rows within reach and of the cells beside it, with
// deflate's fixed codes.
#include "display_format/plane_png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "display_format/adler32.h"
#include "display_format/common_length.h"
#include "display_format/fixed_deflate.h"
#include "display_format/png_encode.h"

namespace mok {

namespace {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int plane_cell_width = screen_width / text_columns;  // 8
constexpr int plane_cell_height = screen_height / text_rows;   // 16

// What an image row shows where it shows no plane row.
constexpr int transparent_row = -1;
constexpr int filled_row = -2;

// For every plane row, the first row with the same pixels: rows that look alike make the same
// image rows, so each distinct one is packed and summed once.  Rows are compared with those a
// few patterns' heights above only, where repeats lie.
std::vector<int> first_alike(const plane& p) {
  std::vector<int> key(screen_height);
  for (int y = 0; y < screen_height; ++y) {
    key[y] = y;
    const uint8_t* row = &p.pixels[static_cast<std::size_t>(y) * screen_width];
    for (int earlier = y - 1; earlier >= 0 && earlier >= y - 64; --earlier) {
      if (key[earlier] == earlier &&
          std::memcmp(row, &p.pixels[static_cast<std::size_t>(earlier) * screen_width],
                      screen_width) == 0) {
        key[y] = earlier;
        break;
      }
    }
  }
  return key;
}

// A slot that no pixel uses, or -1 when all are used.  The painter's layers use the low slots,
// so the search starts at the top; only the distinct rows are looked at.
int unused_slot(const plane& p, const std::vector<int>& key) {
  for (int slot = palette_size - 1; slot >= 0; --slot) {
    bool used = false;
    for (int y = 0; y < screen_height && !used; ++y) {
      used = key[y] == y && std::memchr(&p.pixels[static_cast<std::size_t>(y) * screen_width], slot,
                                        screen_width) != nullptr;
    }
    if (!used) return slot;
  }
  return -1;
}

// Pixels two a byte, the left one in the high nibble; on its own, where the compiler can tell
// the two rows apart, the loop vectorizes.
void pack_pairs(const uint8_t* __restrict pixels, uint8_t* __restrict packed, int bytes) {
  for (int x = 0; x < bytes; ++x) {
    packed[x] = static_cast<uint8_t>(pixels[2 * x] << 4 | pixels[2 * x + 1]);
  }
}

// A row already in the stream, `distance` bytes before the row being written.  A new row is
// matched against this many of them at the most (a window of deflate's holds up to a hundred
// rows of a picture 80 cells wide at 8 pixels a cell).
struct earlier_row {
  const uint8_t* bytes;
  std::size_t distance;
};
constexpr std::size_t max_earlier_rows = 32;

// Writes one row of the image stream (its filter byte first) that no earlier row repeats: each
// byte a literal or part of the longest back reference found to the same place in an earlier
// row (the nearest first, so that a tie takes the shorter distance), to a few cells back, where
// a pattern repeats across the row, or to the byte before it.  Words are compared in the given
// byte order.
template <byte_order order>
void deflate_new_row(fixed_deflate& out, const uint8_t* row, const earlier_row* earlier,
                     int earlier_count, std::size_t size, std::size_t period) {
  // Fill patterns repeat every cell; guides, grids and tables every few cells.
  constexpr std::size_t cells_back[] = {1, 2, 3, 4, 6, 8, 12};
  std::size_t i = 0;
  while (i < size) {
    const std::size_t left = size - i;
    std::size_t best = 0, distance = 0;
    for (int e = 0; e < earlier_count && best < left; ++e) {
      const std::size_t n = common_length<order>(row + i, earlier[e].bytes + i, left);
      if (n > best) best = n, distance = earlier[e].distance;
    }
    for (const std::size_t cells : cells_back) {
      const std::size_t back = cells * period;
      if (best == left || i < back) break;
      const std::size_t n = common_length<order>(row + i, row + i - back, left);
      if (n > best) best = n, distance = back;
    }
    if (best < left && i >= 1) {
      const std::size_t n = common_length<order>(row + i, row + i - 1, left);
      if (n > best) best = n, distance = 1;
    }
    if (best >= fixed_deflate::min_match) {
      out.copy(distance, best);
      i += best;
    } else {
      out.literal(row[i]);
      ++i;
    }
  }
}

// The image's header, and the slot that stands for the transparent columns and rows (the
// margin, the offset's) where there are any.
indexed_png image_header(const plane& p, const plane_png_layout& layout,
                         const std::vector<int>& key, int& clear) {
  const int margin = layout.transparent_margin ? 1 : 0;
  indexed_png image;
  image.width = std::max(layout.left + layout.columns * layout.cell.width + margin, layout.width);
  image.height = std::max(layout.top + layout.rows * layout.cell.height + margin, layout.height);
  image.palette = png_palette_of(p);
  image.bit_depth = 4;
  image.texts = layout.texts;
  int first_black = -1;
  if (layout.black_clear) {
    for (int slot = 0; slot < palette_size; ++slot) {
      if (!is_black(p, slot)) continue;
      if (first_black < 0) first_black = slot;
      image.alpha.resize(static_cast<std::size_t>(slot) + 1, 255);
      image.alpha[slot] = 0;
    }
  }
  clear = 0;
  const bool outside = layout.left > 0 || layout.top > 0 ||
                       image.width > layout.left + layout.columns * layout.cell.width + margin ||
                       image.height > layout.top + layout.rows * layout.cell.height + margin;
  if (layout.transparent_margin || (outside && !layout.outside_filled)) {
    // A black slot is transparent already; else a slot no pixel uses becomes the transparent
    // one, so the image keeps four bits a pixel; only a plane that uses all sixteen needs a
    // seventeenth entry and eight bits.
    clear = first_black >= 0 ? first_black : unused_slot(p, key);
    // Slot 0 fills the cells beyond the plane's, opaque where it is not black.
    const bool filled = layout.columns > text_columns || layout.rows > text_rows ||
                        (outside && layout.outside_filled);
    if (clear < 0 || (clear == 0 && filled && first_black != 0)) {
      clear = palette_size;
      image.palette.push_back(rgb8{});
      image.bit_depth = 8;
    }
    // Never shorter: black slots after the clear one stay transparent.
    image.alpha.resize(std::max(image.alpha.size(), static_cast<std::size_t>(clear) + 1), 255);
    image.alpha[clear] = 0;
  }
  if (layout.clear_as != nullptr) {
    for (std::size_t slot = 0; slot < image.alpha.size(); ++slot) {
      if (image.alpha[slot] != 0) continue;
      image.palette[slot] = *layout.clear_as;
      image.alpha[slot] = 255;
    }
  }
  return image;
}

// Makes the rows of the image stream from plane rows: its filter byte (none), then the pixels
// of the plane row scaled across, packed.  Every text cell maps alike, so most cell widths take
// a loop of their own.
class row_packer {
 public:
  row_packer(const plane& p, const indexed_png& image, const plane_png_layout& layout, int clear)
      : p_(p),
        width_(image.width),
        bit_depth_(image.bit_depth),
        cell_width_(layout.cell.width),
        left_(layout.left),
        columns_(layout.columns),
        margin_(layout.transparent_margin),
        wider_(image.width > layout.left + layout.columns * layout.cell.width +
                                 (layout.transparent_margin ? 1 : 0)),
        clear_(static_cast<uint8_t>(clear)),
        row_size_(1 + (static_cast<std::size_t>(image.width) * image.bit_depth + 7) / 8),
        // The margin's column reads a slot past the plane row, which holds the transparent index,
        // and the cells beyond the plane's the one after it, which holds slot 0.
        // Outside the cells, either of the two, as the layout has it.
        source_x_(static_cast<std::size_t>(image.width) + 1,
                  layout.outside_filled ? screen_width + 1 : screen_width) {
    if (margin_) source_x_[left_ + columns_ * cell_width_] = screen_width;
    // Which plane column every screen column shows.
    for (int x = 0; x < columns_ * cell_width_; ++x) {
      source_x_[left_ + x] = x >= text_columns * cell_width_
                                 ? screen_width + 1
                                 : (x / cell_width_) * plane_cell_width +
                                       plane_offset(x % cell_width_, cell_width_, plane_cell_width);
    }
    // For cells of an even width at four bits a pixel: the plane pixel of each half of each
    // byte of a cell, counted from the cell's first.
    for (int u = 0; u + 1 < cell_width_; u += 2) {
      first_of_byte_.push_back(plane_offset(u, cell_width_, plane_cell_width));
      second_of_byte_.push_back(plane_offset(u + 1, cell_width_, plane_cell_width));
    }
  }

  std::size_t row_size() const { return row_size_; }

  // Where the pattern of a cell repeats along a packed row: a cell, or two when a cell ends in
  // the middle of a byte.
  std::size_t period() const {
    const auto w = static_cast<std::size_t>(cell_width_);
    return bit_depth_ == 8 ? w : w % 2 == 0 ? w / 2 : w;
  }

  // The stream row of plane row k, of a transparent row for k == transparent_row, or of a row of
  // the cells below the plane's for k == filled_row, into bytes.
  void pack(int k, std::vector<uint8_t>& bytes) {
    if (k >= 0) {
      std::memcpy(source_.data(), &p_.pixels[static_cast<std::size_t>(k) * screen_width],
                  screen_width);
    } else {
      source_.fill(k == filled_row ? 0 : clear_);
    }
    source_[screen_width] = clear_;
    source_[screen_width + 1] = k == transparent_row ? clear_ : 0;
    bytes.assign(row_size_, 0);
    uint8_t* out = bytes.data() + 1;
    if (bit_depth_ == 8) {
      for (int x = 0; x < width_; ++x) out[x] = source_[source_x_[x]];
    } else if (left_ > 0 || cell_width_ % 2 != 0 || columns_ != text_columns || wider_) {
      pack_by_map(out);
    } else if (cell_width_ % 16 == 0) {
      pack_whole_bytes(out);
    } else if (cell_width_ == plane_cell_width) {
      // The plane's own width: its pixels two a byte, as they stand.
      pack_pairs(source_.data(), out, screen_width / 2);
      if (margin_) out[screen_width / 2] = static_cast<uint8_t>(clear_ << 4);
    } else {
      pack_even_cells(out);
    }
  }

 private:
  // Each pixel from the map: cells after an offset, and odd widths, whose last byte the map's
  // entry past the last pixel packs alike.
  void pack_by_map(uint8_t* out) const {
    const int* sx = source_x_.data();
    const uint8_t* source = source_.data();
    const std::size_t bytes = row_size_ - 1;
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = static_cast<uint8_t>(source[sx[2 * i]] << 4 | source[sx[2 * i + 1]]);
    }
  }

  // A whole number of bytes a plane pixel (cells 16, 32 ... wide): each pixel's slot in both
  // halves of its bytes.
  void pack_whole_bytes(uint8_t* out) const {
    const std::size_t repeat = static_cast<std::size_t>(cell_width_) / 16;
    if (repeat == 1) {
      // Eight pixels at a time: a slot is below 16, so times 0x11 copies it into the high half
      // of its own byte without reaching the next.
      for (int x = 0; x < screen_width; x += 8) {
        uint64_t pixels = 0;
        std::memcpy(&pixels, &source_[x], 8);
        pixels *= 0x11;
        std::memcpy(out + x, &pixels, 8);
      }
      out += screen_width;
    } else {
      for (int x = 0; x < screen_width; ++x, out += repeat) {
        std::memset(out, source_[x] * 0x11, repeat);
      }
    }
    if (margin_) *out = static_cast<uint8_t>(clear_ << 4);
  }

  // Each cell fills whole bytes: the pairs of plane pixels that make one cell's bytes, then the
  // margin's last byte.
  void pack_even_cells(uint8_t* out) const {
    // Locals, which the stores through out cannot be taken to change.
    const int cell_bytes = cell_width_ / 2;
    const int* first = first_of_byte_.data();
    const int* second = second_of_byte_.data();
    for (int c = 0; c < text_columns; ++c) {
      const uint8_t* src = &source_[c * plane_cell_width];
      for (int j = 0; j < cell_bytes; ++j) {
        *out++ = static_cast<uint8_t>(src[first[j]] << 4 | src[second[j]]);
      }
    }
    if (margin_) *out = static_cast<uint8_t>(clear_ << 4);
  }

  const plane& p_;
  const int width_;
  const int bit_depth_;
  const int cell_width_;
  const int left_;
  const int columns_;
  const bool margin_;
  const bool wider_;  // transparent columns beyond the cells besides the margin's
  const uint8_t clear_;
  const std::size_t row_size_;
  std::vector<int> source_x_;
  std::vector<int> first_of_byte_, second_of_byte_;
  std::array<uint8_t, screen_width + 2> source_{};
};

// A distinct row of the image, packed once, and where it was last written.
struct packed_row {
  std::vector<uint8_t> bytes;
  uint32_t adler = 0;
  int last_row = -1;  // the last image row it made
};

// Which plane row image row y shows, or transparent_row (the margin's, the offset's), or
// filled_row (below the plane's cells).
int plane_row_of(int y, const plane_png_layout& layout) {
  const int cell_y = y - layout.top;
  if (cell_y < 0 || cell_y >= layout.rows * layout.cell.height) {
    const bool margin = layout.transparent_margin && cell_y == layout.rows * layout.cell.height;
    return layout.outside_filled && !margin ? filled_row : transparent_row;
  }
  if (cell_y >= text_rows * layout.cell.height) return filled_row;
  return (cell_y / layout.cell.height) * plane_cell_height +
         plane_offset(cell_y % layout.cell.height, layout.cell.height, plane_cell_height);
}

// The image's rows as one zlib stream: a row written before within deflate's reach is one
// reference to it; a new one is deflated from pieces of the distinct rows within reach, compared
// a word at a time in the given byte order.
std::vector<uint8_t> image_stream(const plane_png_layout& layout, int height,
                                  const std::vector<int>& key, row_packer& packer,
                                  byte_order words) {
  const std::size_t row_size = packer.row_size();
  // The last two for the transparent row and the filled one.
  std::vector<packed_row> packed(screen_height + 2);
  std::vector<uint8_t> stream;
  stream.reserve(std::size_t{32} * 1024);
  fixed_deflate deflate(stream);
  uint32_t adler = 1;
  // The distinct rows written so far (their indices), the latest last; those beyond deflate's
  // reach are dropped as the image goes down.
  std::vector<int> written;
  std::vector<earlier_row> earlier;
  earlier.reserve(max_earlier_rows);
  for (int y = 0; y < height; ++y) {
    const int plane_row = plane_row_of(y, layout);
    const int index = plane_row >= 0                 ? key[plane_row]
                      : plane_row == transparent_row ? screen_height
                                                     : screen_height + 1;
    packed_row& row = packed[index];
    if (row.bytes.empty()) {
      packer.pack(plane_row >= 0 ? index : plane_row, row.bytes);
      row.adler = adler32_update(1, row.bytes.data(), row_size);
    }
    const auto reach = [&](const packed_row& r) {
      return static_cast<std::size_t>(y - r.last_row) * row_size;
    };
    if (row.last_row >= 0 && reach(row) <= fixed_deflate::max_distance) {
      deflate.copy(reach(row), row_size);
    } else {
      // Every distinct row within reach, the nearest first: a new row is mostly made of pieces
      // of rows already written, a label's cells beside a rule's or a pattern's.
      earlier.clear();
      for (auto w = written.rbegin(); w != written.rend(); ++w) {
        const packed_row& r = packed[*w];
        if (reach(r) > fixed_deflate::max_distance || earlier.size() == max_earlier_rows) break;
        earlier.push_back({r.bytes.data(), reach(r)});
      }
      const int count = static_cast<int>(earlier.size());
      if (words == byte_order::little) {
        deflate_new_row<byte_order::little>(deflate, row.bytes.data(), earlier.data(), count,
                                            row_size, packer.period());
      } else {
        deflate_new_row<byte_order::big>(deflate, row.bytes.data(), earlier.data(), count, row_size,
                                         packer.period());
      }
    }
    row.last_row = y;
    written.erase(std::remove(written.begin(), written.end(), index), written.end());
    written.push_back(index);
    while (reach(packed[written.front()]) > fixed_deflate::max_distance) {
      written.erase(written.begin());
    }
    adler =
        static_cast<uint32_t>(adler32_combine(adler, row.adler, static_cast<z_off_t>(row_size)));
  }
  deflate.finish(adler);
  return stream;
}

// A layout whose image data is the plane's rows as they stand, whatever its header says.
bool image_data_as_plane(const plane_png_layout& layout) {
  return layout.cell == plane_cell && !layout.transparent_margin && layout.left == 0 &&
         layout.top == 0 && layout.columns == text_columns && layout.rows == text_rows;
}

// What follows the image data: the texts after it, and the end unless the caller writes it.
void append_after_image(std::vector<uint8_t>& out, const plane_png_layout& layout) {
  for (const png_text& text : layout.texts_after_image) append_png_text(out, text);
  if (!layout.end_left_open) append_png_end(out);
}

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

int plane_offset(int offset, int screen_pixels, int plane_pixels) {
  return (2 * offset + 1) * plane_pixels / (2 * screen_pixels);
}

std::vector<rgb8> png_palette_of(const plane& p) {
  std::vector<rgb8> colours(palette_size);
  for (int i = 0; i < palette_size; ++i) {
    colours[i] = rgb8_of(p.palette[i]);
  }
  return colours;
}

bool is_black(const plane& p, int slot) {
  const rgb4& c = p.palette[slot];
  return (c.r & 0x0F) == 0 && (c.g & 0x0F) == 0 && (c.b & 0x0F) == 0;
}

void append_png_end(std::vector<uint8_t>& out) {
  append_png_chunk(out, "IEND", nullptr, 0);
}

std::vector<uint8_t> encode_plane_png(const plane& p, plane_png_layout layout) {
  return encode_plane_png(p, layout, native_byte_order);
}

std::vector<uint8_t> encode_plane_png_reusing(const plane& p, plane_png_layout layout,
                                              const std::vector<uint8_t>& same_image) {
  if (!image_data_as_plane(layout)) return {};
  // Such a layout neither clears a slot nor widens the pixels, so the rows' key is not needed.
  int clear = 0;
  const indexed_png image = image_header(p, layout, {}, clear);
  std::vector<uint8_t> out;
  out.reserve(same_image.size() + 256);
  append_indexed_png_header(out, image);
  const std::size_t header_end = out.size();
  // The rows are the same only under the same header chunk: size, depth, colour type.
  constexpr std::size_t header_chunk_end = sizeof png_signature + 12 + 13;
  if (same_image.size() < header_chunk_end ||
      std::memcmp(same_image.data(), out.data(), header_chunk_end) != 0) {
    return {};
  }
  // Every image data chunk, whole (its CRC covers nothing but its own type and body).
  for (std::size_t at = header_chunk_end; same_image.size() - at >= 12;) {
    const std::size_t length = be32(&same_image[at]);
    if (length > same_image.size() - at - 12) break;
    if (std::memcmp(&same_image[at + 4], "IDAT", 4) == 0) {
      out.insert(out.end(), same_image.begin() + static_cast<std::ptrdiff_t>(at),
                 same_image.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
    }
    at += 12 + length;
  }
  if (out.size() == header_end) return {};
  append_after_image(out, layout);
  return out;
}

std::vector<uint8_t> encode_plane_png(const plane& p, plane_png_layout layout, byte_order words) {
  const cell_size cell = layout.cell;
  if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
      cell.height > max_cell_height) {
    layout.cell = plane_cell;
  }
  layout.left = std::clamp(layout.left, 0, max_cell_offset);
  layout.top = std::clamp(layout.top, 0, max_cell_offset);
  layout.columns = std::clamp(layout.columns, 1, max_columns);
  layout.rows = std::clamp(layout.rows, 1, max_rows);
  layout.width =
      std::clamp(layout.width, 0, 2 * max_cell_offset + layout.columns * layout.cell.width + 1);
  layout.height =
      std::clamp(layout.height, 0, 2 * max_cell_offset + layout.rows * layout.cell.height + 1);

  // Rows that look alike make the same image rows, so each distinct one is packed and summed
  // once.
  const std::vector<int> key = first_alike(p);
  int clear = 0;
  const indexed_png image = image_header(p, layout, key, clear);
  row_packer packer(p, image, layout, clear);
  const std::vector<uint8_t> stream = image_stream(layout, image.height, key, packer, words);

  std::vector<uint8_t> out;
  out.reserve(stream.size() + 256);
  append_indexed_png_header(out, image);
  append_png_chunk(out, "IDAT", stream.data(), stream.size());
  append_after_image(out, layout);
  return out;
}

}  // namespace mok
