/*
 * Checks how a date is written out as text, and how that text, the state of the display and the
 * presence of settings decide between painting and showing. The tests pass fixed dates, so the
 * clock has no say in the result.
 */
#include "front/daily.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

// std::tm counts years from 1900 and months from 0, so 2026, 12, 20 is stored as 126, 11, 20. The
// fields not set here stay zero.
std::tm day(int year, int month, int mday) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = mday;
  return t;
}

TEST(Daily, CalendarDate) {
  EXPECT_EQ(calendar_date(day(2026, 12, 20)), "2026-12-20");
  EXPECT_EQ(calendar_date(day(1995, 3, 7)), "1995-03-07");
  // A year below 1000 is padded to four digits, which keeps the text at ten characters.
  EXPECT_EQ(calendar_date(day(999, 1, 1)), "0999-01-01");
}

// Paint only where the display was not painted today and there is something to paint it from.
TEST(Daily, PaintsOnceADayWhereThereAreSettings) {
  using r = display_reading::result;
  const struct {
    r what;
    const char* painted_on;
    bool settings;
    daily_step step;
    const char* why;
  } cases[] = {
      {r::picture, "2026-12-20", true, daily_step::show, "painted today"},
      {r::picture, "2026-12-20", false, daily_step::show, "painted today, no settings"},
      {r::picture, "2026-12-19", true, daily_step::paint, "painted yesterday"},
      {r::picture, "2027-12-20", true, daily_step::paint, "another year's day"},
      {r::picture, "", true, daily_step::paint, "an older file, of no known day"},
      {r::absent, "", true, daily_step::paint, "no display yet"},
      {r::not_a_picture, "", true, daily_step::paint, "no picture of mok's"},
      {r::picture, "2026-12-19", false, daily_step::show, "no settings file"},
      {r::absent, "", false, daily_step::show, "nothing at all"},
  };
  for (const auto& c : cases) {
    display_reading d;
    d.what = c.what;
    d.chunks.painted_on = c.painted_on;
    EXPECT_EQ(daily_choice(d, day(2026, 12, 20), c.settings), c.step) << c.why;
  }
}

}  // namespace
}  // namespace mok
