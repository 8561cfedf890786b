// The text colour over the picture's background colour: where mok puts a colour of its own
// beneath the terminal's text, the text must stay readable on it, whatever the user's theme
// (a light theme's dark text on the machine's dark blue is not).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/colour.h"
#include "graphics/plane.h"

namespace mok {

// The contrast ratio of two colours, 1 to 21, from their relative luminance (WCAG 2).
double contrast_ratio(rgb8 a, rgb8 b);

// The least contrast the text keeps with the colour beneath it (WCAG 2's level AA for text).
constexpr double readable_contrast = 4.5;

// The text colour for a background: the machine's white where it is readable there, else
// black (one of the two always is).
rgb8 readable_text_colour(rgb8 background);

// The colour for the text over the background: the user's own where it is known and readable
// there, else readable_text_colour's; nothing where the user's own stays.
std::optional<rgb8> text_colour_to_set(rgb8 background, std::optional<rgb8> users_own);

// The terminal's default text colour set (OSC 10, as xterm defined it), and given back (OSC 110).
std::string set_default_foreground(rgb8 colour);
std::string reset_default_foreground();

}  // namespace mok
