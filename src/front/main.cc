// mok: paints a still background picture on the graphics plane, behind the text screen.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "front/escape_control.h"
#include "front/long_options.h"
#include "front/run.h"
#include "front/show_display.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display_file.h"
#include "platform/graphics.h"
#include "platform/terminal_display.h"
#include "platform/text_encoding.h"
#include "platform/user_dirs.h"

namespace {

// The picture that ends the run could not be kept: one line says which file and why.  A run
// that was to leave the display blank and off (/C, the parameter error) says so.
void report_display_not_kept(const std::string& path, const std::string& reason, bool display_on) {
  const std::string shown = mok::escape_control_bytes(path);
  if (display_on) {
    std::fprintf(stderr, "mok: cannot write the display file %s: %s\n", shown.c_str(),
                 reason.c_str());
  } else {
    std::fprintf(stderr, "mok: cannot leave the display file %s blank and off: %s\n", shown.c_str(),
                 reason.c_str());
  }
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

  // --show sends the display as it stands to the terminal, and nothing else anywhere.
  switch (mok::show_option(argc, argv)) {
    case mok::show_request::none:
      break;
    case mok::show_request::misused:
      std::fputs("mok: --show takes no other argument; see 'mok --help'\n", stderr);
      return 1;
    case mok::show_request::show: {
      mok::console con(mok::console::open_control_device(), stdout, false);
      return mok::show_display(mok::display_file_path(), con, mok::terminal_env_from_environment());
    }
  }

  // Text in the locale's encoding, and in a UTF-8 locale labels typed as they are.
  const bool utf8 = mok::console::locale_wants_utf8();
  const std::vector<std::string> args = mok::arguments_in_sjis(argc, argv, utf8);
  std::vector<const char*> arg_texts;
  for (const std::string& a : args) arg_texts.push_back(a.c_str());
  arg_texts.push_back(nullptr);

  const std::string screen_path = mok::display_file_path();
  mok::console con(mok::console::open_control_device(), stdout, utf8, stderr);
  mok::display_check display;
  mok::graphics gfx(con, [&] {
    display = mok::prepare_display_file(screen_path);
    return display.state == mok::display_state::ready;
  });

  int status = mok::run(static_cast<int>(args.size()), arg_texts.data(), con, gfx, mok::local_now,
                        mok::default_settings_path());

  // A run that started the graphics system keeps its picture, whole or not at all.
  if (gfx.started()) {
    // Where the console is a terminal that can show images beneath its text, the picture goes
    // there too, or is taken away when the display was switched off.  The copy made for the
    // terminal's cells is kept with the display, so that `mok --show` in another window of that
    // cell size can send it as it is.
    const mok::plane& screen = gfx.screen();
    const mok::terminal_env terminal = mok::terminal_env_from_environment();
    mok::terminal_pictures pictures(mok::console_cell(con), [&screen] { return &screen; });
    std::optional<mok::terminal_copy> kept;
    const std::optional<bool> margin = mok::first_picture_margin(con, terminal, screen.display_on);
    if (margin && pictures.needs_copy(*margin)) kept = pictures.copy(*margin);
    const std::vector<uint8_t> png = mok::encode_display_png(screen, kept ? &*kept : nullptr);
    const mok::save_result saved = mok::write_display_file(screen_path, png);
    if (!saved.ok) {
      report_display_not_kept(screen_path, saved.reason, screen.display_on);
      if (status == 0) status = 2;
    }
    pictures.set_display_png(png);
    mok::show_on_terminal(con, screen.display_on, pictures, terminal);
  } else if (display.state == mok::display_state::unwritable && status == 1) {
    // The graphics system could not start for want of a writable place, and the run still ended
    // with status 1 after trying it: /C or the parameter error, whose blank display the last
    // picture now stands in for.
    report_display_not_kept(screen_path, display.reason, false);
  }
  return status;
}
