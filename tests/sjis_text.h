// Expected texts for tests, written in UTF-8 and turned into the bytes that mok writes.
#pragma once

#include <iconv.h>

#include <cstdlib>
#include <string>

namespace mok {

// The Shift_JIS (code page 932) bytes of a UTF-8 text, by the system's iconv; aborts on a text
// that has no such bytes, since that is a fault of the test itself.
inline std::string sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  if (iconv(cd, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1)) std::abort();
  iconv_close(cd);
  out.resize(out.size() - to_left);
  return out;
}

// A text as the console writes it: each line feed as CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The parameter error's text on standard output, as the machine writes it (the C locale).
inline std::string param_error_text() {
  return crlf(sjis("パラメータが違いますよ～ん\n"));
}

}  // namespace mok
