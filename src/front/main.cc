// mok: paints a still background picture on the graphics plane, behind the text screen.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "display_format/display_png.h"
#include "display_format/display_reading.h"
#include "front/daily.h"
#include "front/escape_control.h"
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
#include "terminal/terminal_display.h"

namespace {

// What the run takes from the outside world, read once, here, and handed down as plain values.
struct outside_world {
  std::string screen_path;       // the display file
  const char* console_device;    // MOK_CONSOLE; null for /dev/tty
  mok::terminal_env terminal;    // what chooses how the terminal shows the picture
  mok::locale_charset charset;   // how the terminal reads text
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
  w.terminal.konsole_version = value_of("KONSOLE_VERSION");
  w.terminal.tmux = value_of("TMUX");
  w.terminal.sty = value_of("STY");
  w.terminal.mlterm = value_of("MLTERM");
  w.terminal.terminology = value_of("TERMINOLOGY");
  w.terminal.konsole = read_konsole_env();
  w.charset = mok::user_locale_charset();
  if (with_settings) w.settings = find_settings();
  w.today = mok::local_now();
  return w;
}

// The picture that ends the run could not be kept: one line says which file and why.  A run
// that was to leave the display blank and off (/C, the parameter error) says so.
void report_display_not_kept(const std::string& path, const std::string& reason, bool display_on,
                             bool place_found, mok::locale_charset charset) {
  if (path.empty()) {
    std::fprintf(stderr, "mok: there is no place for the display file: %s; set MOK_SCREEN\n",
                 reason.c_str());
    return;
  }
  // A path the system refuses for its length may be any length: its start says enough.
  constexpr std::size_t shown_bytes = 1024;
  std::string shown = mok::escape_control_bytes(path.substr(0, shown_bytes), charset);
  if (path.size() > shown_bytes) shown += "...";
  if (display_on && !place_found) {
    std::fprintf(stderr, "mok: cannot use %s as the display file: %s\n", shown.c_str(),
                 reason.c_str());
  } else if (display_on) {
    std::fprintf(stderr, "mok: cannot write the display file %s: %s\n", shown.c_str(),
                 reason.c_str());
  } else {
    std::fprintf(stderr, "mok: cannot leave the display file %s blank and off: %s\n", shown.c_str(),
                 reason.c_str());
  }
}

// Runs the painting sequence on the arguments, keeps the picture in the display file and shows
// it on the terminal; keep_text leaves the text screen as it is instead of blanking it.
int paint(const outside_world& world, int argc, const char* const* argv, bool keep_text) {
  const std::string& screen_path = world.screen_path;

  // Text in the locale's encoding, and in a UTF-8 locale labels typed as they are.
  const std::vector<std::string> args =
      mok::arguments_in_sjis(argc, argv, world.charset == mok::locale_charset::utf8);
  std::vector<const char*> arg_texts;
  for (const std::string& a : args) arg_texts.push_back(a.c_str());
  arg_texts.push_back(nullptr);

  mok::console con(mok::console::open_control_device(world.console_device), stdout, world.charset,
                   stderr);
  if (keep_text) con.keep_screen_text();
  mok::display_check display;
  bool display_looked_at = false;
  mok::graphics gfx(con, [&] {
    display = mok::prepare_display_file(screen_path);
    display_looked_at = true;
    return display.state == mok::display_state::ready;
  });

  const mok::clock_fn today = [&world] { return world.today; };
  int status = mok::run(static_cast<int>(args.size()), arg_texts.data(), con, gfx, today,
                        world.settings);

  // A run that started the graphics system keeps its picture, whole or not at all.
  if (gfx.started()) {
    // Where the console is a terminal that can show images beneath its text, the picture goes
    // there too, or is taken away when the display was switched off.
    const mok::plane& screen = gfx.screen();
    const mok::terminal_env& terminal = world.terminal;
    mok::terminal_pictures pictures(mok::console_cell(con), [&screen] { return &screen; });
    // The day goes with the picture, so that --daily knows whether today's was painted.
    const std::vector<uint8_t> png =
        mok::encode_display_png(screen, mok::calendar_date(world.today));
    const mok::save_result saved = mok::write_display_file(screen_path, png);
    if (!saved.ok) {
      mok::remove_folders_made(display);
      report_display_not_kept(screen_path, saved.reason, screen.display_on, true, world.charset);
      if (status == 0) status = 2;
    }
    mok::show_on_terminal(con, screen.display_on, pictures, terminal);
    mok::show_background_colour(con, screen.display_on, screen.palette[0], terminal);
  } else if (display_looked_at && (status == 1 || status == mok::bgi_error_status)) {
    // The graphics system could not start for want of a place for the picture, or of one this
    // process can write.  A run that ended with status 1 after trying it was /C or the parameter
    // error, whose blank display the last picture now stands in for; one that was to paint ended
    // with the library's error.
    report_display_not_kept(screen_path, display.reason, status != 1,
                            display.state == mok::display_state::unwritable, world.charset);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version touch nothing: no console device, no settings, no display file.
  if (const std::optional<std::string> text = mok::long_option_text(argc, argv)) {
    std::fputs(text->c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::perror("mok: standard output");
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
      std::fputs("mok: --show takes no other argument; see 'mok --help'\n", stderr);
      return 1;
    case mok::show_request::daily_misused:
      std::fputs("mok: --daily takes no other argument; see 'mok --help'\n", stderr);
      return 1;
    case mok::show_request::show: {
      const outside_world world = read_outside_world(false);
      mok::console con(mok::console::open_control_device(world.console_device), stdout,
                       world.charset);
      return mok::show_display(world.screen_path, con, world.terminal);
    }
    case mok::show_request::daily: {
      // The first window of the day paints the day's picture as mok with no arguments would,
      // leaving the window's text as it is; every later one shows it.
      const outside_world world = read_outside_world(true);
      const mok::display_reading shown = mok::read_display_file(world.screen_path);
      if (mok::daily_choice(shown, world.today, world.settings.named) == mok::daily_step::paint) {
        const char* const program_only[] = {argv[0], nullptr};
        return paint(world, 1, program_only, true);
      }
      mok::console con(mok::console::open_control_device(world.console_device), stdout,
                       world.charset);
      return mok::show_display(shown, world.screen_path, con, world.terminal);
    }
  }

  // The settings file is read here, before the run clears the screen.
  const outside_world world = read_outside_world(true);
  return paint(world, argc, argv, false);
}
