#include "terminal/terminal_graphics.h"

#include <cstring>

#include "os/whole_number.h"

namespace mok {

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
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
  if (starts_with(env.kitty_listen_on, "unix:") && whole_number(env.kitty_window_id, 9)) {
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
