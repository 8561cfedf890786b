// A console whose text output can be read back, for tests of code that prints.
#pragma once

#include <cstdio>
#include <string>

#include "os/console.h"

namespace mok {

// Text goes to a temporary file; the console's control sequences are dropped.
class console_capture {
 public:
  console_capture() : con_(-1, file_.f, locale_charset::single_byte) {}
  console_capture(const console_capture&) = delete;
  console_capture& operator=(const console_capture&) = delete;

  console& con() { return con_; }

  // Everything written so far, byte for byte.
  std::string text() {
    con_.flush();
    std::string out;
    std::rewind(file_.f);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_.f)) > 0) out.append(buffer, n);
    std::fseek(file_.f, 0, SEEK_END);
    return out;
  }

 private:
  struct temp_file {
    std::FILE* f = std::tmpfile();
    ~temp_file() { std::fclose(f); }
  };
  temp_file file_;  // declared first, so it outlives the console that writes to it
  console con_;
};

}  // namespace mok
