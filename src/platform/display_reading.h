// The display file read back, for showing the display as it stands without painting it anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/plane.h"

namespace mok {

// A copy of the picture made for a terminal and kept in the display file (a private chunk
// "mkTC"), so that a later run can send it without scaling and encoding it again.
extern const char kept_copy_chunk[];  // "mkTC": ancillary, private, not safe to copy

struct kept_terminal_copy {
  int cell_width = 0;
  int cell_height = 0;
  bool transparent_margin = false;
  std::vector<uint8_t> png;
};

// What the display file's chunks say, checked without decoding the pixels: whether the display
// is on, and the copy kept for a terminal, where there is one.
struct display_chunks {
  bool display_on = false;
  std::optional<kept_terminal_copy> copy;
};

// Checks that the bytes are a display file as mok writes it (a 640x400 PNG of 4-bit palette
// indices, 16 palette entries, the tEXt chunk "Display" saying "on" or "off", every chunk whole
// and its CRC right, the end chunk last) and reads its chunks.  False, with the reason, for
// anything else.
bool check_display_png(const std::vector<uint8_t>& bytes, display_chunks& chunks,
                       std::string& reason);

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
