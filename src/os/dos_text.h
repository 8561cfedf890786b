// Text in the DOS convention: CR bytes are dropped wherever they stand and a 0x1A byte ends the
// text.  The settings file is read this way, from its bytes in memory.
#pragma once

#include <cstddef>
#include <string>

namespace mok {

class dos_text {
 public:
  explicit dos_text(std::string bytes) : bytes_(std::move(bytes)) {}

  // When the text (up to its end) is well-formed UTF-8 beyond plain ASCII, a byte-order mark or
  // not, it is read from here on converted to Shift_JIS, the mark dropped; else it is read as
  // the Shift_JIS it is.  True when it is converted.  Called before the first gets.
  bool convert_utf8();

  // Like fgets: at most size - 1 bytes through the first line feed, NUL-terminated, so a longer
  // line arrives in parts.  False at the end of the text (its last byte or a 0x1A byte).
  bool gets(char* buffer, int size);

  // The line the next gets reads from, the first one 1; a part of a long line is on its line.
  int line() const { return line_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  int line_ = 1;
};

}  // namespace mok
