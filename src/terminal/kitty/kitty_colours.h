// kitty's text colour: the foreground its configuration gives, read as kitty reads a colour
// value there, and the one set in its windows over its remote control (`set-colors`), so that the
// text over the picture stays readable in every window that shows it, not only the console's.
#pragma once

#include <string>

#include "terminal/text_colour.h"

namespace mok {

// A colour value of kitty's configuration as kitty takes it (its to_color): a colour, one it
// refuses (its line then sets nothing), or one mok cannot tell: a name of X11's colours, which
// kitty knows and mok does not, or a primary written with other than ASCII.
struct kitty_colour {
  enum class kind { colour, refused, unknown };
  kind what = kind::refused;
  rgb8 colour;  // of a colour
  bool operator==(const kitty_colour& o) const {
    return what == o.what && (what != kind::colour || colour == o.colour);
  }
};

// kitty's reading of a value (without blanks around it): "#" and 3, 6, 9 or 12 characters, a
// third of them a primary, of whose hex digits the first two count; or "rgb:" and three
// primaries between '/', of one hex digit (doubled) or more (the first two count); else a name.
kitty_colour read_kitty_colour(const std::string& value);

// kitty's own foreground, where no line sets one.
constexpr rgb8 kitty_default_foreground{0xdd, 0xdd, 0xdd};

// The message that sets the foreground of the window `window_match` names ("id:N"), or of every
// window of every OS window where it is empty; kitty keeps its configuration as it is.
std::string kitty_set_foreground_message(rgb8 colour, const std::string& window_match,
                                         bool no_response);

}  // namespace mok
