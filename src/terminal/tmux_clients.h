// The terminals tmux shows a pane on: those of its clients.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mok {

// The terminals of the tmux clients attached to the session that shows the pane (TMUX_PANE,
// "%N"), or where no pane is named to the session of a TMUX value ("socket,pid,session"), as
// tmux itself lists them (`tmux -S socket list-clients`, within a second): a client of another
// session of the same server does not show the pane.  Empty where there is none or it cannot be
// told.
std::vector<uint64_t> tmux_client_ttys(const std::string& tmux, const std::string& pane);

}  // namespace mok
