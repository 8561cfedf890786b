#include "os/whole_number.h"

#include <algorithm>

namespace mok {

std::optional<unsigned long long> whole_number(std::string_view s, std::size_t max_digits) {
  // 19 digits are below 2^64; a twentieth could overflow.
  if (s.empty() || s.size() > std::min<std::size_t>(max_digits, 19)) return std::nullopt;
  unsigned long long v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

}  // namespace mok
