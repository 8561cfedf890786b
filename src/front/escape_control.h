// Text from outside (paths the user named, arguments, names read from files) made safe to show
// on a terminal.
#pragma once

#include <string>
#include <string_view>

#include "os/text_encoding.h"

namespace mok {

// Outside bytes, to be written as they are to a terminal that reads charset, with every byte
// that would reach it as a control (see character_at) written \xHH (lower-case hex).  Every
// other byte, the backslash among them, stays as it is.
std::string escape_control_bytes(std::string_view text, locale_charset charset);

// Text as the options read it, Shift_JIS or bytes that are none, as a console writing charset
// shows it: for UTF-8 converted, each byte that begins no Shift_JIS character as \xHH; then
// escaped as above.
std::string shown_sjis_text(std::string_view sjis, locale_charset charset);

}  // namespace mok
