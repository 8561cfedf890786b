/*
 * Checks the reading of the foreground from answers in kitty's form, and the exact text of the
 * messages sent to it. Both work on strings alone, so no kitty has to run. The messages are
 * compared byte for byte, so a change to their wording or key order has to be made here too.
 */
#include "terminal/kitty_colours.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

// kitty 0.26.5's answer begins so, the colours by name, padded to one column.
const char* const kitty_answer =
    "{\"ok\": true, \"data\": \"active_border_color     #00ff00\\nactive_tab_foreground   "
    "#000000\\nbackground              #336699\\ncolor0                  #000000\\nforeground      "
    "        #dddddd\\nselection_foreground    #000000\"}";

TEST(KittyColours, TheForegroundOfKittysAnswer) {
  struct test_case {
    const char* name;
    std::string answer;
    std::optional<rgb8> foreground;
  };
  // The second row has no line end after the colour and mixes upper and lower case digits: 0A, 0b,
  // 0C read as 10, 11, 12. The rows after it give nothing, whether the name, the colour or the
  // answer itself is wrong.
  const test_case cases[] = {
      {"kitty's answer", kitty_answer, rgb8{0xdd, 0xdd, 0xdd}},
      {"the last line", "{\"ok\": true, \"data\": \"cursor #cccccc\\nforeground #0A0b0C\"}",
       rgb8{10, 11, 12}},
      {"only names ending in foreground",
       "{\"ok\": true, \"data\": \"active_tab_foreground #000000\"}", std::nullopt},
      {"a longer name", "{\"ok\": true, \"data\": \"foreground_x #000000\"}", std::nullopt},
      {"no colour", "{\"ok\": true, \"data\": \"foreground none\"}", std::nullopt},
      {"a refusal", "{\"ok\": false, \"error\": \"Remote control is disabled\"}", std::nullopt},
      {"no data", "{\"ok\": true}", std::nullopt},
      {"no JSON", "foreground #ffffff", std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_kitty_foreground(c.answer), c.foreground);
  }
}

TEST(KittyColours, TheMessages) {
  EXPECT_EQ(kitty_configured_colours_message(),
            "\x1bP@kitty-cmd{\"cmd\":\"get-colors\",\"version\":[0,26,5],\"no_response\":false,"
            "\"payload\":{\"configured\":true}}\x1b\\");
  // A named window goes with "all" false, and an empty match, below, with null and "all" true.
  EXPECT_EQ(kitty_set_foreground_message({0xff, 0x80, 0x01}, "id:3", true),
            "\x1bP@kitty-cmd{\"cmd\":\"set-colors\",\"version\":[0,26,5],\"no_response\":true,"
            "\"payload\":{\"colors\":{\"foreground\":16744449},\"match_window\":\"id:3\","
            "\"all\":false,\"configured\":false,\"reset\":false}}\x1b\\");
  EXPECT_EQ(kitty_set_foreground_message({0, 0, 0}, "", false),
            "\x1bP@kitty-cmd{\"cmd\":\"set-colors\",\"version\":[0,26,5],\"no_response\":false,"
            "\"payload\":{\"colors\":{\"foreground\":0},\"match_window\":null,\"all\":true,"
            "\"configured\":false,\"reset\":false}}\x1b\\");
}

}  // namespace
}  // namespace mok
