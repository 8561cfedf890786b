// The picture placed beneath the text of the console's cells by the kitty graphics protocol,
// which several terminals speak (kitty, Ghostty, Konsole): the bytes, and the way that sends
// them.  The next screen clear or a screenful of output takes the picture away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/terminal_way.h"

namespace mok {

// The image id under which every run places its picture, so each run replaces the last.
constexpr uint32_t kitty_image_id = 0x6d6f6b;  // "mok"

// Places png over the 80x25 cells from the top-left corner, beneath the text, the cursor left
// where it was and replies suppressed.
std::string kitty_place_picture(const std::vector<uint8_t>& png);

// Removes the placed picture, for a display that has been switched off.
std::string kitty_delete_picture();

// The cell placement as a way: where the environment asks for it, where Konsole's wallpaper
// could not be used outside tmux, and inside tmux to take away a placement an earlier run sent
// through it (tmux redraws it until then).
class cells_way : public picture_way {
 public:
  bool applies(const showing& s) const override;
  way_result show(showing& s) override;
  way_result take_away(showing& s) override;
};

}  // namespace mok
