#include "front/daily.h"

#include <cstdio>

namespace mok {

std::string calendar_date(const std::tm& when) {
  // Years beyond four digits still make a date the reader takes for no date, never a wrong one.
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", when.tm_year + 1900LL, when.tm_mon + 1,
                when.tm_mday);
  return text;
}

daily_step daily_choice(const display_reading& display, const std::tm& today,
                        bool settings_found) {
  const bool painted_today = display.what == display_reading::result::picture &&
                             display.chunks.painted_on == calendar_date(today);
  return !painted_today && settings_found ? daily_step::paint : daily_step::show;
}

}  // namespace mok
