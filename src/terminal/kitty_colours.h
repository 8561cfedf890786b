// kitty's text colour through its remote control: the foreground its configuration gives
// (`get-colors --configured`), and the one set in its windows (`set-colors`), so that the text
// over the picture stays readable in every window that shows it, not only the console's.
#pragma once

#include <optional>
#include <string>

#include "terminal/text_colour.h"

namespace mok {

// The message that asks kitty for the colours of its configuration: kitty.conf's, which no
// earlier run of mok has changed.
std::string kitty_configured_colours_message();

// The foreground of kitty's answer to that message (the JSON between "ESC P @kitty-cmd" and
// "ESC \": {"ok": true, "data": "<a line a colour, name and #rrggbb>"}); nothing for a refusal or
// an answer without one.
std::optional<rgb8> read_kitty_foreground(const std::string& answer);

// The message that sets the foreground of the window `window_match` names ("id:N"), or of every
// window of every OS window where it is empty; kitty keeps its configuration as it is.
std::string kitty_set_foreground_message(rgb8 colour, const std::string& window_match,
                                         bool no_response);

}  // namespace mok
