// What the fuzz targets share: a console that swallows its output, a graphics object that never
// touches the disk, and a fixed clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"

namespace mok::fuzzing {

inline std::FILE* null_output() {
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

// A Tuesday, 7 March 1995.
inline std::tm fixed_date() {
  std::tm t{};
  t.tm_year = 95;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_wday = 2;
  return t;
}

// Splits the input into NUL-separated arguments, at most max_args of them.
inline std::vector<std::string> split_arguments(const uint8_t* data, size_t size, size_t max_args) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (args.size() == max_args) break;
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  return args;
}

}  // namespace mok::fuzzing
