// A whole number written in decimal digits, as the environment and terminals' files give one.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace mok {

// The value of s where it is one to max_digits decimal digits and nothing else (no sign, no
// blank); else nothing.  max_digits is at most 19, so that the value always fits.
std::optional<unsigned long long> whole_number(std::string_view s, std::size_t max_digits);

}  // namespace mok
