// Reading a text file as DOS text mode does: CR bytes vanish and 0x1A is the end of the text.
#include "platform/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_encoding.h"

namespace mok {

namespace {

constexpr int end_of_text = 0x1a;  // Ctrl-Z

// Raw bytes taken in one conversion, at least: a line, or this much of a long one.
constexpr std::size_t conversion_chunk = 1024;

const char byte_order_mark[] = "\xef\xbb\xbf";

}  // namespace

bool file_exists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

dos_text_file::dos_text_file() = default;

dos_text_file::~dos_text_file() {
  if (file_ != nullptr) std::fclose(file_);
}

bool dos_text_file::open(const char* path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  ended_ = false;
  encoder_.reset();
  converted_.clear();
  converted_at_ = 0;
  if (path == nullptr) return false;
  // Only a regular file is text that ends: a FIFO would wait for a writer, a device such as
  // /dev/zero would never end.  The path is looked at before it is opened, so no device is
  // opened at all, and the file opened is looked at again in case the path changed meanwhile.
  struct stat info;
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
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

bool dos_text_file::convert_utf8() {
  // The text is looked through first and read again, so a stream that cannot go back (a pipe)
  // is read as it is.
  if (file_ == nullptr || encoder_ != nullptr || std::fseek(file_, 0, SEEK_CUR) != 0) return false;
  utf8_checker check;
  int c;
  while ((c = next_byte()) >= 0) {
    if (!check.add(static_cast<unsigned char>(c))) break;
  }
  const bool utf8 = c < 0 && check.beyond_ascii();
  if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
  ended_ = false;
  if (!utf8) return false;
  encoder_ = std::make_unique<sjis_encoder>();
  // The mark, where it stands first, is no part of the text.
  for (int i = 0; i < 3; ++i) {
    c = next_byte();
    if (c != static_cast<unsigned char>(byte_order_mark[i])) {
      std::fseek(file_, 0, SEEK_SET);
      ended_ = false;
      break;
    }
  }
  return true;
}

// Converts the next raw bytes: through a line feed, or at least a chunk of a long line, always
// whole characters.
bool dos_text_file::refill_converted() {
  std::string raw;
  utf8_checker check;
  int c;
  while ((c = next_byte()) >= 0) {
    raw += static_cast<char>(c);
    check.add(static_cast<unsigned char>(c));
    if (!check.inside_character() && (c == '\n' || raw.size() >= conversion_chunk)) break;
  }
  converted_.clear();
  converted_at_ = 0;
  encoder_->append(raw, converted_);
  return !converted_.empty();
}

int dos_text_file::next_text_byte() {
  if (encoder_ == nullptr) return next_byte();
  if (converted_at_ == converted_.size() && !refill_converted()) return -1;
  return static_cast<unsigned char>(converted_[converted_at_++]);
}

bool dos_text_file::gets(char* buffer, int size) {
  if (file_ == nullptr || buffer == nullptr || size < 1) return false;
  int n = 0;
  while (n < size - 1) {
    const int c = next_text_byte();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n > 0;
}

}  // namespace mok
