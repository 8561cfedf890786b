// PNG images read back for tests: the indexed pictures mok writes, decoded one byte a pixel, and
// screenshots of any kind as 8-bit RGB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mok::testing {

struct indexed_picture {
  int width = 0;
  int height = 0;
  int bit_depth = 0;  // as stored
  int colour_type = -1;
  std::vector<uint8_t> index;  // one byte a pixel, row by row
  struct entry {
    uint8_t r, g, b, alpha;
  };
  std::vector<entry> palette;  // alpha from tRNS, 255 where it gives none
  std::vector<std::pair<std::string, std::string>> texts;

  uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

// Nothing when the bytes are no PNG or not an indexed one.
std::optional<indexed_picture> read_indexed_png(const std::string& bytes);
std::optional<indexed_picture> read_indexed_png(const std::vector<uint8_t>& bytes);

struct rgb {
  int r, g, b;
  bool operator==(const rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 8-bit RGB, row by row
  rgb at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Any PNG, turned into 8-bit RGB.
std::optional<screenshot> read_rgb_png(const std::string& path);

// The part of a screenshot from (left, top), width by height, as a PNG file.
void write_rgb_png(const screenshot& shot, int left, int top, int width, int height,
                   const std::string& path);

// A display file with the copy for a terminal that older runs kept before its end chunk, in their
// private chunk mkTC: the cell's width and height (two bytes each, most significant first), a
// byte of flags (1: the transparent margin, 2: black transparent), then the copy's bytes.
std::vector<uint8_t> with_kept_copy(const std::vector<uint8_t>& display_png, int cell_width,
                                    int cell_height, uint8_t flags,
                                    const std::vector<uint8_t>& copy);

}  // namespace mok::testing
