// Base64 read back, for the tests and fuzz targets that check what mok sends a terminal: strict,
// so that a stray character, a short group or padding in the middle is a fault found, not data
// skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mok::testing {

// The bytes, or nothing where the text is not whole groups of four of the standard alphabet with
// at most two '=' closing the last.
inline std::optional<std::string> decode_base64(std::string_view text) {
  const auto value = [](char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned long group = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        if (i + 4 != text.size() || k < 2) return std::nullopt;
        ++pad;
        group <<= 6;
        continue;
      }
      const int d = value(c);
      if (d < 0 || pad > 0) return std::nullopt;
      group = group << 6 | static_cast<unsigned long>(d);
    }
    out += static_cast<char>(group >> 16 & 0xFF);
    if (pad < 2) out += static_cast<char>(group >> 8 & 0xFF);
    if (pad < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

}  // namespace mok::testing
