// Today's date in the six forms a marker label can carry, and the token that names one.
#pragma once

#include <ctime>

#include "paint/label.h"

namespace mok {

constexpr int date_string_count = 6;
constexpr int date_string_size = 20;  // at most 19 bytes of text and a NUL

// Date string n (1 to 6) is text[n - 1].
struct date_strings {
  char text[date_string_count][date_string_size] = {};
};

extern const char* const english_weekday_names[7];
extern const char* const japanese_weekday_names[7];  // Shift_JIS

// Fills all six strings from a local calendar date.  A field out of its calendar range is
// printed as it stands and cut at the buffer's end; a weekday outside 0 to 6 has no name.
void format_date_strings(date_strings& out, const std::tm& today);

// Replaces the first well-formed date token %Dn% (n from 1 to 6) in label, a buffer of
// label_size bytes.  Only the first "%D" is looked at.  A result longer than label_size - 1 bytes
// is cut to fit, never in the middle of a Shift_JIS pair.
void expand_date_token(char* label, const date_strings& dates);

}  // namespace mok
