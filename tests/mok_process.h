// Runs the built mok as a user would, in a folder of its own, and reads back what it left: the
// exit status, standard output and error, the console device and the display file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/plane.h"
#include "temp_dir.h"

namespace mok::testing {

struct process_result {
  int status = -1;         // the exit status, or 128 + signal
  bool timed_out = false;  // the run did not end within its time and was killed
  std::string out;         // standard output, bytes as written
  std::string err;         // standard error
};

// Runs MOK_BINARY with args (argv[0] is supplied) in a clean environment: PATH, TZ=UTC, HOME
// set to home, MOK_SCREEN and MOK_CONSOLE as given, plus extra "NAME=value" entries, which
// replace those of the same name; an entry "-NAME" removes NAME.  A run that takes longer than
// timeout_ms is killed and reported as timed out, so a hang fails its test instead of stopping
// the suite.
struct mok_env {
  std::string home;
  std::string screen;   // MOK_SCREEN; empty leaves it unset
  std::string console;  // MOK_CONSOLE; empty leaves it unset
  std::vector<std::string> extra;
  int timeout_ms = 60000;
};
process_result run_mok(const std::vector<std::string>& args, const mok_env& env,
                       const std::vector<std::string>& command_prefix = {});

// Runs mok as run_mok does, with its standard output on a pseudo-terminal in raw mode, so that
// out holds the bytes mok wrote, unchanged by the terminal's line discipline; standard error
// still goes to a file.
process_result run_mok_on_terminal(const std::vector<std::string>& args, const mok_env& env);

// Starts mok as run_mok does, with its output thrown away, and returns its process id (or -1).
int spawn_mok(const std::vector<std::string>& args, const mok_env& env);
// Waits for a process started by spawn_mok: its exit status, or 128 + signal.
int wait_mok(int pid);
// The same, but a process still running after timeout_ms is killed and -2 is returned.
int wait_mok_for(int pid, int timeout_ms);

// A mok_env with home, screen.png and console.log inside dir.
mok_env env_in(const temp_dir& dir);

// A display file decoded: the slot of every pixel, the palette and the display state.
struct display_image {
  plane screen;
  std::string display_text;  // the tEXt "Display" value
  int bit_depth = 0;
  int colour_type = -1;
  int palette_entries = 0;
};
std::optional<display_image> read_display_image(const std::string& path);

}  // namespace mok::testing
