// The environment that decides how the picture goes to the console's terminal, read once by the
// front and handed down as plain values.
#pragma once

#include <string>
#include <vector>

namespace mok {

// Where Konsole's files and mok's pictures lie, each folder absolute or empty where there is
// none.
struct konsole_env {
  std::string config_home;             // $XDG_CONFIG_HOME, else ~/.config: konsolerc
  std::string data_home;               // $XDG_DATA_HOME, else ~/.local/share: konsole/
  std::vector<std::string> data_dirs;  // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
  // mok's own, $XDG_STATE_HOME/mok, else ~/.local/state/mok: the pictures lie in its konsole/,
  // a folder of their own, apart from the display file's
  std::string state_folder;
};

// The environment that decides the way, each value empty where the variable is unset.
struct terminal_env {
  // MOK_TERMINAL_GRAPHICS: auto (or empty), background, cells (or kitty), urxvt, mlterm,
  // picture, none.
  std::string choice;
  std::string term;             // TERM
  std::string term_program;     // TERM_PROGRAM
  std::string kitty_window_id;  // KITTY_WINDOW_ID: the console's own window in kitty
  std::string kitty_listen_on;  // KITTY_LISTEN_ON: kitty's remote-control socket
  std::string x_display;        // DISPLAY: where kitty's OS windows are measured
  std::string x_window_id;      // WINDOWID: the X window kitty started the console's window in
  std::string konsole_version;  // KONSOLE_VERSION
  std::string tmux;             // TMUX
  std::string tmux_pane;        // TMUX_PANE: the console's pane, "%N"
  std::string sty;              // STY: GNU screen
  std::string mlterm;           // MLTERM: mlterm's version
  std::string terminology;      // TERMINOLOGY: set by Terminology
  std::string home;             // HOME: mlterm's settings
  konsole_env konsole;          // Konsole's folders and the console's session in it
};

}  // namespace mok
