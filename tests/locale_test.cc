// Text in the user's locale: what mok prints in each locale, to a pipe and to a terminal, byte
// for byte; labels typed in UTF-8 and settings files written in UTF-8, drawn as their Shift_JIS
// twins are.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_help.h"
#include "mok_process.h"
#include "sjis_text.h"

namespace mok::testing {
namespace {

bool locale_exists(const char* name) {
  locale_t l = ::newlocale(LC_CTYPE_MASK, name, nullptr);
  if (l == nullptr) return false;
  ::freelocale(l);
  return true;
}

struct locale_column {
  const char* name;
  std::vector<std::string> env;  // the locale variables the run gets
  const char* needs;             // a locale that must exist on the machine, or nullptr
  bool utf8;                     // UTF-8 with line feeds, else Shift_JIS with CR LF
  bool single_byte;              // neither UTF-8 nor Shift_JIS: every byte 0x80 to 0x9F is C1
};

void PrintTo(const locale_column& column, std::ostream* os) {
  *os << column.name;
}

// What mok prints, written here in UTF-8: in a UTF-8 locale as it stands, else in Shift_JIS with
// each line feed as CR LF.  Bytes that are no text (a path) go in unchanged either way.
std::string in_locale(bool utf8, const std::string& text) {
  return utf8 ? text : crlf(sjis(text));
}

class TextInLocale : public ::testing::TestWithParam<locale_column> {};

TEST_P(TextInLocale, EveryMessage) {
  const locale_column& column = GetParam();
  if (column.needs != nullptr && !locale_exists(column.needs)) {
    GTEST_SKIP() << column.needs << " is not on this machine (scripts/test makes it with "
                 << "localedef); the " << column.name << " column is skipped";
  }
  const bool utf8 = column.utf8;
  temp_dir dir;

  std::string help;
  for (int line = 1; line <= 22; ++line) {
    if (line != help_star_line) help += expected_help_lines[line - 1];
  }
  // A wrong option with Japanese in it, typed in the locale's own encoding; the error line on
  // standard error shows it as it was typed, but for the bytes that an 8-bit terminal takes for
  // C1 controls.
  const std::string wrong = "/S" + (utf8 ? std::string("日本") : sjis("日本"));
  const std::string wrong_shown = column.single_byte ? "/S\\x93\xfa\\x96\x7b" : wrong;
  // UTF-8, as the file system holds it; outside a UTF-8 locale the last byte of 設 (0x9A) is
  // C1, as it is in Shift_JIS too, where the slash after it is no trail byte.
  const std::string path = dir.file("設定/mok.ini");
  const std::string path_shown = utf8 ? path : dir.file("\xe8\xa8\xad\xe5\xae\\x9a/mok.ini");

  struct text_case {
    const char* what;
    std::vector<std::string> args;
    std::string mok_init;  // empty: unset
    std::string out;
    std::string err;
    int status;
    std::string screen;  // MOK_SCREEN, when not the one in the folder
  };
  const text_case cases[] = {
      {"help", {"/?"}, "", in_locale(utf8, help), "", 1, ""},
      {"parameter error",
       {wrong},
       "",
       in_locale(utf8, "パラメータが違いますよ～ん\n"),
       "mok: '" + wrong_shown +
           "': the colour is three hexadecimal digits 0 to f: red, green, blue; see 'mok "
           "--help'\n",
       1,
       ""},
      {"settings file error",
       {"/S00f"},
       path,
       in_locale(utf8, "設定ファイル ") + path_shown + in_locale(utf8, " が開けません\n"),
       "mok: cannot open the settings file " + path_shown + ": No such file or directory\n",
       1,
       ""},
      {"settings file that is a folder",
       {},
       dir.file("folder"),
       in_locale(utf8, "設定ファイル ") + dir.file("folder") + in_locale(utf8, " が開けません\n"),
       "mok: cannot open the settings file " + dir.file("folder") + ": it is a folder\n",
       1,
       ""},
      {"parameter error in the settings file",
       {},
       dir.file("bad.ini"),
       in_locale(utf8, "パラメータが違いますよ～ん\n"),
       "mok: " + dir.file("bad.ini") +
           ":3: '/X9888': the line style is one digit 0 to 4; see 'mok --help'\n",
       1,
       ""},
      {"the graphics library's error",
       {"/S00f"},
       "",
       in_locale(utf8, "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n"),
       "mok: cannot use " + dir.file("plain/screen.png") +
           " as the display file: Not a directory\n",
       255,
       dir.file("plain/screen.png")},
      {"a display file that is a folder",
       {"/S00f"},
       "",
       in_locale(utf8, "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n"),
       "mok: cannot use " + dir.file("folder") + " as the display file: it is a folder\n",
       255,
       dir.file("folder")},
  };
  write_file(dir.file("plain"), "a file, so no display file can be made below it");
  std::filesystem::create_directory(dir.file("folder"));
  // The line that is used is the third; a long line before it counts as one.
  write_file(dir.file("bad.ini"), std::string(600, ';') + "\r\nDefault=/S00f\r\nDefault=/X9888\r\n");
  for (const text_case& c : cases) {
    mok_env env = env_in(dir);
    env.extra = column.env;
    if (!c.mok_init.empty()) env.extra.push_back("MOK_INIT=" + c.mok_init);
    if (!c.screen.empty()) env.screen = c.screen;
    for (bool terminal : {false, true}) {
      const process_result r = terminal ? run_mok_on_terminal(c.args, env) : run_mok(c.args, env);
      const char* where = terminal ? "a terminal" : "a pipe";
      EXPECT_EQ(r.status, c.status) << c.what << " to " << where;
      EXPECT_EQ(r.out, c.out) << c.what << " to " << where;
      EXPECT_EQ(r.err, c.err) << c.what << " to " << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TextInLocale,
    ::testing::Values(
        locale_column{"C", {"LANG=C"}, nullptr, false, true},
        locale_column{"no locale at all", {}, nullptr, false, true},
        locale_column{"C.UTF-8", {"LANG=C.UTF-8"}, "C.UTF-8", true, false},
        locale_column{"LC_CTYPE over LANG", {"LANG=C", "LC_CTYPE=C.UTF-8"}, "C.UTF-8", true, false},
        locale_column{
            "LC_ALL over LC_CTYPE", {"LC_CTYPE=C.UTF-8", "LC_ALL=C"}, nullptr, false, true},
        locale_column{"ja_JP.UTF-8", {"LANG=ja_JP.UTF-8"}, "ja_JP.UTF-8", true, false},
        locale_column{"ja_JP.SJIS", {"LANG=ja_JP.SJIS"}, "ja_JP.SJIS", false, false}),
    [](const ::testing::TestParamInfo<locale_column>& info) {
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// The display file of one run, or "" when the run failed.
std::string picture_of(const temp_dir& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra) {
  mok_env env = env_in(dir);
  env.extra = extra;
  std::filesystem::remove(env.screen);
  const process_result r = run_mok(args, env);
  EXPECT_EQ(r.status, 0) << args.back() << r.err;
  return read_file(env.screen).value_or("");
}

const std::vector<std::string> c_locale = {"LANG=C"};
const std::vector<std::string> utf8_locale = {"LANG=C.UTF-8"};

// Labels in UTF-8 and in Shift_JIS: the UTF-8 one typed in a UTF-8 locale, the Shift_JIS one in
// any locale, draw the same display file.
TEST(UnicodeLabels, DrawAsTheirShiftJisTwins) {
  temp_dir dir;
  const std::string kanji_64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "漢";
    return s;
  }();
  const std::string kanji_85 = kanji_64 + kanji_64.substr(0, 21 * 3);
  struct label_case {
    const char* what;
    std::string utf8;  // the label typed in a UTF-8 terminal
    std::string sjis;  // the same label in Shift_JIS
  };
  const label_case cases[] = {
      {"kanji and kana", "日本語のラベル", sjis("日本語のラベル")},
      {"half-width katakana", "ｶﾀｶﾅ ABC", "\xb6\xc0\xb6\xc5 ABC"},
      {"characters Shift_JIS lacks become the geta mark", "é😀x", "\x81\xac\x81\xacx"},
      {"both wave dashes", "〜～", "\x81\x60\x81\x60"},
      // 64 kanji are 192 bytes of UTF-8 and 128 of Shift_JIS: the label keeps 63.
      {"the label's 127 bytes count Shift_JIS", kanji_64, sjis(kanji_64.substr(0, 63 * 3))},
      // 264 bytes of UTF-8, too long for an argument, are 179 bytes of Shift_JIS, which fit.
      {"the argument's 255 bytes count Shift_JIS", kanji_85, sjis(kanji_85).substr(0, 126)},
  };
  const std::string unlabelled = picture_of(dir, {"/S001", "/L40084f"}, utf8_locale);
  for (const label_case& c : cases) {
    const std::string typed = picture_of(dir, {"/S001", "/L40084f$" + c.utf8}, utf8_locale);
    ASSERT_FALSE(typed.empty()) << c.what;
    EXPECT_NE(typed, unlabelled) << c.what << ": no label drawn";
    EXPECT_EQ(typed, picture_of(dir, {"/S001", "/L40084f$" + c.sjis}, c_locale)) << c.what;
    // Shift_JIS typed in a UTF-8 locale is no UTF-8, so it is taken as it is.
    EXPECT_EQ(typed, picture_of(dir, {"/S001", "/L40084f$" + c.sjis}, utf8_locale)) << c.what;
  }
  // Outside a UTF-8 locale an argument is taken as Shift_JIS, whatever its bytes.
  EXPECT_NE(picture_of(dir, {"/S001", "/L40084f$日本"}, c_locale),
            picture_of(dir, {"/S001", "/L40084f$" + sjis("日本")}, c_locale));
}

// A settings file written in UTF-8 and its Shift_JIS twin paint the same picture, in any locale.
TEST(UnicodeSettingsFile, PaintsAsItsShiftJisTwin) {
  temp_dir dir;
  const std::string label = "日本語ｶﾀｶﾅé";
  const std::string label_sjis = sjis("日本語ｶﾀｶﾅ") + "\x81\xac";
  std::string kanji_80;
  for (int i = 0; i < 80; ++i) kanji_80 += "字";
  struct twin_case {
    const char* what;
    std::string utf8;
    std::string sjis;
  };
  const twin_case cases[] = {
      {"a label", "Default=/S001 /L40084f$" + label + "\n",
       "Default=/S001 /L40084f$" + label_sjis + "\n"},
      {"a byte-order mark and CR LF",
       "\xef\xbb\xbf"
       "Default=/S001 /R20084f$" +
           label + "\r\n",
       "Default=/S001 /R20084f$" + label_sjis + "\r\n"},
      {"only the mark beyond ASCII",
       "\xef\xbb\xbf"
       "Default=/S00f /X1888\n",
       "Default=/S00f /X1888\n"},
      // 257 bytes of UTF-8 are 177 of Shift_JIS: one line, not two parts.
      {"a line's 255 bytes count Shift_JIS", "Default=/L40084f$" + kanji_80 + "\n",
       "Default=/L40084f$" + sjis(kanji_80).substr(0, 126) + "\n"},
  };
  for (const twin_case& c : cases) {
    write_file(dir.file("utf8.ini"), c.utf8);
    write_file(dir.file("sjis.ini"), c.sjis);
    for (const auto& locale : {c_locale, utf8_locale}) {
      std::vector<std::string> utf8_env = locale, sjis_env = locale;
      utf8_env.push_back("MOK_INIT=" + dir.file("utf8.ini"));
      sjis_env.push_back("MOK_INIT=" + dir.file("sjis.ini"));
      const std::string from_utf8 = picture_of(dir, {"/G20"}, utf8_env);
      ASSERT_FALSE(from_utf8.empty()) << c.what;
      EXPECT_EQ(from_utf8, picture_of(dir, {"/G20"}, sjis_env)) << c.what << ", " << locale[0];
      EXPECT_NE(from_utf8, picture_of(dir, {"/G20"}, locale)) << c.what << ": no settings used";
    }
  }
}

}  // namespace
}  // namespace mok::testing
