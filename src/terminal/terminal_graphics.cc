#include "terminal/terminal_graphics.h"

#include <cstring>

namespace mok {

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool inside_tmux(const terminal_env& env) {
  return !env.tmux.empty() || starts_with(env.term, "tmux") ||
         (env.sty.empty() && starts_with(env.term, "screen"));
}

bool inside_screen(const terminal_env& env) {
  return !env.sty.empty() && env.tmux.empty();
}

// Konsole sets KONSOLE_VERSION, which whatever its shell starts inherits: a program that says
// its terminal is dumb or the Linux console (an editor's shell buffer, a virtual console) is
// none of Konsole's.
bool konsole_named(const terminal_env& env) {
  return !env.konsole_version.empty() && env.term != "dumb" && env.term != "linux";
}

// A kitty or Ghostty started from Konsole has a TERM of its own.
bool konsole(const terminal_env& env) {
  return konsole_named(env) && env.term != "xterm-kitty" && env.term != "xterm-ghostty" &&
         env.term_program != "ghostty";
}

bool speaks_kitty_graphics(const terminal_env& env) {
  return env.term == "xterm-kitty" || !env.kitty_window_id.empty() || env.term == "xterm-ghostty" ||
         env.term_program == "ghostty" || konsole_named(env);
}

// Payload bytes in one escape sequence of the graphics protocol, at most: its own limit.
constexpr std::size_t cell_chunk_size = 4096;

// PNG bytes in one remote-control message, at most: what kitty takes for a chunk.
constexpr std::size_t background_chunk_size = 512;

// Below the text and below cells with a background colour of their own, as the text plane's
// attributes lay over the graphics plane.
constexpr const char* beneath_the_text = "-1073741825";

// kitty checks that the version a message names is one it knows; the oldest with everything
// used here.
constexpr const char* kitty_version = "[0,26,5]";

// One set-background-image message.  kitty 0.26 reads the window to act on from "match_window"
// and later versions from "match", so both carry it.
std::string background_message(const std::string& data, const std::string& window_match,
                               const std::string& async_id, bool no_response) {
  const std::string match = window_match.empty() ? "null" : "\"" + window_match + "\"";
  std::string m = "\x1bP@kitty-cmd{\"cmd\":\"set-background-image\",\"version\":";
  m += kitty_version;
  m += ",\"no_response\":";
  m += no_response ? "true" : "false";
  if (!async_id.empty()) m += ",\"async\":\"" + async_id + "\"";
  m += ",\"payload\":{\"data\":\"" + data +
       "\",\"layout\":\"clamped\",\"configured\":false,\"all\":false,\"match\":" + match;
  if (!window_match.empty()) m += ",\"match_window\":" + match;
  m += "}}\x1b\\";
  return m;
}

}  // namespace

terminal_plan choose_terminal_plan(const terminal_env& env, bool console_is_terminal) {
  terminal_plan plan;
  if (env.choice == "none") return plan;
  const bool tmux = inside_tmux(env);
  const bool screen = inside_screen(env);
  if (env.choice == "cells" || env.choice == "kitty" || env.choice == "background" ||
      env.choice == "urxvt" || env.choice == "mlterm") {
    if (screen) return plan;
    plan.way = env.choice == "background" ? terminal_way::background
               : env.choice == "urxvt"    ? terminal_way::urxvt
               : env.choice == "mlterm"   ? terminal_way::mlterm
                                          : terminal_way::cells;
    plan.tmux_passthrough = tmux;
    return plan;
  }
  if (starts_with(env.kitty_listen_on, "unix:") && all_digits(env.kitty_window_id)) {
    plan.socket = true;
    plan.socket_address = env.kitty_listen_on;
    plan.window_match = "id:" + env.kitty_window_id;
  }
  if (console_is_terminal && !screen && konsole(env)) {
    plan.way = terminal_way::konsole_wallpaper;
  } else if (console_is_terminal && !tmux && !screen && speaks_kitty_graphics(env)) {
    plan.way = terminal_way::cells;
  } else if (console_is_terminal && !screen &&
             (tmux ? !env.x_window_id.empty() : starts_with(env.term, "rxvt-unicode"))) {
    plan.way = terminal_way::urxvt;
  } else if (console_is_terminal && !tmux && !screen && !env.mlterm.empty() &&
             starts_with(env.term, "mlterm")) {
    plan.way = terminal_way::mlterm;
  }
  // Nothing goes over tmux unasked, but taking away what an earlier run sent through it.
  plan.tmux_passthrough = tmux && !screen && console_is_terminal;
  return plan;
}

colour_way choose_colour_way(const terminal_env& env, bool console_is_terminal,
                             bool console_is_urxvt) {
  if (env.choice == "none" || env.choice == "picture" || !console_is_terminal || console_is_urxvt) {
    return colour_way::none;
  }
  // The Linux console takes OSC as its own palette commands, and a dumb terminal shows them.
  if (inside_screen(env) || env.term == "linux" || env.term == "dumb") return colour_way::none;
  // Once set there, the colour would stay after /C.
  if (!env.mlterm.empty() || starts_with(env.term, "mlterm") || !env.terminology.empty() ||
      env.term_program == "terminology" || starts_with(env.term, "rxvt-unicode") ||
      starts_with(env.term, "Eterm")) {
    return colour_way::none;
  }
  return inside_tmux(env) ? colour_way::tmux_passthrough : colour_way::direct;
}

std::string set_default_background(rgb4 colour) {
  // Each 4-bit intensity v is 17 v on eight bits: its hexadecimal digit twice.
  static const char digits[] = "0123456789abcdef";
  std::string out = "\x1b]11;rgb:";
  for (const uint8_t v : {colour.r, colour.g, colour.b}) {
    if (out.back() != ':') out += '/';
    out += digits[v & 15];
    out += digits[v & 15];
  }
  return out + "\x1b\\";
}

std::string reset_default_background() {
  return "\x1b]111\x1b\\";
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
    const std::size_t n = std::min(payload.size() - at, cell_chunk_size);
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

std::string kitty_background_messages(const std::vector<uint8_t>& png,
                                      const std::string& window_match, const std::string& async_id,
                                      bool no_response) {
  std::string out;
  out.reserve(png.size() * 4 / 3 + (png.size() / background_chunk_size + 2) * 300);
  for (std::size_t at = 0; at < png.size(); at += background_chunk_size) {
    const std::size_t n = std::min(png.size() - at, background_chunk_size);
    out +=
        background_message(base64_encode(png.data() + at, n), window_match, async_id, no_response);
  }
  out += background_message("", window_match, async_id, no_response);
  return out;
}

std::string kitty_background_removal(const std::string& window_match, bool no_response) {
  return background_message("-", window_match, "", no_response);
}

std::string tmux_passthrough(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 64 + 16);
  std::size_t at = 0;
  while (at < bytes.size()) {
    // One sequence: from its ESC to the string terminator ESC \ of a DCS, APC or OSC (or the BEL
    // that may end an OSC), or to the next ESC for the short ones (ESC 7, ESC [H ...).
    std::size_t end = bytes.size();
    const bool string_sequence =
        bytes[at] == '\x1b' && at + 1 < bytes.size() &&
        (bytes[at + 1] == 'P' || bytes[at + 1] == '_' || bytes[at + 1] == ']');
    if (string_sequence) {
      end = bytes.find("\x1b\\", at + 2);
      end = end == std::string::npos ? bytes.size() : end + 2;
      const std::size_t bell = bytes[at + 1] == ']' ? bytes.find('\a', at + 2) : std::string::npos;
      if (bell < end) end = bell + 1;
    } else {
      end = bytes.find('\x1b', at + 1);
      if (end == std::string::npos) end = bytes.size();
    }
    out += "\x1bPtmux;";
    for (std::size_t i = at; i < end; ++i) {
      if (bytes[i] == '\x1b') out += '\x1b';
      out += bytes[i];
    }
    out += "\x1b\\";
    at = end;
  }
  return out;
}

}  // namespace mok
