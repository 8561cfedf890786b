// --help and --version, the two options every Linux command answers, looked at before anything
// else in the run.
#pragma once

#include <optional>
#include <string>

namespace mok {

// What the first --help or --version on the command line asks to print, or nothing when the
// command line holds neither.  Only whole arguments count, and only those of the command line.
std::optional<std::string> long_option_text(int argc, const char* const* argv);

// What the command line asks of --show: not at all, the show alone, or --show among other
// arguments, which it does not take.
enum class show_request { none, show, misused };
show_request show_option(int argc, const char* const* argv);

}  // namespace mok
