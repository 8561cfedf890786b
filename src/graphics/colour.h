// The machine's colours: a palette register's 4-bit intensities, and the 8-bit primaries the
// screen shows them as, which PNG files and terminals take.
#pragma once

#include <cstdint>

namespace mok {

// One palette register: red, green and blue intensities 0 to 15.
struct rgb4 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const rgb4& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A colour of eight bits a primary.
struct rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const rgb8& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A 4-bit intensity v on eight bits is 17 v (its hexadecimal digit twice): 0 stays black and
// 15 full.  Bits above the four are not looked at.
constexpr uint8_t eight_bit(uint8_t v) {
  return static_cast<uint8_t>(17 * (v & 15));
}

// The register's colour as the screen shows it.
constexpr rgb8 rgb8_of(rgb4 c) {
  return {eight_bit(c.r), eight_bit(c.g), eight_bit(c.b)};
}

// The 4-bit intensity whose 8-bit form is v, or -1 where v is the form of none.
constexpr int four_bit(uint8_t v) {
  return v % 17 == 0 ? v / 17 : -1;
}

}  // namespace mok
