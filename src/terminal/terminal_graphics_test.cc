/*
 * Tables of made-up environments go through choose_terminal_plan and choose_colour_way, and the
 * chosen way is compared row by row. The remaining tests compare exact bytes: base64 in both
 * directions, the tmux wrapping of escape sequences, and the sequences that set and reset the
 * default background. Nothing is shared between the tests: each builds its own terminal_env
 * values, so no real environment variable has a say in the result.
 */
#include "terminal/terminal_graphics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base64.h"

namespace mok {
namespace {

// Each row alters a base environment by a field or two, so that a failure points at the rule that
// field drives. Together the rows fix the precedence: a choice of cells, background, urxvt or
// mlterm beats what the environment suggests, except inside screen, where even asking for cells or
// urxvt gives none. A kitty window id beats an inherited Konsole version, and TERM=dumb or linux
// beats it too.
TEST(TerminalGraphics, WhichWayThePictureGoes) {
  const terminal_way none = terminal_way::none, cells = terminal_way::cells,
                     background = terminal_way::background;
  // Known by its TERM and window id but without a listen address, so the rows built on it expect
  // no socket.
  terminal_env kitty;
  kitty.term = "xterm-kitty";
  kitty.kitty_window_id = "3";
  // The base for the socket rows. Clearing the window id, making it "3;x" or giving a tcp address
  // each loses the socket, while the way stays cells.
  terminal_env kitty_socket = kitty;
  kitty_socket.kitty_listen_on = "unix:/run/user/1000/kitty-42";
  // The environment is taken by value, so the base stays as it was for the next row, and the
  // changed copy is returned, so calls nest to set several fields. The member pointer picks the
  // field.
  const auto with = [](terminal_env e, std::string terminal_env::*field, const char* value) {
    e.*field = value;
    return e;
  };
  const terminal_way wallpaper = terminal_way::konsole_wallpaper;
  // TERM is the same as in the plain xterm row, which expects none, so the wallpaper can come only
  // from konsole_version.
  const terminal_env konsole = with(with(terminal_env{}, &terminal_env::konsole_version, "221203"),
                                    &terminal_env::term, "xterm-256color");
  // Still carries kitty's window id and socket address, as a shell inside tmux inherits them. That
  // is why the automatic row expects the socket but no way of drawing through the terminal itself.
  const terminal_env tmux = with(kitty_socket, &terminal_env::tmux, "/tmp/tmux-0/default,1,0");
  // The rows fill this by position: console_is_terminal is an input, while socket, way and
  // passthrough are expected results. The bools convert silently into each other's places, so a
  // swapped pair compiles and tests something else.
  struct test_case {
    const char* name;
    terminal_env env;
    bool console_is_terminal;
    bool socket;
    terminal_way way;
    bool passthrough;
  };
  // The socket and the way are judged apart: with the console no terminal, kitty_socket still
  // expects its socket but the way none. Passthrough follows tmux, told by its variable or by a
  // TERM of screen or tmux, even where the way is none; a set sty turns it off again.
  const test_case cases[] = {
      {"kitty without its socket", kitty, true, false, cells, false},
      {"kitty with its socket", kitty_socket, true, true, cells, false},
      {"socket, console no terminal", kitty_socket, false, true, none, false},
      {"socket without the console's window",
       with(kitty_socket, &terminal_env::kitty_window_id, ""), true, false, cells, false},
      {"a window id that is no number", with(kitty_socket, &terminal_env::kitty_window_id, "3;x"),
       true, false, cells, false},
      {"a socket that is not a unix one",
       with(kitty_socket, &terminal_env::kitty_listen_on, "tcp:localhost:5000"), true, false, cells,
       false},
      {"KITTY_WINDOW_ID alone", with(terminal_env{}, &terminal_env::kitty_window_id, "1"), true,
       false, cells, false},
      {"Ghostty by TERM", with(terminal_env{}, &terminal_env::term, "xterm-ghostty"), true, false,
       cells, false},
      {"Ghostty by TERM_PROGRAM", with(terminal_env{}, &terminal_env::term_program, "ghostty"),
       true, false, cells, false},
      {"Konsole: its scheme's wallpaper", konsole, true, false, wallpaper, false},
      {"Konsole inside tmux", with(konsole, &terminal_env::tmux, "/tmp/tmux-0/default,1,0"), true,
       false, wallpaper, true},
      {"Konsole inside screen", with(konsole, &terminal_env::sty, "1.pts-0.host"), true, false,
       none, false},
      {"Konsole, console no terminal", konsole, false, false, none, false},
      {"kitty started from Konsole", with(kitty, &terminal_env::konsole_version, "221203"), true,
       false, cells, false},
      {"Konsole, cells asked for", with(konsole, &terminal_env::choice, "cells"), true, false,
       cells, false},
      {"dumb, started from Konsole", with(konsole, &terminal_env::term, "dumb"), true, false, none,
       false},
      {"the Linux console, from Konsole", with(konsole, &terminal_env::term, "linux"), true, false,
       none, false},
      {"xterm", with(terminal_env{}, &terminal_env::term, "xterm-256color"), true, false, none,
       false},
      {"nothing known", terminal_env{}, true, false, none, false},
      {"kitty, console no terminal", kitty, false, false, none, false},
      // Inside tmux the automatic way sends nothing through but the removal of a placement.
      {"tmux: the socket only", tmux, true, true, none, true},
      {"tmux without the socket", with(kitty, &terminal_env::tmux, "/tmp/tmux-0/default,1,0"), true,
       false, none, true},
      {"screen", with(kitty, &terminal_env::sty, "1.pts-0.host"), true, false, none, false},
      {"TERM=screen", with(kitty, &terminal_env::term, "screen-256color"), true, false, none, true},
      {"TERM=tmux", with(kitty, &terminal_env::term, "tmux-256color"), true, false, none, true},
      {"auto", with(kitty, &terminal_env::choice, "auto"), true, false, cells, false},
      {"an unknown choice counts as auto", with(kitty, &terminal_env::choice, "sixel"), true, false,
       cells, false},
      {"none", with(kitty_socket, &terminal_env::choice, "none"), true, false, none, false},
      {"cells anywhere", with(terminal_env{}, &terminal_env::choice, "cells"), false, false, cells,
       false},
      {"kitty, the older name of cells", with(terminal_env{}, &terminal_env::choice, "kitty"),
       false, false, cells, false},
      {"background over the terminal", with(kitty_socket, &terminal_env::choice, "background"),
       true, false, background, false},
      {"cells inside tmux", with(tmux, &terminal_env::choice, "cells"), true, false, cells, true},
      {"background inside tmux", with(tmux, &terminal_env::choice, "background"), true, false,
       background, true},
      {"cells inside TERM=tmux",
       with(with(terminal_env{}, &terminal_env::term, "tmux-256color"), &terminal_env::choice,
            "cells"),
       true, false, cells, true},
      {"rxvt-unicode by TERM", with(terminal_env{}, &terminal_env::term, "rxvt-unicode-256color"),
       true, false, terminal_way::urxvt, false},
      {"rxvt-unicode, console no terminal",
       with(terminal_env{}, &terminal_env::term, "rxvt-unicode"), false, false, none, false},
      // Inside tmux, the X window names the terminal, which its class then tells.
      {"tmux with an X window", with(tmux, &terminal_env::x_window_id, "2097162"), true, true,
       terminal_way::urxvt, true},
      {"mlterm",
       with(with(terminal_env{}, &terminal_env::term, "mlterm"), &terminal_env::mlterm, "3.9.0"),
       true, false, terminal_way::mlterm, false},
      {"MLTERM inherited by xterm", with(terminal_env{}, &terminal_env::mlterm, "3.9.0"), true,
       false, none, false},
      {"mlterm inside tmux",
       with(with(with(terminal_env{}, &terminal_env::term, "mlterm"), &terminal_env::mlterm,
                 "3.9.0"),
            &terminal_env::tmux, "/tmp/tmux-0/default,1,0"),
       true, false, none, true},
      {"urxvt asked for", with(kitty_socket, &terminal_env::choice, "urxvt"), true, false,
       terminal_way::urxvt, false},
      {"mlterm asked for inside tmux", with(tmux, &terminal_env::choice, "mlterm"), true, false,
       terminal_way::mlterm, true},
      {"urxvt asked for inside screen",
       with(with(terminal_env{}, &terminal_env::sty, "1.pts-0.host"), &terminal_env::choice,
            "urxvt"),
       true, false, none, false},
      {"cells inside screen",
       with(with(terminal_env{}, &terminal_env::sty, "1.pts-0.host"), &terminal_env::choice,
            "cells"),
       true, false, none, false},
  };
  for (const test_case& c : cases) {
    // The expectations below do not stop the loop, so several rows can fail in one run; the trace
    // names the row of each failure.
    SCOPED_TRACE(c.name);
    const terminal_plan plan = choose_terminal_plan(c.env, c.console_is_terminal);
    EXPECT_EQ(plan.socket, c.socket);
    EXPECT_EQ(plan.way, c.way);
    EXPECT_EQ(plan.tmux_passthrough, c.passthrough);
    // The address and the match are compared only where a socket is expected to be used; the other
    // rows leave them open. The address must be passed on unchanged, and window id 3 must become
    // "id:3".
    if (plan.socket) {
      EXPECT_EQ(plan.socket_address, c.env.kitty_listen_on);
      EXPECT_EQ(plan.window_match, "id:" + c.env.kitty_window_id);
    }
  }
}

TEST(TerminalGraphics, Base64) {
  // The lengths cover each remainder of three: one byte left over ends in two pads, two in one
  // pad, none in no pad. The bytes ff fe fd split into the six-bit values 63, 63, 59 and 61, which
  // gives "//79" and so checks the slash of the standard alphabet and bytes above 127.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size()), out);
    // The decoder returns an optional, which equals a string only when it holds one, so "" has to
    // decode to an empty string and not to nullopt.
    EXPECT_EQ(testing::decode_base64(out), in);
  }
  // What the tests' decoder refuses rather than reads past.
  for (const char* bad : {"Zg=", "Zm9vY", "Z===", "Zg==Zm9v", "Zm=v", "Zm9v!A=="}) {
    // In turn: a length that is no multiple of four (twice), three pads, data after a padded
    // group, a pad before the last character, and a character outside the alphabet.
    EXPECT_EQ(testing::decode_base64(bad), std::nullopt) << bad;
  }
}

TEST(TerminalGraphics, TmuxPassthroughWrapsEachSequenceWithItsEscapesDoubled) {
  // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
  // and the 7 would become part of it. The input holds four sequences: a two-byte one, a CSI, and
  // an APC and a DCS that each end in ESC \.
  const std::string bytes =
      std::string("\x1b") + "7\x1b[H\x1b_Ga=d,q=2\x1b\\\x1bP@kitty-cmd{}\x1b\\";
  EXPECT_EQ(tmux_passthrough(bytes),
            std::string("\x1bPtmux;\x1b\x1b") + "7\x1b\\" +          // ESC 7
                "\x1bPtmux;\x1b\x1b[H\x1b\\" +                       // ESC [H
                "\x1bPtmux;\x1b\x1b_Ga=d,q=2\x1b\x1b\\\x1b\\" +      // the APC
                "\x1bPtmux;\x1b\x1bP@kitty-cmd{}\x1b\x1b\\\x1b\\");  // the DCS
  // No input gives no wrapper at all, not an empty one.
  EXPECT_EQ(tmux_passthrough(""), "");
}

TEST(TerminalGraphics, TmuxPassthroughTakesAnOscWholeToItsTerminatorEitherWay) {
  // The first OSC ends in ESC \, whose escape is doubled; the second ends in BEL, which is copied
  // single. The ESC [H after the BEL gets its own wrapper, which shows that BEL was taken as the
  // end.
  EXPECT_EQ(tmux_passthrough("\x1b]11;rgb:00/00/ff\x1b\\\x1b]50;ColorScheme=a\a\x1b[H"),
            std::string("\x1bPtmux;\x1b\x1b]11;rgb:00/00/ff\x1b\x1b\\\x1b\\") +
                "\x1bPtmux;\x1b\x1b]50;ColorScheme=a\a\x1b\\" + "\x1bPtmux;\x1b\x1b[H\x1b\\");
  // An OSC cut short is still wrapped whole, never left half outside.
  EXPECT_EQ(tmux_passthrough("\x1b]111"), "\x1bPtmux;\x1b\x1b]111\x1b\\");
}

// A four-bit level becomes two hex digits by repeating its own digit, which is the level times 17:
// 7 gives 119, or 77 in hex, and 15 gives ff. Full intensity thus stays full.
TEST(TerminalGraphics, DefaultBackgroundColour) {
  EXPECT_EQ(set_default_background(rgb4{15, 0, 7}), "\x1b]11;rgb:ff/00/77\x1b\\");
  EXPECT_EQ(set_default_background(rgb4{1, 10, 12}), "\x1b]11;rgb:11/aa/cc\x1b\\");
  EXPECT_EQ(reset_default_background(), "\x1b]111\x1b\\");
}

// The picture's choice and the colour's differ: asking for cells or urxvt leaves the colour
// direct, while none and picture turn it off. A console proven to be rxvt-unicode gets none even
// when its TERM says xterm.
TEST(TerminalGraphics, WhereTheBackgroundColourGoes) {
  // All four arguments are C strings in the order choice, TERM, tmux, sty, so a swapped pair still
  // compiles. A variable that is not set is passed as "", since a std::string cannot be assigned a
  // null pointer.
  const auto env = [](const char* choice, const char* term, const char* tmux, const char* sty) {
    terminal_env e;
    e.choice = choice;
    e.term = term;
    e.tmux = tmux;
    e.sty = sty;
    return e;
  };
  // Sets the fields that env has no argument for, such as mlterm, terminology and term_program.
  const auto with = [](terminal_env e, std::string terminal_env::*field, const char* value) {
    e.*field = value;
    return e;
  };
  const colour_way none = colour_way::none, direct = colour_way::direct,
                   tmux = colour_way::tmux_passthrough;
  // Rows that leave out the last member get false, meaning that the window has not been proven to
  // be rxvt-unicode's.
  struct test_case {
    const char* name;
    terminal_env env;
    bool console_is_terminal;
    colour_way way;
    bool console_is_urxvt = false;
  };
  const char* in_tmux = "/tmp/tmux-0/default,1,0";
  const test_case cases[] = {
      {"xterm", env("", "xterm-256color", "", ""), true, direct},
      {"GNOME Terminal", env("auto", "xterm-256color", "", ""), true, direct},
      {"kitty", env("", "xterm-kitty", "", ""), true, direct},
      {"the cells asked for", env("cells", "xterm-kitty", "", ""), true, direct},
      {"an unknown value is auto", env("sixel", "foot", "", ""), true, direct},
      {"nothing", env("none", "xterm", "", ""), true, none},
      {"the picture alone", env("picture", "xterm-kitty", "", ""), true, none},
      {"the console a file", env("", "xterm", "", ""), false, none},
      {"the Linux console", env("", "linux", "", ""), true, none},
      {"a dumb terminal", env("", "dumb", "", ""), true, none},
      {"tmux", env("", "tmux-256color", in_tmux, ""), true, tmux},
      {"tmux by TERM alone", env("", "screen-256color", "", ""), true, tmux},
      {"tmux, the picture alone", env("picture", "tmux-256color", in_tmux, ""), true, none},
      {"GNU screen", env("", "screen", "", "1.pts-0.host"), true, none},
      // They keep a colour set and cannot give their own back.
      {"mlterm", env("", "mlterm", "", ""), true, none},
      {"mlterm by MLTERM", with(env("", "xterm", "", ""), &terminal_env::mlterm, "3.9.0"), true,
       none},
      {"tmux in mlterm",
       with(env("", "tmux-256color", in_tmux, ""), &terminal_env::mlterm, "3.9.0"), true, none},
      {"Terminology", with(env("", "xterm-256color", "", ""), &terminal_env::terminology, "1"),
       true, none},
      {"Terminology by TERM_PROGRAM",
       with(env("", "xterm-256color", "", ""), &terminal_env::term_program, "terminology"), true,
       none},
      // Eterm takes the text colour and keeps it after /C; its theme's picture hides the
      // background colour anyway.
      {"Eterm", env("", "Eterm", "", ""), true, none},
      {"Eterm's colour TERM", env("", "Eterm-color", "", ""), true, none},
      // rxvt-unicode takes the colours but gives its own back for neither: its picture covers
      // its window instead, wherever its TERM or its window tells (inside tmux, the window).
      {"rxvt-unicode", env("", "rxvt-unicode-256color", "", ""), true, none},
      {"rxvt-unicode proven", env("", "rxvt-unicode-256color", "", ""), true, none, true},
      {"tmux in rxvt-unicode proven", env("", "tmux-256color", in_tmux, ""), true, none, true},
      {"rxvt-unicode's way asked for", env("urxvt", "xterm", "", ""), true, direct},
      {"rxvt-unicode's way asked for, proven", env("urxvt", "xterm", "", ""), true, none, true},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_colour_way(c.env, c.console_is_terminal, c.console_is_urxvt), c.way);
  }
}

}  // namespace
}  // namespace mok
