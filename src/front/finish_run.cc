#include "front/finish_run.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "display_format/display_png.h"
#include "front/escape_control.h"
#include "front/wait_report.h"
#include "terminal/ways/terminal_display.h"

namespace mok {

namespace {

// The picture that ends the run could not be kept: one line says which file and why.  A run
// that was to leave the display blank and off (/C, the parameter error) says so.
void report_display_not_kept(console& con, const std::string& path, const std::string& reason,
                             bool display_on, bool place_found) {
  const locale_charset charset = con.charset();
  if (path.empty()) {
    con.print_error("mok: there is no place for the display file: " +
                    escape_control_bytes(reason, charset) + "; set MOK_SCREEN\n");
    return;
  }
  // A path the system refuses for its length may be any length: its start says enough.
  constexpr std::size_t shown_bytes = 1024;
  std::string shown = escape_control_bytes(path.substr(0, shown_bytes), charset);
  if (path.size() > shown_bytes) shown += "...";
  const std::string why = ": " + escape_control_bytes(reason, charset) + "\n";
  if (display_on && !place_found) {
    con.print_error("mok: cannot use " + shown + " as the display file" + why);
  } else if (display_on) {
    con.print_error("mok: cannot write the display file " + shown + why);
  } else {
    con.print_error("mok: cannot leave the display file " + shown + " blank and off" + why);
  }
}

}  // namespace

int finish_run(console& con, const graphics& gfx, int status, std::optional<display_check>& display,
               const run_end& end) {
  if (gfx.started()) {
    const plane& screen = gfx.screen();
    // The day goes with the picture, so that --daily knows whether today's was painted, and what
    // made it, so that a run with the same inputs need not paint it again.  A kept picture is
    // handed on as it is: the same bytes, so the file is not written again.
    const std::vector<uint8_t> png =
        end.kept != nullptr ? *end.kept : encode_display_png(screen, end.painted_on, end.inputs);
    const save_result saved = write_display_file(end.screen_path, png);
    if (!saved.ok) {
      if (display) remove_folders_made(*display);
      report_display_not_kept(con, end.screen_path, saved.reason, screen.display_on, true);
      if (status == 0) status = 2;
    }
    // Where the console is a terminal that can show images beneath its text, the picture goes
    // there too, or is taken away when the display was switched off.
    // A kept picture's pixels are decoded only where a terminal is to be sent a copy of them.
    std::unique_ptr<plane> decoded;
    bool undecodable = false;
    terminal_pictures pictures(
        console_cell(con),
        [&]() -> const plane* {
          if (end.kept == nullptr) return &screen;
          if (!decoded && !undecodable) {
            decoded = std::make_unique<plane>();
            std::string reason;
            undecodable = !decode_display_png(*end.kept, *decoded, reason);
          }
          return undecodable ? nullptr : decoded.get();
        },
        [&]() -> const std::vector<uint8_t>* {
          // The bytes this run encoded from the plane, or those a record of this run's own inputs
          // (this version's) vouches for: the same encoder made them of the same picture.
          return &png;
        });
    const terminal_waits waits = show_on_terminal(con, screen.display_on, pictures, end.terminal);
    report_waits(con, waits);
    show_background_colour(con, screen.display_on, screen.palette[0], end.terminal,
                           waits.kitty_text_colour, waits.urxvt_console);
  } else if (display && (status == 1 || status == bgi_error_status)) {
    // The graphics system could not start for want of a place for the picture, or of one this
    // process can write.  A run that ended with status 1 after trying it was /C or the parameter
    // error, whose blank display the last picture now stands in for; one that was to paint ended
    // with the library's error.
    report_display_not_kept(con, end.screen_path, display->reason, status != 1,
                            display->state == display_state::unwritable);
  }
  return status;
}

}  // namespace mok
