// Where a running kitty puts the cells in its OS windows: centred (placement_strategy center, its
// default) or at the top-left corner, and where its tab bar lies and how high it is; and the
// text colour of its configuration.  Nothing kitty answers says where the cells lie, but its own
// command line and configuration files do, and both can be read from outside, without a round
// trip to kitty.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/kitty/kitty_colours.h"
#include "terminal/kitty/kitty_windows.h"

namespace mok {

// The options of kitty's that decide where the cells lie, each where a line sets it, as kitty
// reads its value: placement_strategy (true for center), tab_bar_edge (true for top),
// tab_bar_style (true for hidden), tab_bar_min_tabs and tab_bar_margin_height (outer and inner,
// in points); and foreground.  A value kitty refuses sets nothing.
struct kitty_settings {
  std::optional<bool> centred, tab_bar_top, tab_bar_hidden;
  std::optional<int> tab_bar_min_tabs;
  std::optional<std::pair<double, double>> tab_bar_margin_height;
  std::optional<kitty_colour> foreground;  // a colour or an unknown one, never a refused one

  // What `later` sets overrides what this sets.
  void take(const kitty_settings& later);
  // kitty's defaults where nothing set them.
  kitty_layout layout() const;
  // The text colour: kitty's default where nothing set it, nothing where mok cannot tell it.
  std::optional<rgb8> foreground_colour() const;
  bool operator==(const kitty_settings& o) const;
};

// The setting that one option's line (key and value as kitty splits them) makes; nothing set for
// another key.
kitty_settings read_kitty_setting(const std::string& key, const std::string& value);

// What kitty's command line says: the configuration files it names (--config, -c), as written,
// "NONE" included, and the settings it overrides (-o, --override), the last of each.
struct kitty_arguments {
  std::vector<std::string> config_files;
  kitty_settings overrides;
};
kitty_arguments read_kitty_arguments(const std::vector<std::string>& args);

// One line of a kitty.conf as kitty takes it apart: one of the settings above, one of the three
// includes with its value as written, or anything else.
struct kitty_conf_line {
  enum class kind { other, setting, include, globinclude, envinclude };
  kind what = kind::other;
  kitty_settings setting;  // of a setting
  std::string value;       // of an include: the path, pattern or names of variables
};
kitty_conf_line read_kitty_conf_line(const std::string& line);

// An include's value with ~ and then $NAME and ${NAME} expanded as kitty (Python's
// os.path.expanduser, then expandvars) expands them, from kitty's own environment.
std::string expand_kitty_path(const std::string& value,
                              const std::map<std::string, std::string>& env);

// Bounds on what one look at a kitty's configuration takes: a file larger than a configuration
// ever is, the includes followed in all (a file looked for, a folder globbed, a variable's text;
// a file included again is neither read nor gone through again), and the bytes read and gone
// through in all.  /proc's cmdline and environ are bounded as a process's
// arguments and environment are together (ARG_MAX, 2 MB under the default stack limit).
constexpr std::size_t max_kitty_conf_file = std::size_t{1} << 20;
constexpr std::size_t max_kitty_conf_includes = 256;
constexpr std::size_t max_kitty_conf_bytes = std::size_t{8} << 20;
constexpr std::size_t max_proc_strings = std::size_t{2} << 20;

// What a kitty's command line and configuration say of where its cells lie and of its text
// colour (nothing where it cannot be told: a value mok does not know, a command line that could
// not be read), and how many files were read to find out.
struct kitty_configuration {
  kitty_layout layout;
  std::optional<rgb8> foreground;
  std::size_t files_read = 0;
};

// The configuration of the kitty whose /proc folder is process_folder (its cmdline, environ and
// cwd), from its command line and the files kitty reads: system_conf, then those it names, else
// kitty.conf in its configuration folder, found from its own environment as kitty finds it, and
// what they include.  Later lines override earlier ones, the command line's overrides all of
// them; an include counts where it stands; past the bounds, further includes are not followed.
// kitty's defaults where nothing says otherwise.
kitty_configuration read_kitty_configuration(const std::string& process_folder,
                                             const std::string& system_conf);

// The configuration of the kitty of that process id (kitty's defaults, the foreground unknown,
// for none).
kitty_configuration read_kitty_configuration(long long kitty_pid);

}  // namespace mok
