/*
 * Checks how the settings file and the command line become one argument list, and the two helpers
 * that cut a line into tokens. The fixture holds a settings_input built from text in memory, so
 * apart from the clock's weekday a case depends on nothing outside its own row. A case first calls
 * settings() and then assemble(), which runs assemble_arg_list on a dirtied list and copies out
 * what a test compares. Tests that need the raw return value, the untouched list or the line
 * number call read_settings_file directly. The last two tests exercise split_token and
 * is_delimiter on plain buffers.
 */
#include "front/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "os/run_exit.h"
#include "sjis_text.h"
#include "test_support.h"

namespace mok {
namespace {

// The order gives the values of tm_wday, 0 for Sunday to 6 for Saturday; read_settings_file adds 1
// to reach the day's slot.
enum weekday { sunday, monday, tuesday, wednesday, thursday, friday, saturday };

// The fixed date, on the weekday asked for.
clock_fn on_weekday(int weekday) {
  // Captured by value, because the clock is called after on_weekday has returned. Only tm_wday is
  // replaced, so it need not agree with the date beside it; the settings code reads no other
  // field.
  return [weekday] {
    std::tm t = testing::fixed_date();
    t.tm_wday = weekday;
    return t;
  };
}

// Every byte after an entry's text is NUL, in every entry.
bool padded_with_nul(const arg_list& list) {
  // Bytes left behind a shorter text show up here: /G5 written over /S00f without padding would
  // leave the f at index 4. A text of 255 bytes has just its closing NUL to check.
  for (const auto& entry : list.entry) {
    const std::size_t n = std::strlen(entry);
    for (std::size_t i = n; i < sizeof entry; ++i) {
      if (entry[i] != '\0') return false;
    }
  }
  return true;
}

// Owns copies of the texts, so a test can compare them after the list and the console capture are
// gone.
struct assembled {
  std::vector<std::string> entries;  // entries 0 to count - 1
  bool overflow = false;
  std::string printed;
};

// The settings file of each case, as the run is handed it: bytes, or none at all.
class SettingsFile : public ::testing::Test {
 protected:
  // The file holds text; nullopt: there is no settings file.
  void settings(const std::optional<std::string>& text) {
    // Starts from a fresh value, since the table tests call this repeatedly on one fixture;
    // without it a nullopt case would still see the file of the case before.
    settings_ = settings_input{};
    if (!text) return;
    settings_.named = true;
    settings_.name = "mok.ini";
    settings_.bytes = *text;
  }

  // Uses settings_ as the last settings() call left it. The argv pointers borrow from args, which
  // outlives the call, and no null pointer closes them: argc alone bounds the list, and is 0 for
  // empty args.
  assembled assemble(const std::vector<std::string>& args, int weekday = wednesday) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    arg_list list;
    std::memset(list.entry, 'x', sizeof list.entry);  // assemble_arg_list clears it itself
    console_capture out;
    assembled result;
    list_overflow overflow;
    const int16_t count = assemble_arg_list(int(argv.size()), argv.data(), list, out.con(),
                                            on_weekday(weekday), overflow, settings_);
    result.overflow = overflow.happened;
    EXPECT_EQ(count, list.count);
    // Covers the entries past count too, so the x bytes put in above must be gone from the whole
    // list.
    EXPECT_TRUE(padded_with_nul(list));
    for (int16_t i = 0; i < count; ++i) result.entries.emplace_back(list.entry[i]);
    result.printed = out.text();
    return result;
  }

  settings_input settings_;
};

using entries = std::vector<std::string>;

// With a settings line in force the program's name vanishes and the first token stands twice. For
// /X1888 /Y0444 the two tokens move up to entries 1 and 2, entry 0 keeps its copy of /X1888, and
// /S00f from the command line lands in entry 3.
TEST_F(SettingsFile, LineChosenAndPutAheadOfTheCommandLine) {
  struct settings_case {
    const char* name;
    std::optional<std::string> text;
    int weekday;
    entries expected;  // for the command line mok /S00f
  };
  const std::string default_and_monday = "Default=/S00f\nMonday=/X1888\n";
  // A blank day value is not an empty one: its slot holds blanks, so it beats Default yet yields
  // no token, and entry 0 stays an empty text. In the cut line, 14 bytes and 241 blanks make 255,
  // so /Y0444 is read as a separate piece that begins with no key; after # and 254 dashes the next
  // piece does begin with one. The literal with 0x1A inside a value is split because the hex
  // escape would otherwise take in the digits 444.
  const settings_case cases[] = {
      {"no variable", std::nullopt, wednesday, {"mok", "/S00f"}},
      {"Default only",
       "Default=/X1888 /Y0444\n",
       wednesday,
       {"/X1888", "/X1888", "/Y0444", "/S00f"}},
      {"today's line wins", default_and_monday, monday, {"/X1888", "/X1888", "/S00f"}},
      {"other days take Default", default_and_monday, tuesday, {"/S00f", "/S00f", "/S00f"}},
      {"Sunday is weekday 0",
       "Sunday=/S001\nSaturday=/S006\nDefault=/S00f",
       sunday,
       {"/S001", "/S001", "/S00f"}},
      {"Saturday is weekday 6",
       "Sunday=/S001\nSaturday=/S006\nDefault=/S00f",
       saturday,
       {"/S006", "/S006", "/S00f"}},
      {"empty day value", "Monday=\nDefault=/X1888\n", monday, {"/X1888", "/X1888", "/S00f"}},
      {"blank day value beats Default", "Monday= \t \nDefault=/X1888\n", monday, {"", "/S00f"}},
      {"the last line of a key wins",
       "Default=/X1888\nDefault=/Y0444\n",
       wednesday,
       {"/Y0444", "/Y0444", "/S00f"}},
      {"a later empty value empties the slot",
       "Default=/X1888\nDefault=\n",
       wednesday,
       {"mok", "/S00f"}},
      {"keys respect case", "default=/X1888\nDEFAULT=/X1888\n", wednesday, {"mok", "/S00f"}},
      {"keys start the line", " Default=/X1888\n\tDefault=/X1888\n", wednesday, {"mok", "/S00f"}},
      {"no blank before =", "Default =/X1888\n", wednesday, {"mok", "/S00f"}},
      {"other lines are ignored",
       "; Default=/Y0444\n\nDefault=/X1888\nSundays=/G5\n",
       wednesday,
       {"/X1888", "/X1888", "/S00f"}},
      {"no key line at all", "# nothing here\n", wednesday, {"mok", "/S00f"}},
      {"empty file", "", wednesday, {"mok", "/S00f"}},
      {"blanks and tabs split",
       "Default=  /X1888 \t /Y0444\t\n",
       wednesday,
       {"/X1888", "/X1888", "/Y0444", "/S00f"}},
      {"CR LF lines",
       "Default=/X1888\r\nMonday=/Y0444\r\n",
       wednesday,
       {"/X1888", "/X1888", "/S00f"}},
      {"CR anywhere", "Def\rault=/X18\r88\r", wednesday, {"/X1888", "/X1888", "/S00f"}},
      {"last line without a line feed",
       "Monday=/Y0444\nDefault=/X1888",
       wednesday,
       {"/X1888", "/X1888", "/S00f"}},
      {"0x1A ends the text",
       "Default=/X1888\x1a\nDefault=/Y0444\n",
       wednesday,
       {"/X1888", "/X1888", "/S00f"}},
      {"0x1A inside a value",
       "Default=/X1888 /Y0\x1a"
       "444\n",
       wednesday,
       {"/X1888", "/X1888", "/Y0", "/S00f"}},
      {"a NUL ends what the line holds",
       std::string("Default=/X1888\0 /Y0444\n", 24),
       wednesday,
       {"/X1888", "/X1888", "/S00f"}},
      {"a line of 255 bytes is cut there",
       "Default=/X1888" + std::string(241, ' ') + "/Y0444\n",
       wednesday,
       {"/X1888", "/X1888", "/S00f"}},
      {"the rest of a long line is a line of its own",
       "#" + std::string(254, '-') + "Default=/Y0444\n",
       wednesday,
       {"/Y0444", "/Y0444", "/S00f"}},
      {"a help option comes first", "Default=/?\n", wednesday, {"/?", "/?", "/S00f"}},
  };
  for (const settings_case& c : cases) {
    settings(c.text);
    const assembled a = assemble({"mok", "/S00f"}, c.weekday);
    EXPECT_EQ(a.entries, c.expected) << c.name;
    EXPECT_FALSE(a.overflow) << c.name;
    // The settings code prints only when a named file has no bytes, so a file that was read leaves
    // the console silent whatever it holds.
    EXPECT_EQ(a.printed, "") << c.name;
  }
}

TEST_F(SettingsFile, CommandLineAloneAndTokensAlone) {
  settings("Default=/G5 /S00f\n");
  // Entry 1 reads /G5 and then only NUL, although entry 0 and the token after it are longer.
  const assembled a = assemble({"mok"});
  EXPECT_EQ(a.entries, (entries{"/G5", "/G5", "/S00f"}));

  settings(std::nullopt);
  EXPECT_EQ(assemble({"mok"}).entries, entries{"mok"});
  // With argc 0 there is not even an entry 0, and the count is 0.
  EXPECT_EQ(assemble({}).entries, entries{});
}

// The two texts reach the 0 by different ways: no file is named at all, or the file is read but
// has neither a Tuesday nor a Default line. The 77 and the x bytes are marks that any write would
// disturb.
TEST_F(SettingsFile, ReadReturnsZeroAndTouchesNothingWithoutSettings) {
  for (const std::optional<std::string>& text :
       {std::optional<std::string>(), std::optional<std::string>("Monday=/S00f\n")}) {
    settings(text);
    arg_list list;
    std::memset(list.entry, 'x', sizeof list.entry);
    int16_t count = 77;
    console_capture out;
    EXPECT_EQ(read_settings_file(list, count, out.con(), on_weekday(tuesday), settings_), 0);
    EXPECT_EQ(count, 77);
    for (const auto& entry : list.entry) {
      for (char c : entry) ASSERT_EQ(c, 'x');
    }
  }

  // A lone tab makes the slot non-empty, so the line is chosen and the result is 1 with no tokens.
  // A count of 0 therefore does not mean that there were no settings.
  settings("Default=\t\n");
  arg_list list;
  int16_t count = 77;
  console_capture out;
  EXPECT_EQ(read_settings_file(list, count, out.con(), on_weekday(wednesday), settings_), 1);
  EXPECT_EQ(count, 0);
}

// The number of the line the options came from, for the parameter error: lines counted as the
// file has them, however they are read.
TEST_F(SettingsFile, TheLineTheOptionsCameFrom) {
  const struct {
    std::string text;
    int weekday;
    int line;
  } cases[] = {
      {"Default=/S00f\n", wednesday, 1},
      {"; mok\r\nMonday=/S0f0\r\nDefault=/S00f\r\n", wednesday, 3},
      {"; mok\r\nMonday=/S0f0\r\nDefault=/S00f\r\n", monday, 2},
      {"Monday=\nDefault=/S00f\n", monday, 2},
      {"Default=/S001\nDefault=/S002\n", wednesday, 2},
      // A long line is read in parts, and a NUL ends only the value.
      {std::string(600, ';') + "\nDefault=/S00f\n", wednesday, 2},
      {std::string("x\0y\nDefault=/S00f\n", 19), wednesday, 2},
      // The part after the first 255 bytes of a line begins with a key: it is still line 1.
      {std::string(255, 'x') + "Default=/S00f\nMonday=/S0f0\n", wednesday, 1},
      {"\xef\xbb\xbf; \xe6\x97\xa5\n\nDefault=/S00f", wednesday, 3},
  };
  for (const auto& c : cases) {
    settings(c.text);
    arg_list list;
    int16_t count = 0;
    console_capture out;
    // Asserted rather than expected, because settings_line is written only when a line was chosen.
    ASSERT_EQ(read_settings_file(list, count, out.con(), on_weekday(c.weekday), settings_), 1)
        << c.text;
    EXPECT_EQ(list.settings_line, c.line) << c.text;
  }
}

// A settings file named but not readable (which files those are is read_regular_file's): its
// name, which may hold anything, is printed as data.
TEST_F(SettingsFile, FileThatCannotBeOpened) {
  // Far longer than a list entry, to show that the message does not cut the path.
  const std::string long_path = "/tmp/" + std::string(3000, 'p');
  // The percent signs would act as conversions if the path were ever used as a format. The empty
  // path leaves the two blanks of the message side by side.
  for (const std::string& path : {std::string("/tmp/missing.ini"), std::string("/no/such/%s%n%x"),
                                  long_path, std::string("")}) {
    // Named but without bytes, the state that settings() never builds and that ends the run.
    settings_input unreadable;
    unreadable.named = true;
    unreadable.name = path;
    arg_list list;
    console_capture out;
    // Stays -1 if the call returns normally, so a run that fails to end is caught by the check on
    // status.
    int status = -1;
    list_overflow overflow;
    const char* argv[] = {"mok", "/S00f"};
    try {
      assemble_arg_list(2, argv, list, out.con(), on_weekday(wednesday), overflow, unreadable);
    } catch (const run_exit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << path;
    EXPECT_EQ(out.text(), crlf(sjis("設定ファイル " + path + " が開けません\n"))) << path;
  }
}

// The list has 60 entries and entry 0 is taken by the program or by the copy of the first token,
// which leaves 59 for the rest. An overflow keeps what was stored before it, hence 60 entries, or
// 2 where the second argument after the program is too long.
TEST_F(SettingsFile, WhatDoesNotFitTheListIsAnOverflow) {
  // Three bytes a token, so 60 of them with the key take 188 bytes and the line is not cut; the
  // overflow comes from the number of tokens alone.
  auto tokens = [](int n) {
    std::string value = "Default=";
    for (int i = 0; i < n; ++i) value += "/8 ";
    return value + "\n";
  };
  // Takes 2n - 1 bytes: 124 tokens are 247 bytes, which with the 8 of the key fill the 255 a line
  // can hold.
  auto one_byte_tokens = [](int n) {
    std::string value = "8";
    for (int i = 1; i < n; ++i) value += " 8";
    return value;
  };
  // The program's name counts towards n. The numbers stay distinct for the sizes used here, so an
  // argument stored in the wrong entry is noticed.
  auto numbered = [](int n) {
    std::vector<std::string> args = {"mok"};
    for (int i = 1; i < n; ++i) args.push_back("/G" + std::to_string(i % 90 + 1));
    return args;
  };
  struct overflow_case {
    const char* name;
    std::optional<std::string> text;
    std::vector<std::string> args;
    std::size_t count;
    bool overflow;
  };
  const std::string a255(255, 'a');
  const overflow_case cases[] = {
      {"60 arguments fit", std::nullopt, numbered(60), 60, false},
      {"61 arguments do not", std::nullopt, numbered(61), 60, true},
      {"59 tokens fit", tokens(59), {"mok"}, 60, false},
      {"59 tokens and one argument do not", tokens(59), {"mok", "/C"}, 60, true},
      {"60 tokens do not", tokens(60), {"mok"}, 60, true},
      {"one token fills the line", "Default=" + std::string(247, '8'), {"mok"}, 2, false},
      {"124 tokens fill the line", "Default=" + one_byte_tokens(124), {"mok"}, 60, true},
      {"an argument of 255 bytes fits", std::nullopt, {"mok", "/S00f", a255, "/C"}, 4, false},
      {"one of 256 bytes ends the list", std::nullopt, {"mok", "/S00f", a255 + "a", "/C"}, 2, true},
      {"after settings too", "Default=/X1888\n", {"mok", a255 + "a"}, 2, true},
      {"a long program path is cut, not refused",
       std::nullopt,
       {std::string(400, 'm'), "/S00f"},
       2,
       false},
  };
  for (const overflow_case& c : cases) {
    settings(c.text);
    const assembled a = assemble(c.args);
    EXPECT_EQ(a.entries.size(), c.count) << c.name;
    EXPECT_EQ(a.overflow, c.overflow) << c.name;
    // Only without settings does entry i hold argument i. Entry 0 is left out because a long
    // program path is cut there; the check after the loop covers it, 400 bytes becoming 255.
    for (std::size_t i = 1; i < a.entries.size() && !c.text; ++i) {
      EXPECT_EQ(a.entries[i], c.args[i]) << c.name << ", entry " << i;
    }
  }
  settings(std::nullopt);
  EXPECT_EQ(assemble({std::string(400, 'm')}).entries, entries{std::string(255, 'm')});
}

TEST(SplitToken, TokensAndWhatIsLeft) {
  struct split_case {
    std::string text;
    const char* delimiters;
    entries tokens;
  };
  const split_case cases[] = {
      {"/S00f /X1888", " \t", {"/S00f", "/X1888"}},
      {"  /S00f \t /X1888\t", " \t", {"/S00f", "/X1888"}},
      {"one", " \t", {"one"}},
      {" \t \t", " \t", {}},
      {"", " \t", {}},
      {"a\tb c", " ", {"a\tb", "c"}},
      {"a,,b;c", ",;", {"a", "b", "c"}},
  };
  for (const split_case& c : cases) {
    // split_token writes NULs into the text it reads, so each case gets a writable copy with a NUL
    // at its end.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    char* cursor = buffer.data();
    entries got;
    while (const char* token = split_token(&cursor, c.delimiters)) got.emplace_back(token);
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_EQ(*cursor, '\0') << c.text;
    // A finished cursor stays finished: asking again gives nullptr and does not step past the
    // closing NUL.
    EXPECT_EQ(split_token(&cursor, c.delimiters), nullptr) << c.text;
  }

  // The delimiters passed become NUL, and the cursor rests on the next token.
  char text[] = " ab  cd";
  char* cursor = text;
  EXPECT_EQ(split_token(&cursor, " "), text + 1);
  EXPECT_EQ(cursor, text + 5);
  // Compares all 8 bytes, the closing NUL included: the blanks at 0, 3 and 4 have become NUL, and
  // the letters are untouched.
  EXPECT_EQ(std::memcmp(text, "\0ab\0\0cd", 8), 0);

  char* none = nullptr;
  EXPECT_EQ(split_token(nullptr, " "), nullptr);
  EXPECT_EQ(split_token(&none, " "), nullptr);
  // Back on cd, so that the nullptr results below come from the missing delimiters and not from
  // the end of the text. An empty set does not hand out the rest as one token either.
  cursor = text + 5;
  EXPECT_EQ(split_token(&cursor, nullptr), nullptr);
  EXPECT_EQ(split_token(&cursor, ""), nullptr);
  EXPECT_EQ(cursor, text + 5);
}

TEST(IsDelimiter, OnlyTheCharactersOfTheSet) {
  EXPECT_TRUE(is_delimiter(" \t", ' '));
  EXPECT_TRUE(is_delimiter(" \t", '\t'));
  EXPECT_FALSE(is_delimiter(" \t", 'a'));
  // The NUL that closes the set is not a member of it. split_token relies on this: its first loop
  // has no other check for the end of the text, and a match on NUL would carry the cursor beyond
  // the buffer.
  EXPECT_FALSE(is_delimiter(" \t", '\0'));
  EXPECT_FALSE(is_delimiter("", ' '));
  EXPECT_FALSE(is_delimiter(nullptr, ' '));
}

}  // namespace
}  // namespace mok
