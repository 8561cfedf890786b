#include "front/escape_control.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

constexpr auto c_locale = locale_charset::single_byte;
constexpr auto sjis_locale = locale_charset::shift_jis;
constexpr auto utf8_locale = locale_charset::utf8;

TEST(EscapeControl, ControlBytesBecomeVisibleOthersStay) {
  struct escape_case {
    std::string text;
    std::string c, sjis, utf8;  // as shown in each locale
  };
  const escape_case cases[] = {
      {"", "", "", ""},
      {"/home/user/mok.ini", "/home/user/mok.ini", "/home/user/mok.ini", "/home/user/mok.ini"},
      {"/no/\x1b]0;PWNED\a\x1b[2J", "/no/\\x1b]0;PWNED\\x07\\x1b[2J",
       "/no/\\x1b]0;PWNED\\x07\\x1b[2J", "/no/\\x1b]0;PWNED\\x07\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b", "a\\x00b"},
      {"\t\n\r\x1f\x7f", "\\x09\\x0a\\x0d\\x1f\\x7f", "\\x09\\x0a\\x0d\\x1f\\x7f",
       "\\x09\\x0a\\x0d\\x1f\\x7f"},
      {" ~\\x1b", " ~\\x1b", " ~\\x1b", " ~\\x1b"},
      // CSI alone and before what would be a pair's trail; 0x80 and 0xA0 to 0xFF are no C1.
      {"\x9b"
       "2J\x9b[H",
       "\\x9b2J\\x9b[H", "\\x9b2J\x9b[H", "\\x9b2J\\x9b[H"},
      {"\x80\xa0\xff", "\\x80\xa0\xff", "\\x80\xa0\xff", "\\x80\\xa0\\xff"},
      // Shift_JIS: 表 (a backslash as trail), ○ (0x9B as trail), a lead cut short at the end.
      {"\x95\x5c\x81\x9b\x81", "\\x95\\\\x81\\x9b\\x81", "\x95\x5c\x81\x9b\\x81",
       "\\x95\\\\x81\\x9b\\x81"},
      // UTF-8: U+009B and U+0080 (C1 as 0xC2 pairs), U+00A0 and 日 (none), an overlong form
      // and a character cut short.
      {"\xc2\x9b\xc2\x80\xc2\xa0\xe6\x97\xa5", "\xc2\\x9b\xc2\\x80\xc2\xa0\xe6\\x97\xa5",
       "\xc2\x9b\xc2\\x80\xc2\xa0\xe6\x97\xa5", "\\xc2\\x9b\\xc2\\x80\xc2\xa0\xe6\x97\xa5"},
      {"\xc0\xaf\xe6\x97", "\xc0\xaf\xe6\\x97", "\xc0\xaf\xe6\x97", "\\xc0\\xaf\\xe6\\x97"},
  };
  for (const escape_case& e : cases) {
    EXPECT_EQ(escape_control_bytes(e.text, c_locale), e.c) << e.c;
    EXPECT_EQ(escape_control_bytes(e.text, sjis_locale), e.sjis) << e.sjis;
    EXPECT_EQ(escape_control_bytes(e.text, utf8_locale), e.utf8) << e.utf8;
  }
}

// Text the options read is Shift_JIS: for UTF-8 it is converted, and what is no Shift_JIS shows
// as its bytes rather than as a mark that hides them.
TEST(EscapeControl, ShiftJisTextInEachLocale) {
  struct shown_case {
    std::string sjis;
    std::string c, sjis_shown, utf8;
  };
  const shown_case cases[] = {
      {"/S\x93\xfa\x96\x7b", "/S\\x93\xfa\\x96\x7b", "/S\x93\xfa\x96\x7b", "/S日本"},
      // 0x9B 0x48 is a pair, 姨.
      {"/S\x9b"
       "2J\x9bHpwned",
       "/S\\x9b2J\\x9bHpwned", "/S\\x9b2J\x9bHpwned", "/S\\x9b2J姨pwned"},
      {"\x81\x9b\xb6\x80\x1b", "\\x81\\x9b\xb6\\x80\\x1b", "\x81\x9b\xb6\\x80\\x1b",
       "○ｶ\\x80\\x1b"},
  };
  for (const shown_case& s : cases) {
    EXPECT_EQ(shown_sjis_text(s.sjis, c_locale), s.c) << s.c;
    EXPECT_EQ(shown_sjis_text(s.sjis, sjis_locale), s.sjis_shown) << s.sjis_shown;
    EXPECT_EQ(shown_sjis_text(s.sjis, utf8_locale), s.utf8) << s.utf8;
  }
}

}  // namespace
}  // namespace mok
