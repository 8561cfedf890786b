#include "os/fresh_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace mok {

void make_pages_now(void* start, std::size_t bytes) {
#ifdef __linux__
  // The value of Linux 5.14's MADV_POPULATE_WRITE, for C libraries whose headers predate it.
  constexpr int populate_write = 23;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t end = (begin + bytes) / page * page;
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, populate_write);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace mok
