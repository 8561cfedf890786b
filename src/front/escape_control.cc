/*
 * Walks text one character at a time, as the given charset divides it, and copies each character
 * whole or writes all its bytes as \xHH. Shift_JIS text bound for a UTF-8 terminal is converted
 * first and then takes the same walk.
 */
#include "front/escape_control.h"

namespace mok {

namespace {

void append_escaped(unsigned char byte, std::string& out) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  // The high half of the byte comes first: 0x1b gives 1, then b.
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

bool is_c0_or_delete(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

bool is_c1(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9f;
}

bool is_sjis_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

bool is_sjis_trail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7e) || (byte >= 0x80 && byte <= 0xfc);
}

// The bytes of the well-formed UTF-8 character at the start of text, or 0 when none is there.
std::size_t utf8_character_at(std::string_view text) {
  // Reads text[0], so text must not be empty; the caller's loop condition sees to that.
  const std::size_t n = utf8_sequence_length(static_cast<unsigned char>(text[0]));
  if (n == 0 || n > text.size()) return 0;
  utf8_checker check;
  for (std::size_t i = 0; i < n; ++i) {
    if (!check.add(static_cast<unsigned char>(text[i]))) return 0;
  }
  return n;
}

}  // namespace

std::string escape_control_bytes(std::string_view text, locale_charset charset) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t n = 1;  // the bytes that go out together, as one character
    bool escape = is_c0_or_delete(byte);
    if (byte >= 0x80) {
      switch (charset) {
        case locale_charset::single_byte:
          escape = is_c1(byte);
          break;
        case locale_charset::shift_jis:
          if (is_sjis_lead(byte) && i + 1 < text.size() &&
              is_sjis_trail(static_cast<unsigned char>(text[i + 1]))) {
            // Both bytes go out raw. In 0x81 0x9b the second looks like a C1 control, but escaping
            // it would split the pair.
            n = 2;
          } else {
            escape = is_c1(byte);
          }
          break;
        case locale_charset::utf8:
          n = utf8_character_at(text.substr(i));
          // U+0080 to U+009F are 0xC2 and the C1 byte.
          escape = n == 0 || (byte == 0xc2 && is_c1(static_cast<unsigned char>(text[i + 1])));
          // A byte that is no part of a character is escaped alone, and the walk still moves on.
          if (n == 0) n = 1;
          break;
      }
    }
    for (std::size_t k = i; k < i + n; ++k) {
      if (escape) {
        append_escaped(static_cast<unsigned char>(text[k]), out);
      } else {
        out += text[k];
      }
    }
    i += n;
  }
  return out;
}

std::string shown_sjis_text(std::string_view sjis, locale_charset charset) {
  if (charset != locale_charset::utf8) return escape_control_bytes(sjis, charset);
  // The \xHH that append_escaped writes during conversion is printable ASCII, so the second pass
  // leaves it as it is.
  return escape_control_bytes(sjis_to_utf8(sjis, append_escaped), charset);
}

}  // namespace mok
