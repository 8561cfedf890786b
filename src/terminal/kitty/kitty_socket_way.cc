#include "terminal/kitty/kitty_socket_way.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "os/processes.h"
#include "os/whole_number.h"
#include "terminal/cell_placement.h"
#include "terminal/kitty/kitty_background.h"
#include "terminal/kitty/kitty_colours.h"
#include "terminal/kitty/kitty_config.h"
#include "terminal/kitty/kitty_socket.h"
#include "terminal/kitty/kitty_windows.h"
#include "terminal/text_colour.h"
#include "terminal/tmux_clients.h"
#include "terminal/x_window.h"

namespace mok {

namespace {

enum class socket_result { accepted, not_its_window, no_answer };

// An OS window the background goes to: one window of it to match, where its cells start, and
// how many whole cells it has, after which nothing is drawn.
struct socket_target {
  std::string match;
  cells_start at;
  int columns = 80, rows = 25;
};

// The whole cells of an OS window that its picture covers: a lone window's own, else those a
// lone window would have in the OS window's size, where it was measured; else the plane's.
void set_picture_cells(socket_target& target, const kitty_os_window& w,
                       const std::optional<pixel_size>& size, cell_size cell,
                       const kitty_layout& layout) {
  if (w.shown.size() == 1 && w.shown.front().columns > 0 && w.shown.front().lines > 0) {
    target.columns = w.shown.front().columns;
    target.rows = w.shown.front().lines;
  } else if (size) {
    target.columns = size->width / cell.width;
    target.rows = std::max(0, size->height - kitty_tab_bar_height(w, cell, layout)) / cell.height;
  }
  // A window whose font is not the painting one's counts its own cells.
  if (size) {
    target.columns = std::min(target.columns, size->width / cell.width);
    target.rows = std::min(target.rows, size->height / cell.height);
  }
}

// The console's own OS window, told without asking kitty for its list, where that can be told:
// the kitty at the socket's other end (of this user) holds the master side of the console's
// terminal, so the console is the window KITTY_WINDOW_ID names; and where kitty centres its
// cells, the X window it started that window in (WINDOWID) holds them with less than a cell
// over each way, which leaves no room for a tab bar or another window of a split; where it puts
// them at the corner, they start there, or below a tab bar at the top that shows with one tab.
// Nothing where only kitty's list tells: inside tmux (the console is a pane of tmux's), another
// user's kitty, a /proc that cannot be read, a window whose cells do not fill its OS window, or
// a bar at the top that shows with some tabs and not with others.  Once that kitty is known,
// its configuration is read into `config`.
std::optional<socket_target> own_window_unlisted(console& con, bool display_on,
                                                 const terminal_env& env, const terminal_plan& plan,
                                                 const kitty_connection& kitty,
                                                 std::chrono::milliseconds x_limit,
                                                 terminal_waits& waits,
                                                 std::optional<kitty_configuration>& config) {
  if (!env.tmux.empty()) return std::nullopt;
  const std::optional<kitty_connection::peer> peer = kitty.listener();
  // The console is mostly /dev/tty, which stands for the controlling terminal.
  std::optional<uint64_t> tty = con.terminal_device();
  if (tty && *tty == makedev(5, 0)) tty = controlling_tty(::getpid());
  const std::optional<unsigned> pts = tty ? pts_index(*tty) : std::nullopt;
  if (!peer || peer->uid != ::geteuid() || plan.window_match.empty() || !pts ||
      !holds_pty_master("/proc", peer->pid, *pts)) {
    return std::nullopt;
  }
  socket_target own{plan.window_match, {}};
  config = read_kitty_configuration(peer->pid);
  if (!display_on) return own;
  const kitty_layout layout = config->layout;
  if (!layout.centred) {
    if (!layout.tab_bar_top || layout.tab_bar_hidden) return own;
    const std::optional<cell_size> cell = console_cell(con);
    if (layout.tab_bar_min_tabs > 1 || !cell) return std::nullopt;
    kitty_os_window one_tab;
    one_tab.tabs = 1;
    own.at.top = kitty_tab_bar_height(one_tab, *cell, layout);
    return own;
  }

  const std::optional<unsigned long long> x_window = whole_number(env.x_window_id, 18);
  const std::optional<console::window_size> cells = con.terminal_size();
  const std::optional<cell_size> cell = console_cell(con);
  if (!x_window || *x_window == 0 || *x_window > UINT32_MAX || !cells || !cell) return std::nullopt;
  const x_window_reply x =
      x_window_sizes(env.x_display, {static_cast<uint32_t>(*x_window)}, x_limit);
  if (x.waited_out) {
    // The list would need the same server, and a second wait: the cells start at the corner.
    waits.x_server = x_limit;
    return own;
  }
  const std::optional<pixel_size> size = x.sizes.front();
  if (!size) return std::nullopt;
  const std::optional<cells_start> at =
      filled_window_offset(size->width, size->height, cells->columns, cells->rows, *cell);
  if (!at) return std::nullopt;
  own.at = *at;
  return own;
}

// The OS windows `reach` names from kitty's list, asked over `kitty`, once it lists the console as
// one of its windows; kitty's configuration read into `config` where its process is known.
socket_result listed_targets(console& con, bool display_on, const terminal_env& env,
                             kitty_connection& kitty, terminal_wait wait, terminal_reach reach,
                             std::vector<socket_target>& targets, terminal_waits& waits,
                             std::optional<kitty_configuration>& config) {
  // Inside tmux the console is a pane; the terminals it shows on are those of the clients
  // attached to its session.  With none, no terminal shows it: kitty is not even asked.
  console_identity console;
  console.pid = ::getpid();
  if (!env.tmux.empty()) {
    console.ttys = tmux_client_ttys(env.tmux, env.tmux_pane);
    if (console.ttys.empty()) return socket_result::not_its_window;
  } else if (const std::optional<uint64_t> tty = con.terminal_device()) {
    console.ttys.push_back(*tty);
  }
  const std::chrono::milliseconds limit =
      wait == terminal_wait::for_answer ? kitty_list_limit : kitty_unanswered_list_limit;
  const std::optional<std::string> listed =
      kitty.answer(kitty_ls_message(), limit, max_list_answer);
  if (kitty.waited_out()) waits.kitty = limit;
  if (!listed) return socket_result::no_answer;
  const std::optional<std::vector<kitty_os_window>> windows = read_kitty_ls(*listed);
  if (!windows) return socket_result::no_answer;

  const int own = console_os_window(*windows, console, controlling_tty);
  if (own < 0) return socket_result::not_its_window;

  std::vector<const kitty_os_window*> reached;
  if (reach == terminal_reach::own_window) {
    reached.push_back(&(*windows)[own]);
  } else {
    for (const kitty_os_window& w : *windows) reached.push_back(&w);
  }
  std::vector<uint32_t> ids;
  for (const kitty_os_window* w : reached) {
    ids.push_back(w->platform_window_id <= UINT32_MAX ? static_cast<uint32_t>(w->platform_window_id)
                                                      : 0);
  }
  // Where kitty centres its cells (its default), the picture starts where they do, measured
  // from each OS window's size; kitty is the parent of the processes it starts in its windows.
  std::vector<std::optional<pixel_size>> sizes(reached.size());
  kitty_layout layout;
  const std::optional<long long> kitty_pid = parent_process((*windows)[own].windows.front().pid);
  if (kitty_pid) {
    config = read_kitty_configuration(*kitty_pid);
    layout = config->layout;
  }
  if (display_on) {
    if (kitty_pid && layout.centred) {
      const std::chrono::milliseconds limit = x_limit(wait);
      const x_window_reply x = x_window_sizes(env.x_display, ids, limit);
      if (x.waited_out) waits.x_server = limit;
      sizes = x.sizes;
    }
  }
  const cell_size cell = console_cell(con).value_or(plane_cell);
  for (std::size_t i = 0; i < reached.size(); ++i) {
    // Cells at the corner need no size; centred ones that could not be measured are taken to
    // start at the corner.
    const cells_start at =
        sizes[i] ? kitty_cell_offset(*reached[i], sizes[i]->width, sizes[i]->height, cell, layout)
        : !layout.centred ? kitty_cell_offset(*reached[i], 0, 0, cell, layout)
                          : cells_start{};
    targets.push_back({"id:" + std::to_string(reached[i]->shown.front().id), at});
    set_picture_cells(targets.back(), *reached[i], sizes[i], cell, layout);
  }
  return socket_result::accepted;
}

// The background over kitty's socket, to the OS windows `reach` names, once the console is
// known to be one of kitty's windows.
socket_result show_over_socket(console& con, bool display_on, terminal_pictures& pictures,
                               const terminal_env& env, const terminal_plan& plan,
                               terminal_wait wait, terminal_reach reach, terminal_waits& waits) {
  kitty_connection kitty(plan.socket_address);
  if (!kitty.connected()) return socket_result::no_answer;
  std::optional<kitty_configuration> config;
  std::vector<socket_target> targets;
  // The console's own window can often be told from what Linux says of kitty, saving the list's
  // round trip (a turn of kitty's loop); every OS window only the list names.
  std::optional<socket_target> own;
  if (reach == terminal_reach::own_window)
    own = own_window_unlisted(con, display_on, env, plan, kitty, x_limit(wait), waits, config);
  if (own) {
    targets.push_back(*own);
    if (const std::optional<console::window_size> cells = con.terminal_size()) {
      if (cells->columns > 0 && cells->rows > 0) {
        targets.back().columns = cells->columns;
        targets.back().rows = cells->rows;
      }
    }
  } else if (const socket_result r =
                 listed_targets(con, display_on, env, kitty, wait, reach, targets, waits, config);
             r != socket_result::accepted) {
    return r;
  }

  // The text over the picture: the foreground of kitty's configuration, read from its files as
  // kitty reads them (asking kitty would cost a round trip, a turn of its loop, at every shell
  // start), where it is readable on the picture's background colour, else one that is; the
  // configuration's again where the picture shows kitty's own background.
  const std::optional<rgb8> users = config ? config->foreground : std::nullopt;
  std::optional<rgb8> text = users;
  if (display_on) {
    const std::optional<rgb4> background = pictures.background();
    if (background && !(*background == rgb4{})) {
      const rgb8 under = rgb8_of(*background);
      text =
          users ? text_colour_to_set(under, users).value_or(*users) : readable_text_colour(under);
    }
  }

  // One message or set of messages an OS window, each to a window of it; kitty answers only the
  // last, and answers it after it has acted on all that came before.  The text colour first, in
  // every window of every OS window the picture goes to, or in the console's own.
  const bool answer = wait == terminal_wait::for_answer;
  const std::string id = upload_id();
  std::string messages;
  if (text) {
    messages = kitty_set_foreground_message(
        *text, reach == terminal_reach::every_window ? std::string() : plan.window_match, true);
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const bool last = i + 1 == targets.size();
    const std::string& match = targets[i].match;
    if (!display_on) {
      messages += kitty_background_removal(match, !(answer && last));
      continue;
    }
    const std::vector<uint8_t>& background = pictures.picture_at(
        targets[i].at.left, targets[i].at.top, true, targets[i].columns, targets[i].rows);
    if (background.empty()) return socket_result::no_answer;
    messages += kitty_background_messages(background, match, id + "-" + std::to_string(i),
                                          !(answer && last));
  }
  // The list, where it was asked for, used up the first connection: kitty answers a command
  // that is one message and closes.
  std::optional<kitty_connection> second;
  if (!own) second.emplace(plan.socket_address);
  kitty_connection& sending = own ? kitty : *second;
  const kitty_answer got = sending.request(messages, kitty_answer_limit, answer);
  if (sending.waited_out()) waits.kitty = kitty_answer_limit;
  if (got != kitty_answer::accepted) return socket_result::no_answer;
  waits.kitty_text_colour = text.has_value();
  return socket_result::accepted;
}

// Shows the picture or takes it away over the socket.
way_result over_socket(showing& s) {
  // Memory that runs out on what kitty answered ends nothing: the socket then counts as one
  // that gave no answer.
  socket_result r = socket_result::no_answer;
  try {
    r = show_over_socket(s.con, s.display_on, s.pictures, s.env, s.plan, s.wait, s.reach, s.waits);
  } catch (const std::exception&) {
    r = socket_result::no_answer;
  }
  switch (r) {
    case socket_result::accepted:
      // A picture an earlier run placed in the cells, where kitty did not take the background
      // then, would lie over this one; inside tmux it may have been sent through.
      return way_result::send(s.plan.way == terminal_way::cells || s.plan.tmux_passthrough
                                  ? kitty_delete_picture()
                                  : std::string());
    case socket_result::not_its_window: {
      // Another terminal started from kitty: it gets what it would get without kitty.
      terminal_env without = s.env;
      without.kitty_listen_on.clear();
      without.kitty_window_id.clear();
      s.plan = choose_terminal_plan(without, s.con.control_is_terminal());
      return way_result::next();
    }
    case socket_result::no_answer:
      break;
  }
  return way_result::next();
}

}  // namespace

bool kitty_socket_way::applies(const showing& s) const {
  return s.plan.socket;
}

way_result kitty_socket_way::show(showing& s) {
  return over_socket(s);
}

way_result kitty_socket_way::take_away(showing& s) {
  return over_socket(s);
}

}  // namespace mok
