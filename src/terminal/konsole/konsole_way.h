// Konsole's (and Yakuake's) way: the picture as the wallpaper of a copy of the tab's colour
// scheme (see konsole_wallpaper.h), inside tmux too, only where Konsole holds the console's
// terminal.  Where the wallpaper cannot be used, the ways after it are tried: the cell
// placement, which Konsole speaks too, outside tmux.
#pragma once

#include "terminal/terminal_way.h"

namespace mok {

class konsole_way : public picture_way {
 public:
  // KONSOLE_VERSION only where the console is Konsole's, asked only where it would change the
  // way.
  terminal_env counted_env(console& con, const terminal_env& env) const override;
  bool applies(const showing& s) const override;
  way_result show(showing& s) override;
  way_result take_away(showing& s) override;
};

}  // namespace mok
