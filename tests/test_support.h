// What the tests, the benchmarks and the fuzz targets share: one fixed date, a sink for text
// nobody reads, and the texts mok prints that several tests look for.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace mok::testing {

// Tuesday, 7 March 1995, at noon: the day every run in a test, benchmark or fuzz target paints on.
inline std::tm fixed_date() {
  std::tm t{};
  t.tm_year = 95;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_wday = 2;
  t.tm_hour = 12;
  return t;
}

// /dev/null as a stream, for a console whose text is not looked at.
inline std::FILE* null_output() {
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

}  // namespace mok::testing
