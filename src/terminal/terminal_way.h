// One way of showing the picture on the console's terminal, and what each is given: the ways are
// tried in order (see terminal/ways/terminal_ways.h) until one takes the picture or its removal.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "os/console.h"
#include "terminal/terminal_env.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_pictures.h"
#include "terminal/x_window.h"

namespace mok {

// Whether the background sent over kitty's socket waits for kitty's answer: a painting run
// does (a refusal then sends the picture over the terminal instead); a run at every shell start
// does not wait, and counts a socket that took the bytes as kitty's yes.
enum class terminal_wait { for_answer, no };

// How long a run waits for the X server: as long as for kitty's answer where it waits for one.
inline std::chrono::milliseconds x_limit(terminal_wait wait) {
  return wait == terminal_wait::for_answer ? x_answer_limit : x_unanswered_answer_limit;
}

// Which of kitty's OS windows the background goes to: a painting run and the display switched
// off reach every one, as the machine's one plane; --show the console's own, at its own cells.
enum class terminal_reach { every_window, own_window };

// The waits of a showing that ran out their bound, each the bound it waited: the run then went
// on without that answer (kitty's socket: the way over the terminal; the X server: the cells
// taken to start at the OS window's corner).
struct terminal_waits {
  std::optional<std::chrono::milliseconds> kitty;
  std::optional<std::chrono::milliseconds> x_server;
  // Besides: kitty took the text colour over its socket, with the picture, in every window the
  // picture went to; the console then needs none of its own.
  bool kitty_text_colour = false;
  // The X server, asked of the console's own window by rxvt-unicode's or mlterm's way (which of
  // them in x_window_way): rxvt-unicode's window then proves nothing and gets no picture, unless
  // its way was forced (x_window_picture_sent), when its cells are taken to start at its
  // defaults; mlterm's picture is laid out by its text area alone.
  std::optional<std::chrono::milliseconds> x_window;
  terminal_way x_window_way = terminal_way::none;
  bool x_window_picture_sent = false;
  // Besides: the console proved to be rxvt-unicode's, whose picture covers its whole window and
  // which is sent no colour (see choose_colour_way).
  bool urxvt_console = false;
};

// What one showing has to go on, handed from way to way.
struct showing {
  console& con;
  bool display_on;  // false also for a picture black all over: the terminal's own shows
  terminal_pictures& pictures;
  terminal_env env;
  terminal_plan plan;  // a way may change it for the ways after it
  terminal_wait wait;
  terminal_reach reach;
  terminal_waits waits;
};

// What a way did: took the picture (or its removal), with the bytes for the console, which
// tmux's passthrough wraps where the plan says (none at all is something sent too); left it to
// the ways after it; or found that nothing can go anywhere (a picture that cannot be made).
struct way_result {
  enum class kind { sent, next, stop };
  kind what = kind::next;
  std::string bytes;

  static way_result send(std::string bytes) { return {kind::sent, std::move(bytes)}; }
  static way_result next() { return {kind::next, {}}; }
  static way_result stop() { return {kind::stop, {}}; }
  // The bytes a way made, or the ways after it where it made none (the console is no terminal
  // of that way's).
  static way_result send_or_next(const std::optional<std::string>& bytes) {
    return bytes ? send(*bytes) : next();
  }
};

class picture_way {
 public:
  virtual ~picture_way() = default;
  // The environment as this way counts it: a variable that a terminal's shell passes on to what
  // it starts counts for nothing where the console is not that terminal's.
  virtual terminal_env counted_env(console& con, const terminal_env& env) const {
    (void)con;
    return env;
  }
  // Whether this way is for the console the environment and plan describe.
  virtual bool applies(const showing& s) const = 0;
  // Shows the picture; takes it away (for a display off or black all over).
  virtual way_result show(showing& s) = 0;
  virtual way_result take_away(showing& s) = 0;
};

}  // namespace mok
