// The display file read back, for showing the display as it stands without painting it anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/plane.h"
#include "platform/terminal_picture.h"

namespace mok {

// What the display file's chunks say, checked without decoding the pixels: whether the display
// is on, and the copy of the picture kept for a terminal (see encode_display_png), where there
// is one.
struct display_chunks {
  bool display_on = false;
  std::optional<terminal_copy> copy;
};

// Checks that the bytes are a display file as mok writes it (a 640x400 PNG of 4-bit palette
// indices, 16 palette entries, the tEXt chunk "Display" saying "on" or "off", every chunk whole
// and its CRC right, the end chunk last) and reads its chunks.  False, with the reason, for
// anything else.
bool check_display_png(const std::vector<uint8_t>& bytes, display_chunks& chunks,
                       std::string& reason);

struct display_reading {
  enum class result {
    picture,        // bytes and chunks hold it
    absent,         // nothing at the path: no display yet
    not_a_picture,  // something else, or a picture mok did not write; reason says what
  };
  result what = result::absent;
  std::vector<uint8_t> bytes;  // the file as it is
  display_chunks chunks;
  std::string reason;  // for the user, when it is not a picture
};

// Reads the file at path without waiting on anything (a FIFO or a device is no picture) and
// checks its chunks; the pixels are left to decode_display_png, for when they are needed.
display_reading read_display_file(const std::string& path);

// The plane that a display file's bytes hold: a 640x400 PNG of 4-bit palette indices with a
// palette of 16 entries and the tEXt chunk "Display" saying "on" or "off", as mok writes it.
// False, with the reason, for anything else, a truncated or damaged file among them.
bool decode_display_png(const std::vector<uint8_t>& bytes, plane& screen, std::string& reason);

}  // namespace mok
