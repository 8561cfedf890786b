// Konsole's wallpaper on disk: the user's profile and scheme read from Konsole's own folders,
// mok's schemes and pictures written beside them, each file whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/text_encoding.h"
#include "terminal/konsole/konsole_scheme.h"
#include "terminal/terminal_env.h"

namespace mok {

// The wallpapers mok keeps: the newest, for the tabs that still show one an earlier run wrote
// (Konsole has not been seen to read a scheme again while a tab shows it, but a new view of
// that tab might).
constexpr std::size_t kept_wallpapers = 8;

// Nor is any scheme pruned that was written or dated less than this long ago, nor a picture
// without its scheme: a run that has just switched a tab to it may be waiting for Konsole to read
// it, and Konsole reads it when it gets to the switch, which a busy or stopped terminal may take
// a while to do.  So many runs at once (a dozen tabs opened together) keep all their schemes
// for a minute, and a later run prunes them to the newest kept_wallpapers.
constexpr long konsole_grace_seconds = 60;

// What the wallpaper is made from.
struct konsole_setup {
  std::string user_scheme_name;  // the scheme to switch back to, whose file is there
  std::string user_scheme;       // its text
  konsole_offset offset;         // of the first cell from the picture's corner
};

// The default profile's scheme (else Breeze) and its cells' offset; nothing where the wallpaper
// cannot be used: no folder to write to, no scheme file found, or a profile that centres its
// cells in the window, so that they lie wherever the window's size puts them.  A scheme whose
// name a terminal reading charset would take a control in (see holds_control) counts as none.
std::optional<konsole_setup> find_konsole_setup(const konsole_env& env,
                                                locale_charset charset = locale_charset::utf8);

// Writes png and a copy of the user's scheme with it as the wallpaper, under the name that the
// two give (see konsole_scheme_name), each whole or not at all (write_whole_file), and prunes
// mok's older ones (see konsole_grace_seconds) and what killed runs left: the switch to send.
// under_text is the picture's opaque colour beneath the text, where it has one (see
// wallpaper_scheme).  Nothing where a file could not be written.
std::optional<std::string> konsole_show_wallpaper(const konsole_env& env,
                                                  const konsole_setup& setup,
                                                  const std::vector<uint8_t>& png,
                                                  std::optional<rgb8> under_text = std::nullopt);

// The switch back to the user's own scheme.  mok's schemes stay, for the other tabs that show
// them.
std::string konsole_remove_wallpaper(const konsole_setup& setup);

// The files of the scheme named `name`.
std::string konsole_scheme_path(const konsole_env& env, const std::string& name);
std::string konsole_picture_path(const konsole_env& env, const std::string& name);

}  // namespace mok
