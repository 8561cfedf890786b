// Ending the run from deep inside it.
//
// The program ends its run from several depths (the help screen inside the option parser, the
// settings file that cannot be opened, the graphics library's own error).  Each of those calls
// end_run(), which unwinds to the entry point; there the display file is written and the process
// exits with the status.  Unwinding rather than calling exit() keeps the whole run usable
// in-process, by tests and fuzzers.
#pragma once

namespace mok {

struct run_exit {
  int status;
};

[[noreturn]] inline void end_run(int status) {
  throw run_exit{status};
}

}  // namespace mok
