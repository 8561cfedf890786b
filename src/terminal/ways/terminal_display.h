// The display shown on the console's terminal at the end of a run: the picture where the display
// is on, nothing where it is off.
#pragma once

#include "os/console.h"
#include "terminal/default_colours.h"
#include "terminal/terminal_env.h"
#include "terminal/terminal_pictures.h"
#include "terminal/terminal_way.h"

namespace mok {

// Sends the display to the terminal the way `env` chooses (see choose_terminal_plan), scaled to
// the terminal's cells: the ways of terminal_ways() in turn, until one takes it.  kitty's socket is
// used only where kitty lists the console as one of its windows (inside tmux, the terminal of one
// of tmux's clients); the background then lies on each OS window's cells.  Where the console is no
// window of that kitty, kitty's variables were inherited and count for nothing; where the socket
// does not take the background, the way over the terminal is taken instead.  A display whose
// picture is black all over is taken away as one that is off: the terminal's own background is what
// it shows.  A picture that cannot be made is not sent.  Gives the waits that ran out.
terminal_waits show_on_terminal(console& con, bool display_on, terminal_pictures& pictures,
                                const terminal_env& env,
                                terminal_wait wait = terminal_wait::for_answer,
                                terminal_reach reach = terminal_reach::every_window);

}  // namespace mok
