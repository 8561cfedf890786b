#include "display_format/plane_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "png_reader.h"

namespace mok {
namespace {

// A plane like the painter's: a two-slot fill pattern, dotted rules, dashed guides, blocks of
// text-like bits in a few cells, a band of noise; or noise in all sixteen slots everywhere.
plane test_plane(bool noise) {
  std::mt19937 random(7);
  plane p;
  for (int i = 0; i < palette_size; ++i) {
    p.palette[i] = rgb4{static_cast<uint8_t>(i), static_cast<uint8_t>(15 - i),
                        static_cast<uint8_t>(i * 5 % 16)};
  }
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      uint8_t v = (x + 2 * y) % 8 == 0 ? 2 : 1;
      if (y % 20 == 0 && x % 2 == 0) v = 5;
      if (x % 32 == 0 && y % 8 < 5) v = 6;
      if (x / 8 % 11 == 3 && y / 16 % 3 == 1 && random() % 3 == 0) v = 7;
      if (y >= 300 && y < 310) v = static_cast<uint8_t>(random() % 4 + 8);
      if (noise) v = static_cast<uint8_t>(random() % palette_size);
      p.at(x, y) = v;
    }
  }
  return p;
}

// The plane encoded with the match finder reading words in either byte order: the same bytes,
// and the picture decodes to the plane laid out as asked.
TEST(PlanePng, BothByteOrdersEncodeTheSameRightPicture) {
  struct layout_case {
    const char* name;
    plane_png_layout layout;
  };
  plane_png_layout large;
  large.cell = {16, 32};
  large.transparent_margin = true;
  plane_png_layout odd;
  odd.cell = {7, 13};
  odd.left = 3;
  odd.top = 5;
  plane_png_layout wide_black;
  wide_black.cell = {10, 19};
  wide_black.transparent_margin = true;
  wide_black.black_clear = true;
  plane_png_layout margin;
  margin.transparent_margin = true;
  const layout_case layouts[] = {
      {"the plane's cell", plane_png_layout{}},
      {"16x32 with a margin", large},
      {"7x13 after an offset", odd},
      {"10x19, black clear", wide_black},
      {"8x16 with a margin", margin},
  };
  for (const bool noise : {false, true}) {
    const plane p = test_plane(noise);
    for (const layout_case& c : layouts) {
      SCOPED_TRACE(::testing::Message() << c.name << (noise ? ", noise" : ", painted"));
      const std::vector<uint8_t> little = encode_plane_png(p, c.layout, byte_order::little);
      const std::vector<uint8_t> big = encode_plane_png(p, c.layout, byte_order::big);
      // Whole files of bytes; the first that differs says more than a print of both.
      EXPECT_EQ(std::mismatch(little.begin(), little.end(), big.begin(), big.end()).first -
                    little.begin(),
                static_cast<std::ptrdiff_t>(little.size()));
      EXPECT_EQ(big.size(), little.size());
      EXPECT_TRUE(encode_plane_png(p, c.layout) == little);

      const auto picture = testing::read_indexed_png(big);
      ASSERT_TRUE(picture);
      const cell_size cell = c.layout.cell;
      const int margin = c.layout.transparent_margin ? 1 : 0;
      ASSERT_EQ(picture->width, c.layout.left + 80 * cell.width + margin);
      ASSERT_EQ(picture->height, c.layout.top + 25 * cell.height + margin);
      int wrong = 0;
      for (int y = 0; y < picture->height; ++y) {
        const int cy = y - c.layout.top;
        for (int x = 0; x < picture->width; ++x) {
          const int cx = x - c.layout.left;
          const uint8_t slot = picture->at(x, y);
          if (cx < 0 || cy < 0 || cx >= 80 * cell.width || cy >= 25 * cell.height) {
            wrong += picture->palette.at(slot).alpha != 0;
            continue;
          }
          const int px = cx / cell.width * 8 + plane_offset(cx % cell.width, cell.width, 8);
          const int py = cy / cell.height * 16 + plane_offset(cy % cell.height, cell.height, 16);
          wrong += slot != p.at(px, py);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace mok
