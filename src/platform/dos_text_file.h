// A text file read in the DOS convention: CR bytes are dropped wherever they stand and a 0x1A
// byte ends the text.
#pragma once

#include <cstdio>

namespace mok {

class dos_text_file {
 public:
  dos_text_file() = default;
  ~dos_text_file();
  dos_text_file(const dos_text_file&) = delete;
  dos_text_file& operator=(const dos_text_file&) = delete;

  // False when the path cannot be opened for reading or names a directory.
  bool open(const char* path);

  // Like fgets: at most size - 1 bytes through the first line feed, NUL-terminated, so a longer
  // line arrives in parts.  False at the end of the text (the end of the file or a 0x1A byte).
  bool gets(char* buffer, int size);

 private:
  int next_byte();  // -1 at the end of the text

  std::FILE* file_ = nullptr;
  bool ended_ = false;
};

}  // namespace mok
