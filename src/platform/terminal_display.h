// The display shown on the console's terminal at the end of a run: the picture where the display
// is on, nothing where it is off.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/plane.h"
#include "platform/terminal_graphics.h"

namespace mok {

// The longest a run waits on kitty's socket, connecting and answering together.
constexpr std::chrono::milliseconds kitty_answer_limit{500};

// The variables that choose the way, read from the process's environment.
terminal_env terminal_env_from_environment();

// Whether the background sent over kitty's socket waits for kitty's answer: a painting run
// does (a refusal then sends the picture over the terminal instead); a run at every shell start
// does not wait, and counts a socket that took the bytes as kitty's yes.
enum class kitty_wait { for_answer, no };

// Sends the display to the terminal the way `env` chooses (see choose_terminal_plan), scaled to
// the terminal's cells.  display_png is the display file's bytes, the cell placement's picture
// where the terminal gives no pixel size.  Where kitty's socket does not accept the background,
// the way over the terminal is taken instead.
void show_on_terminal(console& con, const plane& screen, const std::vector<uint8_t>& display_png,
                      const terminal_env& env, kitty_wait wait = kitty_wait::for_answer);

}  // namespace mok
