#include "display_format/adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mok {

namespace {

constexpr uint32_t modulus = 65521;
// The most bytes after which the sums, reduced before, still fit 32 bits (zlib's NMAX).
constexpr std::size_t most_before_reducing = 5552;

}  // namespace

uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, std::size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (n > 0) {
    std::size_t block = n < most_before_reducing ? n : most_before_reducing;
    n -= block;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a grows by their sum, b by 16 times a before them and by each
    // byte weighted 16 down to 1.  The weighted sums are taken in 32-bit lanes.
    if (block >= 16) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i weights_high = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i weights_low = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      __m128i a_lanes = zero;   // the byte sums
      __m128i a_before = zero;  // the byte sums before each group, summed
      __m128i weighted = zero;  // the weighted bytes
      const std::size_t groups = block / 16;
      for (std::size_t g = 0; g < groups; ++g) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        a_before = _mm_add_epi32(a_before, a_lanes);
        a_lanes = _mm_add_epi32(a_lanes, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(
            weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_high),
                                    _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_low)));
        bytes += 16;
      }
      const auto total = [](__m128i v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
      };
      const uint32_t group_bytes = static_cast<uint32_t>(groups * 16);
      b += a * group_bytes + 16 * total(a_before) + total(weighted);
      a += total(a_lanes);
      block -= groups * 16;
    }
#endif
    for (; block > 0; --block) {
      a += *bytes++;
      b += a;
    }
    a %= modulus;
    b %= modulus;
  }
  return b << 16 | a;
}

}  // namespace mok
