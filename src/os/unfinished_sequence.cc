#include "os/unfinished_sequence.h"

namespace mok {

namespace {

constexpr char esc = '\x1b';

// Where a parser stands between two bytes.
enum class state {
  ground,
  escape,         // after an ESC
  control,        // inside a CSI, before its final byte
  string,         // inside a DCS, APC, OSC, PM or SOS
  string_escape,  // after an ESC inside one
};

struct parser {
  state at = state::ground;
  bool osc = false;  // the string is an OSC, which a BEL also ends

  void feed(char c) {
    switch (at) {
      case state::ground:
        if (c == esc) at = state::escape;
        break;
      case state::escape:
        if (c == '[') {
          at = state::control;
        } else if (c == 'P' || c == '_' || c == ']' || c == '^' || c == 'X') {
          at = state::string;
          osc = c == ']';
        } else if (c != esc) {
          at = state::ground;
        }
        break;
      case state::control:
        if (c >= 0x40 && c <= 0x7e) at = state::ground;
        break;
      case state::string:
        if (c == esc) at = state::string_escape;
        if (c == '\a' && osc) at = state::ground;
        break;
      case state::string_escape:
        at = c == '\\' ? state::ground : state::string;
        break;
    }
  }

  // What ends the sequence this parser is inside; rest is what would have followed.
  std::string end(std::string_view rest) const {
    switch (at) {
      case state::ground:
        return "";
      case state::escape:
        return "\\";  // a lone ST, which ends nothing and does nothing
      case state::control: {
        std::string out;
        for (const char c : rest) {
          if (c == esc) break;
          out += c;
          if (c >= 0x40 && c <= 0x7e) return out;
        }
        return out;  // every sequence written carries its final byte, so this is not reached
      }
      case state::string:
        return "\x1b\\";
      case state::string_escape:
        return "\\";
    }
    return "";
  }
};

// The wrapped form of bytes inside tmux's passthrough.
std::string doubled(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == esc) out += esc;
    out += c;
  }
  return out;
}

}  // namespace

std::string unfinished_sequence_end(std::string_view sent, std::string_view unsent) {
  parser outer, inner;
  bool passthrough = false;  // inside a DCS "tmux;": inner parses what tmux passes on
  std::size_t string_start = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const char c = sent[i];
    if (passthrough && outer.at == state::string_escape && c == esc) {
      inner.feed(esc);  // a doubled ESC: one ESC passed on
      outer.at = state::string;
      continue;
    }
    const state before = outer.at;
    outer.feed(c);
    if (before == state::escape && outer.at == state::string) {
      string_start = i + 1;
      passthrough = false;
    }
    if (outer.at == state::string && !passthrough && i + 1 - string_start == 5 &&
        sent.substr(string_start, 5) == "tmux;") {
      passthrough = true;
      inner = parser{};
    } else if (passthrough && outer.at == state::string && before == state::string) {
      inner.feed(c);
    }
    if (outer.at == state::ground) passthrough = false;
  }
  if (!passthrough) return outer.end(unsent);
  std::string out;
  if (outer.at == state::string_escape) {
    // An ESC tmux has not placed yet: doubled, it is an ESC passed on.
    out += esc;
    inner.feed(esc);
  }
  // The wrapped sequence's rest, as far as it is in sight, unwrapped.
  std::string rest;
  for (std::size_t i = 0; i < unsent.size(); ++i) {
    if (unsent[i] != esc) {
      rest += unsent[i];
    } else if (i + 1 < unsent.size() && unsent[i + 1] == esc) {
      rest += esc;
      ++i;
    } else {
      break;
    }
  }
  return out + doubled(inner.end(rest)) + "\x1b\\";
}

}  // namespace mok
