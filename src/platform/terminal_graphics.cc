#include "platform/terminal_graphics.h"

#include <cstdlib>
#include <cstring>

namespace mok {

namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Terminal multiplexers pass the protocol on badly or not at all.
bool inside_multiplexer() {
  const char* term = env("TERM");
  return env("TMUX")[0] != '\0' || env("STY")[0] != '\0' || starts_with(term, "screen") ||
         starts_with(term, "tmux");
}

bool terminal_speaks_kitty() {
  const char* term = env("TERM");
  return std::strcmp(term, "xterm-kitty") == 0 || env("KITTY_WINDOW_ID")[0] != '\0' ||
         std::strcmp(term, "xterm-ghostty") == 0 ||
         std::strcmp(env("TERM_PROGRAM"), "ghostty") == 0;
}

// Payload bytes in one escape sequence, at most: the protocol's own limit for a chunk.
constexpr std::size_t chunk_size = 4096;

// Below the text and below cells with a background colour of their own, as the text plane's
// attributes lay over the graphics plane.
constexpr const char* beneath_the_text = "-1073741825";

}  // namespace

terminal_graphics choose_terminal_graphics(bool console_is_terminal) {
  const char* choice = env("MOK_TERMINAL_GRAPHICS");
  if (std::strcmp(choice, "kitty") == 0) return terminal_graphics::kitty;
  if (std::strcmp(choice, "none") == 0) return terminal_graphics::none;
  if (!console_is_terminal || inside_multiplexer()) return terminal_graphics::none;
  return terminal_speaks_kitty() ? terminal_graphics::kitty : terminal_graphics::none;
}

std::string base64_encode(const uint8_t* data, std::size_t n) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < n; i += 3) {
    const uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < n) {
    const uint32_t v = data[i] << 16 | (i + 1 < n ? data[i + 1] << 8 : 0);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string kitty_place_picture(const std::vector<uint8_t>& png) {
  const std::string payload = base64_encode(png.data(), png.size());
  const std::string id = std::to_string(kitty_image_id);
  // Save the cursor, go to the top-left cell, place the picture there without moving the
  // cursor, and restore the cursor.
  std::string out =
      "\x1b"
      "7"
      "\x1b[H";
  out += kitty_delete_picture();
  std::size_t at = 0;
  bool first = true;
  do {
    const std::size_t n = payload.size() - at < chunk_size ? payload.size() - at : chunk_size;
    const bool last = at + n == payload.size();
    out += "\x1b_G";
    if (first) {
      out += "a=T,f=100,i=" + id + ",c=80,r=25,z=" + beneath_the_text + ",C=1,q=2,";
    } else {
      out += "q=2,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, n);
    out += "\x1b\\";
    at += n;
    first = false;
  } while (at < payload.size());
  out +=
      "\x1b"
      "8";
  return out;
}

std::string kitty_delete_picture() {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(kitty_image_id) + ",q=2\x1b\\";
}

}  // namespace mok
