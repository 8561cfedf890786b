// Real terminals under a virtual X server, for end-to-end tests: the X server, the processes the
// test starts, and screenshots of what the terminals drew.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mok_process.h"
#include "png_reader.h"

namespace mok::testing {

// Long enough for a loaded CI machine, short enough that a terminal that never comes up ends
// the test instead of hanging it.
constexpr auto start_timeout = std::chrono::seconds(20);
// How long a running terminal may take to draw what it was sent.
constexpr auto render_timeout = std::chrono::seconds(15);
constexpr auto tool_timeout = std::chrono::seconds(15);

// The program's path on PATH (and the usual places), or nothing.
std::optional<std::string> find_program(const std::string& name);

// The last part of a log file, for a message.
std::string tail_of(const std::string& path);

// Quoted for sh.
std::string quoted(const std::string& s);

// Polls until the condition holds or the limit passes; the condition's last answer.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A process the test started, in a session of its own, with its output in a log file; it is
// ended and reaped whichever way the test leaves.
class child {
 public:
  // fd_3, when not -1, becomes the child's file descriptor 3.
  child(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
        int fd_3 = -1);
  ~child();
  child(const child&) = delete;
  child& operator=(const child&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit status (or 128 + signal) once the process has ended.
  std::optional<int> status();
  std::optional<int> wait_for(std::chrono::steady_clock::duration limit);
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a tool to its end, its output in a file: the status, or nothing on a timeout.
std::optional<int> run_tool(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const std::string& log);

bool near(rgb a, rgb b, int tolerance = 48);
std::string hex(rgb c);

// The environment of the X server, terminals and tools: nothing of the test's own terminal,
// multiplexer or mok settings, and caches and configuration inside the test's folder.
std::vector<std::string> x_env(const temp_dir& dir, const std::string& display);

// One X server, on a display number it picks itself.
struct x_server {
  std::optional<child> process;
  std::string display;
  std::string failure;  // why it did not come up
  std::string import;   // ImageMagick's import, for screenshots
};

// Starts Xvfb with a screen of the given size; the failure says why where it did not come up.
void start_x(const temp_dir& dir, x_server& x, const std::string& screen = "1024x768x24");

// A screenshot of the whole X screen, or nothing where import failed.
std::optional<screenshot> take_screenshot(const x_server& x, const temp_dir& dir);

// Two looks in a row alike say the terminal has stopped drawing; a check that something is
// absent wants more, since a screen that has not drawn it yet is alike too.
constexpr int settled_looks = 2;
constexpr int absence_looks = 4;

// What a wait for the screen saw.
struct screen_wait {
  bool met = false;                // the condition held on a screen that had stopped changing
  std::optional<screenshot> shot;  // the last screenshot, if any was taken
  std::string failure;             // why no screenshot could be had, if none
};

// Screenshots, a short interval apart, until `looks` of them in a row are alike and the
// condition holds on the last, or the limit has gone. `redraw`, where given, is called after
// every look that does not satisfy the condition, for a terminal that shows a change only at its
// next redraw.
screen_wait wait_for_screen(const x_server& x, const temp_dir& dir,
                            const std::function<bool(const screenshot&)>& condition,
                            int looks = settled_looks,
                            std::chrono::milliseconds limit = render_timeout,
                            const std::function<void()>& redraw = {});

// The row a test's shell fills with white full blocks after mok: once it shows, the terminal has
// drawn all that came before it; it tells where the 80x25 cells lie; and as text it must stay
// above the picture.
constexpr int text_row = 12;

// Prints that row, the cursor hidden first so that it covers no cell; `blocks` long, for a
// window narrower than 80 columns.
std::string text_row_command(int blocks = 80);

// Where a terminal's 80x25 cells lie on the screen, found from the row of blocks.
struct cell_grid {
  int left = 0, top = 0, cell_width = 0, cell_height = 0;
};
// The row `blocks` long, where a shorter one was printed.
std::optional<cell_grid> find_grid(const screenshot& shot, int blocks = 80);

// Screenshots until the row of blocks shows whole (the terminal has then drawn all it was sent)
// on a settled screen and `expected`, where given, holds of it, or render_timeout has gone: the
// last screenshot, if any was taken, and the grid, if found; whether all held.
bool screenshot_with_grid(
    const x_server& x, const temp_dir& dir, std::optional<screenshot>& shot,
    std::optional<cell_grid>& grid,
    const std::function<bool(const screenshot&, const cell_grid&)>& expected = {},
    int looks = settled_looks);

// The share of the pixels of the cells (the row of blocks alone, or all the others) that are
// near the colour.
double share_of(const screenshot& shot, const cell_grid& g, rgb colour, bool text_row_only,
                int tolerance = 48);
double screen_share(const screenshot& shot, rgb colour);

// kitty's own background in these tests: unlike black, no colour a picture here is painted with.
constexpr rgb kitty_background{0x33, 0x66, 0x99};

// The command that starts kitty with no configuration but the given options, at the font size
// given, 80x25 cells at the screen's top-left corner without padding, running `command`.
std::vector<std::string> kitty_command(const std::string& kitty, int font_size,
                                       const std::vector<std::string>& options,
                                       const std::vector<std::string>& command);

// A shell command that waits until a client has attached to the tmux server on `socket`: what a
// pane sends through tmux before that reaches no terminal.
std::string tmux_client_command(const std::string& socket);

// The end of a terminal's script: the terminal stays open however long the test looks at it,
// until the test ends it.
inline const std::string stay_open = "exec sleep 3600\n";

// A shell command that writes to `path` whatever input reached the terminal's program before the
// terminal's answer to a query sent now (within render_timeout), with the terminal raw so that no
// line discipline holds it back: answers of the terminal's that nobody read.
std::string pending_input_command(const std::string& path);

}  // namespace mok::testing
