// kitty's OS windows as its remote control lists them (the `ls` command), and what mok takes
// from them: which of them holds the console, and where the cells of each start.  Nothing here
// does any I/O; what the operating system says of a process comes in as a function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminal_picture.h"

namespace mok {

// One kitty window (a pane of an OS window's tab).
struct kitty_window {
  long long id = -1;
  long long pid = -1;                      // the process kitty started in it
  std::vector<long long> foreground_pids;  // those in the foreground of its terminal
  int columns = 0, lines = 0;
};

struct kitty_os_window {
  long long id = -1;
  uint64_t platform_window_id = 0;  // the X window; 0 where there is none (Wayland)
  int tabs = 0;
  std::vector<kitty_window> windows;  // of every tab
  std::vector<kitty_window> shown;    // of the active tab: the ones on the screen
};

// Bounds on kitty's answer to `ls`, past which it is no list of a kitty's and is not read: what
// another program may send costs a run a bounded amount of memory and work, and the background
// goes to a bounded number of OS windows.  kitty 0.26.5 lists one OS window of two tabs, one
// window each, in 1.9 KB and some 120 values; its environment (the variables kitty set, or the
// whole one of a launch --env) and a long command line take a few KB and a hundred values more.
// Users with many tabs or splits have tens of windows and a few OS windows; these leave room
// for 256 windows of 8 KB and 190 values each, in up to 64 OS windows.  Each OS window reached
// gets the picture's messages of its own, some tens of KB each.
constexpr std::size_t max_list_answer = std::size_t{2} * 1024 * 1024;
constexpr std::size_t max_list_values = 50000;
constexpr std::size_t max_os_windows = 64;
constexpr std::size_t max_windows = 256;

// The remote-control message that asks for the list, answered in one message.
std::string kitty_ls_message();

// The OS windows of an answer to that message (the JSON between "ESC P @kitty-cmd" and "ESC \"):
// {"ok": true, "data": "<the list as JSON text>"}.  Nothing for a refusal or anything else, and
// for a list past the bounds above (max_list_answer bytes of answer, max_list_values values in
// the list, max_os_windows OS windows or max_windows windows in all).
std::optional<std::vector<kitty_os_window>> read_kitty_ls(const std::string& answer);

// What the console is: the process asking, and the terminal devices it is seen on (the
// console's own, or inside tmux those of tmux's clients).
struct console_identity {
  long long pid = -1;
  std::vector<uint64_t> ttys;
};

// The index of the OS window that holds the console, or -1 where no window of this kitty does
// (the console is a window of another terminal that inherited kitty's variables).  A window
// holds it where the process is among its foreground processes, or where the process kitty
// started in it has one of the console's terminals as its controlling terminal (tty_of gives it,
// or nothing).
int console_os_window(const std::vector<kitty_os_window>& windows, const console_identity& console,
                      const std::function<std::optional<uint64_t>(long long pid)>& tty_of);

// Where the first cell lies from the OS window's top-left pixel, in pixels.
struct cells_start {
  int left = 0, top = 0;
  bool operator==(const cells_start& o) const { return left == o.left && top == o.top; }
};

// What kitty's configuration says of where the cells lie in its OS windows beyond what its list
// does; the caller fills it from kitty's command line and kitty.conf (see kitty_config.h), else
// kitty's defaults hold.
struct kitty_layout {
  bool centred = true;          // placement_strategy center, else top-left
  bool tab_bar_top = false;     // tab_bar_edge top; kitty's default is the bottom
  bool tab_bar_hidden = false;  // tab_bar_style hidden
  int tab_bar_min_tabs = 2;     // the bar shows in an OS window of at least this many tabs
  // tab_bar_margin_height: points above and below the bar (outer: at the window's edge).
  double tab_bar_margin_outer = 0, tab_bar_margin_inner = 0;
};

// The pixels kitty's tab bar takes from an OS window's height, its margins with it: none where it
// does not show (fewer tabs than tab_bar_min_tabs, or tab_bar_style hidden).  The bar is one cell
// high; kitty turns each margin's points into whole pixels at 96 dpi, X's own where Xft.dpi says
// nothing (seen in kitty 0.26.5: 0.5 pt each way 2 px, 2 pt 3 px, 3 pt 4 px).
int kitty_tab_bar_height(const kitty_os_window& w, cell_size cell, const kitty_layout& layout);

// kitty centres its cells in the OS window (placement_strategy center, its default) and pins a
// background picture to the window's corner: half the pixels left over beyond the whole cells
// lie left of and above them.  A lone window's own columns and lines count its padding in; in a
// split, where each window has its own cells, the offset is the one of the cells a lone window
// would have.  The tab bar takes its height from the window first (kitty_tab_bar_height), and at
// the top (layout.tab_bar_top) the cells start below it.  With placement_strategy top-left the
// cells start at the corner, or below a bar at the top.
cells_start kitty_cell_offset(const kitty_os_window& w, int width, int height, cell_size cell,
                              const kitty_layout& layout = {});

// The same for the one window of an OS window with one tab, told from the window's own columns
// and rows: where they leave less than a cell over in each direction, nothing else (no tab bar,
// no other window of a split, no padding of a cell or more) takes room from the cells, and they
// lie as kitty_cell_offset has them.  Nothing otherwise, and where they do not fit: then only
// kitty's list tells.
std::optional<cells_start> filled_window_offset(int width, int height, int columns, int rows,
                                                cell_size cell);

}  // namespace mok
