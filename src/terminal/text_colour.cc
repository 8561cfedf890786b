/*
 * Picks a text colour that stays readable on a given background and writes the escape sequences
 * that set or reset it. Colours are compared by relative luminance, so four-bit palette values
 * must first be widened by rgb8_of.
 */
#include "terminal/text_colour.h"

#include <cmath>

namespace mok {

namespace {

// One primary's share of the luminance, from its sRGB value.
double linear(uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(rgb8 c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Multiplying by 17 repeats the four bits in both halves of the byte: 7 becomes 119 (0x77) and 15
// becomes 255. The mask drops higher bits, so the product always fits.
rgb8 rgb8_of(rgb4 c) {
  return {static_cast<uint8_t>(17 * (c.r & 15)), static_cast<uint8_t>(17 * (c.g & 15)),
          static_cast<uint8_t>(17 * (c.b & 15))};
}

double contrast_ratio(rgb8 a, rgb8 b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

rgb8 readable_text_colour(rgb8 background) {
  constexpr rgb8 white{255, 255, 255};
  // On grey 0x77 white reaches only about 4.48, below 4.5, so black is returned.
  return contrast_ratio(white, background) >= readable_contrast ? white : rgb8{};
}

std::optional<rgb8> text_colour_to_set(rgb8 background, std::optional<rgb8> users_own) {
  if (users_own && contrast_ratio(*users_own, background) >= readable_contrast) return std::nullopt;
  return readable_text_colour(background);
}

std::string set_default_foreground(rgb8 colour) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\x1b]10;rgb:";
  for (const uint8_t v : {colour.r, colour.g, colour.b}) {
    // Only the first channel follows the colon, so the later two get a slash before them.
    if (out.back() != ':') out += '/';
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out + "\x1b\\";
}

std::string reset_default_foreground() {
  return "\x1b]110\x1b\\";
}

std::optional<rgb8> read_hex_colour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint8_t v[3];
  for (int i = 0; i < 3; ++i) {
    // Channel i has its digits at 1 + 2i and 2 + 2i, so green is read from positions 3 and 4.
    const int high = hex_digit(text[1 + 2 * i]), low = hex_digit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    v[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return rgb8{v[0], v[1], v[2]};
}

}  // namespace mok
