// The machine clock as a local calendar date.
#pragma once

#include <ctime>
#include <functional>

namespace mok {

// The clock's local date and weekday (TZ, else the system's zone).
std::tm local_now();

// Where the run asks for the date: the clock, or a fixed date in tests.
using clock_fn = std::function<std::tm()>;

}  // namespace mok
