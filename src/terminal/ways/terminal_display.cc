#include "terminal/ways/terminal_display.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "os/terminal_query.h"
#include "terminal/kitty/kitty_colours.h"
#include "terminal/kitty/kitty_config.h"
#include "terminal/kitty/kitty_socket.h"
#include "terminal/kitty/kitty_windows.h"
#include "terminal/konsole/konsole_wallpaper.h"
#include "terminal/mlterm/mlterm_way.h"
#include "terminal/process_tty.h"
#include "terminal/terminal_picture.h"
#include "terminal/text_colour.h"
#include "terminal/urxvt/urxvt_way.h"
#include "terminal/x_window.h"

namespace mok {

namespace {

// One name for all the chunks of one picture, different from any other run's.
std::string upload_id() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return "mok-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

std::optional<cell_size> console_cell(const console& con) {
  const std::optional<console::window_size> size = con.terminal_size();
  if (!size) return std::nullopt;
  return cell_size_of(size->columns, size->rows, size->x_pixels, size->y_pixels);
}

terminal_pictures::terminal_pictures(std::optional<cell_size> cell,
                                     std::function<const plane*()> plane_of,
                                     std::function<const std::vector<uint8_t>*()> display_png)
    : cell_(cell), plane_of_(std::move(plane_of)), display_png_(std::move(display_png)) {}

bool terminal_pictures::visible() {
  if (!visible_) {
    if (const plane* p = plane_of_ ? plane_of_() : nullptr) {
      visible_ = shows_anything(*p);
    } else {
      failed_ = true;
      visible_ = false;
    }
  }
  return *visible_;
}

const std::vector<uint8_t>& terminal_pictures::picture(bool margin) {
  std::optional<terminal_copy>& slot = made_[margin ? 1 : 0];
  if (!slot) {
    slot = terminal_copy{cell_.value_or(plane_cell), margin, {}};
    if (const plane* p = plane_of_ ? plane_of_() : nullptr) {
      // At the plane's own cells the display file's image data is the picture's.
      const std::vector<uint8_t>* file =
          slot->cell == plane_cell && !margin && display_png_ ? display_png_() : nullptr;
      if (file != nullptr) slot->png = terminal_picture_reusing(*p, *file);
      if (slot->png.empty()) slot->png = encode_terminal_picture(*p, slot->cell, margin);
    } else {
      failed_ = true;
    }
  }
  return slot->png;
}

const plane* terminal_pictures::source() {
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr) failed_ = true;
  return p;
}

std::optional<rgb4> terminal_pictures::background() {
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr) return std::nullopt;
  return p->palette[0];
}

const std::vector<uint8_t>& terminal_pictures::picture_at(int left, int top, bool margin,
                                                          int columns, int rows) {
  if (left == 0 && top == 0 && columns == 80 && rows == 25) return picture(margin);
  for (const offset_picture& o : offset_made_) {
    if (o.left == left && o.top == top && o.margin == margin && o.columns == columns &&
        o.rows == rows) {
      return o.png;
    }
  }
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr) {
    failed_ = true;
    return none_;
  }
  offset_made_.push_back({left, top, margin, columns, rows,
                          encode_terminal_picture_at(*p, cell_.value_or(plane_cell), left, top,
                                                     margin, columns, rows)});
  return offset_made_.back().png;
}

void terminal_pictures::use_cell(cell_size cell) {
  if (cell_ && cell_->width == cell.width && cell_->height == cell.height) return;
  cell_ = cell;
  made_[0].reset();
  made_[1].reset();
  offset_made_.clear();
}

std::optional<rgb8> terminal_pictures::opaque_background() {
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr || is_black(*p, 0)) return std::nullopt;
  return rgb8_of(p->palette[0]);
}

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

// A whole number, or nothing.
std::optional<unsigned long long> number_of(const std::string& s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  unsigned long long v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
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

  const std::optional<unsigned long long> x_window = number_of(env.x_window_id);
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
                             kitty_connection& kitty, kitty_wait wait, kitty_reach reach,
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
      wait == kitty_wait::for_answer ? kitty_list_limit : kitty_unanswered_list_limit;
  const std::optional<std::string> listed =
      kitty.answer(kitty_ls_message(), limit, max_list_answer);
  if (kitty.waited_out()) waits.kitty = limit;
  if (!listed) return socket_result::no_answer;
  const std::optional<std::vector<kitty_os_window>> windows = read_kitty_ls(*listed);
  if (!windows) return socket_result::no_answer;

  const int own = console_os_window(*windows, console, controlling_tty);
  if (own < 0) return socket_result::not_its_window;

  std::vector<const kitty_os_window*> reached;
  if (reach == kitty_reach::own_window) {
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
      const std::chrono::milliseconds limit =
          wait == kitty_wait::for_answer ? x_answer_limit : x_unanswered_answer_limit;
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
                               const terminal_env& env, const terminal_plan& plan, kitty_wait wait,
                               kitty_reach reach, terminal_waits& waits) {
  kitty_connection kitty(plan.socket_address);
  if (!kitty.connected()) return socket_result::no_answer;
  std::optional<kitty_configuration> config;
  std::vector<socket_target> targets;
  // The console's own window can often be told from what Linux says of kitty, saving the list's
  // round trip (a turn of kitty's loop); every OS window only the list names.
  std::optional<socket_target> own;
  if (reach == kitty_reach::own_window)
    own = own_window_unlisted(
        con, display_on, env, plan, kitty,
        wait == kitty_wait::for_answer ? x_answer_limit : x_unanswered_answer_limit, waits, config);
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
  const bool answer = wait == kitty_wait::for_answer;
  const std::string id = upload_id();
  std::string messages;
  if (text) {
    messages = kitty_set_foreground_message(
        *text, reach == kitty_reach::every_window ? std::string() : plan.window_match, true);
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

// The environment as it counts: KONSOLE_VERSION only where the console is Konsole's, asked only
// where it would change the way.
terminal_env checked_env(console& con, const terminal_env& env) {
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

// rxvt-unicode's picture, where the console proves to be in one: over its whole window, at the
// size X tells and the console's cells; the one clear pixel where the display is off, which
// leaves the terminal's own background, never set by mok, all over.
// Nothing where the console is no rxvt-unicode's; "" where the picture could not be had or kept.
std::optional<std::string> urxvt_bytes(console& con, bool display_on, terminal_pictures& pictures,
                                       const terminal_env& env, std::chrono::milliseconds x_limit,
                                       terminal_waits& waits) {
  urxvt_env u{env.term,
              env.tmux,
              env.tmux_pane,
              env.x_display,
              env.x_window_id,
              env.konsole.state_folder.empty() ? "" : env.konsole.state_folder + "/urxvt",
              env.choice == "urxvt"};
  u.x_limit = x_limit;
  u.charset = con.charset();
  const urxvt_finding found = urxvt_applies(u, con);
  if (found.x_waited_out) {
    waits.x_window = x_limit;
    waits.x_window_way = terminal_way::urxvt;
    waits.x_window_picture_sent = found.place.has_value();
  }
  if (!found.place) return std::nullopt;
  waits.urxvt_console = true;
  if (!display_on) return urxvt_remove(u).value_or("");
  const plane* p = pictures.source();
  if (p == nullptr) return "";
  int columns = 80, rows = 25;
  if (const std::optional<console::window_size> size = con.terminal_size()) {
    if (size->columns > 0 && size->rows > 0) columns = size->columns, rows = size->rows;
  }
  return urxvt_show(u, urxvt_picture(*p, console_cell(con).value_or(plane_cell), *found.place,
                                     columns, rows))
      .value_or("");
}

// mlterm's wall picture, where the console proves to be in one, as urxvt_bytes.
std::optional<std::string> mlterm_bytes(console& con, bool display_on, terminal_pictures& pictures,
                                        const terminal_env& env, std::chrono::milliseconds x_limit,
                                        terminal_waits& waits) {
  mlterm_env m{env.term,
               env.mlterm,
               env.tmux,
               env.x_display,
               env.x_window_id,
               env.home,
               env.konsole.state_folder.empty() ? "" : env.konsole.state_folder + "/mlterm",
               env.choice == "mlterm"};
  m.x_limit = x_limit;
  m.charset = con.charset();
  const std::optional<mlterm_place> place = mlterm_applies(m, con);
  if (!place) return std::nullopt;
  if (place->x_waited_out) {
    waits.x_window = x_limit;
    waits.x_window_way = terminal_way::mlterm;
    waits.x_window_picture_sent = true;
  }
  if (!display_on) return mlterm_remove();
  const plane* p = pictures.source();
  return p ? mlterm_show(m, mlterm_picture(*p, *place)).value_or("") : "";
}

}  // namespace

terminal_waits show_on_terminal(console& con, bool display_on, terminal_pictures& pictures,
                                const terminal_env& given_env, kitty_wait wait, kitty_reach reach) {
  terminal_waits waits;
  const terminal_env env = checked_env(con, given_env);
  terminal_plan plan = choose_terminal_plan(env, con.control_is_terminal());
  // Nothing goes anywhere: the picture need not be looked at.
  if (!plan.socket && plan.way == terminal_way::none && !plan.tmux_passthrough) return waits;
  if (display_on) {
    display_on = pictures.visible();
    if (pictures.failed()) return waits;
  }

  if (plan.socket) {
    // Memory that runs out on what kitty answered ends nothing: the socket then counts as one
    // that gave no answer.
    socket_result r = socket_result::no_answer;
    try {
      r = show_over_socket(con, display_on, pictures, env, plan, wait, reach, waits);
    } catch (const std::exception&) {
      r = socket_result::no_answer;
    }
    switch (r) {
      case socket_result::accepted: {
        // A picture an earlier run placed in the cells, where kitty did not take the background
        // then, would lie over this one; inside tmux it may have been sent through.
        std::string remove;
        if (plan.way == terminal_way::cells) {
          remove = kitty_delete_picture();
        } else if (plan.tmux_passthrough) {
          remove = tmux_passthrough(kitty_delete_picture());
        }
        con.send_control(remove.data(), remove.size());
        return waits;
      }
      case socket_result::not_its_window: {
        // Another terminal started from kitty: it gets what it would get without kitty.
        terminal_env without = env;
        without.kitty_listen_on.clear();
        without.kitty_window_id.clear();
        plan = choose_terminal_plan(without, con.control_is_terminal());
        break;
      }
      case socket_result::no_answer:
        break;
    }
    if (pictures.failed()) return waits;
  }

  terminal_way way = plan.way;
  std::string bytes;
  if (way == terminal_way::konsole_wallpaper) {
    if (const std::optional<konsole_setup> setup = find_konsole_setup(env.konsole, con.charset())) {
      // A picture an earlier run placed in the cells would lie over the wallpaper.
      bytes = kitty_delete_picture();
      if (!display_on) {
        bytes += konsole_remove_wallpaper(*setup);
      } else {
        if (const std::optional<cell_size> cell = konsole_cell(con, env)) pictures.use_cell(*cell);
        const std::vector<uint8_t>& picture = pictures.picture_at(setup->offset.x, setup->offset.y);
        if (picture.empty()) return waits;
        const std::optional<std::string> wallpaper =
            konsole_show_wallpaper(env.konsole, *setup, picture, pictures.opaque_background());
        bytes = wallpaper ? bytes + *wallpaper : std::string();
      }
    }
    // Where the wallpaper cannot be used, the cell placement, which tmux does not count on.
    if (bytes.empty()) way = plan.tmux_passthrough ? terminal_way::none : terminal_way::cells;
  }
  if (way == terminal_way::urxvt || way == terminal_way::mlterm) {
    // Where the console proves to be no such terminal's, what is sent without a way of its own.
    const std::chrono::milliseconds x_limit =
        wait == kitty_wait::for_answer ? x_answer_limit : x_unanswered_answer_limit;
    const std::optional<std::string> own =
        way == terminal_way::urxvt ? urxvt_bytes(con, display_on, pictures, env, x_limit, waits)
                                   : mlterm_bytes(con, display_on, pictures, env, x_limit, waits);
    if (own) bytes = *own;
    if (!own) way = terminal_way::none;
  }
  switch (way) {
    case terminal_way::konsole_wallpaper:
    case terminal_way::urxvt:
    case terminal_way::mlterm:
      break;
    case terminal_way::none:
      // Inside tmux a placement sent through by MOK_TERMINAL_GRAPHICS=cells stays until taken
      // away: tmux redraws it.
      if (display_on || !plan.tmux_passthrough) return waits;
      bytes = kitty_delete_picture();
      break;
    case terminal_way::cells:
      if (!display_on) {
        bytes = kitty_delete_picture();
      } else {
        const std::vector<uint8_t>& picture = pictures.picture(false);
        if (picture.empty()) return waits;
        bytes = kitty_place_picture(picture);
      }
      break;
    case terminal_way::background:
      if (!display_on) {
        bytes = kitty_background_removal("", true);
      } else {
        const std::vector<uint8_t>& picture = pictures.picture(true);
        if (picture.empty()) return waits;
        bytes = kitty_background_messages(picture, "", upload_id(), true);
      }
      break;
  }
  if (plan.tmux_passthrough) bytes = tmux_passthrough(bytes);
  con.send_control(bytes.data(), bytes.size());
  return waits;
}

void show_background_colour(console& con, bool display_on, rgb4 background, const terminal_env& env,
                            bool text_colour_sent, bool console_is_urxvt) {
  const colour_way way = choose_colour_way(env, con.control_is_terminal(), console_is_urxvt);
  if (way == colour_way::none) return;
  // Black was no light on the machine's screen: there the terminal's own background shows.
  // The user's text colour is not asked for (the answer would come as typed input), so the text
  // over the colour gets one readable there, and the user's own back with the background.
  const bool colour = display_on && !(background == rgb4{});
  std::string bytes = colour ? set_default_background(background) : reset_default_background();
  if (!text_colour_sent) {
    bytes += colour ? set_default_foreground(readable_text_colour(rgb8_of(background)))
                    : reset_default_foreground();
  }
  if (way == colour_way::tmux_passthrough) bytes = tmux_passthrough(bytes);
  con.send_control(bytes.data(), bytes.size());
}

}  // namespace mok
