// Whether a running kitty centres its cells in its OS windows (placement_strategy center, its
// default) or puts them at the top-left corner: nothing kitty answers says so, but its own
// command line and configuration files do, and both can be read from outside.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mok {

// What kitty's command line says: the configuration files it names (--config, -c; "NONE" for
// none) and the last placement_strategy it overrides (-o, --override): true for center.
struct kitty_arguments {
  std::vector<std::string> config_files;
  bool default_config = true;  // no --config: kitty's own kitty.conf
  std::optional<bool> centred;
};
kitty_arguments read_kitty_arguments(const std::vector<std::string>& args);

// What a kitty.conf says of placement_strategy (the last line that sets it), and the files it
// includes, in order, as written.
struct kitty_conf {
  std::optional<bool> centred;
  std::vector<std::string> includes;
};
kitty_conf read_kitty_conf(const std::string& text);

// Whether the kitty of that process id centres its cells: from its command line, its
// configuration files (those it names, else kitty.conf in its configuration folder, found from
// its own environment as kitty finds it) and the files they include; true where nothing says
// otherwise, as in kitty.
bool kitty_centres_cells(long long kitty_pid);

}  // namespace mok
