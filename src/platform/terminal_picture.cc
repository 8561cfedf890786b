// Scaling the plane to a terminal's cells, pixel for pixel.
#include "platform/terminal_picture.h"

#include <array>
#include <cstring>

#include "platform/display_file.h"
#include "platform/png_encode.h"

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

// The first slot that no pixel uses, or -1 when all are used.
int unused_slot(const plane& p) {
  std::array<bool, 256> used{};
  for (uint8_t v : p.pixels) used[v] = true;
  for (int slot = 0; slot < palette_size; ++slot) {
    if (!used[slot]) return slot;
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

std::vector<uint8_t> encode_terminal_picture(const plane& p, cell_size cell,
                                             bool transparent_margin) {
  if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
      cell.height > max_cell_height) {
    cell = plane_cell;
  }
  const int margin = transparent_margin ? 1 : 0;
  const int picture_width = text_columns * cell.width;
  const int picture_height = text_rows * cell.height;

  indexed_png image;
  image.width = picture_width + margin;
  image.height = picture_height + margin;
  image.palette = png_palette_of(p);
  image.bit_depth = 4;
  image.rows_repeat = cell.height > plane_cell_height;
  int clear = -1;
  if (transparent_margin) {
    // A slot no pixel uses becomes the transparent one, so the image keeps four bits a pixel;
    // only a plane that uses all sixteen needs a seventeenth entry and eight bits.
    clear = unused_slot(p);
    if (clear < 0) {
      clear = palette_size;
      image.palette.push_back(png_rgb{});
      image.bit_depth = 8;
    }
    image.transparent_index = clear;
  }

  // Which plane column every screen column shows (every text cell maps alike), and, for the
  // margin, a column past the plane's that reads the transparent slot.
  const int margin_column = screen_width;
  std::vector<int> source_x(static_cast<std::size_t>(image.width) + 1, margin_column);
  for (int x = 0; x < picture_width; ++x) {
    source_x[x] = (x / cell.width) * plane_cell_width +
                  plane_offset(x % cell.width, cell.width, plane_cell_width);
  }
  const std::size_t row_bytes = (static_cast<std::size_t>(image.width) * image.bit_depth + 7) / 8;
  std::vector<uint8_t> row(row_bytes);
  // One plane row and the transparent slot after it, so that the margin needs no test.
  std::array<uint8_t, screen_width + 1> source_row{};
  int packed_source = -2;  // the plane row that `row` holds; -1 is the margin's row

  return encode_indexed_png(image, [&](int y) {
    const int source = y < picture_height
                           ? (y / cell.height) * plane_cell_height +
                                 plane_offset(y % cell.height, cell.height, plane_cell_height)
                           : -1;
    // A cell taller than the plane's repeats rows: each is packed once.
    if (source == packed_source) return row.data();
    packed_source = source;
    if (source >= 0) {
      std::memcpy(source_row.data(), &p.pixels[static_cast<std::size_t>(source) * screen_width],
                  screen_width);
    } else {
      source_row.fill(static_cast<uint8_t>(clear));
    }
    source_row[margin_column] = static_cast<uint8_t>(clear);
    const uint8_t* src = source_row.data();
    const int* sx = source_x.data();
    if (image.bit_depth == 8) {
      for (std::size_t i = 0; i < row_bytes; ++i) row[i] = src[sx[i]];
    } else {
      // source_x has an entry past the last pixel, so an odd width packs its last byte alike.
      for (std::size_t i = 0; i < row_bytes; ++i) {
        row[i] = static_cast<uint8_t>((src[sx[2 * i]] & 0x0F) << 4 | (src[sx[2 * i + 1]] & 0x0F));
      }
    }
    return row.data();
  });
}

}  // namespace mok
