// Text from outside (paths the user named) made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace mok {

// The text with every byte below 0x20 and 0x7F written as \xHH (lower-case hex), so that no
// control byte reaches the terminal raw; every other byte stays as it is.
std::string escape_control_bytes(std::string_view text);

}  // namespace mok
