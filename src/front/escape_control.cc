/*
 * Walks text a character at a time in the terminal's charset, since 0x9B is a control alone but
 * not as a Shift_JIS trail byte.
 */
#include "front/escape_control.h"

#include "os/control_bytes.h"

namespace mok {

namespace {

void append_escaped(unsigned char byte, std::string& out) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

}  // namespace

std::string escape_control_bytes(std::string_view text, locale_charset charset) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const text_character c = character_at(text.substr(i), charset);
    // A control of several bytes gets an escape for each: U+009B in UTF-8 becomes \xc2\x9b.
    for (std::size_t k = i; k < i + c.size; ++k) {
      if (c.control) {
        append_escaped(static_cast<unsigned char>(text[k]), out);
      } else {
        out += text[k];
      }
    }
    i += c.size;
  }
  return out;
}

std::string shown_sjis_text(std::string_view sjis, locale_charset charset) {
  if (charset != locale_charset::utf8) return escape_control_bytes(sjis, charset);
  // Escapes added while converting are printable ASCII, so the second pass keeps them unchanged.
  return escape_control_bytes(sjis_to_utf8(sjis, append_escaped), charset);
}

}  // namespace mok
