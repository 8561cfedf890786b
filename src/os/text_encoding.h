// Text between the machine's encoding, Shift_JIS (code page 932), and the UTF-8 of today's
// terminals and editors, by the C library's iconv.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mok {

// How a terminal in the user's locale reads the bytes written to it.
enum class locale_charset {
  single_byte,  // the C locale, and any other that is neither of the two below
  shift_jis,
  utf8,
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG, as the C library reads them).
// The locale is asked and then put back to "C", so that the character routines keep their plain
// ASCII meaning for the rest of the run.
locale_charset user_locale_charset();

// The bytes of the UTF-8 character that begins with lead: 1 to 4, or 0 when lead begins none.
std::size_t utf8_sequence_length(unsigned char lead);

// Checks bytes, one at a time, for well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
class utf8_checker {
 public:
  // False from the first byte that breaks the form on.
  bool add(unsigned char b);
  // True when every byte so far formed whole characters and one of them was beyond ASCII.
  bool beyond_ascii() const { return ok_ && pending_ == 0 && beyond_ascii_; }
  // True while the bytes so far end inside a character.
  bool inside_character() const { return pending_ != 0; }

 private:
  bool ok_ = true;
  bool beyond_ascii_ = false;
  int pending_ = 0;           // continuation bytes still to come
  unsigned char low_ = 0x80;  // the range of the next continuation byte
  unsigned char high_ = 0xBF;
};

// True when text is well-formed UTF-8 and holds at least one byte above 0x7F: text typed in
// UTF-8 rather than in Shift_JIS or plain ASCII.
bool is_utf8_beyond_ascii(std::string_view text);

// Converts well-formed UTF-8 to Shift_JIS; a character that Shift_JIS lacks becomes the geta
// mark (0x81 0xAC), as the machine shows a character it has no code for.
class sjis_encoder {
 public:
  sjis_encoder();
  ~sjis_encoder();
  sjis_encoder(const sjis_encoder&) = delete;
  sjis_encoder& operator=(const sjis_encoder&) = delete;

  // Appends the Shift_JIS bytes of utf8, which holds whole characters only.
  void append(std::string_view utf8, std::string& out);

 private:
  void* cd_;  // iconv_t, opened on first use; (iconv_t)-1 when the C library has no CP932
};

std::string utf8_to_sjis(std::string_view utf8);

// UTF-8 of a Shift_JIS text; a byte that begins no character (or a pair cut short) becomes
// U+FFFD, and the text goes on after it.
std::string sjis_to_utf8(std::string_view sjis);
// The same, but each byte that begins no character is handed to undecodable, which appends what
// stands for it.
std::string sjis_to_utf8(std::string_view sjis, void (*undecodable)(unsigned char, std::string&));

// The command-line arguments as the option parser reads them: in a UTF-8 locale each argument
// that is UTF-8 beyond ASCII is converted to Shift_JIS, every other one is taken as it is.
// Argument 0, the program's path, is never parsed and stays as it is.  utf8_locale is asked
// only where an argument is UTF-8 beyond ASCII, so a run of ASCII arguments loads no locale.
std::vector<std::string> arguments_in_sjis(int argc, const char* const* argv,
                                           const std::function<bool()>& utf8_locale);

}  // namespace mok
