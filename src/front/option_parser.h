// The option parser: the argument list into one layer_settings record.
#pragma once

#include <cstdint>

#include "front/arg_list.h"
#include "front/layer_settings.h"
#include "os/console.h"

namespace mok {

// One byte to its hexadecimal value 0 to 15, letters in either case, or -1.
int16_t hex_digit_value(char c);

// Parses entries 1 to list.count - 1 into settings, stopping at the first malformed one
// (param_error set).  A help option shows the help screen on con and ends the run with status 1.
void parse_options(const arg_list& list, layer_settings& settings, console& con);

}  // namespace mok
