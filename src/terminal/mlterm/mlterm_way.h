// mlterm's wall picture: `ESC ] 5379 ; wall_picture=FILE BEL` stretches the file over the text
// area and the inner border around it (2 pixels each side by default), beneath the text, under
// full-screen programs and after a screen clear.  A picture of exactly that size lies 1:1, its
// first cell at the border.  mlterm stretches it again to a new size on a resize, so `mok --show`
// sends it again; it keeps a picture by its path, so each picture has a name of its own.
// Transparent pixels are drawn black, not in the terminal's background colour: they are filled
// with that colour where mlterm's settings tell it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "display_format/plane_png.h"
#include "graphics/plane.h"
#include "os/console.h"
#include "os/text_encoding.h"
#include "terminal/terminal_way.h"

namespace mok {

// What tells mlterm, each empty where unset.
struct mlterm_env {
  std::string term;            // TERM
  std::string mlterm;          // MLTERM: mlterm's version
  std::string tmux;            // TMUX
  std::string x_display;       // DISPLAY
  std::string x_window_id;     // WINDOWID: mlterm's text area with its border
  std::string home;            // HOME: mlterm's settings in ~/.mlterm/main
  std::string picture_folder;  // where the pictures are kept, absolute
  bool forced = false;         // MOK_TERMINAL_GRAPHICS=mlterm: no proof that this is one
  // The longest the X server may take to tell the window's size.
  std::chrono::milliseconds x_limit{1000};
  // How the terminal reads the bytes of the picture's path (the locale's).
  locale_charset charset = locale_charset::utf8;
};

// mlterm's border when nothing says otherwise.
constexpr int mlterm_default_border = 2;

// The picture mlterm is sent: its size, where the first cell lies, the cell, and the colour that
// transparent pixels are filled with, where known.
struct mlterm_place {
  int width = 0, height = 0;
  int border = mlterm_default_border;
  cell_size cell;
  std::optional<rgb8> background;
  // The X server did not tell the window's size within env.x_limit: the text area's and the
  // border's are taken.
  bool x_waited_out = false;
};

// Whether the picture goes to mlterm, and how it is laid out: MLTERM is set, TERM is mlterm's,
// no tmux, and the nearest ancestor of this process that holds the master side of the console's
// terminal is an mlterm of this user (a variable inherited by a terminal started from an mlterm
// shell, or passed on by ssh, does not prove that).  The size is the X window WINDOWID names,
// else the text area (the terminal's pixel size) and the border (`inner_border` of
// ~/.mlterm/main, else 2) around it; the background `bg_color` there, or mlterm's `-b`/`--bg`.
// Forced, only the layout is looked for.
std::optional<mlterm_place> mlterm_applies(const mlterm_env& env, const console& con);

// The picture for that place: the plane at the cell size from (border, border), black and the
// rest filled with the background where known, else left black (as mlterm draws transparent).
std::vector<uint8_t> mlterm_picture(const plane& p, const mlterm_place& place);

// Keeps png in env.picture_folder and gives the bytes that show it: nothing where it could not
// be written.
std::optional<std::string> mlterm_show(const mlterm_env& env, const std::vector<uint8_t>& png);

// The bytes that take it away.
std::string mlterm_remove();

// A colour as mlterm's settings write it: #rgb, #rrggbb, rgb:rr/gg/bb, or black or white.
std::optional<rgb8> mlterm_colour(const std::string& text);

// The value of a `key = value` line of ~/.mlterm/main's text, the last one's; nothing where none.
std::optional<std::string> mlterm_setting(const std::string& text, const std::string& key);

// mlterm's way, where the console proves to be in one.
class mlterm_picture_way : public picture_way {
 public:
  bool applies(const showing& s) const override;
  way_result show(showing& s) override;
  way_result take_away(showing& s) override;
};

}  // namespace mok
