/*
 * Classifies the character at the start of a text by the bytes a terminal of the given charset
 * takes together, and tells whether it is a control. holds_control walks a text by those sizes, so
 * a byte inside a multibyte character is not judged by itself.
 */
#include "os/control_bytes.h"

namespace mok {

namespace {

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
  const std::size_t n = utf8_sequence_length(static_cast<unsigned char>(text[0]));
  if (n == 0 || n > text.size()) return 0;
  utf8_checker check;
  for (std::size_t i = 0; i < n; ++i) {
    if (!check.add(static_cast<unsigned char>(text[i]))) return 0;
  }
  return n;
}

}  // namespace

text_character character_at(std::string_view text, locale_charset charset) {
  const auto byte = static_cast<unsigned char>(text[0]);
  text_character c;
  c.control = is_c0_or_delete(byte);
  if (byte < 0x80) return c;
  switch (charset) {
    case locale_charset::single_byte:
      c.control = is_c1(byte);
      break;
    case locale_charset::shift_jis:
      // 0x83 0x90 is one pair and no control, though both bytes lie in the C1 range; 0x9B before
      // 0x20 makes no pair, so it stands alone as a control.
      if (is_sjis_lead(byte) && text.size() > 1 &&
          is_sjis_trail(static_cast<unsigned char>(text[1]))) {
        c.size = 2;
      } else {
        c.control = is_c1(byte);
      }
      break;
    case locale_charset::utf8:
      c.size = utf8_character_at(text);
      // U+0080 to U+009F are 0xC2 and the C1 byte.
      c.control = c.size == 0 || (byte == 0xc2 && is_c1(static_cast<unsigned char>(text[1])));
      // Size 0 marked ill-formed UTF-8; as size 1 the bad byte is stepped over, where 0 would keep
      // holds_control's index from advancing.
      if (c.size == 0) c.size = 1;
      break;
  }
  return c;
}

bool holds_control(std::string_view text, locale_charset charset) {
  for (std::size_t i = 0; i < text.size();) {
    const text_character c = character_at(text.substr(i), charset);
    if (c.control) return true;
    i += c.size;
  }
  return false;
}

}  // namespace mok
