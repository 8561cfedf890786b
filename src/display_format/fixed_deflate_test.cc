#include "display_format/fixed_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace mok {
namespace {

// Writes a sequence of literals and references and checks that zlib inflates the stream to the
// bytes they stand for.
struct stream_check {
  std::vector<uint8_t> out;
  std::vector<uint8_t> expected;
  fixed_deflate deflate{out};

  void literal(uint8_t b) {
    deflate.literal(b);
    expected.push_back(b);
  }
  void copy(std::size_t distance, std::size_t length) {
    deflate.copy(distance, length);
    for (std::size_t i = 0; i < length; ++i)
      expected.push_back(expected[expected.size() - distance]);
  }
  void check() {
    deflate.finish(
        static_cast<uint32_t>(adler32(1, expected.data(), static_cast<uInt>(expected.size()))));
    std::vector<uint8_t> inflated(expected.size() + 16);
    uLongf size = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &size, out.data(), out.size()), Z_OK);
    inflated.resize(size);
    EXPECT_EQ(inflated, expected);
  }
};

TEST(FixedDeflate, EveryLiteralAndReferenceInflatesBack) {
  stream_check s;
  for (int b = 0; b < 256; ++b) s.literal(static_cast<uint8_t>(b));
  // Every length a reference can have and a few that take several, at the nearest and farthest
  // distances and at the edges of the distance codes' ranges.
  for (std::size_t length = 3; length <= 520; ++length) s.copy(length % 7 + 1, length);
  for (std::size_t distance : {1, 2, 4, 5, 256, 257, 24576, 24577, 32767, 32768}) {
    while (s.expected.size() < distance) s.literal(static_cast<uint8_t>(s.expected.size() * 31));
    s.copy(distance, 3);
    s.copy(distance, 259);
    s.copy(distance, 260);
    s.copy(distance, 261);
  }
  s.check();
}

TEST(FixedDeflate, RandomStreams) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    stream_check s;
    for (int i = 0; i < 3000; ++i) {
      if (s.expected.size() < 4 || random() % 3 == 0) {
        s.literal(static_cast<uint8_t>(random()));
      } else {
        const std::size_t most = std::min<std::size_t>(s.expected.size(), 32768);
        s.copy(1 + random() % most, 3 + random() % 1000);
      }
    }
    s.check();
  }
}

TEST(FixedDeflate, AnEmptyStream) {
  stream_check s;
  s.check();
}

// A reference the stream cannot hold is the encoder's fault: the run stops and says so, in
// release builds too, instead of writing a stream that inflates to something else.
TEST(FixedDeflateDeathTest, AReferenceOutOfBoundsStopsTheRun) {
  struct test_case {
    const char* name;
    std::size_t literals;  // written before the reference
    std::size_t distance, length;
    const char* message;
  };
  const test_case cases[] = {
      {"length 0", 10, 1, 0, "too short"},
      {"length 2", 10, 1, 2, "too short"},
      {"distance 0", 10, 0, 3, "out of the window"},
      {"beyond the window", 40000, 32769, 3, "out of the window"},
      {"before the first byte", 4, 5, 3, "before the stream"},
      {"into an empty stream", 0, 1, 3, "before the stream"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          std::vector<uint8_t> out;
          fixed_deflate deflate(out);
          for (std::size_t i = 0; i < c.literals; ++i) deflate.literal(static_cast<uint8_t>(i));
          deflate.copy(c.distance, c.length);
        },
        std::string("mok: internal error: deflate reference ") + c.message);
  }
}

}  // namespace
}  // namespace mok
