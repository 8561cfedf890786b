// Reading a text file as DOS text mode does: CR bytes vanish and 0x1A is the end of the text.
#include "platform/dos_text_file.h"

#include <sys/stat.h>

namespace mok {

namespace {

constexpr int end_of_text = 0x1a;  // Ctrl-Z

}  // namespace

dos_text_file::~dos_text_file() {
  if (file_ != nullptr) std::fclose(file_);
}

bool dos_text_file::open(const char* path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  ended_ = false;
  if (path == nullptr) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  // fopen opens a directory for reading on some systems; reading it then fails at once, so it is
  // refused here as a file that cannot be opened.
  struct stat info;
  if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return false;
  }
  file_ = f;
  return true;
}

int dos_text_file::next_byte() {
  while (!ended_) {
    const int c = std::fgetc(file_);
    if (c == EOF || c == end_of_text) {
      ended_ = true;
    } else if (c != '\r') {
      return c;
    }
  }
  return -1;
}

bool dos_text_file::gets(char* buffer, int size) {
  if (file_ == nullptr || buffer == nullptr || size < 1) return false;
  int n = 0;
  while (n < size - 1) {
    const int c = next_byte();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n > 0;
}

}  // namespace mok
