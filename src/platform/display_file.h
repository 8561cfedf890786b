// The display file: the graphics plane, its palette and the display's on/off state, kept between
// runs as one indexed-colour PNG that any viewer can open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plane.h"
#include "platform/png_encode.h"

namespace mok {

// MOK_SCREEN, else $XDG_STATE_HOME/mok/screen.png, else ~/.local/state/mok/screen.png.  An empty
// variable counts as unset.
std::string display_file_path();

// Makes the file's missing directories and checks that a new file can be made beside it.
bool prepare_display_file(const std::string& path);

// The PNG bytes of the plane: 640x400, 4-bit indexed, PLTE of the 16 slots (v written as 17 v),
// tEXt "Display" = "on" or "off".
std::vector<uint8_t> encode_display_png(const plane& p);

// The 16 palette slots as 8-bit colours: each 4-bit intensity v becomes 17 v.
std::vector<png_rgb> png_palette_of(const plane& p);

struct save_result {
  bool ok = true;
  std::string reason;  // what went wrong, for the user
};

// Writes the file whole or not at all: a temporary file beside it, then renamed over it.
save_result write_display_file(const std::string& path, const std::vector<uint8_t>& png);

// Encodes the plane and writes it.
save_result save_display_file(const std::string& path, const plane& p);

}  // namespace mok
