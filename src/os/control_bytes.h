// Which bytes of outside text a terminal would take as controls: the rule that diagnostics are
// escaped by and that names sent inside an escape sequence are checked against.
#pragma once

#include <cstddef>
#include <string_view>

#include "os/text_encoding.h"

namespace mok {

// The character at the start of text (not empty) as a terminal reading charset takes it: its
// bytes, which go out together, and whether it is a control there.  Controls are each byte
// below 0x20 and 0x7F, and the C1 controls as that terminal reads them:
// - single_byte: every byte 0x80 to 0x9F (an 8-bit terminal takes 0x9B for CSI, also where it
//   would begin a Shift_JIS pair);
// - shift_jis: such a byte where it is no part of a lead and trail pair;
// - utf8: both bytes of U+0080 to U+009F, and every byte that is no part of well-formed UTF-8.
struct text_character {
  std::size_t size = 1;
  bool control = false;
};
text_character character_at(std::string_view text, locale_charset charset);

// True when some byte of text would reach a terminal reading charset as a control.
bool holds_control(std::string_view text, locale_charset charset);

}  // namespace mok
