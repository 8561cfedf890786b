// Running another program for its answer (tmux telling its clients): an argument vector with no
// shell between, a deadline and a bound on what it prints.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mok {

// The standard output of the program argv names (argv[0] looked for on PATH), run with standard
// input and error on /dev/null; nothing where it cannot be started, does not exit with status 0
// within `limit`, or prints more than max_output bytes.  A program still running at the deadline,
// or printing past the bound, is killed and reaped: the run never waits longer than `limit`.
std::optional<std::string> run_program(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit, std::size_t max_output);

}  // namespace mok
