// Asking the console's terminal a question and reading its answer without losing what the user
// types meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mok {

// Takes the answer wanted out of what the terminal sent (the bytes before its answer to the
// attributes request), leaving the rest, which is typed input: the answer, or nothing where
// it is not there.
using answer_taker = std::function<std::optional<std::string>(std::string& received)>;

// Sends `query` and then a request for the primary device attributes (ESC [ c, which every
// terminal answers, after whatever it answers before) to the terminal whose device number is
// `console_device`, with its echo and line editing off, and reads what comes until the answer to
// the attributes or `limit`.  `take` picks its answer out; every other byte read is handed back
// as typed input (TIOCSTI), in order.  Asked only where nothing is lost: the terminal is the
// process's controlling terminal, the process is in its foreground, nothing typed is waiting
// (else nothing is sent), and the kernel lets input be handed back (dev.tty.legacy_tiocsti,
// since Linux 6.2, may forbid it).  Signals are held meanwhile, so none leaves the terminal
// without its echo.  Nothing where it was not asked or no answer came.
std::optional<std::string> ask_terminal(uint64_t console_device, const std::string& query,
                                        const answer_taker& take, std::chrono::milliseconds limit);

}  // namespace mok
