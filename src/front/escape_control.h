// Text from outside (paths the user named, arguments, names read from files) made safe to show
// on a terminal.
#pragma once

#include <string>
#include <string_view>

#include "os/text_encoding.h"

namespace mok {

// Outside bytes, to be written as they are to a terminal that reads charset, with every byte
// that would reach it as a control written \xHH (lower-case hex): each byte below 0x20 and 0x7F,
// and the C1 controls as that terminal reads them:
// - single_byte: every byte 0x80 to 0x9F (an 8-bit terminal takes 0x9B for CSI, also where it
//   would begin a Shift_JIS pair);
// - shift_jis: such a byte where it is no part of a lead and trail pair;
// - utf8: both bytes of U+0080 to U+009F, and every byte that is no part of well-formed UTF-8.
// Every other byte, the backslash among them, stays as it is.
std::string escape_control_bytes(std::string_view text, locale_charset charset);

// Text as the options read it, Shift_JIS or bytes that are none, as a console writing charset
// shows it: for UTF-8 converted, each byte that begins no Shift_JIS character as \xHH; then
// escaped as above.
std::string shown_sjis_text(std::string_view sjis, locale_charset charset);

}  // namespace mok
