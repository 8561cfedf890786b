// The display file: the graphics plane, its palette and the display's on/off state, kept between
// runs as one indexed-colour PNG that any viewer can open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display_format/png_encode.h"
#include "display_format/terminal_picture.h"
#include "graphics/plane.h"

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

enum class display_state {
  ready,       // the picture can be kept there
  unusable,    // no place for a picture file: a folder, a device, a FIFO, a path too long ...
  unwritable,  // a place for it, but this process cannot make files there
};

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

// The PNG bytes of the plane: 640x400, 4-bit indexed, PLTE of the 16 slots (v written as 17 v),
// tEXt "Display" = "on" or "off".  painted_on, where given, is the local date of the run that
// painted it, "2026-12-20", kept in the tEXt chunk painted_key.  No copy made for a terminal goes
// with it: --show makes its own from the plane it checks, which costs less than checking a copy.
std::vector<uint8_t> encode_display_png(const plane& p, std::string_view painted_on = {});

// "Painted": the key of the text chunk that holds the painting run's date.
extern const char painted_key[8];

// The 16 palette slots as 8-bit colours: each 4-bit intensity v becomes 17 v.
std::vector<png_rgb> png_palette_of(const plane& p);

struct save_result {
  bool ok = true;
  std::string reason;  // what went wrong, for the user
};

// Writes the file whole or not at all: the file that the path leads to through its links is
// replaced by a temporary file made beside it and renamed over it, with the replaced file's
// permission bits (a new file gets 0666 less the umask).  The same picture as the file's is not
// written again.  No signal but SIGKILL leaves the temporary file behind: those that would end
// the run arrive after the rename, and SIGXFSZ fails the write.  Temporary files that runs
// killed outright left there (those holding the start of a PNG, or nothing) are removed once
// stale.
save_result write_display_file(const std::string& path, const std::vector<uint8_t>& png);

// Encodes the plane and writes it.
save_result save_display_file(const std::string& path, const plane& p);

// Every temporary file of the display begins with this name, followed by six letters and digits.
extern const char display_temporary_prefix[];

}  // namespace mok
