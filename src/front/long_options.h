// --help and --version, the two options every Linux command answers, looked at before anything
// else in the run.
#pragma once

#include <optional>
#include <string>

namespace mok {

// What the first --help or --version on the command line asks to print, or nothing when the
// command line holds neither.  Only whole arguments count, and only those of the command line.
std::optional<std::string> long_option_text(int argc, const char* const* argv);

// What the command line asks of --show and --daily: neither, one of them alone, or the first of
// them among other arguments, which neither takes.
enum class show_request { none, show, daily, show_misused, daily_misused };
show_request show_option(int argc, const char* const* argv);

}  // namespace mok
