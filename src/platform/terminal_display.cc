#include "platform/terminal_display.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/kitty_socket.h"
#include "platform/terminal_picture.h"

namespace mok {

namespace {

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// The terminal's cell in pixels, where it says.
std::optional<cell_size> console_cell(const console& con) {
  const std::optional<console::window_size> size = con.terminal_size();
  if (!size) return std::nullopt;
  return cell_size_of(size->columns, size->rows, size->x_pixels, size->y_pixels);
}

// One name for all the chunks of one picture, different from any other run's.
std::string upload_id() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return "mok-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

terminal_env terminal_env_from_environment() {
  terminal_env env;
  env.choice = env_value("MOK_TERMINAL_GRAPHICS");
  env.term = env_value("TERM");
  env.term_program = env_value("TERM_PROGRAM");
  env.kitty_window_id = env_value("KITTY_WINDOW_ID");
  env.kitty_listen_on = env_value("KITTY_LISTEN_ON");
  env.konsole_version = env_value("KONSOLE_VERSION");
  env.tmux = env_value("TMUX");
  env.sty = env_value("STY");
  return env;
}

void show_on_terminal(console& con, const plane& screen, const std::vector<uint8_t>& display_png,
                      const terminal_env& env, kitty_wait wait) {
  const terminal_plan plan = choose_terminal_plan(env, con.control_is_terminal());
  if (!plan.socket && plan.way == terminal_way::none) return;
  const std::optional<cell_size> cell = console_cell(con);

  // The background image lies 1:1 from the window's corner, kitty stretching its edge pixels
  // over the rest of the window: a transparent margin lets kitty's own background show there.
  std::vector<uint8_t> background;
  if (screen.display_on && (plan.socket || plan.way == terminal_way::background)) {
    background = encode_terminal_picture(screen, cell.value_or(plane_cell), true);
  }

  if (plan.socket) {
    const bool answer = wait == kitty_wait::for_answer;
    const std::string messages =
        screen.display_on
            ? kitty_background_messages(background, plan.window_match, upload_id(), !answer)
            : kitty_background_removal(plan.window_match, !answer);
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

  std::string bytes;
  switch (plan.way) {
    case terminal_way::none:
      return;
    case terminal_way::cells:
      if (!screen.display_on) {
        bytes = kitty_delete_picture();
      } else if (!cell || *cell == plane_cell) {
        bytes = kitty_place_picture(display_png);
      } else {
        bytes = kitty_place_picture(encode_terminal_picture(screen, *cell, false));
      }
      break;
    case terminal_way::background:
      bytes = screen.display_on ? kitty_background_messages(background, "", upload_id(), true)
                                : kitty_background_removal("", true);
      break;
  }
  if (plan.tmux_passthrough) bytes = tmux_passthrough(bytes);
  con.send_control(bytes.data(), bytes.size());
}

}  // namespace mok
