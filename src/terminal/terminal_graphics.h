// Showing the picture behind the terminal's own text, as the PC-9801 showed its graphics plane
// behind the text plane.  Two ways exist on today's terminals:
// - kitty's window background, set through kitty's remote control: it lies beneath every cell,
//   stays under full-screen programs, survives a screen clear and never scrolls;
// - an image placed beneath the text of the cells (the kitty graphics protocol, also spoken by
//   Ghostty and Konsole), which the next screen clear or a screenful of output takes away.
// This file decides which to use and builds the bytes of each; nothing here does any I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/plane.h"
#include "terminal/terminal_env.h"

namespace mok {

// What goes over the terminal itself.
// konsole_wallpaper: the wallpaper of a colour scheme written for it (see konsole_scheme.h), else
// the cell placement outside tmux.
// urxvt, mlterm: their own background pictures (terminal/urxvt/, terminal/mlterm/), where the
// terminal proves to be that one.
enum class terminal_way { none, cells, background, konsole_wallpaper, urxvt, mlterm };

struct terminal_plan {
  // First, kitty's window background over its socket; where kitty does not accept it, `way`.
  bool socket = false;
  std::string socket_address;  // a KITTY_LISTEN_ON value
  std::string window_match;    // "id:N": the console's window
  terminal_way way = terminal_way::none;
  // Inside tmux, which would take the bytes for its own (a placement as the pane's title): each
  // sequence goes wrapped for tmux to pass on.  In the automatic way only a removal goes.
  bool tmux_passthrough = false;
};

// The way the environment asks for.  MOK_TERMINAL_GRAPHICS:
// - auto (the default, also for an unknown value): the window background over kitty's socket
//   where KITTY_LISTEN_ON names a unix socket and KITTY_WINDOW_ID the console's window; where it
//   is not there or kitty does not accept, the cell placement where the console is a terminal
//   that speaks the protocol (kitty, Ghostty, Konsole) outside any multiplexer; else nothing;
//   in Konsole (KONSOLE_VERSION, and no TERM of kitty's or Ghostty's), inside tmux too, the
//   wallpaper of a colour scheme;
// - background: the window background over the terminal itself (kitty with
//   allow_remote_control yes), asking for no answer;
// - cells (or kitty, its older name): the cell placement;
// - urxvt, mlterm: rxvt-unicode's or mlterm's background picture, whatever the terminal;
// - picture: what auto sends (choose_colour_way leaves the colour alone);
// - none: nothing.
// In auto, rxvt-unicode's where TERM is rxvt-unicode's, or inside tmux where WINDOWID names a
// window (whose class and process then tell), and mlterm's where MLTERM is set and TERM is
// mlterm's outside tmux.
// Inside GNU screen nothing goes over the terminal; inside tmux it goes through tmux's
// passthrough (allow-passthrough on), which auto does not count on.
terminal_plan choose_terminal_plan(const terminal_env& env, bool console_is_terminal);

// Whether the terminal's default background colour is set to the picture's background, and how:
// most terminals take it, also those that cannot hold a picture (xterm, VTE terminals such as
// GNOME Terminal, foot, alacritty), so a full-screen program's blank cells show it too.
enum class colour_way { none, direct, tmux_passthrough };

// MOK_TERMINAL_GRAPHICS none and picture leave the colour alone; so do GNU screen, the Linux
// console and a console that is no terminal, and mlterm and Terminology, which take the colour
// but not the sequence that gives the terminal its own back (also inside tmux, which keeps
// their variables), and rxvt-unicode (its TERM, or a console proven to be its: console_is_urxvt),
// which takes the colours but not the sequences that give its own back (OSC 110 and 111, seen in
// 9.30): its picture covers its window instead.  Inside tmux it goes through the passthrough only:
// tmux would keep it for the pane, not for the terminal.
colour_way choose_colour_way(const terminal_env& env, bool console_is_terminal,
                             bool console_is_urxvt = false);

// The terminal's default background set to the colour (OSC 11, as xterm defined it).
std::string set_default_background(rgb4 colour);

// The terminal's default background back to its own (OSC 111).
std::string reset_default_background();

// bytes, each escape sequence wrapped for tmux to pass to the terminal outside it.
std::string tmux_passthrough(const std::string& bytes);

std::string base64_encode(const uint8_t* data, std::size_t n);

}  // namespace mok
