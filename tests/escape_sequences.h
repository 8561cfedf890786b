// Where a terminal stands after bytes, for the tests of what mok leaves a terminal with. Written
// apart from the program's own code, after ECMA-48: a string (DCS, APC, OSC) ends at ESC \ (an OSC
// also at BEL), a CSI at its final byte, any other escape at its next byte.
#pragma once

#include <string>

namespace mok::testing {

// True when the bytes leave the terminal outside every string and escape sequence.
inline bool outside_every_sequence(const std::string& bytes) {
  enum { ground, escape, csi, text, text_escape } at = ground;
  bool osc = false;
  for (const char c : bytes) {
    if (at == ground) {
      if (c == '\x1b') at = escape;
    } else if (at == escape) {
      osc = c == ']';
      at = c == '[' ? csi : c == 'P' || c == '_' || c == ']' ? text : c == '\x1b' ? escape : ground;
    } else if (at == csi) {
      if (c >= 0x40 && c <= 0x7e) at = ground;
    } else if (at == text) {
      if (c == '\x1b') at = text_escape;
      if (c == '\a' && osc) at = ground;
    } else {
      at = c == '\\' ? ground : text;
    }
  }
  return at == ground;
}

}  // namespace mok::testing
