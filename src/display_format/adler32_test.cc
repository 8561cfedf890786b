#include "display_format/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace mok {
namespace {

// The same sums as zlib's for every length around the sixteen-byte groups and the reduction's
// blocks, from every offset, after earlier bytes, and for bytes of 0xFF, which push the sums
// highest between reductions.
TEST(Adler32, AsZlibSumsIt) {
  std::mt19937 random(17);
  // Room for the longest length at the farthest offset.
  std::vector<uint8_t> noise(3 * 5552 + 64 + 15);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(random());
  const std::vector<uint8_t> high(1 << 20, 0xFF);
  const auto zlib_sum = [](uint32_t adler, const uint8_t* p, std::size_t n) {
    return static_cast<uint32_t>(adler32(adler, p, static_cast<uInt>(n)));
  };
  for (const std::size_t n :
       {0, 1, 15, 16, 17, 31, 32, 33, 255, 5551, 5552, 5553, 5568, 11104, 11105, 16656, 16720}) {
    for (const std::size_t offset : {0, 1, 7, 15}) {
      for (const uint32_t start : {1u, 0xFFF0FFF0u, zlib_sum(1, noise.data(), 1000)}) {
        SCOPED_TRACE(std::to_string(n) + " bytes at " + std::to_string(offset));
        const uint8_t* p = noise.data() + offset;
        EXPECT_EQ(adler32_update(start, p, n), zlib_sum(start, p, n));
        EXPECT_EQ(adler32_update(start, high.data() + offset, n),
                  zlib_sum(start, high.data() + offset, n));
      }
    }
  }
  EXPECT_EQ(adler32_update(1, high.data(), high.size()), zlib_sum(1, high.data(), high.size()));
}

}  // namespace
}  // namespace mok
