// mok: paints a still background picture on the graphics plane, behind the text screen.
#include <csignal>
#include <cstdio>

#include "front/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display_file.h"
#include "platform/graphics.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output must not stop the run before the picture is kept.
  std::signal(SIGPIPE, SIG_IGN);

  const std::string screen_path = mok::display_file_path();
  mok::console con(mok::console::open_control_device(), stdout, mok::console::stdout_wants_utf8());
  mok::graphics gfx(con, [&screen_path] { return mok::prepare_display_file(screen_path); });

  int status = mok::run(argc, argv, con, gfx, mok::local_now);

  if (gfx.started()) {
    const mok::save_result saved = mok::save_display_file(screen_path, gfx.screen());
    if (!saved.ok) {
      std::fprintf(stderr, "mok: cannot write the display file %s: %s\n", screen_path.c_str(),
                   saved.reason.c_str());
      if (status == 0) status = 2;
    }
  }
  return status;
}
