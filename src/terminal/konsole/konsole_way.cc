#include "terminal/konsole/konsole_way.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "os/processes.h"
#include "os/terminal_query.h"
#include "terminal/cell_placement.h"
#include "terminal/konsole/konsole_wallpaper.h"
#include "terminal/tmux_clients.h"

namespace mok {

namespace {

// Whether the console is a tab of Konsole (or Yakuake, Konsole in a drop-down window):
// KONSOLE_VERSION is inherited by whatever a Konsole shell starts, an xterm among them, so it
// counts only where a Konsole process of this user holds the master side of the console's
// terminal, inside tmux of one of the terminals of the clients that show the console's pane.
bool console_in_konsole(console& con, const terminal_env& env) {
  std::vector<unsigned> indexes;
  if (!env.tmux.empty()) {
    for (const uint64_t tty : tmux_client_ttys(env.tmux, env.tmux_pane)) {
      if (const std::optional<unsigned> n = pts_index(tty)) indexes.push_back(*n);
    }
  } else {
    // The console is mostly /dev/tty, which stands for the controlling terminal.
    std::optional<uint64_t> tty = con.terminal_device();
    if (tty && *tty == makedev(5, 0)) tty = controlling_tty(::getpid());
    if (const std::optional<unsigned> n = tty ? pts_index(*tty) : std::nullopt) {
      indexes.push_back(*n);
    }
  }
  return named_process_holds_master({"konsole", "yakuake"}, indexes, ::getpid(), !env.tmux.empty());
}

// How long Konsole may take to answer its cell size: it answers once it has drawn what came
// before, in a few milliseconds, and a loaded machine's Konsole later.
constexpr std::chrono::milliseconds konsole_answer_limit{3000};

// Konsole's cell, where its window size leaves it open (see cell_size_query) and Konsole can
// be asked without losing typed input; outside tmux, which would answer for itself.
std::optional<cell_size> konsole_cell(console& con, const terminal_env& env) {
  const std::optional<console::window_size> size = con.terminal_size();
  const std::optional<uint64_t> device = con.terminal_device();
  if (!env.tmux.empty() || !size || !device ||
      certain_cell_size(size->columns, size->rows, size->x_pixels, size->y_pixels)) {
    return std::nullopt;
  }
  std::optional<cell_size> cell;
  ask_terminal(
      *device, cell_size_query,
      [&cell](std::string& received) -> std::optional<std::string> {
        cell = take_cell_size_answer(received);
        return cell ? std::optional<std::string>("") : std::nullopt;
      },
      konsole_answer_limit);
  return cell;
}

}  // namespace

terminal_env konsole_way::counted_env(console& con, const terminal_env& env) const {
  terminal_env without = env;
  without.konsole_version.clear();
  if (env.konsole_version.empty() ||
      choose_terminal_plan(env, con.control_is_terminal()).way ==
          choose_terminal_plan(without, con.control_is_terminal()).way ||
      console_in_konsole(con, env)) {
    return env;
  }
  return without;
}

bool konsole_way::applies(const showing& s) const {
  return s.plan.way == terminal_way::konsole_wallpaper;
}

way_result konsole_way::show(showing& s) {
  const std::optional<konsole_setup> setup = find_konsole_setup(s.env.konsole, s.con.charset());
  if (!setup) return way_result::next();
  if (const std::optional<cell_size> cell = konsole_cell(s.con, s.env)) s.pictures.use_cell(*cell);
  const std::vector<uint8_t>& picture = s.pictures.picture_at(setup->offset.x, setup->offset.y);
  if (picture.empty()) return way_result::stop();
  const std::optional<std::string> wallpaper =
      konsole_show_wallpaper(s.env.konsole, *setup, picture, s.pictures.opaque_background());
  if (!wallpaper) return way_result::next();
  // A picture an earlier run placed in the cells would lie over the wallpaper.
  return way_result::send(kitty_delete_picture() + *wallpaper);
}

way_result konsole_way::take_away(showing& s) {
  const std::optional<konsole_setup> setup = find_konsole_setup(s.env.konsole, s.con.charset());
  if (!setup) return way_result::next();
  return way_result::send(kitty_delete_picture() + konsole_remove_wallpaper(*setup));
}

}  // namespace mok
