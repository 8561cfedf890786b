#include "terminal/terminal_display.h"

#include <unistd.h>

#include <optional>

#include "display_format/terminal_picture.h"
#include "terminal/kitty_socket.h"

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

const std::vector<uint8_t>& terminal_pictures::picture_at(int left, int top) {
  if (!offset_made_) {
    offset_made_.emplace();
    if (const plane* p = plane_of_ ? plane_of_() : nullptr) {
      *offset_made_ = encode_terminal_picture_at(*p, cell_.value_or(plane_cell), left, top);
    } else {
      failed_ = true;
    }
  }
  return *offset_made_;
}

void show_on_terminal(console& con, bool display_on, terminal_pictures& pictures,
                      const terminal_env& env, kitty_wait wait) {
  const terminal_plan plan = choose_terminal_plan(env, con.control_is_terminal());
  if (display_on) {
    display_on = pictures.visible();
    if (pictures.failed()) return;
  }

  if (plan.socket) {
    // The background image lies 1:1 from the window's corner: a transparent margin lets kitty's
    // own background show beyond it, also in a kitty that stretches an image's edge.
    const bool answer = wait == kitty_wait::for_answer;
    std::string messages;
    if (display_on) {
      const std::vector<uint8_t>& background = pictures.picture(true);
      if (background.empty()) return;
      messages = kitty_background_messages(background, plan.window_match, upload_id(), !answer);
    } else {
      messages = kitty_background_removal(plan.window_match, !answer);
    }
    if (kitty_remote_request(plan.socket_address, messages, kitty_answer_limit, answer) ==
        kitty_answer::accepted) {
      // A picture an earlier run placed in the cells, where kitty did not take the background
      // then, would lie over this one.
      if (plan.way == terminal_way::cells) {
        const std::string remove = kitty_delete_picture();
        con.send_control(remove.data(), remove.size());
      }
      return;
    }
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
        if (wallpaper)
          bytes += *wallpaper;
        else
          bytes.clear();
      }
    }
    // Where the wallpaper cannot be used, the cell placement, which tmux does not count on.
    if (bytes.empty()) way = plan.tmux_passthrough ? terminal_way::none : terminal_way::cells;
  }
  switch (way) {
    case terminal_way::konsole_wallpaper:
      break;
    case terminal_way::none:
      return;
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
