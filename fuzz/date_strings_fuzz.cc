// The six date strings from arbitrary times, years 1 to far beyond 9999, and from calendar
// fields of any value, then the date token of an arbitrary label.  Every string stays within
// its buffer; a date of years 1 to 9999 is written exactly in its form.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "paint/date_strings.h"
#include "paint/label.h"

namespace {

int take_int(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) v |= uint32_t{*data} << (8 * i);
  return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  if (size < 1) return 0;
  const bool from_fields = data[0] & 1;
  ++data;
  --size;
  std::tm today{};
  if (from_fields) {
    today.tm_year = take_int(data, size);
    today.tm_mon = take_int(data, size);
    today.tm_mday = take_int(data, size);
    today.tm_wday = take_int(data, size);
  } else {
    today = fuzzing::date_of(fuzzing::take_time(data, size));
  }
  date_strings dates;
  format_date_strings(dates, today);
  for (const char* text : dates.text) {
    if (strnlen(text, date_string_size) == date_string_size) std::abort();
  }

  const long year = today.tm_year + 1900L;
  if (year >= 1 && year <= 9999 && today.tm_mon >= 0 && today.tm_mon <= 11 && today.tm_mday >= 1 &&
      today.tm_mday <= 31 && today.tm_wday >= 0 && today.tm_wday <= 6) {
    char expected[64];
    std::snprintf(expected, sizeof expected, " %04ld/%02d/%02d(%s) ", year, today.tm_mon + 1,
                  today.tm_mday, english_weekday_names[today.tm_wday]);
    if (std::strcmp(dates.text[3], expected) != 0) std::abort();
    std::snprintf(expected, sizeof expected, " %04ld.%02d.%02d(%s) ", year, today.tm_mon + 1,
                  today.tm_mday, japanese_weekday_names[today.tm_wday]);
    if (std::strcmp(dates.text[4], expected) != 0) std::abort();
  }

  char label[label_size] = {};
  std::memcpy(label, data, size < label_size - 1 ? size : label_size - 1);
  expand_date_token(label, dates);
  if (strnlen(label, label_size) == label_size) std::abort();
  return 0;
}
