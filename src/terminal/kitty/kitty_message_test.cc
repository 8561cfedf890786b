/*
 * Compares whole messages byte for byte, once without members and once with one that brings its
 * own leading comma.
 */
#include "terminal/kitty/kitty_message.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

TEST(KittyMessage, OneCommandFramed) {
  EXPECT_EQ(kitty_message("ls", false),
            "\x1bP@kitty-cmd{\"cmd\":\"ls\",\"version\":[0,26,5],\"no_response\":false}\x1b\\");
  EXPECT_EQ(kitty_message("x", true, ",\"payload\":{}"),
            "\x1bP@kitty-cmd{\"cmd\":\"x\",\"version\":[0,26,5],\"no_response\":true,"
            "\"payload\":{}}\x1b\\");
}

}  // namespace
}  // namespace mok
