#include "terminal/text_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mok {
namespace {

constexpr rgb8 white{255, 255, 255}, black{};

TEST(TextColour, ContrastRatioAsWcagReckonsIt) {
  EXPECT_NEAR(contrast_ratio(white, black), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(black, white), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(rgb8{0x77, 0x77, 0x77}, rgb8{0x77, 0x77, 0x77}), 1.0, 1e-9);
  // WCAG's own example figures: #767676 on white is 4.54:1, pure red on white 4.0:1.
  EXPECT_NEAR(contrast_ratio(rgb8{0x76, 0x76, 0x76}, white), 4.54, 0.01);
  EXPECT_NEAR(contrast_ratio(rgb8{255, 0, 0}, white), 4.0, 0.01);
}

// The luminance comes from a table of the sRGB curve: every 8-bit value gives, to the last bit,
// what the curve computed with std::pow gives, in each primary and in grey against any other.
TEST(TextColour, TheCurvesTableIsStdPowsCurve) {
  const auto linear = [](int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto ratio = [&linear](rgb8 a, rgb8 b) {
    const auto luminance = [&linear](rgb8 c) {
      return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  for (int v = 0; v < 256; ++v) {
    const auto u = static_cast<uint8_t>(v), w = static_cast<uint8_t>(255 - v);
    for (const rgb8 c : {rgb8{u, 0, 0}, rgb8{0, u, 0}, rgb8{0, 0, u}, rgb8{u, w, u}}) {
      EXPECT_EQ(contrast_ratio(c, black), ratio(c, black)) << v;
      EXPECT_EQ(contrast_ratio(c, white), ratio(c, white)) << v;
    }
  }
}

// The machine's white wherever it is readable, black where it is not; each choice keeps 4.5:1.
TEST(TextColour, WhiteWhereReadableElseBlack) {
  struct test_case {
    rgb4 background;
    rgb8 text;
  };
  const test_case cases[] = {
      {{0, 0, 0}, white},    {{0, 0, 1}, white},  {{0, 1, 0}, white},  {{2, 0, 0}, white},
      {{0, 0, 15}, white},   {{6, 6, 6}, white},  {{7, 7, 7}, black},  // white would be 4.48:1
      {{8, 8, 8}, black},    {{15, 0, 0}, black}, {{0, 15, 0}, black}, {{15, 15, 15}, black},
      {{14, 14, 13}, black}, {{1, 2, 12}, white},
  };
  for (const test_case& c : cases) {
    const rgb8 background = rgb8_of(c.background);
    SCOPED_TRACE(std::to_string(c.background.r) + "," + std::to_string(c.background.g) + "," +
                 std::to_string(c.background.b));
    EXPECT_EQ(readable_text_colour(background), c.text);
    EXPECT_GE(contrast_ratio(readable_text_colour(background), background), readable_contrast);
  }
  // Over every background the machine could show.
  for (int v = 0; v < 16 * 16 * 16; ++v) {
    const rgb8 background = rgb8_of(rgb4{uint8_t(v >> 8), uint8_t(v >> 4 & 15), uint8_t(v & 15)});
    ASSERT_GE(contrast_ratio(readable_text_colour(background), background), readable_contrast) << v;
  }
}

TEST(TextColour, TheUsersOwnStaysWhereReadable) {
  const rgb8 navy = rgb8_of({0, 0, 1});
  struct test_case {
    const char* name;
    rgb8 background;
    std::optional<rgb8> users_own;
    std::optional<rgb8> set;
  };
  const test_case cases[] = {
      {"unknown: set", navy, std::nullopt, white},
      {"a light theme's dark text on navy: set", navy, rgb8{0, 0, 0}, white},
      {"a dark theme's light grey on navy: kept", navy, rgb8{0xdd, 0xdd, 0xdd}, std::nullopt},
      {"light grey on a light background: set", rgb8_of({15, 15, 14}), rgb8{0xdd, 0xdd, 0xdd},
       black},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_colour_to_set(c.background, c.users_own), c.set);
  }
}

TEST(TextColour, TheBytesSent) {
  EXPECT_EQ(set_default_foreground(white), "\x1b]10;rgb:ff/ff/ff\x1b\\");
  EXPECT_EQ(set_default_foreground(rgb8{0x0a, 0xb0, 0x01}), "\x1b]10;rgb:0a/b0/01\x1b\\");
  EXPECT_EQ(reset_default_foreground(), "\x1b]110\x1b\\");
}

}  // namespace
}  // namespace mok
