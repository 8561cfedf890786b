/*
 * Works out whether a running kitty centres its cells in the window or puts them at the top left.
 * kitty_centres_cells reads the process's command line from /proc; an override there settles it.
 * Otherwise it lists the configuration files, named on the command line or found through the
 * process's environment, and reads them in order, a later setting replacing an earlier one.
 * Anything that cannot be read counts as setting nothing, and with nothing set the answer is
 * centred.
 */
#include "terminal/kitty_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace mok {

namespace {

// kitty's options that take the next argument as their value, so that it is not read as the
// program to run, where kitty's own options end.
bool takes_value(const std::string& option) {
  // Compared whole, so a joined form such as --config=file does not match: it carries its value
  // itself and must not swallow the next argument.
  static const char* const with_value[] = {"-o",
                                           "--override",
                                           "-c",
                                           "--config",
                                           "--class",
                                           "--name",
                                           "-T",
                                           "--title",
                                           "-d",
                                           "--directory",
                                           "--working-directory",
                                           "--session",
                                           "--listen-on",
                                           "--start-as",
                                           "--instance-group",
                                           "-w",
                                           "--watcher",
                                           "--os-window-tag",
                                           "--wm-class",
                                           "--single-instance-group"};
  for (const char* o : with_value) {
    if (option == o) return true;
  }
  return false;
}

// True for centred, false for top left. Any other value gives nothing, and the callers then keep
// what they had.
std::optional<bool> placement(const std::string& value) {
  if (value == "center") return true;
  if (value == "top-left") return false;
  return std::nullopt;
}

// key=value or "key value" of an override.
void read_override(const std::string& o, kitty_arguments& a) {
  const std::string key = "placement_strategy";
  // The length test makes sure there is a character after the key to look at; the separator test
  // then rejects longer names that merely begin like the key.
  if (o.compare(0, key.size(), key) != 0 || o.size() <= key.size()) return;
  const char sep = o[key.size()];
  if (sep != '=' && sep != ' ') return;
  std::string value = o.substr(key.size() + 1);
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  if (const std::optional<bool> c = placement(value)) a.centred = c;
}

// Naming any configuration, NONE included, turns off the search for the default one.
void read_config_option(const std::string& path, kitty_arguments& a) {
  a.default_config = false;
  if (path != "NONE") a.config_files.push_back(path);
}

// A file's whole text, at most 1 MB: a configuration is far smaller.
std::optional<std::string> text_of(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Reads until the end because files in /proc do not tell their size beforehand. An error or
    // the size limit also stops the loop, and what was read up to then is returned.
    if (n <= 0 || out.size() > (std::size_t{1} << 20)) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// The NUL-separated strings of a /proc file.
std::vector<std::string> strings_of(const std::string& path) {
  // Empty strings between two NULs are kept, so that arguments keep their places; the NUL after
  // the last string adds none. An unreadable file gives an empty list.
  std::vector<std::string> out;
  const std::optional<std::string> text = text_of(path);
  if (!text) return out;
  std::size_t at = 0;
  while (at < text->size()) {
    const std::size_t end = text->find('\0', at);
    out.push_back(text->substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// For a file right under the root this gives an empty string, and the caller's "/" then makes the
// path start at the root again.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Both must hold: the folder can be written to and a kitty.conf exists in it. The access is judged
// for the user running this program.
bool writable_conf_in(const std::string& folder) {
  return ::access(folder.c_str(), W_OK) == 0 &&
         ::access((folder + "/kitty.conf").c_str(), F_OK) == 0;
}

// kitty's configuration folder, found from its environment as kitty finds it.
std::string config_folder(const std::map<std::string, std::string>& env) {
  // Unset and empty come out alike, so the tests below treat them the same.
  const auto get = [&](const char* name) -> std::string {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  // This folder is taken as it stands, without the check that the other places go through.
  if (!get("KITTY_CONFIG_DIRECTORY").empty()) return get("KITTY_CONFIG_DIRECTORY");
  std::vector<std::string> places;
  if (!get("XDG_CONFIG_HOME").empty()) places.push_back(get("XDG_CONFIG_HOME"));
  if (!get("HOME").empty()) places.push_back(get("HOME") + "/.config");
  const std::string dirs = get("XDG_CONFIG_DIRS");
  for (std::size_t at = 0; at < dirs.size();) {
    const std::size_t colon = dirs.find(':', at);
    const std::string d =
        dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!d.empty()) places.push_back(d);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  // The places stand in order of preference, and the first that passes wins.
  for (const std::string& p : places) {
    if (writable_conf_in(p + "/kitty")) return p + "/kitty";
  }
  return {};
}

// The placement a configuration file and those it includes set, four deep at the most.
void read_conf_file(const std::string& path, int depth, std::optional<bool>& centred) {
  // The files listed by the caller are depth 0. The bound also ends a file that includes itself,
  // which would otherwise recurse without end.
  if (depth > 4) return;
  const std::optional<std::string> text = text_of(path);
  if (!text) return;
  // Each line in turn: an include counts where it stands.
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    // Parsed one line at a time, so that a setting below an include replaces what the included
    // file set, and one above it is replaced.
    const kitty_conf line = read_kitty_conf(text->substr(at, end - at));
    if (line.centred) centred = line.centred;
    for (const std::string& inc : line.includes) {
      // A relative include is looked up beside the file that names it, not in this program's
      // working directory.
      read_conf_file(inc[0] == '/' ? inc : folder_of(path) + "/" + inc, depth + 1, centred);
    }
    at = end + 1;
  }
}

}  // namespace

// Stops at the first argument that is no option, since what follows belongs to the program kitty
// runs. In kitty -T title -o placement_strategy=top-left vim, "title" is skipped as the value of
// -T, the override is read, and "vim" ends the loop.
kitty_arguments read_kitty_arguments(const std::vector<std::string>& args) {
  kitty_arguments a;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--" || arg.empty() || arg[0] != '-') break;  // the program kitty runs
    // An option at the very end gets an empty value, which read_override ignores.
    const std::string next = i + 1 < args.size() ? args[i + 1] : std::string();
    if (arg == "-o" || arg == "--override") {
      read_override(next, a);
    } else if (arg.compare(0, 11, "--override=") == 0) {
      read_override(arg.substr(11), a);
    } else if (arg.compare(0, 2, "-o") == 0 && arg.size() > 2 && arg[1] == 'o') {
      // The short option with its value attached, as in -oplacement_strategy=center.
      read_override(arg.substr(2), a);
    } else if (arg == "-c" || arg == "--config") {
      read_config_option(next, a);
    } else if (arg.compare(0, 9, "--config=") == 0) {
      read_config_option(arg.substr(9), a);
      continue;
    }
    // Steps over the value, whether it was used above or not; otherwise it would be taken for the
    // program and end the loop too early.
    if (takes_value(arg)) ++i;
  }
  return a;
}

// Collects the last valid placement and all includes of a text. Comments, blank lines and keys
// without a value are passed over.
kitty_conf read_kitty_conf(const std::string& text) {
  kitty_conf c;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Trimming the end first has a second use: a blank found after the key then proves that a
    // value follows, so the search for its first character below cannot fail.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    std::size_t k = line.find_first_not_of(" \t");
    if (k == std::string::npos || line[k] == '#') continue;
    const std::size_t key_end = line.find_first_of(" \t", k);
    if (key_end == std::string::npos) continue;
    const std::string key = line.substr(k, key_end - k);
    // Runs to the end of the line, so a path with spaces inside stays whole.
    const std::string value = line.substr(line.find_first_not_of(" \t", key_end));
    if (key == "placement_strategy") {
      if (const std::optional<bool> p = placement(value)) c.centred = p;
    } else if (key == "include") {
      c.includes.push_back(value);
    }
  }
  return c;
}

// Without a usable process id there is nothing to look up, and the answer is the same as when no
// file sets a placement.
bool kitty_centres_cells(long long kitty_pid) {
  if (kitty_pid <= 0) return true;
  const std::string proc = "/proc/" + std::to_string(kitty_pid);
  const kitty_arguments a = read_kitty_arguments(strings_of(proc + "/cmdline"));
  if (a.centred) return *a.centred;  // an override wins over every file
  std::vector<std::string> files;
  for (const std::string& f : a.config_files) {
    files.push_back(f[0] == '/' ? f : proc + "/cwd/" + f);  // as kitty found it where it started
  }
  if (a.default_config) {
    std::map<std::string, std::string> env;
    for (const std::string& e : strings_of(proc + "/environ")) {
      const std::size_t eq = e.find('=');
      // Split at the first equals sign, as a value may contain more of them.
      if (eq != std::string::npos) env.emplace(e.substr(0, eq), e.substr(eq + 1));
    }
    const std::string folder = config_folder(env);
    if (!folder.empty()) files.push_back(folder + "/kitty.conf");
  }
  // Shared by all the files: one that does not set the placement leaves the earlier answer
  // standing.
  std::optional<bool> centred;
  for (const std::string& f : files) read_conf_file(f, 0, centred);
  return centred.value_or(true);
}

}  // namespace mok
