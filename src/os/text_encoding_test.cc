#include "os/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sjis_text.h"

namespace mok {
namespace {

TEST(TextEncoding, WhatCountsAsUtf8BeyondAscii) {
  struct utf8_case {
    std::string text;
    bool beyond_ascii;
  };
  const utf8_case cases[] = {
      {"", false},
      {"/S00f", false},
      {"日本語", true},
      {"\xef\xbb\xbf", true},                     // a byte-order mark alone
      {"\xc2\x80", true},                         // the first two-byte character
      {"\xf4\x8f\xbf\xbf", true},                 // U+10FFFF, the last one
      {sjis("日本語"), false},                    // Shift_JIS
      {"\xb6\xc0", false},                        // half-width katakana in Shift_JIS
      {"\xc0\xaf", false},                        // an overlong slash
      {"\xe0\x80\xaf", false},                    // overlong in three bytes
      {"\xed\xa0\x80", false},                    // a surrogate
      {"\xf4\x90\x80\x80", false},                // past U+10FFFF
      {"\xe6\x97", false},                        // cut short
      {"\xe6\x97\xa5\x80", false},                // a stray continuation byte
      {std::string("a\0\xe6\x97\xa5", 5), true},  // NUL is a character like any other
  };
  for (const utf8_case& c : cases)
    EXPECT_EQ(is_utf8_beyond_ascii(c.text), c.beyond_ascii) << c.text;
}

TEST(TextEncoding, BetweenUtf8AndShiftJis) {
  EXPECT_EQ(utf8_to_sjis("/L40084f$日本ｶﾅ"), "/L40084f$" + sjis("日本") + "\xb6\xc5");
  // What Shift_JIS lacks is the geta mark, one for each character, and the text goes on.
  EXPECT_EQ(utf8_to_sjis("aé😀b"),
            "a\x81\xac\x81\xac"
            "b");
  EXPECT_EQ(utf8_to_sjis(std::string(600, 'x') + "é"), std::string(600, 'x') + "\x81\xac");

  EXPECT_EQ(sjis_to_utf8(sjis("パラメータ") + "\n"), "パラメータ\n");
  // A byte that begins no character, and a lead byte at the end, are marked and passed.
  EXPECT_EQ(sjis_to_utf8("a\x80"
                         "b\x82"),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

TEST(TextEncoding, ArgumentsConvertedOnlyInAUtf8Locale) {
  const std::string sjis_label = "/L40084f$" + sjis("表");
  const char* argv[] = {"/usr/bin/日本", "/S00f", "/L40084f$表", sjis_label.c_str()};
  EXPECT_EQ(arguments_in_sjis(4, argv, [] { return true; }),
            (std::vector<std::string>{"/usr/bin/日本", "/S00f", sjis_label, sjis_label}));
  EXPECT_EQ(arguments_in_sjis(4, argv, [] { return false; }),
            (std::vector<std::string>{argv[0], argv[1], argv[2], argv[3]}));
  // Arguments of ASCII (and a program path beyond it) need no locale, which is then not loaded.
  int asked = 0;
  const char* ascii[] = {"/usr/bin/日本", "/S00f", "/L40084f$mok", sjis_label.c_str()};
  EXPECT_EQ(arguments_in_sjis(4, ascii, [&asked] { return ++asked > 0; }),
            (std::vector<std::string>{ascii[0], ascii[1], ascii[2], ascii[3]}));
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace mok
