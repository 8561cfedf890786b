// mok: paints a still background picture on the graphics plane, behind the text screen.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "front/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display_file.h"
#include "platform/graphics.h"
#include "platform/terminal_display.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output must not stop the run before the picture is kept.
  std::signal(SIGPIPE, SIG_IGN);
  mok::console::ensure_standard_streams();

  const std::string screen_path = mok::display_file_path();
  mok::console con(mok::console::open_control_device(), stdout, mok::console::stdout_wants_utf8());
  mok::graphics gfx(con, [&screen_path] { return mok::prepare_display_file(screen_path); });

  int status = mok::run(argc, argv, con, gfx, mok::local_now);

  // A run that started the graphics system keeps its picture, whole or not at all.
  if (gfx.started()) {
    const std::vector<uint8_t> png = mok::encode_display_png(gfx.screen());
    const mok::save_result saved = mok::write_display_file(screen_path, png);
    if (!saved.ok) {
      std::fprintf(stderr, "mok: cannot write the display file %s: %s\n", screen_path.c_str(),
                   saved.reason.c_str());
      if (status == 0) status = 2;
    }
    // Where the console is a terminal that can show images beneath its text, the picture goes
    // there too, or is taken away when the display was switched off.
    mok::show_on_terminal(con, gfx.screen(), png, mok::terminal_env_from_environment());
  }
  return status;
}
