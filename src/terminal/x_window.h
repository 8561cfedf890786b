// What the X server says of windows (their pixel size; a terminal's window, its class, process
// and children), asked through libxcb where it is installed: loaded when it is first needed, so
// that mok neither depends on it nor loads it on a run that does not ask, and where there is no
// X (Wayland, a console, no libxcb) nothing is known.  libxcb has no deadline of its own, so each
// question is asked in a child process that can be given up on.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mok {

// The longest a run waits for the X server's answer to the sizes of kitty's OS windows or the
// look of the console's own, connecting and answering together: between kitty's list and the
// background it gets the bounds of kitty's list (kitty_list_limit, kitty_unanswered_list_limit),
// for the same reason: a painting run can wait, the run at every shell start must not.  A local
// X server answers in a few milliseconds.
constexpr std::chrono::milliseconds x_answer_limit{5000};
constexpr std::chrono::milliseconds x_unanswered_answer_limit{1000};

struct pixel_size {
  int width = 0, height = 0;
};

struct x_window_reply {
  // Each window's size, in the order asked; nothing for one the server does not know.
  std::vector<std::optional<pixel_size>> sizes;
  // The server did not answer within the limit (one that accepts and never answers, or stopped).
  bool waited_out = false;
};

// The size of each window, all nothing where the display (a DISPLAY value) cannot be reached or
// does not answer within `limit`, connecting and answering together: libxcb has no deadline of
// its own, so it is asked in a child process that can be given up on.
x_window_reply x_window_sizes(const std::string& display, const std::vector<uint32_t>& windows,
                              std::chrono::milliseconds limit);

// A child window's place inside its parent, in pixels.
struct x_child_window {
  int x = 0, y = 0, width = 0, height = 0;
};

// What X says of one top-level window: its size, the class part of WM_CLASS ("URxvt"), the
// process _NET_WM_PID names (0 where none), and its children in stacking order with their
// geometry.
struct x_window_look {
  int width = 0, height = 0;
  std::string wm_class;
  long long pid = 0;
  std::vector<x_child_window> children;
};

struct x_window_look_reply {
  // Nothing where the display cannot be reached or the server knows no such window.
  std::optional<x_window_look> look;
  bool waited_out = false;  // as x_window_reply's
};

// The look of the window, asked within `limit` as x_window_sizes asks.  At most max_x_children
// children are looked at.
constexpr std::size_t max_x_children = 64;
x_window_look_reply look_at_x_window(const std::string& display, uint32_t window,
                                     std::chrono::milliseconds limit);

}  // namespace mok
