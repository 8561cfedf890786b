// Whether text is readable on a background: WCAG 2's contrast ratio of two colours, from their
// relative luminance, and a text colour that reaches the ratio readable text wants.
#pragma once

#include <cstdint>

namespace mok {

// A colour of eight bits each.
struct rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// WCAG 2's lowest ratio for normal text (level AA).
constexpr double readable_contrast = 4.5;

// (L1 + 0.05) / (L2 + 0.05), the lighter colour's relative luminance L1 over the darker's L2:
// from 1 (the same) to 21 (black and white).
double contrast_ratio(rgb a, rgb b);

// `preferred` where it is readable on `background`, else black or white, whichever is the more
// readable there (one of them always is: their ratios multiply to 21).
rgb readable_text_colour(rgb background, rgb preferred);

}  // namespace mok
