// The display file read back, for showing the display as it stands without painting it anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plane.h"

namespace mok {

struct display_reading {
  enum class result {
    picture,        // screen and bytes hold it
    absent,         // nothing at the path: no display yet
    not_a_picture,  // something else, or a picture mok did not write; reason says what
  };
  result what = result::absent;
  plane screen;
  std::vector<uint8_t> bytes;  // the file as it is
  std::string reason;          // for the user, when it is not a picture
};

// Reads the file at path without waiting on anything (a FIFO or a device is no picture) and
// decodes it.
display_reading read_display_file(const std::string& path);

// The plane that a display file's bytes hold: a 640x400 PNG of 4-bit palette indices with a
// palette of 16 entries and the tEXt chunk "Display" saying "on" or "off", as mok writes it.
// False, with the reason, for anything else, a truncated or damaged file among them.
bool decode_display_png(const std::vector<uint8_t>& bytes, plane& screen, std::string& reason);

}  // namespace mok
