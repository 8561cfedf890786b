#include "front/escape_control.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

TEST(EscapeControl, ControlBytesBecomeVisibleOthersStay) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"/home/user/mok.ini", "/home/user/mok.ini"},
      {"/no/\x1b]0;PWNED\a\x1b[2J", "/no/\\x1b]0;PWNED\\x07\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\n\r\x1f\x7f", "\\x09\\x0a\\x0d\\x1f\\x7f"},
      {" ~", " ~"},
      // Bytes from 0x80 up, Shift_JIS pairs among them, and the backslash pass unchanged.
      {"\x80\x9b\xff\x95\x5c\\x1b", "\x80\x9b\xff\x95\x5c\\x1b"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escape_control_bytes(text), shown) << shown;
}

}  // namespace
}  // namespace mok
