// The date a marker label can carry, and the substitution of its token.
#include "paint/date_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/font.h"
#include "paint/label.h"

namespace mok {

const char* const english_weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// One kanji each, in Shift_JIS.
const char* const japanese_weekday_names[7] = {
    "\x93\xfa",  // 日
    "\x8c\x8e",  // 月
    "\x89\xce",  // 火
    "\x90\x85",  // 水
    "\x96\xd8",  // 木
    "\x8b\xe0",  // 金
    "\x93\x79",  // 土
};

namespace {

const char* weekday_name(const char* const* names, int wday) {
  return wday >= 0 && wday < 7 ? names[wday] : "";
}

// Length of a text in a buffer of the given size; a buffer without its NUL counts as full, its
// last byte kept for the terminator.
std::size_t length_in_buffer(const char* text, std::size_t size) {
  return std::min(::strnlen(text, size), size - 1);
}

}  // namespace

void format_date_strings(date_strings& out, const std::tm& today) {
  // Widened so that no field of an odd calendar time can overflow on the way.
  const long year = today.tm_year + 1900L;
  const long month = today.tm_mon + 1L;
  const long day = today.tm_mday;
  const char* english = weekday_name(english_weekday_names, today.tm_wday);
  const char* japanese = weekday_name(japanese_weekday_names, today.tm_wday);

  // Strings 1 and 2 take no weekday; the name passed to them is simply not read.
  const struct {
    const char* format;
    const char* weekday;
  } forms[date_string_count] = {
      {" %04ld.%02ld.%02ld ", ""},           {" %04ld/%02ld/%02ld ", ""},
      {" %04ld.%02ld.%02ld(%s) ", english},  {" %04ld/%02ld/%02ld(%s) ", english},
      {" %04ld.%02ld.%02ld(%s) ", japanese}, {" %04ld/%02ld/%02ld(%s) ", japanese},
  };
  // A year of more than four digits is cut at the end of the buffer.
  for (int i = 0; i < date_string_count; ++i) {
    std::snprintf(out.text[i], date_string_size, forms[i].format, year, month, day,
                  forms[i].weekday);
  }
}

void expand_date_token(char* label, const date_strings& dates) {
  if (!label) return;
  const std::size_t length = length_in_buffer(label, label_size);

  // Only the first "%D" counts; a malformed token there leaves the label as typed.
  std::size_t p = 0;
  while (p + 1 < length && !(label[p] == '%' && label[p + 1] == 'D')) ++p;
  if (p + 1 >= length) return;
  // A token cut short by the end of the text fails one of its two tests anyway.
  if (p + 3 >= length) return;
  const char digit = label[p + 2];
  if (digit < '1' || digit > '6') return;
  if (label[p + 3] != '%') return;

  // The whole result first, then as much of it as the label holds.
  const char* date = dates.text[digit - '1'];
  const std::size_t date_length = length_in_buffer(date, date_string_size);
  const std::size_t tail = p + 4;
  char result[label_size + date_string_size];
  std::memcpy(result, label, p);
  std::memcpy(result + p, date, date_length);
  std::memcpy(result + p + date_length, label + tail, length - tail);
  std::size_t result_length = p + date_length + (length - tail);

  if (result_length > label_size - 1) {
    result_length = whole_characters_within(result, result_length, label_size - 1);
  }
  std::memcpy(label, result, result_length);
  label[result_length] = '\0';
}

}  // namespace mok
