/*
 * Measures the contrast of two colours and keeps a preferred text colour if it is readable,
 * replacing it otherwise.
 */
#include "terminal/text_contrast.h"

#include <cmath>

namespace mok {

namespace {

// sRGB's eight-bit channel as linear light.
double linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(rgb c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

double contrast_ratio(rgb a, rgb b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  // The 0.05 terms keep the divisor above zero when the darker colour is black.
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

rgb readable_text_colour(rgb background, rgb preferred) {
  if (contrast_ratio(preferred, background) >= readable_contrast) return preferred;
  constexpr rgb black{0, 0, 0}, white{255, 255, 255};
  // On grey 0x77 black gives about 4.69 and white 4.48, so black wins.
  return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

}  // namespace mok
