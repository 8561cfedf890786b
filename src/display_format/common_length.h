// How long a run of equal bytes two places start with, compared eight bytes at a time.  Which
// end of a word holds its first byte depends on the machine's byte order, so the routine is
// written once over the order the words are read in: the machine's own in the encoder, and the
// other one as well in a test, so that both are checked on any machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mok {

enum class byte_order { little, big };

constexpr byte_order native_byte_order =
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? byte_order::big : byte_order::little;

// The eight bytes at p as a word in the given order: the first byte is the word's lowest in a
// little-endian one and its highest in a big-endian one.
template <byte_order order>
inline uint64_t load_word(const uint8_t* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, 8);
  if constexpr (order != native_byte_order) word = __builtin_bswap64(word);
  return word;
}

// How many of the first bytes of two words read in the given order are equal; the words differ.
template <byte_order order>
inline std::size_t equal_leading_bytes(uint64_t x, uint64_t y) {
  if constexpr (order == byte_order::little) {
    return static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
  } else {
    return static_cast<std::size_t>(__builtin_clzll(x ^ y)) / 8;
  }
}

// How long a run of equal bytes a and b start with, up to n.  Of internal linkage, like a routine
// of the file that calls it: the encoder calls it tens of thousands of times a picture, and a
// copy of its own lets the compiler call it without saving what it leaves untouched (a copy that
// may be shared across files costs the encoder some 2% more instructions).
template <byte_order order = native_byte_order>
static std::size_t common_length(const uint8_t* a, const uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = load_word<order>(a + i);
    const uint64_t y = load_word<order>(b + i);
    if (x != y) return i + equal_leading_bytes<order>(x, y);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace mok
