// rxvt-unicode's background picture (its background extension, which Debian's build loads by
// itself): `ESC ] 20 ; FILE ; 0x0+0+0 BEL` lays the file 1:1 at the window's top-left pixel,
// beneath the text, under full-screen programs, after a screen clear and a screenful of output,
// and at the same pixel after a resize.  The cells start where the text area, a child of the
// window, lies in it (past the scrollbar and the inner border), so the picture is sent with that
// many transparent columns and rows before its first cell.  rxvt-unicode keeps a picture by its
// path: each picture has a name of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_format/plane_png.h"
#include "graphics/plane.h"
#include "os/console.h"
#include "os/text_encoding.h"
#include "terminal/terminal_way.h"

namespace mok {

// What tells rxvt-unicode, each empty where unset.
struct urxvt_env {
  std::string term;            // TERM
  std::string tmux;            // TMUX
  std::string tmux_pane;       // TMUX_PANE
  std::string x_display;       // DISPLAY
  std::string x_window_id;     // WINDOWID: the window rxvt-unicode started the shell in
  std::string picture_folder;  // where the pictures are kept, absolute
  bool forced = false;         // MOK_TERMINAL_GRAPHICS=urxvt: no proof that this is one
  // The longest the X server may take to tell of the window.
  std::chrono::milliseconds x_limit{1000};
  // How the terminal reads the bytes of the picture's path (the locale's).
  locale_charset charset = locale_charset::utf8;
};

// Where the first cell lies from the window's top-left pixel, and the window's size (0 where X
// did not tell).
struct urxvt_place {
  int left = 0, top = 0;
  int width = 0, height = 0;
};

// Where the cells start when X cannot tell: rxvt-unicode's defaults, a scrollbar of 10 pixels
// on the left and an inner border of 2.
constexpr urxvt_place urxvt_default_place{14, 2, 0, 0};

// Whether the console is rxvt-unicode's (the place then), and whether X was waited for until
// env.x_limit ran out.
struct urxvt_finding {
  std::optional<urxvt_place> place;
  bool x_waited_out = false;
};

// Whether the picture goes to rxvt-unicode, and where its cells start: the X window WINDOWID
// names is of class URxvt, and the process it names as its own (_NET_WM_PID) is of this user and
// holds the master side of the console's terminal (inside tmux, of the terminal of one of the
// clients attached to the console's session) — what a variable inherited by a program started
// from an rxvt-unicode shell, or passed on by ssh, does not prove.  Outside tmux, TERM must be
// rxvt-unicode's too.  The text area is the largest of the window's children.  Forced, only
// where the cells start is looked for (else urxvt_default_place).  A server that does not answer
// within env.x_limit proves nothing.
urxvt_finding urxvt_applies(const urxvt_env& env, const console& con);

// The picture for rxvt-unicode: it covers the whole window, since rxvt-unicode 9.30 takes the
// background colour (OSC 11) but not the sequence that gives its own back (OSC 111), so the
// picture's background colour is the picture's own and none is set.  The plane's cells at the
// place, `columns` x `rows` of them (cut or filled as encode_terminal_picture_at has it), and all
// outside them (the border, the scrollbar's strip, the pixels past the last whole cell) in slot 0
// where it is not black; black, there and in the cells, transparent, so that the terminal's own
// background shows.
std::vector<uint8_t> urxvt_picture(const plane& p, cell_size cell, const urxvt_place& place,
                                   int columns, int rows);

// Keeps png (the plane with its first cell at the place) in env.picture_folder and gives the
// bytes that show it: nothing where it could not be written.
std::optional<std::string> urxvt_show(const urxvt_env& env, const std::vector<uint8_t>& png);

// The bytes that take the picture away: a picture of one transparent pixel, kept as the others
// (an empty file name keeps the picture, a missing file too, and a geometry off the window moves
// it only by a share of the window's spare room, which may be none).  Nothing where it could not
// be written.
std::optional<std::string> urxvt_remove(const urxvt_env& env);

// The sequence that shows the file at the window's top-left pixel, unscaled.
std::string urxvt_picture_sequence(const std::string& path);

// rxvt-unicode's way, where the console proves to be in one (see urxvt_bytes in the source).
class urxvt_picture_way : public picture_way {
 public:
  bool applies(const showing& s) const override;
  way_result show(showing& s) override;
  way_result take_away(showing& s) override;
};

}  // namespace mok
