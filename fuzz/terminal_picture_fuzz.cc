// Arbitrary picture bytes through the terminal's picture sequence: whatever the bytes, every
// sequence is closed, each chunk stays within the protocol's 4096 bytes of base64, no escape
// byte appears inside a chunk, and the chunks decode to the bytes given.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal_graphics.h"

namespace {

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::vector<uint8_t> base64_decode(const std::string& text) {
  if (text.size() % 4 != 0) std::abort();
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        if (i + 4 != text.size() || k < 2) std::abort();
        ++pad;
        v <<= 6;
        continue;
      }
      const int d = base64_value(c);
      if (d < 0 || pad > 0) std::abort();
      v = v << 6 | static_cast<uint32_t>(d);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> png(data, data + size);
  if (base64_decode(mok::base64_encode(data, size)) != png) std::abort();

  const std::string bytes = mok::kitty_place_picture(png);
  // The payload of every graphics command, in order, and whether it says more follows.
  std::string payload;
  bool more = true;
  size_t commands = 0;
  for (size_t at = bytes.find("\x1b_G"); at != std::string::npos; at = bytes.find("\x1b_G", at)) {
    const size_t end = bytes.find("\x1b\\", at);
    if (end == std::string::npos) std::abort();
    const std::string command = bytes.substr(at + 3, end - at - 3);
    at = end + 2;
    if (command.find('\x1b') != std::string::npos) std::abort();
    const size_t semicolon = command.find(';');
    if (semicolon == std::string::npos) continue;  // a command without data, such as the delete
    const std::string chunk = command.substr(semicolon + 1);
    if (chunk.size() > 4096) std::abort();
    if (!more) std::abort();  // data after the last chunk
    more = command.find("m=1") != std::string::npos;
    payload += chunk;
    ++commands;
  }
  if (commands == 0 || more) std::abort();
  if (base64_decode(payload) != png) std::abort();
  return 0;
}
