// Scaling the plane to a terminal's cells, pixel for pixel.
#include "display_format/terminal_picture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "display_format/adler32.h"
#include "display_format/fixed_deflate.h"
#include "display_format/png_encode.h"

namespace mok {

namespace {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int plane_cell_width = screen_width / text_columns;  // 8
constexpr int plane_cell_height = screen_height / text_rows;   // 16

// The largest cell taken as a terminal's: far beyond any font on any screen, and it keeps the
// image within a few tens of megabytes.
constexpr int max_cell_width = 64;
constexpr int max_cell_height = 128;
// The largest offset of the first cell from a picture's corner: a terminal's margin is a few
// pixels.
constexpr int max_cell_offset = 256;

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

}  // namespace

std::optional<cell_size> cell_size_of(int columns, int rows, int x_pixels, int y_pixels) {
  if (columns <= 0 || rows <= 0 || x_pixels <= 0 || y_pixels <= 0) return std::nullopt;
  const cell_size cell{x_pixels / columns, y_pixels / rows};
  if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
      cell.height > max_cell_height) {
    return std::nullopt;
  }
  return cell;
}

int plane_offset(int offset, int screen_pixels, int plane_pixels) {
  return (2 * offset + 1) * plane_pixels / (2 * screen_pixels);
}

namespace {

// How long a run of equal bytes the two places start with, up to n.
std::size_t common_length(const uint8_t* a, const uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  // Eight bytes at a time; the first that differs is the lowest differing byte of the words.
  for (; i + 8 <= n; i += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Pixels two a byte, the left one in the high nibble; apart from the encoder's lambda, whose
// captures the compiler cannot tell from the row, the loop vectorizes.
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
// a pattern repeats across the row, or to the byte before it.
void deflate_new_row(fixed_deflate& out, const uint8_t* row, const earlier_row* earlier,
                     int earlier_count, std::size_t size, std::size_t period) {
  // Fill patterns repeat every cell; guides, grids and tables every few cells.
  constexpr std::size_t cells_back[] = {1, 2, 3, 4, 6, 8, 12};
  std::size_t i = 0;
  while (i < size) {
    const std::size_t left = size - i;
    std::size_t best = 0, distance = 0;
    for (int e = 0; e < earlier_count && best < left; ++e) {
      const std::size_t n = common_length(row + i, earlier[e].bytes + i, left);
      if (n > best) best = n, distance = earlier[e].distance;
    }
    for (const std::size_t cells : cells_back) {
      const std::size_t back = cells * period;
      if (best == left || i < back) break;
      const std::size_t n = common_length(row + i, row + i - back, left);
      if (n > best) best = n, distance = back;
    }
    if (best < left && i >= 1) {
      const std::size_t n = common_length(row + i, row + i - 1, left);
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

}  // namespace

namespace {

// The plane at the given cell, after `left` transparent columns and below `top` transparent
// rows; black_clear makes every black slot transparent.
std::vector<uint8_t> encode_picture(const plane& p, cell_size cell, bool transparent_margin,
                                    bool black_clear, const char* text_key, const char* text_value,
                                    int left = 0, int top = 0) {
  if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
      cell.height > max_cell_height) {
    cell = plane_cell;
  }
  left = std::clamp(left, 0, max_cell_offset);
  top = std::clamp(top, 0, max_cell_offset);
  const int margin = transparent_margin ? 1 : 0;
  const int picture_width = text_columns * cell.width;
  const int picture_height = text_rows * cell.height;

  // Key -1 stands for the margin's row.
  const std::vector<int> key = first_alike(p);
  indexed_png image;
  image.width = left + picture_width + margin;
  image.height = top + picture_height + margin;
  image.palette = png_palette_of(p);
  image.bit_depth = 4;
  image.text_key = text_key;
  image.text_value = text_value;
  int first_black = -1;
  if (black_clear) {
    for (int slot = 0; slot < palette_size; ++slot) {
      if (!is_black(p, slot)) continue;
      if (first_black < 0) first_black = slot;
      image.alpha.resize(static_cast<std::size_t>(slot) + 1, 255);
      image.alpha[slot] = 0;
    }
  }
  int clear = 0;
  if (transparent_margin || left > 0 || top > 0) {
    // A black slot is transparent already; else a slot no pixel uses becomes the transparent
    // one, so the image keeps four bits a pixel; only a plane that uses all sixteen needs a
    // seventeenth entry and eight bits.
    clear = first_black >= 0 ? first_black : unused_slot(p, key);
    if (clear < 0) {
      clear = palette_size;
      image.palette.push_back(png_rgb{});
      image.bit_depth = 8;
    }
    // Never shorter: black slots after the clear one stay transparent.
    image.alpha.resize(std::max(image.alpha.size(), static_cast<std::size_t>(clear) + 1), 255);
    image.alpha[clear] = 0;
  }

  // Which plane column every screen column shows (every text cell maps alike); the margin's
  // column reads a slot past the plane row, which holds the transparent index.
  std::vector<int> source_x(static_cast<std::size_t>(image.width) + 1, screen_width);
  for (int x = 0; x < picture_width; ++x) {
    source_x[left + x] = (x / cell.width) * plane_cell_width +
                         plane_offset(x % cell.width, cell.width, plane_cell_width);
  }
  // For cells of an even width at four bits a pixel: the plane pixel of each half of each byte
  // of a cell, counted from the cell's first.
  std::vector<int> first_of_byte, second_of_byte;
  for (int u = 0; u + 1 < cell.width; u += 2) {
    first_of_byte.push_back(plane_offset(u, cell.width, plane_cell_width));
    second_of_byte.push_back(plane_offset(u + 1, cell.width, plane_cell_width));
  }
  // A row of the stream: its filter byte (none), then the packed pixels.
  const std::size_t row_size =
      1 + (static_cast<std::size_t>(image.width) * image.bit_depth + 7) / 8;
  // Where the pattern of a cell repeats along a packed row: a cell, or two when a cell ends in
  // the middle of a byte.
  const std::size_t period = image.bit_depth == 8  ? static_cast<std::size_t>(cell.width)
                             : cell.width % 2 == 0 ? static_cast<std::size_t>(cell.width) / 2
                                                   : static_cast<std::size_t>(cell.width);

  struct packed_row {
    std::vector<uint8_t> bytes;
    uint32_t adler = 0;
    int last_row = -1;  // the last image row it made
  };
  std::vector<packed_row> packed(screen_height + 1);  // the last one for the margin's row
  std::array<uint8_t, screen_width + 1> source{};
  const auto pack = [&](int k) -> packed_row& {
    packed_row& r = packed[k < 0 ? screen_height : k];
    if (!r.bytes.empty()) return r;
    if (k >= 0) {
      std::memcpy(source.data(), &p.pixels[static_cast<std::size_t>(k) * screen_width],
                  screen_width);
    } else {
      source.fill(static_cast<uint8_t>(clear));
    }
    source[screen_width] = static_cast<uint8_t>(clear);
    r.bytes.assign(row_size, 0);
    uint8_t* out = r.bytes.data() + 1;
    const int* sx = source_x.data();
    if (image.bit_depth == 8) {
      for (int x = 0; x < image.width; ++x) out[x] = source[sx[x]];
    } else if (left > 0) {
      // Cells that start after an offset: each pixel from the map, as for an odd width below.
      for (std::size_t i = 0; i + 1 < row_size; ++i) {
        out[i] = static_cast<uint8_t>(source[sx[2 * i]] << 4 | source[sx[2 * i + 1]]);
      }
    } else if (cell.width % 16 == 0) {
      // A whole number of bytes a plane pixel (cells 16, 32 ... wide): each pixel's slot in
      // both halves of its bytes.
      const std::size_t repeat = static_cast<std::size_t>(cell.width) / 16;
      if (repeat == 1) {
        // Eight pixels at a time: a slot is below 16, so times 0x11 copies it into the high
        // half of its own byte without reaching the next.
        for (int x = 0; x < screen_width; x += 8) {
          uint64_t pixels = 0;
          std::memcpy(&pixels, &source[x], 8);
          pixels *= 0x11;
          std::memcpy(out + x, &pixels, 8);
        }
        out += screen_width;
      } else {
        for (int x = 0; x < screen_width; ++x, out += repeat) {
          std::memset(out, source[x] * 0x11, repeat);
        }
      }
      if (margin != 0) *out = static_cast<uint8_t>(clear << 4);
    } else if (cell.width == plane_cell_width) {
      // The plane's own width: its pixels two a byte, as they stand.
      pack_pairs(source.data(), out, screen_width / 2);
      if (margin != 0) out[screen_width / 2] = static_cast<uint8_t>(clear << 4);
    } else if (cell.width % 2 == 0) {
      // Each cell fills whole bytes, and every cell maps alike: the pairs of plane pixels that
      // make one cell's bytes, then the margin's last byte.
      const int cell_bytes = cell.width / 2;
      for (int c = 0; c < text_columns; ++c) {
        const uint8_t* src = &source[c * plane_cell_width];
        for (int j = 0; j < cell_bytes; ++j) {
          *out++ = static_cast<uint8_t>(src[first_of_byte[j]] << 4 | src[second_of_byte[j]]);
        }
      }
      if (margin != 0) *out = static_cast<uint8_t>(clear << 4);
    } else {
      // source_x has an entry past the last pixel, so an odd width packs its last byte alike.
      for (std::size_t i = 0; i + 1 < row_size; ++i) {
        out[i] = static_cast<uint8_t>(source[sx[2 * i]] << 4 | source[sx[2 * i + 1]]);
      }
    }
    r.adler = adler32_update(1, r.bytes.data(), row_size);
    return r;
  };

  std::vector<uint8_t> out;
  out.reserve(std::size_t{32} * 1024);
  append_indexed_png_header(out, image);
  std::vector<uint8_t> stream;
  stream.reserve(std::size_t{32} * 1024);
  {
    fixed_deflate deflate(stream);
    uint32_t adler = 1;
    // The distinct rows written so far (their keys), the latest last; those beyond deflate's
    // reach are dropped as the image goes down.
    std::vector<int> written;
    std::vector<earlier_row> earlier;
    earlier.reserve(max_earlier_rows);
    for (int y = 0; y < image.height; ++y) {
      const int cell_y = y - top;
      const int plane_row =
          cell_y >= 0 && cell_y < picture_height
              ? (cell_y / cell.height) * plane_cell_height +
                    plane_offset(cell_y % cell.height, cell.height, plane_cell_height)
              : -1;
      const int k = plane_row >= 0 ? key[plane_row] : -1;
      packed_row& row = pack(k);
      const auto reach = [&](const packed_row& r) {
        return static_cast<std::size_t>(y - r.last_row) * row_size;
      };
      if (row.last_row >= 0 && reach(row) <= fixed_deflate::max_distance) {
        deflate.copy(reach(row), row_size);  // a row made before, within reach
      } else {
        // Every distinct row within reach, the nearest first: a new row is mostly made of
        // pieces of rows already written, a label's cells beside a rule's or a pattern's.
        earlier.clear();
        for (auto w = written.rbegin(); w != written.rend(); ++w) {
          const packed_row& r = packed[*w];
          if (reach(r) > fixed_deflate::max_distance || earlier.size() == max_earlier_rows) break;
          earlier.push_back({r.bytes.data(), reach(r)});
        }
        deflate_new_row(deflate, row.bytes.data(), earlier.data(), static_cast<int>(earlier.size()),
                        row_size, period);
      }
      row.last_row = y;
      const int index = k < 0 ? screen_height : k;
      written.erase(std::remove(written.begin(), written.end(), index), written.end());
      written.push_back(index);
      while (reach(packed[written.front()]) > fixed_deflate::max_distance) {
        written.erase(written.begin());
      }
      adler =
          static_cast<uint32_t>(adler32_combine(adler, row.adler, static_cast<z_off_t>(row_size)));
    }
    deflate.finish(adler);
  }
  append_png_chunk(out, "IDAT", stream.data(), stream.size());
  append_png_chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

std::vector<png_rgb> png_palette_of(const plane& p) {
  std::vector<png_rgb> colours(palette_size);
  for (int i = 0; i < palette_size; ++i) {
    colours[i] = png_rgb{static_cast<uint8_t>(17 * (p.palette[i].r & 0x0F)),
                         static_cast<uint8_t>(17 * (p.palette[i].g & 0x0F)),
                         static_cast<uint8_t>(17 * (p.palette[i].b & 0x0F))};
  }
  return colours;
}

bool is_black(const plane& p, int slot) {
  const rgb4& c = p.palette[slot];
  return (c.r & 0x0F) == 0 && (c.g & 0x0F) == 0 && (c.b & 0x0F) == 0;
}

bool shows_anything(const plane& p) {
  std::array<bool, 256> black{};
  bool any_black = false, all_black = true;
  for (int slot = 0; slot < palette_size; ++slot) {
    black[slot] = is_black(p, slot);
    any_black = any_black || black[slot];
    all_black = all_black && black[slot];
  }
  if (!any_black) return true;
  if (all_black) return false;
  // A picture that shows something mostly does so at once: its background or its first rule.
  for (const uint8_t slot : p.pixels) {
    if (!black[slot]) return true;
  }
  return false;
}

std::vector<uint8_t> encode_terminal_picture(const plane& p, cell_size cell,
                                             bool transparent_margin) {
  return encode_picture(p, cell, transparent_margin, true, nullptr, nullptr);
}

std::vector<uint8_t> encode_terminal_picture_at(const plane& p, cell_size cell, int left, int top,
                                                bool transparent_margin) {
  return encode_picture(p, cell, transparent_margin, true, nullptr, nullptr, left, top);
}

std::vector<uint8_t> encode_plane_picture(const plane& p, const char* text_key,
                                          const char* text_value) {
  return encode_picture(p, plane_cell, false, false, text_key, text_value);
}

}  // namespace mok
