// The user line pattern handed to every setlinestyle: one pixel on, three off.  Only USERBIT_LINE
// draws with it.
#pragma once

#include <cstdint>

namespace mok {

constexpr uint16_t user_line_pattern = 0x1111;

}  // namespace mok
