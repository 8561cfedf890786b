#include "terminal/terminal_display.h"

#include <unistd.h>

#include <optional>

#include "terminal/kitty_config.h"
#include "terminal/kitty_socket.h"
#include "terminal/kitty_windows.h"
#include "terminal/process_tty.h"
#include "terminal/terminal_picture.h"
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
                                     std::function<const plane*()> plane_of)
    : cell_(cell), plane_of_(std::move(plane_of)) {}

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
      slot->png = encode_terminal_picture(*p, slot->cell, margin);
    } else {
      failed_ = true;
    }
  }
  return slot->png;
}

const std::vector<uint8_t>& terminal_pictures::picture_at(int left, int top, bool margin) {
  if (left == 0 && top == 0) return picture(margin);
  for (const offset_picture& o : offset_made_) {
    if (o.left == left && o.top == top && o.margin == margin) return o.png;
  }
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr) {
    failed_ = true;
    return none_;
  }
  offset_made_.push_back(
      {left, top, margin,
       encode_terminal_picture_at(*p, cell_.value_or(plane_cell), left, top, margin)});
  return offset_made_.back().png;
}

namespace {

// An answer to `ls` lists every window with its environment: tens of kilobytes for a few.
constexpr std::size_t max_list_answer = std::size_t{16} * 1024 * 1024;

enum class socket_result { accepted, not_its_window, no_answer };

// The background over kitty's socket, to the OS windows `reach` names, once kitty has listed the
// console as one of its windows.
socket_result show_over_socket(console& con, bool display_on, terminal_pictures& pictures,
                               const terminal_env& env, const terminal_plan& plan, kitty_wait wait,
                               kitty_reach reach) {
  const std::optional<std::string> listed = kitty_remote_answer(
      plan.socket_address, kitty_ls_message(),
      wait == kitty_wait::for_answer ? kitty_list_limit : kitty_unanswered_list_limit,
      max_list_answer);
  if (!listed) return socket_result::no_answer;
  const std::optional<std::vector<kitty_os_window>> windows = read_kitty_ls(*listed);
  if (!windows) return socket_result::no_answer;

  // Inside tmux the console is a pane; the terminals it shows on are those of tmux's clients.
  console_identity console;
  console.pid = ::getpid();
  if (!env.tmux.empty()) {
    console.ttys = tmux_client_ttys(env.tmux);
  } else if (const std::optional<uint64_t> tty = con.terminal_device()) {
    console.ttys.push_back(*tty);
  }
  const int own = console_os_window(*windows, console, controlling_tty);
  if (own < 0) return socket_result::not_its_window;

  std::vector<const kitty_os_window*> targets;
  if (reach == kitty_reach::own_window) {
    targets.push_back(&(*windows)[own]);
  } else {
    for (const kitty_os_window& w : *windows) targets.push_back(&w);
  }
  std::vector<uint32_t> ids;
  for (const kitty_os_window* w : targets) {
    ids.push_back(w->platform_window_id <= UINT32_MAX ? static_cast<uint32_t>(w->platform_window_id)
                                                      : 0);
  }
  // Where kitty centres its cells (its default), the picture starts where they do, measured
  // from each OS window's size; kitty is the parent of the processes it starts in its windows.
  std::vector<std::optional<pixel_size>> sizes(targets.size());
  if (display_on) {
    const std::optional<long long> kitty = parent_process((*windows)[own].windows.front().pid);
    if (kitty && kitty_centres_cells(*kitty)) sizes = x_window_sizes(env.x_display, ids);
  }

  // One message or set of messages an OS window, each to a window of it; kitty answers only the
  // last, and answers it after it has acted on all that came before.
  const bool answer = wait == kitty_wait::for_answer;
  const cell_size cell = console_cell(con).value_or(plane_cell);
  const std::string id = upload_id();
  std::string messages;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const bool last = i + 1 == targets.size();
    const std::string match = "id:" + std::to_string(targets[i]->shown.front().id);
    if (!display_on) {
      messages += kitty_background_removal(match, !(answer && last));
      continue;
    }
    const cells_start at =
        sizes[i] ? kitty_cell_offset(*targets[i], sizes[i]->width, sizes[i]->height, cell)
                 : cells_start{};
    const std::vector<uint8_t>& background = pictures.picture_at(at.left, at.top, true);
    if (background.empty()) return socket_result::no_answer;
    messages += kitty_background_messages(background, match, id + "-" + std::to_string(i),
                                          !(answer && last));
  }
  return kitty_remote_request(plan.socket_address, messages, kitty_answer_limit, answer) ==
                 kitty_answer::accepted
             ? socket_result::accepted
             : socket_result::no_answer;
}

}  // namespace

void show_on_terminal(console& con, bool display_on, terminal_pictures& pictures,
                      const terminal_env& env, kitty_wait wait, kitty_reach reach) {
  terminal_plan plan = choose_terminal_plan(env, con.control_is_terminal());
  if (display_on) {
    display_on = pictures.visible();
    if (pictures.failed()) return;
  }

  if (plan.socket) {
    switch (show_over_socket(con, display_on, pictures, env, plan, wait, reach)) {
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
        return;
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
    if (pictures.failed()) return;
  }

  terminal_way way = plan.way;
  std::string bytes;
  if (way == terminal_way::konsole_wallpaper) {
    if (const std::optional<konsole_setup> setup = find_konsole_setup(env.konsole)) {
      // A picture an earlier run placed in the cells would lie over the wallpaper.
      bytes = kitty_delete_picture();
      if (!display_on) {
        bytes += konsole_remove_wallpaper(*setup);
      } else {
        const std::vector<uint8_t>& picture = pictures.picture_at(setup->offset.x, setup->offset.y);
        if (picture.empty()) return;
        const std::optional<std::string> wallpaper =
            konsole_show_wallpaper(env.konsole, *setup, picture);
        bytes = wallpaper ? bytes + *wallpaper : std::string();
      }
    }
    // Where the wallpaper cannot be used, the cell placement, which tmux does not count on.
    if (bytes.empty()) way = plan.tmux_passthrough ? terminal_way::none : terminal_way::cells;
  }
  switch (way) {
    case terminal_way::konsole_wallpaper:
      break;
    case terminal_way::none:
      // Inside tmux a placement sent through by MOK_TERMINAL_GRAPHICS=cells stays until taken
      // away: tmux redraws it.
      if (display_on || !plan.tmux_passthrough) return;
      bytes = kitty_delete_picture();
      break;
    case terminal_way::cells:
      if (!display_on) {
        bytes = kitty_delete_picture();
      } else {
        const std::vector<uint8_t>& picture = pictures.picture(false);
        if (picture.empty()) return;
        bytes = kitty_place_picture(picture);
      }
      break;
    case terminal_way::background:
      if (!display_on) {
        bytes = kitty_background_removal("", true);
      } else {
        const std::vector<uint8_t>& picture = pictures.picture(true);
        if (picture.empty()) return;
        bytes = kitty_background_messages(picture, "", upload_id(), true);
      }
      break;
  }
  if (plan.tmux_passthrough) bytes = tmux_passthrough(bytes);
  con.send_control(bytes.data(), bytes.size());
}

void show_background_colour(console& con, bool display_on, rgb4 background,
                            const terminal_env& env) {
  const colour_way way = choose_colour_way(env, con.control_is_terminal());
  if (way == colour_way::none) return;
  // Black was no light on the machine's screen: there the terminal's own background shows.
  std::string bytes = display_on && !(background == rgb4{}) ? set_default_background(background)
                                                            : reset_default_background();
  if (way == colour_way::tmux_passthrough) bytes = tmux_passthrough(bytes);
  con.send_control(bytes.data(), bytes.size());
}

}  // namespace mok
