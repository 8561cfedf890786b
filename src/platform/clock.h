// The machine clock as a local calendar date.
#pragma once

#include <ctime>

namespace mok {

// The clock's local date and weekday (TZ, else the system's zone).
std::tm local_now();

// Where the run asks for the date, so tests can pin it.
using clock_fn = std::tm (*)();

}  // namespace mok
