// kitty's window background over its remote-control socket (KITTY_LISTEN_ON), as a way: only
// where kitty lists the console as one of its windows (inside tmux, the terminal of one of tmux's
// clients); the background then lies on each OS window's cells, with a text colour readable on
// it in every window it goes to.  Where the console is no window of that kitty, kitty's
// variables were inherited and count for nothing: the ways after it get the plan without them.
// Where the socket does not take the background, the ways after it are tried.
#pragma once

#include <chrono>

#include "terminal/terminal_way.h"
#include "terminal/x_window.h"

namespace mok {

// The longest a run waits on kitty's socket for its answer to the background, connecting and
// answering together. A kitty on a loaded machine answers late, and a run that gave up sooner
// went on to the next way while kitty had not yet taken the background: at a load of 20 on 15
// cores, 3 of 48 parallel runs of the kitty tests with half a second, none of 40 with 5 s.
constexpr std::chrono::milliseconds kitty_answer_limit{5000};
// The same for its list of windows, asked first (the first command a kitty gets after it started
// takes it 0.3 to 0.5 s, later ones about 10 ms): as long for a run that waits for the answer; a
// second for one that does not, the run at every shell start.
constexpr std::chrono::milliseconds kitty_list_limit{5000};
constexpr std::chrono::milliseconds kitty_unanswered_list_limit{1000};

class kitty_socket_way : public picture_way {
 public:
  bool applies(const showing& s) const override;
  way_result show(showing& s) override;
  way_result take_away(showing& s) override;
};

}  // namespace mok
