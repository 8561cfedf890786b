// Shift_JIS and UTF-8 by iconv.  glibc's CP932 is the machine's own table: it maps both
// U+301C and U+FF5E to the wave dash 0x81 0x60, as a Japanese input method on Linux may type
// either.
#include "os/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>

namespace mok {

locale_charset user_locale_charset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return locale_charset::single_byte;
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  if (codeset == "UTF-8") return locale_charset::utf8;
  // glibc's name for ja_JP.SJIS, and the names other systems give the same code.
  for (const char* name : {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "SHIFT_JISX0213"}) {
    if (codeset == name) return locale_charset::shift_jis;
  }
  return locale_charset::single_byte;
}

namespace {

const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

// The geta mark 〓, which stands for a character that has no code.
const char geta_mark[] = "\x81\xac";

// What a byte that is no Shift_JIS shows as in UTF-8.
const char replacement_character[] = "\xef\xbf\xbd";

// Runs iconv over text into out.  Where it meets what it cannot convert, mark(at, out) puts in
// what stands for it and the conversion goes on skip(at, bytes left) bytes later.
template <typename Mark, typename Skip>
void convert(iconv_t cd, std::string_view text, Mark mark, Skip skip, std::string& out) {
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char buffer[512];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &in_left, &to, &to_left);
    out.append(buffer, sizeof buffer - to_left);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      mark(in, out);
      const std::size_t step = skip(in, in_left);
      in += step;
      in_left -= step;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool utf8_checker::add(unsigned char b) {
  if (!ok_) return false;
  if (pending_ > 0) {
    if (b < low_ || b > high_) return ok_ = false;
    --pending_;
    low_ = 0x80;
    high_ = 0xBF;
    return true;
  }
  const std::size_t n = utf8_sequence_length(b);
  if (n == 0) return ok_ = false;
  if (n > 1) beyond_ascii_ = true;
  pending_ = static_cast<int>(n) - 1;
  // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
  if (b == 0xE0) low_ = 0xA0;
  if (b == 0xED) high_ = 0x9F;
  if (b == 0xF0) low_ = 0x90;
  if (b == 0xF4) high_ = 0x8F;
  return true;
}

bool is_utf8_beyond_ascii(std::string_view text) {
  utf8_checker check;
  for (char c : text) {
    if (!check.add(static_cast<unsigned char>(c))) return false;
  }
  return check.beyond_ascii();
}

sjis_encoder::sjis_encoder() : cd_(nullptr) {}

sjis_encoder::~sjis_encoder() {
  if (cd_ != nullptr && static_cast<iconv_t>(cd_) != no_iconv) {
    iconv_close(static_cast<iconv_t>(cd_));
  }
}

void sjis_encoder::append(std::string_view utf8, std::string& out) {
  // A character without a Shift_JIS code (or, without the table, any beyond ASCII) is the mark.
  auto skip_character = [](const char* at, std::size_t left) {
    const std::size_t n = utf8_sequence_length(static_cast<unsigned char>(*at));
    return n == 0 || n > left ? 1 : n;
  };
  // The table is loaded on the first text to convert: most runs have none.
  if (cd_ == nullptr) cd_ = iconv_open("CP932", "UTF-8");
  const iconv_t cd = static_cast<iconv_t>(cd_);
  if (cd != no_iconv) {
    convert(
        cd, utf8, [](const char*, std::string& to) { to += geta_mark; }, skip_character, out);
    return;
  }
  for (std::size_t i = 0; i < utf8.size(); i += skip_character(&utf8[i], utf8.size() - i)) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i];
    } else {
      out += geta_mark;
    }
  }
}

std::string utf8_to_sjis(std::string_view utf8) {
  sjis_encoder encoder;
  std::string out;
  encoder.append(utf8, out);
  return out;
}

std::string sjis_to_utf8(std::string_view sjis) {
  return sjis_to_utf8(sjis, [](unsigned char, std::string& out) { out += replacement_character; });
}

std::string sjis_to_utf8(std::string_view sjis, void (*undecodable)(unsigned char, std::string&)) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == no_iconv) return std::string(sjis);
  // A byte that begins no character, or a pair cut short: its mark, then on after the byte.
  std::string out;
  convert(
      cd, sjis,
      [undecodable](const char* at, std::string& to) {
        undecodable(static_cast<unsigned char>(*at), to);
      },
      [](const char*, std::size_t) { return 1; }, out);
  iconv_close(cd);
  return out;
}

std::vector<std::string> arguments_in_sjis(int argc, const char* const* argv,
                                           const std::function<bool()>& utf8_locale) {
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  sjis_encoder encoder;
  for (int a = 0; a < argc && argv[a] != nullptr; ++a) {
    const std::string_view text = argv[a];
    if (a > 0 && is_utf8_beyond_ascii(text) && utf8_locale()) {
      std::string converted;
      encoder.append(text, converted);
      args.push_back(std::move(converted));
    } else {
      args.emplace_back(text);
    }
  }
  return args;
}

}  // namespace mok
