// mok: paints a still background picture on the graphics plane, behind the text screen.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "display_format/display_png.h"
#include "front/daily.h"
#include "front/finish_run.h"
#include "front/long_options.h"
#include "front/run.h"
#include "front/show_display.h"
#include "graphics/graphics.h"
#include "os/clock.h"
#include "os/console.h"
#include "os/display_file.h"
#include "os/text_encoding.h"
#include "os/text_file.h"
#include "os/user_dirs.h"

namespace {

// What the run takes from the outside world, read once, here, and handed down as plain values.
struct outside_world {
  std::string screen_path;       // the display file
  const char* console_device;    // MOK_CONSOLE; null for /dev/tty
  mok::terminal_env terminal;    // what chooses how the terminal shows the picture
  mok::settings_input settings;  // the settings file
  std::tm today;                 // the local date and time, read once for the whole run
};

std::string value_of(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// The settings file: the one MOK_INIT names, which must be there; else the one at the default
// place, read only where something is there.
mok::settings_input find_settings() {
  mok::settings_input settings;
  if (const char* named = std::getenv("MOK_INIT")) {
    settings.named = true;
    settings.name = named;
  } else {
    settings.name = mok::default_settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                               mok::passwd_home_folder);
    settings.named = !settings.name.empty() && mok::file_exists(settings.name.c_str());
  }
  if (settings.named) {
    settings.bytes = mok::read_regular_file(settings.name.c_str(), &settings.reason);
  }
  return settings;
}

// Konsole's folders, as KDE programs find them, and mok's state folder.
mok::konsole_env read_konsole_env() {
  mok::konsole_env k;
  const char* home = std::getenv("HOME");
  k.config_home =
      mok::xdg_directory(std::getenv("XDG_CONFIG_HOME"), ".config", home, mok::passwd_home_folder);
  k.data_home = mok::xdg_directory(std::getenv("XDG_DATA_HOME"), ".local/share", home,
                                   mok::passwd_home_folder);
  const std::string state = mok::xdg_directory(std::getenv("XDG_STATE_HOME"), ".local/state", home,
                                               mok::passwd_home_folder);
  if (!state.empty()) k.state_folder = state + "/mok";
  const std::string dirs = value_of("XDG_DATA_DIRS");
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    if (end > at && dirs[at] == '/') k.data_dirs.push_back(dirs.substr(at, end - at));
    at = end + 1;
  }
  if (k.data_dirs.empty()) k.data_dirs = {"/usr/local/share", "/usr/share"};
  return k;
}

outside_world read_outside_world(bool with_settings) {
  outside_world w;
  mok::display_env display;
  display.screen = std::getenv("MOK_SCREEN");
  display.state_home = std::getenv("XDG_STATE_HOME");
  display.home = std::getenv("HOME");
  display.passwd_home = mok::passwd_home_folder;
  w.screen_path = mok::display_file_path(display);
  w.console_device = std::getenv("MOK_CONSOLE");
  w.terminal.choice = value_of("MOK_TERMINAL_GRAPHICS");
  w.terminal.term = value_of("TERM");
  w.terminal.term_program = value_of("TERM_PROGRAM");
  w.terminal.kitty_window_id = value_of("KITTY_WINDOW_ID");
  w.terminal.kitty_listen_on = value_of("KITTY_LISTEN_ON");
  w.terminal.x_display = value_of("DISPLAY");
  w.terminal.x_window_id = value_of("WINDOWID");
  w.terminal.konsole_version = value_of("KONSOLE_VERSION");
  w.terminal.tmux = value_of("TMUX");
  w.terminal.tmux_pane = value_of("TMUX_PANE");
  w.terminal.sty = value_of("STY");
  w.terminal.mlterm = value_of("MLTERM");
  w.terminal.terminology = value_of("TERMINOLOGY");
  w.terminal.home = value_of("HOME");
  w.terminal.konsole = read_konsole_env();
  if (with_settings) w.settings = find_settings();
  w.today = mok::local_now();
  return w;
}

// A line on standard error from before the run has a console of its own: it goes as every
// diagnostic does, through a console that sends nothing to the terminal (these lines are ASCII,
// the same in every locale, as is strerror's text before the locale is read).
void say_error(const std::string& line) {
  mok::console con(-1, stdout, mok::locale_charset::single_byte, stderr);
  con.print_error(line);
}

// Runs the painting sequence on the arguments, keeps the picture in the display file and shows
// it on the terminal; keep_text leaves the text screen as it is instead of blanking it.
int paint(const outside_world& world, int argc, const char* const* argv, bool keep_text) {
  const std::string& screen_path = world.screen_path;

  // Text in the locale's encoding, which is asked only where text needs it, and in a UTF-8
  // locale labels typed as they are.
  mok::console con(mok::console::open_control_device(world.console_device), stdout, std::nullopt,
                   stderr);
  const std::vector<std::string> args = mok::arguments_in_sjis(
      argc, argv, [&con] { return con.charset() == mok::locale_charset::utf8; });
  std::vector<const char*> arg_texts;
  for (const std::string& a : args) arg_texts.push_back(a.c_str());
  arg_texts.push_back(nullptr);

  if (keep_text) con.keep_screen_text();
  // What the graphics system's start found of the display file, where it looked.
  std::optional<mok::display_check> display;
  mok::graphics gfx(con, [&] {
    display = mok::prepare_display_file(screen_path);
    return display->state == mok::display_state::ready;
  });

  // The display file as it stands: where its record holds the inputs of this run's picture, the
  // picture is there already and is neither painted nor encoded.
  const mok::display_reading before =
      mok::check_display_file(mok::read_display_file(screen_path), mok::display_depth::chunks_only);
  mok::picture_record record;
  record.kept = [&before](const std::string& inputs) {
    return before.what == mok::display_reading::result::picture && before.chunks.recorded &&
           before.chunks.inputs == inputs;
  };

  const mok::clock_fn today = [&world] { return world.today; };
  const int status = mok::run(static_cast<int>(args.size()), arg_texts.data(), con, gfx, today,
                              world.settings, &record);
  return mok::finish_run(con, gfx, status, display,
                         {screen_path, world.terminal, mok::calendar_date(world.today),
                          record.inputs, record.reused ? &before.bytes : nullptr});
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version touch nothing: no console device, no settings, no display file.
  if (const std::optional<std::string> text = mok::long_option_text(argc, argv)) {
    std::fputs(text->c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      say_error(std::string("mok: standard output: ") + std::strerror(errno) + "\n");
      return 1;
    }
    return 0;
  }

  // A closed pipe on standard output must not stop the run before the picture is kept.
  std::signal(SIGPIPE, SIG_IGN);
  mok::console::ensure_standard_streams();

  // --show sends the display as it stands to the terminal, and nothing else anywhere; --daily
  // does the same but in the first window of the day.
  switch (mok::show_option(argc, argv)) {
    case mok::show_request::none:
      break;
    case mok::show_request::show_misused:
      say_error("mok: --show takes no other argument; see 'mok --help'\n");
      return 1;
    case mok::show_request::daily_misused:
      say_error("mok: --daily takes no other argument; see 'mok --help'\n");
      return 1;
    case mok::show_request::show: {
      const outside_world world = read_outside_world(false);
      mok::console con(mok::console::open_control_device(world.console_device), stdout,
                       std::nullopt, stderr);
      return mok::show_display(world.screen_path, con, world.terminal);
    }
    case mok::show_request::daily: {
      // The first window of the day paints the day's picture as mok with no arguments would,
      // leaving the window's text as it is; every later one shows it.
      const outside_world world = read_outside_world(true);
      const mok::display_reading shown =
          mok::check_display_file(mok::read_display_file(world.screen_path));
      if (mok::daily_choice(shown, world.today, world.settings.named) == mok::daily_step::paint) {
        const char* const program_only[] = {argv[0], nullptr};
        return paint(world, 1, program_only, true);
      }
      mok::console con(mok::console::open_control_device(world.console_device), stdout,
                       std::nullopt, stderr);
      return mok::show_display(shown, world.screen_path, con, world.terminal);
    }
  }

  // The settings file is read here, before the run clears the screen.
  const outside_world world = read_outside_world(true);
  return paint(world, argc, argv, false);
}
