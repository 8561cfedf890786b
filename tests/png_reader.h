// PNG images read back for tests: the indexed pictures mok writes, decoded one byte a pixel.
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

}  // namespace mok::testing
