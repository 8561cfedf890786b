/*
 * Checks the colour reader against a table of values and their expected kinds and primaries, and
 * the set-foreground message byte for byte. The two tests share no state. Since the message is
 * compared as a whole string, a change in key order, spacing or the version it carries fails the
 * test.
 */
#include "terminal/kitty/kitty_colours.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

// Each value as kitty 0.26.5 reads it (`kitty +runpy` on kitty.rgb.to_color with validate).
TEST(KittyColours, AColourAsKittyReadsIt) {
  using kind = kitty_colour::kind;
  // The braces leave the colour at zero, which is never compared for these two kinds.
  const kitty_colour refused{kind::refused, {}}, unknown{kind::unknown, {}};
  const auto colour = [](uint8_t r, uint8_t g, uint8_t b) {
    return kitty_colour{kind::colour, {r, g, b}};
  };
  // A literal is split after a hex escape where a hex digit follows, as the escape would otherwise
  // swallow it. "#1g2345" has thirds of two characters, so the runs are 23 and 45 and the last
  // primary is 0; "rgb:-f/0/0" gives 241 because -15 wraps to 256 - 15.
  const std::pair<const char*, kitty_colour> cases[] = {
      {"#abc", colour(0xaa, 0xbb, 0xcc)},
      {"#ABC", colour(0xaa, 0xbb, 0xcc)},
      {"#AbCdEf", colour(0xab, 0xcd, 0xef)},
      {"#123456789", colour(0x12, 0x45, 0x78)},
      {"#123456789abc", colour(0x12, 0x56, 0x9a)},
      // Runs of hex digits a third as long as the digits, those missing 0.
      {"#12g", colour(0x11, 0x22, 0)},
      {"#1g2345", colour(0x23, 0x45, 0)},
      {"#ggg", colour(0, 0, 0)},
      // Python counts characters: é is one.
      {"#\xc3\xa9"
       "12",
       colour(0x11, 0x22, 0)},
      {"#12345", refused},
      {"#1234567", refused},
      {"#", refused},
      {"dddddd", unknown},
      {"rgb:f/80/1", colour(0xff, 0x80, 0x11)},
      {"RGB:ff/ff/ff", colour(0xff, 0xff, 0xff)},
      {"rgb:fff/000/abcd", colour(0xff, 0, 0xab)},
      {"rgb:ff/ff/ff junk", colour(0xff, 0xff, 0xff)},
      {"rgb: f/f /f", colour(15, 15, 0xff)},
      {"rgb:+f/0/0", colour(15, 0, 0)},
      {"rgb:-f/0/0", colour(241, 0, 0)},
      {"rgb:f\t/0/0", colour(15, 0, 0)},
      {"rgb:f/f", refused},
      {"rgb:f/f/f/f", refused},
      {"rgb:/f/f", refused},
      {"rgb: /0/0", refused},
      {"rgb:fz/0/0", refused},
      {"rgb:0x/0/0", refused},
      {"rgb:-/0/0", refused},
      {"rgb:f_/0/0", refused},
      {"rgb:\x1f"
       "f/0/0",
       refused},
      // Python takes other digits than ASCII's: ARABIC-INDIC DIGIT ONE is 1.
      {"rgb:\xd9\xa1/0/0", unknown},
      // X11's names, which kitty knows, "none" among what it refuses.
      {"white", unknown},
      {"none", unknown},
  };
  for (const auto& [value, expected] : cases) {
    // Names the value in a failure, since every row fails at the same lines.
    SCOPED_TRACE(value);
    const kitty_colour got = read_kitty_colour(value);
    EXPECT_EQ(static_cast<int>(got.what), static_cast<int>(expected.what));
    // A wrong kind is already reported above, and the primaries mean something only when both
    // sides are colours.
    if (got.what == kind::colour && expected.what == kind::colour) {
      EXPECT_EQ(got.colour.r, expected.colour.r);
      EXPECT_EQ(got.colour.g, expected.colour.g);
      EXPECT_EQ(got.colour.b, expected.colour.b);
    }
  }
}

TEST(KittyColours, TheMessage) {
  // The colour goes out as one decimal number, red highest: 0xff8001 is 255 * 65536 + 128 * 256 +
  // 1 = 16744449.
  EXPECT_EQ(kitty_set_foreground_message({0xff, 0x80, 0x01}, "id:3", true),
            "\x1bP@kitty-cmd{\"cmd\":\"set-colors\",\"version\":[0,26,5],\"no_response\":true,"
            "\"payload\":{\"colors\":{\"foreground\":16744449},\"match_window\":\"id:3\","
            "\"all\":false,\"configured\":false,\"reset\":false}}\x1b\\");
  // An empty match must become null with "all" true, not an empty string; black must still be
  // sent, as 0.
  EXPECT_EQ(kitty_set_foreground_message({0, 0, 0}, "", false),
            "\x1bP@kitty-cmd{\"cmd\":\"set-colors\",\"version\":[0,26,5],\"no_response\":false,"
            "\"payload\":{\"colors\":{\"foreground\":0},\"match_window\":null,\"all\":true,"
            "\"configured\":false,\"reset\":false}}\x1b\\");
}

}  // namespace
}  // namespace mok
