// Deflate's fixed Huffman codes (RFC 1951, 3.2.6) in a zlib wrapper (RFC 1950).
#include "display_format/fixed_deflate.h"

#include <cstdio>
#include <cstdlib>

namespace mok {

namespace {

// Lengths 3 to 258: codes 257 to 285, each a base length and a number of extra bits.
constexpr uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances 1 to 32768: codes 0 to 29.
constexpr uint16_t distance_base[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The last entry of a table of bases whose value is at most v.
template <std::size_t n>
constexpr int code_for(const uint16_t (&base)[n], std::size_t v) {
  int i = 0;
  while (i + 1 < static_cast<int>(n) && base[i + 1] <= v) ++i;
  return i;
}

constexpr uint32_t reversed(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
  return r;
}

// A code as it goes into the stream: its bits in writing order, and how many.
struct written_code {
  uint32_t bits;
  int count;
};

// Every literal, and every length with its extra bits, ready to write; the distance code of
// every distance, through zlib's two-part index: distances 1 to 256 alone, farther ones by 128s.
struct code_tables {
  written_code literal[256]{};
  written_code length[fixed_deflate::max_match + 1]{};
  uint8_t distance_code[512]{};
  uint32_t distance_bits[30]{};  // each distance code reversed, ready to write
  constexpr code_tables() {
    for (uint32_t d = 0; d < 30; ++d) distance_bits[d] = reversed(d, 5);
    for (std::size_t d = 1; d <= 256; ++d) {
      distance_code[d - 1] = static_cast<uint8_t>(code_for(distance_base, d));
    }
    for (std::size_t i = 256; i < 512; ++i) {
      distance_code[i] = static_cast<uint8_t>(code_for(distance_base, ((i - 256) << 7) + 1));
    }
    for (uint32_t b = 0; b < 256; ++b) {
      literal[b] = b < 144 ? written_code{reversed(0x30u + b, 8), 8}
                           : written_code{reversed(0x190u + (b - 144u), 9), 9};
    }
    for (std::size_t n = fixed_deflate::min_match; n <= fixed_deflate::max_match; ++n) {
      const int l = code_for(length_base, n);
      const uint32_t symbol = 257u + static_cast<uint32_t>(l);
      const written_code code = symbol < 280
                                    ? written_code{reversed(symbol - 256u, 7), 7}
                                    : written_code{reversed(0xC0u + (symbol - 280u), 8), 8};
      length[n] = {code.bits | static_cast<uint32_t>(n - length_base[l]) << code.count,
                   code.count + length_extra[l]};
    }
  }
};

// A broken promise of the encoder that calls us: said and stopped, never a bad stream.
[[noreturn]] void precondition_failed(const char* what, std::size_t distance, std::size_t length,
                                      std::size_t written) {
  std::fprintf(stderr,
               "mok: internal error: deflate reference %s (distance %zu, length %zu, after %zu "
               "bytes)\n",
               what, distance, length, written);
  std::abort();
}

// Worked out by the compiler, so a run spends nothing on them.
constexpr code_tables code_table{};

constexpr const code_tables& tables() {
  return code_table;
}

}  // namespace

fixed_deflate::fixed_deflate(std::vector<uint8_t>& out) : out_(out) {
  // Deflate with a 32 KB window, no dictionary, the fastest level claimed; 0x7801 is a multiple
  // of 31 as the header's check requires.
  out_.push_back(0x78);
  out_.push_back(0x01);
  bits(1, 1);  // the last block
  bits(1, 2);  // with the fixed codes
}

void fixed_deflate::bits(uint32_t value, int count) {
  pending_ |= static_cast<uint64_t>(value) << pending_count_;
  pending_count_ += count;
  if (pending_count_ < 32) return;
  // Four whole bytes at once, lowest first.
  if (buffered_ + 4 > sizeof buffer_) flush_buffer();
  const uint32_t word = static_cast<uint32_t>(pending_);
  buffer_[buffered_] = static_cast<uint8_t>(word);
  buffer_[buffered_ + 1] = static_cast<uint8_t>(word >> 8);
  buffer_[buffered_ + 2] = static_cast<uint8_t>(word >> 16);
  buffer_[buffered_ + 3] = static_cast<uint8_t>(word >> 24);
  buffered_ += 4;
  pending_ >>= 32;
  pending_count_ -= 32;
}

void fixed_deflate::flush_buffer() {
  out_.insert(out_.end(), buffer_, buffer_ + buffered_);
  buffered_ = 0;
}

void fixed_deflate::literal(uint8_t byte) {
  const written_code& c = tables().literal[byte];
  bits(c.bits, c.count);
  ++written_;
}

void fixed_deflate::length_and_distance(std::size_t length, std::size_t distance) {
  const written_code& l = tables().length[length];
  bits(l.bits, l.count);
  const code_tables& t = tables();
  const int d = distance <= 256 ? t.distance_code[distance - 1]
                                : t.distance_code[256 + ((distance - 1) >> 7)];
  bits(t.distance_bits[d] | static_cast<uint32_t>(distance - distance_base[d]) << 5,
       5 + distance_extra[d]);
}

void fixed_deflate::copy(std::size_t distance, std::size_t length) {
  // Lengths below min_match have no code (their table entries are zero), distance 0 would index
  // before the table, and one beyond the bytes written or the window does not inflate.
  if (length < min_match) precondition_failed("too short", distance, length, written_);
  if (distance < 1 || distance > max_distance) {
    precondition_failed("out of the window", distance, length, written_);
  }
  if (distance > written_) precondition_failed("before the stream", distance, length, written_);
  written_ += length;
  while (length > 0) {
    std::size_t n = length < max_match ? length : max_match;
    // Never leave a tail too short to be a reference of its own.
    if (length > n && length - n < min_match) n = length - min_match;
    length_and_distance(n, distance);
    length -= n;
  }
}

void fixed_deflate::finish(uint32_t adler) {
  bits(0, 7);  // the end of the block: code 256, seven 0 bits
  flush_buffer();
  while (pending_count_ > 0) {
    out_.push_back(static_cast<uint8_t>(pending_));
    pending_ >>= 8;
    pending_count_ -= 8;
  }
  pending_count_ = 0;
  for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<uint8_t>(adler >> shift));
}

}  // namespace mok
