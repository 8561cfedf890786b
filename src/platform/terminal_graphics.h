// Showing the picture behind the terminal's own text, where the terminal can draw images under
// its cells (the kitty graphics protocol), as the PC-9801 showed its graphics plane behind the
// text plane.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mok {

enum class terminal_graphics { none, kitty };

// What the environment asks for, read through getenv: MOK_TERMINAL_GRAPHICS "kitty", "none" or
// "auto" (the default).  "auto" takes the kitty protocol only from a terminal that says it
// speaks it, never inside tmux or screen, and never when the console device is no terminal.
terminal_graphics choose_terminal_graphics(bool console_is_terminal);

// The image id under which every run places its picture, so each run replaces the last.
constexpr uint32_t kitty_image_id = 0x6d6f6b;  // "mok"

// Places png over the 80x25 cells from the top-left corner, beneath the text, the cursor left
// where it was and replies suppressed.
std::string kitty_place_picture(const std::vector<uint8_t>& png);

// Removes the picture, for a display that has been switched off.
std::string kitty_delete_picture();

std::string base64_encode(const uint8_t* data, std::size_t n);

}  // namespace mok
