// Memory the system hands out fresh: its pages are made at the first touch of each, one fault
// a page, which on a virtual machine costs a few microseconds each.
#pragma once

#include <cstddef>

namespace mok {

// Asks the system to make every whole page of [start, start + bytes) at once, writable, as the
// first write to each would (zero where nothing was written, the rest as it is); the bytes
// read the same afterwards.  Only a hint: a system that does not know it (Linux before 5.14)
// makes the pages at their first touch, as before.
void make_pages_now(void* start, std::size_t bytes);

}  // namespace mok
