// Waiting on one descriptor, never past a deadline.
#pragma once

#include <chrono>

namespace mok {

// What a descriptor is waited on for.
enum class ready_for { reading, writing };

// Whether fd became ready to read or to write before the deadline; a hang-up or an error on it
// counts as ready, so that the read or write that follows sees it.  An interrupted wait goes on
// to the same deadline.
bool wait_ready(int fd, ready_for what, std::chrono::steady_clock::time_point deadline);

}  // namespace mok
