#include "display_format/common_length.h"

#include <gtest/gtest.h>

#include <vector>

namespace mok {
namespace {

// Every length up to three words and a tail, every place of the first difference (or none),
// at every alignment: both byte orders give the length a byte-by-byte compare gives.
TEST(CommonLength, BothByteOrdersFindTheFirstDifference) {
  std::vector<uint8_t> a(64), b(64);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 37 + 11);
  for (std::size_t n = 0; n <= 27; ++n) {
    for (std::size_t start = 0; start < 8; ++start) {
      for (std::size_t differ = 0; differ <= n; ++differ) {
        b = a;
        // Bytes that differ in a single bit as well, the least a compare can miss.
        if (differ < n) b[start + differ] ^= differ % 2 == 0 ? 0x01 : 0x80;
        // A second difference later in the same word, which must not be taken for the first.
        if (differ + 3 < n) b[start + differ + 3] ^= 0x40;
        const std::size_t expected = differ;
        SCOPED_TRACE(::testing::Message()
                     << "n " << n << " start " << start << " differ " << differ);
        EXPECT_EQ(common_length<byte_order::little>(&a[start], &b[start], n), expected);
        EXPECT_EQ(common_length<byte_order::big>(&a[start], &b[start], n), expected);
      }
    }
  }
}

}  // namespace
}  // namespace mok
