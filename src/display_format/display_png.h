// The display file's format: one indexed-colour PNG of the graphics plane, its palette and the
// display's on/off state, that any viewer can open, with the chunks mok reads back.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/plane.h"

namespace mok {

// The PNG bytes of the plane: 640x400, 4-bit indexed, PLTE of the 16 slots (v written as 17 v),
// tEXt "Display" = "on" or "off".  painted_on, where given, is the local date of the run that
// painted it, "2026-12-20", kept in the tEXt chunk painted_key.  No copy made for a terminal goes
// with it: --show makes its own from the plane it checks, which costs less than checking a copy.
std::vector<uint8_t> encode_display_png(const plane& p, std::string_view painted_on = {});

// "Painted": the key of the text chunk that holds the painting run's date.
extern const char painted_key[8];

}  // namespace mok
