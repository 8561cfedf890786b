/*
 * Checks the six date forms against literal bytes, and the replacement of a date token inside a
 * label. The form tests build a calendar time by hand, also with fields far outside the calendar,
 * and compare what the formatter leaves in its buffers. The token tests share one date, Tuesday 7
 * March 1995, and pass each label through a buffer with guard bytes behind it, so that a wrong
 * text and a write past the end both show.
 */
#include "paint/date_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "paint/label.h"

namespace mok {
namespace {

// Takes the date as people write it and shifts it to what std::tm counts from: 1995 becomes 95 and
// March becomes 2. The weekday is stored as given and not worked out from the date, since the
// formatter reads tm_wday alone.
std::tm date(int year, int month, int day, int wday) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = wday;
  return t;
}

date_strings formatted(const std::tm& t) {
  date_strings d;
  format_date_strings(d, t);
  return d;
}

// Shift_JIS weekday kanji.
const std::string sjis_tue = "\x89\xce";  // 火
const std::string sjis_sat = "\x93\x79";  // 土

struct date_case {
  const char* what;
  std::tm today;
  const char* expected[date_string_count];
};

TEST(DateStrings, AllSixFormsForFixedDates) {
  const std::string tue = sjis_tue, sat = sjis_sat;
  // The cases below hold only the pointers that c_str() gives, so these strings need names that
  // outlive the loop.
  const std::string e5_tue = " 1995.03.07(" + tue + ") ", e6_tue = " 1995/03/07(" + tue + ") ";
  const std::string e5_sat = " 2002.01.05(" + sat + ") ", e6_sat = " 2002/01/05(" + sat + ") ";
  const std::string e5_big = " 10000.12.31(" + tue + ") ";
  const date_case cases[] = {
      {"Tuesday 7 March 1995",
       date(1995, 3, 7, 2),
       {" 1995.03.07 ", " 1995/03/07 ", " 1995.03.07(Tue) ", " 1995/03/07(Tue) ", e5_tue.c_str(),
        e6_tue.c_str()}},
      {"Saturday 5 January 2002",
       date(2002, 1, 5, 6),
       {" 2002.01.05 ", " 2002/01/05 ", " 2002.01.05(Sat) ", " 2002/01/05(Sat) ", e5_sat.c_str(),
        e6_sat.c_str()}},
      {"a year before 1000 keeps four digits",
       date(987, 10, 9, 0),
       {" 0987.10.09 ", " 0987/10/09 ", " 0987.10.09(Sun) ", " 0987/10/09(Sun) ",
        " 0987.10.09(\x93\xfa) ", " 0987/10/09(\x93\xfa) "}},
      {"a five-digit year still fits",
       date(10000, 12, 31, 2),
       {" 10000.12.31 ", " 10000/12/31 ", " 10000.12.31(Tue) ", " 10000/12/31(Tue) ",
        e5_big.c_str(), " 10000/12/31(\x89\xce) "}},
  };
  for (const date_case& c : cases) {
    const date_strings d = formatted(c.today);
    for (int n = 0; n < date_string_count; ++n) {
      EXPECT_EQ(std::string(d.text[n]), c.expected[n]) << c.what << ", string " << n + 1;
    }
  }
  // The lengths the labels are laid out by, for a four-digit year.
  const date_strings d = formatted(date(1995, 3, 7, 2));
  // Ten bytes of date between two blanks make 12. The bracketed weekday adds five bytes in English
  // and four in Japanese, where the one kanji takes two.
  const size_t lengths[date_string_count] = {12, 12, 17, 17, 16, 16};
  for (int n = 0; n < date_string_count; ++n) EXPECT_EQ(std::strlen(d.text[n]), lengths[n]);
}

TEST(DateStrings, EveryWeekdayHasItsNames) {
  const char* english[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // 日 月 火 水 木 金 土
  const char* japanese[7] = {"\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85",
                             "\x96\xd8", "\x8b\xe0", "\x93\x79"};
  for (int wday = 0; wday < 7; ++wday) {
    // 5 March 1995 was a Sunday, so day 5 + wday falls on weekday wday, and the days run from 5 to
    // 11, with one digit and with two.
    const date_strings d = formatted(date(1995, 3, 5 + wday, wday));
    const std::string day = std::to_string(5 + wday);
    const std::string dd = day.size() == 1 ? "0" + day : day;
    EXPECT_EQ(std::string(d.text[3]), " 1995/03/" + dd + "(" + english[wday] + ") ");
    EXPECT_EQ(std::string(d.text[4]), " 1995.03." + dd + "(" + japanese[wday] + ") ");
  }
}

TEST(DateStrings, OddCalendarTimesStayInTheirBuffers) {
  std::tm extremes[3] = {date(1995, 3, 7, 2), date(1995, 3, 7, 2), date(1995, 3, 7, 2)};
  // The year printed is tm_year + 1900, here 2147485547, which no longer fits an int.
  extremes[0].tm_year = INT_MAX;
  extremes[1].tm_year = INT_MIN;
  extremes[1].tm_mon = INT_MAX;
  extremes[1].tm_mday = INT_MIN;
  extremes[2].tm_wday = 7;
  for (const std::tm& t : extremes) {
    date_strings d;
    // Overwrites the zeros the struct starts with, so that a NUL found below must have been
    // written by the formatter.
    std::memset(d.text, 'x', sizeof d.text);
    format_date_strings(d, t);
    for (int n = 0; n < date_string_count; ++n) {
      EXPECT_NE(std::memchr(d.text[n], '\0', date_string_size), nullptr) << n;
      EXPECT_EQ(d.text[n][0], ' ') << n;
    }
  }
  // A year too long for the buffer is cut at its end.
  const date_strings d = formatted(extremes[0]);
  // A blank, ten digits of year, ".03.07", the bracket and one letter make 19 bytes, all that a
  // 20-byte buffer holds beside its NUL.
  EXPECT_EQ(std::string(d.text[2]), " 2147485547.03.07(T");
  // A weekday outside the week prints no name.
  EXPECT_EQ(std::string(formatted(extremes[2]).text[4]), " 1995.03.07() ");
}

// A label buffer with guard bytes after it, to show that nothing is written past its end.
struct guarded_label {
  char bytes[label_size + 16];

  // The label part is zeroed first, so a text shorter than label_size ends in a NUL. A text of
  // exactly label_size bytes fills it and leaves none, which the last test relies on; a longer one
  // would run into the guard.
  explicit guarded_label(const std::string& text) {
    std::memset(bytes, 0, label_size);
    std::memset(bytes + label_size, 0x5a, sizeof bytes - label_size);
    std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
  }
  bool guard_intact() const {
    for (size_t i = label_size; i < sizeof bytes; ++i) {
      if (bytes[i] != 0x5a) return false;
    }
    return true;
  }
};

class DateToken : public ::testing::Test {
 protected:
  void SetUp() override { format_date_strings(dates, date(1995, 3, 7, 2)); }

  std::string expanded(const std::string& text) {
    guarded_label label(text);
    expand_date_token(label.bytes, dates);
    EXPECT_TRUE(label.guard_intact()) << text;
    // The search for the NUL stops at label_size, so a label left without one is not read on into
    // the guard.
    return std::string(label.bytes, std::find(label.bytes, label.bytes + label_size, '\0'));
  }

  date_strings dates;
};

// The malformed tokens must come back unchanged. "%Dx%D2%" keeps its good second token because the
// search ends at the first "%D", while in "%%D4%" the first pair is "%%", so the token is found
// one byte later. Text after a replaced token is copied without another look, which leaves the
// second token of "%D2%%D1%" standing.
TEST_F(DateToken, ReplacesOnlyTheFirstWellFormedToken) {
  const std::string d2 = dates.text[1], d6 = dates.text[5];
  const struct {
    const char* label;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"XYZ", "XYZ"},
      {"ab%D", "ab%D"},
      {"ab%D1", "ab%D1"},
      {"%D7%", "%D7%"},
      {"%D0%", "%D0%"},
      {"%D1x", "%D1x"},
      {"%d1%", "%d1%"},
      {"%Dx%D2%", "%Dx%D2%"},
      {"%D2%%D1%", d2 + "%D1%"},
      {"%D6%", d6},
      {"%%D4%", "% 1995/03/07(Tue) "},
      {"ab%D3%cd", "ab 1995.03.07(Tue) cd"},
      {"%D1%%D1%", " 1995.03.07 %D1%"},
      {"\x89\xce%D5%", "\x89\xce 1995.03.07(\x89\xce) "},
  };
  for (const auto& c : cases) EXPECT_EQ(expanded(c.label), c.expected) << c.label;
}

// The limit is 127 bytes. 123 letters leave room for four bytes of the date. 114 letters and the
// 12 bytes up to the bracket make 126, so the kanji's second byte would be the 128th and the whole
// pair goes. One letter, 12 bytes of date and 57 pairs make exactly 127, so only the 58th pair is
// lost.
TEST_F(DateToken, LongResultIsCutWithoutSplittingAPair) {
  // With both bytes alike, the byte at the cut cannot tell whether it begins or ends a pair; that
  // depends on the bytes before it.
  const std::string pair = "\x89\x89";  // its second byte looks like a first byte too
  std::string pairs_58;
  for (int i = 0; i < 58; ++i) pairs_58 += pair;
  const struct {
    const char* what;
    std::string label;
    std::string expected;
  } cases[] = {
      {"an ASCII cut in the date", std::string(123, 'a') + "%D3%", std::string(123, 'a') + " 199"},
      {"a kanji of the date that would straddle the end is left out",
       std::string(114, 'a') + "%D5%" + std::string(9, 'b'),
       std::string(114, 'a') + " 1995.03.07("},
      {"a pair that ends exactly at the last byte is kept", "a%D1%" + pairs_58,
       "a 1995.03.07 " + pairs_58.substr(0, 114)},
      {"the longest label that still fits whole", std::string(110, 'a') + "%D3%",
       std::string(110, 'a') + " 1995.03.07(Tue) "},
  };
  for (const auto& c : cases) {
    // Guards the case itself: a text of 128 bytes would have no NUL, and a longer one would
    // overwrite the guard bytes.
    ASSERT_LE(c.label.size(), size_t{label_size - 1}) << c.what;
    const std::string got = expanded(c.label);
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_LE(got.size(), size_t{label_size - 1}) << c.what;
  }
}

TEST_F(DateToken, BufferWithoutItsNulIsNotReadPastItsEnd) {
  // 124 letters and the token fill all 128 bytes. The text then counts as 127 bytes long, the
  // token's closing "%" lies outside it, and the label stays as it was.
  guarded_label label(std::string(label_size - 4, 'a') + "%D1%");
  expand_date_token(label.bytes, dates);
  EXPECT_EQ(std::string(label.bytes, label_size), std::string(label_size - 4, 'a') + "%D1%");
  EXPECT_TRUE(label.guard_intact());
  expand_date_token(nullptr, dates);
}

}  // namespace
}  // namespace mok
