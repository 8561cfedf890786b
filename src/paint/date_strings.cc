// STUB
#include "paint/date_strings.h"
namespace mok {
const char* const english_weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const japanese_weekday_names[7] = {"", "", "", "", "", "", ""};
void format_date_strings(date_strings&, const std::tm&) {}
void expand_date_token(char*, const date_strings&) {}
}  // namespace mok
