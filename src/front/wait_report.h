// The lines that tell the user a run waited out a bound on the terminal's side and went on
// without the answer, so that a slow start is explained rather than silent.
#pragma once

#include <string>

#include "os/console.h"
#include "terminal/ways/terminal_display.h"

namespace mok {

// One line for each wait that ran out, kitty's first.
std::string wait_report(const terminal_waits& waits);

// The same lines on standard error.
void report_waits(console& con, const terminal_waits& waits);

}  // namespace mok
