// The display file's place, its reading and its writing: the graphics plane, its palette and the
// display's on/off state are kept between runs in one file, replaced whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/atomic_replace.h"
#include "os/file_target.h"

namespace mok {

// The values the display file's place is chosen from; nullptr stands for an unset variable.
struct display_env {
  const char* screen = nullptr;      // MOK_SCREEN
  const char* state_home = nullptr;  // XDG_STATE_HOME
  const char* home = nullptr;        // HOME
  // The home folder in the password database, asked only when the others name no place.
  std::string (*passwd_home)() = nullptr;
};

// MOK_SCREEN (an empty value counts as unset), else $XDG_STATE_HOME/mok/screen.png, else
// ~/.local/state/mok/screen.png with ~ from HOME, else from the password database.  The last
// three count only as absolute folders; "" when none names a place.
std::string display_file_path(const display_env& env);

using display_state = place_state;

struct display_check {
  display_state state = display_state::unusable;
  std::string reason;                     // why not, for the user
  std::vector<std::string> folders_made;  // for the file, when ready: outermost first
};

// Follows the path's links to the file they lead to, makes that file's missing folders and
// checks that a new file can be made beside it.  A path that is not ready keeps no folder made.
display_check prepare_display_file(const std::string& path);

// Removes the folders that prepare_display_file made, innermost first, those still empty: for a
// display file that could not be written after all.
void remove_folders_made(display_check& check);

// The display file's bytes as they lie at its path.
struct display_file_bytes {
  enum class result {
    read,        // bytes hold the whole file
    absent,      // nothing at the path: no display yet
    unreadable,  // something that is no display file of any size, or could not be read
  };
  result what = result::absent;
  std::vector<uint8_t> bytes;
  std::string reason;  // for the user, when unreadable
};

// mok's display files are a few kilobytes; anything much larger is not one.
constexpr std::size_t max_display_file = std::size_t{16} * 1024 * 1024;

// Reads the file at path, which must be a regular file or a link to one (looked at before it is
// opened, so a FIFO or a device is never opened) of at most max_display_file bytes.  An empty
// path is no place for a display: absent.
display_file_bytes read_display_file(const std::string& path);

using save_result = replace_result;

// Writes the file whole or not at all (write_whole_file) where the path leads through its links;
// the same bytes as the file's are not written again.  Temporary files that runs killed outright
// left there (those holding the start of what is written, or nothing) are removed once stale, by
// a run that wrote there or finds the folder changed since the file was last written.
save_result write_display_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Every temporary file of the display begins with this name, followed by six letters and digits.
extern const char display_temporary_prefix[];

}  // namespace mok
