// Arbitrary bytes through the console's text output: converted from Shift_JIS to UTF-8 the
// output is always valid UTF-8 with the text's line feeds, unconverted it is the text with each
// line feed as CR LF, and outside text escaped for a terminal's character set puts no control
// byte on that terminal, and in UTF-8 is valid UTF-8.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/escape_control.h"
#include "fuzz_support.h"
#include "os/console.h"

namespace {

// What the console writes for text.
std::string printed(const std::string& text, mok::locale_charset charset) {
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  if (out == nullptr) std::abort();
  {
    mok::console con(-1, out, charset);
    con.print(text.c_str());
    con.flush();
  }
  std::fclose(out);
  std::string result(buffer, length);
  std::free(buffer);
  return result;
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing past
// U+10FFFF.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = c << 6 | (t & 0x3F);
    }
    if ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// True when a terminal that reads charset finds a control (C0, DEL or C1) in text.
bool steers(const std::string& text, mok::locale_charset charset) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (b < 0x20 || b == 0x7F) return true;
    switch (charset) {
      case mok::locale_charset::single_byte:
        if (b >= 0x80 && b <= 0x9F) return true;
        break;
      case mok::locale_charset::shift_jis:
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) &&
            ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC))) {
          ++i;  // a pair, whatever its bytes
        } else if (b >= 0x80 && b <= 0x9F) {
          return true;
        }
        break;
      case mok::locale_charset::utf8:
        if (b == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
        break;
    }
  }
  return false;
}

// The text with each line feed as CR LF.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // print takes a NUL-terminated text: the input up to its first NUL.
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));

  if (printed(text, mok::locale_charset::single_byte) != with_crlf(text)) std::abort();

  const std::string utf8 = printed(text, mok::locale_charset::utf8);
  if (!valid_utf8(utf8)) std::abort();
  size_t line_feeds = 0;
  for (const char c : utf8) line_feeds += c == '\n';
  size_t expected_feeds = 0;
  for (const char c : text) expected_feeds += c == '\n';
  if (line_feeds != expected_feeds) std::abort();

  // Outside text is not converted; the argument (read as Shift_JIS) is, for UTF-8.  Neither may
  // steer the terminal, and without a control byte in it the text stays as it was.
  for (const auto charset : {mok::locale_charset::single_byte, mok::locale_charset::shift_jis,
                             mok::locale_charset::utf8}) {
    const std::string escaped = mok::escape_control_bytes(text, charset);
    if (steers(escaped, charset)) std::abort();
    const bool harmless =
        !steers(text, charset) && (charset != mok::locale_charset::utf8 || valid_utf8(text));
    if (harmless && escaped != text) std::abort();
    const std::string shown = mok::shown_sjis_text(text, charset);
    if (steers(shown, charset)) std::abort();
    if (charset == mok::locale_charset::utf8 && !(valid_utf8(escaped) && valid_utf8(shown))) {
      std::abort();
    }
  }
  return 0;
}
