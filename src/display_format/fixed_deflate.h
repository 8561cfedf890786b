// A zlib stream written as one deflate block with the fixed Huffman codes, a literal or a back
// reference at a time.  The caller finds the repeats itself: for pictures scaled up from the
// plane, whose rows mostly repeat the row above, that costs far less than a general compressor
// searching every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mok {

class fixed_deflate {
 public:
  // The longest back reference deflate can make, and the farthest.
  static constexpr std::size_t max_match = 258;
  static constexpr std::size_t min_match = 3;
  static constexpr std::size_t max_distance = 32768;

  // Appends the zlib header to out, which then receives the stream.
  explicit fixed_deflate(std::vector<uint8_t>& out);

  void literal(uint8_t byte);
  // Repeats `length` bytes (at least min_match) from `distance` back (1 to max_distance, and no
  // farther than the bytes written so far), split into references of at most max_match.  Every
  // caller is mok's own encoder, so a reference out of those bounds is a fault in it: the run
  // stops with a message on standard error and abort(), in every build, rather than write a
  // stream that does not inflate to the picture.
  void copy(std::size_t distance, std::size_t length);
  // Ends the block and the stream with the Adler-32 of all the uncompressed bytes.
  void finish(uint32_t adler);

 private:
  void bits(uint32_t value, int count);
  void length_and_distance(std::size_t length, std::size_t distance);

  void flush_buffer();

  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;  // bits not yet written, the first in the lowest place
  int pending_count_ = 0;
  std::size_t written_ = 0;  // uncompressed bytes so far, which bound a reference's distance
  // Whole bytes gather here and go to out_ in blocks.
  uint8_t buffer_[4096];
  std::size_t buffered_ = 0;
};

}  // namespace mok
