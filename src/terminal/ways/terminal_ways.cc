#include "terminal/ways/terminal_ways.h"

#include "terminal/cell_placement.h"
#include "terminal/kitty/kitty_background.h"
#include "terminal/kitty/kitty_socket_way.h"
#include "terminal/konsole/konsole_way.h"
#include "terminal/mlterm/mlterm_way.h"
#include "terminal/urxvt/urxvt_way.h"

namespace mok {

const std::vector<picture_way*>& terminal_ways() {
  static kitty_socket_way kitty_socket;
  static konsole_way konsole;
  static kitty_terminal_background_way kitty_terminal_background;
  static urxvt_picture_way urxvt;
  static mlterm_picture_way mlterm;
  static cells_way cells;
  // kitty's socket first: where it takes the background, nothing goes over the terminal but the
  // removal of an earlier placement; the cell placement last, the fallback of Konsole's.
  static const std::vector<picture_way*> ways = {
      &kitty_socket, &konsole, &kitty_terminal_background, &urxvt, &mlterm, &cells};
  return ways;
}

}  // namespace mok
