/*
 * Breaks the current time into local calendar fields.
 */
#include "os/clock.h"

namespace mok {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's struct, not localtime's shared static one.
  localtime_r(&now, &local);
  return local;
}

}  // namespace mok
