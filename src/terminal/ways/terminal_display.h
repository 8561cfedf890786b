// The display shown on the console's terminal at the end of a run: the picture where the display
// is on, nothing where it is off.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/plane.h"
#include "os/console.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_picture.h"
#include "terminal/text_colour.h"

namespace mok {

// The longest a run waits on kitty's socket for its answer to the background, connecting and
// answering together. A kitty on a loaded machine answers late, and a run that gave up sooner
// went on to the next way while kitty had not yet taken the background: at a load of 20 on 15
// cores, 3 of 48 parallel runs of the kitty tests with half a second, none of 40 with 5 s.
constexpr std::chrono::milliseconds kitty_answer_limit{5000};
// The same for its list of windows, asked first (the first command a kitty gets after it started
// takes it 0.3 to 0.5 s, later ones about 10 ms): as long for a run that waits for the answer; a
// second for one that does not, the run at every shell start.
constexpr std::chrono::milliseconds kitty_list_limit{5000};
constexpr std::chrono::milliseconds kitty_unanswered_list_limit{1000};
// The longest a run waits for the X server's answer to the sizes of kitty's OS windows,
// connecting and answering together: it comes between kitty's list and the background, and
// gets the list's bounds, for the same reason: a painting run can wait, the run at every shell
// start must not.  A local X server answers in a few milliseconds.
constexpr std::chrono::milliseconds x_answer_limit = kitty_list_limit;
constexpr std::chrono::milliseconds x_unanswered_answer_limit = kitty_unanswered_list_limit;

// Whether the background sent over kitty's socket waits for kitty's answer: a painting run
// does (a refusal then sends the picture over the terminal instead); a run at every shell start
// does not wait, and counts a socket that took the bytes as kitty's yes.
enum class kitty_wait { for_answer, no };

// Which of kitty's OS windows the background goes to: a painting run and the display switched
// off reach every one, as the machine's one plane; --show the console's own, at its own cells.
enum class kitty_reach { every_window, own_window };

// The terminal's cell in pixels, where it says.
std::optional<cell_size> console_cell(const console& con);

// The pictures a terminal may be sent, each made at most once: the plane scaled to the
// terminal's cells, black transparent, with or without the transparent margin that kitty's
// window background takes.  The display file itself, whose black is opaque, is never sent.
class terminal_pictures {
 public:
  // plane_of gives the plane when a picture is first made from it, or nullptr where it cannot
  // be had (a display file whose pixels do not decode).  display_png, where given, gives a
  // display file that encode_display_png made of that plane (or nullptr): the picture at the
  // plane's own cells then takes its image data.
  terminal_pictures(std::optional<cell_size> cell, std::function<const plane*()> plane_of,
                    std::function<const std::vector<uint8_t>*()> display_png = {});

  // Whether the plane shows anything on a terminal: false for one that is black all over, and
  // for one that cannot be had.
  bool visible();
  // The picture to send; empty when the plane could not be had.
  const std::vector<uint8_t>& picture(bool margin);
  // The picture with its cells after `left` transparent columns and below `top` transparent
  // rows, without the margin (Konsole's wallpaper) or with it (a kitty window whose cells start
  // that far from its corner); empty when the plane could not be had.
  // It covers `columns` x `rows` cells (see encode_terminal_picture_at).
  const std::vector<uint8_t>& picture_at(int left, int top, bool margin = false, int columns = 80,
                                         int rows = 25);
  // The plane's background colour (palette slot 0); nothing where the plane cannot be had.
  std::optional<rgb4> background();
  // The picture's background (palette slot 0) where it is opaque, the colour beneath the text of
  // the cells it leaves blank; nothing where it is black or the plane cannot be had.
  std::optional<rgb8> opaque_background();
  // From now on the pictures are made at this cell size (the terminal's own, where it told).
  void use_cell(cell_size cell);
  // The plane itself, for a terminal whose picture is laid out its own way; nullptr where it
  // cannot be had.
  const plane* source();
  bool failed() const { return failed_; }

 private:
  std::optional<cell_size> cell_;
  std::function<const plane*()> plane_of_;
  std::function<const std::vector<uint8_t>*()> display_png_;
  std::optional<bool> visible_;
  std::optional<terminal_copy> made_[2];  // without, with the margin
  struct offset_picture {
    int left, top;
    bool margin;
    int columns, rows;
    std::vector<uint8_t> png;
  };
  std::vector<offset_picture> offset_made_;
  std::vector<uint8_t> none_;
  bool failed_ = false;
};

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

// Sends the display to the terminal the way `env` chooses (see choose_terminal_plan), scaled to
// the terminal's cells.  kitty's socket is used only where kitty lists the console as one of its
// windows (inside tmux, the terminal of one of tmux's clients); the background then lies on
// each OS window's cells.  Where the console is no window of that kitty, kitty's variables were
// inherited and count for nothing; where the socket does not take the background, the way over
// the terminal is taken instead.  A display whose picture is black all over is taken away as one
// that is off: the terminal's own background is what it shows.  A picture that cannot be made
// is not sent.  Gives the waits that ran out.
terminal_waits show_on_terminal(console& con, bool display_on, terminal_pictures& pictures,
                                const terminal_env& env, kitty_wait wait = kitty_wait::for_answer,
                                kitty_reach reach = kitty_reach::every_window);

// Sets the terminal's default background to the picture's background colour (palette slot 0),
// and a text colour readable on it, or gives the terminal its own back where that colour is
// black or the display is off, as choose_colour_way allows; the text colour not where kitty took
// one over its socket (text_colour_sent); nothing to a console proven rxvt-unicode's
// (terminal_waits::urxvt_console).  Sent after the picture, so that it also lies beneath
// it.
void show_background_colour(console& con, bool display_on, rgb4 background, const terminal_env& env,
                            bool text_colour_sent = false, bool console_is_urxvt = false);

}  // namespace mok
