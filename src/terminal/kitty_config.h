// Whether a running kitty centres its cells in its OS windows (placement_strategy center, its
// default) or puts them at the top-left corner: nothing kitty answers says so, but its own
// command line and configuration files do, and both can be read from outside.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mok {

// What kitty's command line says: the configuration files it names (--config, -c), as written,
// "NONE" included, and the last placement_strategy it overrides (-o, --override): true for
// center.
struct kitty_arguments {
  std::vector<std::string> config_files;
  std::optional<bool> centred;
};
kitty_arguments read_kitty_arguments(const std::vector<std::string>& args);

// One line of a kitty.conf as kitty takes it apart: a placement_strategy, one of the three
// includes with its value as written, or anything else.
struct kitty_conf_line {
  enum class kind { other, placement, include, globinclude, envinclude };
  kind what = kind::other;
  bool centred = true;  // of a placement
  std::string value;    // of an include: the path, pattern or names of variables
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

// What a kitty's command line and configuration say of its placement, and how many files were
// read to find out.
struct kitty_placement {
  bool centred = true;
  std::size_t files_read = 0;
};

// The placement of the kitty whose /proc folder is process_folder (its cmdline, environ and cwd),
// from its command line and the files kitty reads: system_conf, then those it names, else
// kitty.conf in its configuration folder, found from its own environment as kitty finds it, and
// what they include.  Later lines override earlier ones; an include counts where it stands; past
// the bounds, further includes are not followed.  true where nothing says otherwise, as in
// kitty.
kitty_placement read_kitty_placement(const std::string& process_folder,
                                     const std::string& system_conf);

// Whether the kitty of that process id centres its cells.
bool kitty_centres_cells(long long kitty_pid);

}  // namespace mok
