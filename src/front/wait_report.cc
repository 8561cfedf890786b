/*
 * Builds the user's messages from whichever waits are set, joined in one string, and hands them to
 * the console in a single call, or makes no call when none is set.
 */
#include "front/wait_report.h"

namespace mok {

namespace {

std::string duration_text(std::chrono::milliseconds d) {
  // Only an exact multiple of 1000 is shown in seconds, so nothing is rounded away: 2000 gives "2
  // s", 1500 gives "1500 ms".
  return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s"
                               : std::to_string(d.count()) + " ms";
}

}  // namespace

std::string wait_report(const terminal_waits& waits) {
  std::string lines;
  if (waits.kitty) {
    lines += "mok: kitty did not answer on its socket within " + duration_text(*waits.kitty) +
             "; the display went over the terminal instead\n";
  }
  if (waits.x_server) {
    lines += "mok: the X server did not answer within " + duration_text(*waits.x_server) +
             "; the picture starts at the window's corner, not at kitty's cells\n";
  }
  if (waits.x_window) {
    const std::string head =
        "mok: the X server did not answer within " + duration_text(*waits.x_window) + "; ";
    // The mlterm test comes first, so x_window_picture_sent matters only for the other ways.
    if (waits.x_window_way == terminal_way::mlterm) {
      lines += head + "mlterm's picture is laid out by its text area alone\n";
    } else if (waits.x_window_picture_sent) {
      lines += head + "rxvt-unicode's picture starts at its default cells\n";
    } else {
      lines += head + "the window could not be told rxvt-unicode's, and got no picture\n";
    }
  }
  return lines;
}

void report_waits(console& con, const terminal_waits& waits) {
  const std::string lines = wait_report(waits);
  if (!lines.empty()) con.print_error(lines);
}

}  // namespace mok
