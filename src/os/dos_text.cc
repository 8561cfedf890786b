// Reading text as DOS text mode does: CR bytes vanish and 0x1A is the end of the text.
#include "os/dos_text.h"

#include "os/text_encoding.h"

namespace mok {

namespace {

constexpr char end_of_text = 0x1a;  // Ctrl-Z

const char byte_order_mark[] = "\xef\xbb\xbf";

}  // namespace

bool dos_text::convert_utf8() {
  // Only the text counts: what stands after its end may be anything.
  const std::size_t end = bytes_.find(end_of_text);
  const std::string_view text(bytes_.data(), end == std::string::npos ? bytes_.size() : end);
  if (!is_utf8_beyond_ascii(text)) return false;
  const std::size_t mark = text.compare(0, 3, byte_order_mark) == 0 ? 3 : 0;
  // CR bytes are ASCII and pass through the conversion as they are.
  bytes_ = utf8_to_sjis(text.substr(mark));
  at_ = 0;
  return true;
}

bool dos_text::gets(char* buffer, int size) {
  if (buffer == nullptr || size < 1) return false;
  int n = 0;
  while (n < size - 1 && at_ < bytes_.size()) {
    const char c = bytes_[at_];
    if (c == end_of_text) {
      at_ = bytes_.size();
      break;
    }
    ++at_;
    if (c == '\r') continue;
    buffer[n++] = c;
    if (c == '\n') {
      ++line_;
      break;
    }
  }
  buffer[n] = '\0';
  return n > 0;
}

}  // namespace mok
