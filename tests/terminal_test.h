// What every test of the program in a real terminal starts with: the programs it needs, found or
// the test skipped with the Debian packages that bring them; a folder and an X server of its
// own; and at its end whatever its terminals left running ended too.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mok_process.h"
#include "x_terminal.h"

namespace mok::testing {

// Ends every process that the test's process adopted and its process group. A tmux server, the
// bus dbus-launch starts and the like leave the session of the terminal that started them, so
// ending the terminal leaves them running, and they outlive the folder their sockets were in. The
// test's process takes them as their reaper (a child subreaper, from the first stage on), so that
// they become its children when their parents end. Waits, bounded, until none is left.
void end_adopted_processes();

// A folder and an X server for one terminal test (or one case of it), and the paths of the
// programs it needs. Whatever the test started must be ended before the stage ends (declared
// after it); the stage then ends X and what was left, and removes the folder.
class terminal_stage {
 public:
  terminal_stage();
  ~terminal_stage();
  terminal_stage(const terminal_stage&) = delete;
  terminal_stage& operator=(const terminal_stage&) = delete;

  // Finds the programs and starts X with a screen of that size: an empty string, or why the
  // test cannot run here, to skip it with.
  std::string start(const std::vector<std::string>& programs,
                    const std::string& screen = "1024x768x24");
  // The path of a program start found.
  const std::string& program(const std::string& name) const;

  const temp_dir dir;
  x_server x;

 private:
  std::map<std::string, std::string> programs_;
};

// The fixture of the terminal tests: a stage for the test. Each test suite names it, as in
// `using KittyBackground = terminal_test;`, and begins with
// `if (const std::string why = start({...}); !why.empty()) GTEST_SKIP() << why;`.
class terminal_test : public ::testing::Test, protected terminal_stage {};

}  // namespace mok::testing
