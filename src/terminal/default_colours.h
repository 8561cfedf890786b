// The terminal's default colours set beneath the picture: its background (OSC 11, OSC 111 to give
// its own back) and a text colour readable on it (OSC 10, OSC 110).
#pragma once

#include "graphics/plane.h"
#include "os/console.h"
#include "terminal/terminal_env.h"

namespace mok {

// Sets the terminal's default background to the picture's background colour (palette slot 0),
// and a text colour readable on it, or gives the terminal its own back where that colour is
// black or the display is off, as choose_colour_way allows; the text colour not where kitty took
// one over its socket (text_colour_sent); nothing to a console proven rxvt-unicode's
// (terminal_waits::urxvt_console).  Sent after the picture, so that it also lies beneath
// it.
void show_background_colour(console& con, bool display_on, rgb4 background, const terminal_env& env,
                            bool text_colour_sent = false, bool console_is_urxvt = false);

}  // namespace mok
