#include "terminal/kitty/kitty_config.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "os/folder_glob.h"
#include "os/text_file.h"
#include "os/user_dirs.h"

namespace mok {

namespace {

// kitty's options that take the next argument as their value, so that it is not read as the
// program to run, where kitty's own options end.
bool takes_value(const std::string& option) {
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

bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_word(char c) {
  return ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

// kitty's whitespace, as Python's str.strip() and \s take it, within ASCII.
bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

std::string trimmed(const std::string& s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && is_space(s[a])) ++a;
  while (b > a && is_space(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The lines of a file as Python reads a text file (\n, \r\n and \r end a line), or of an
// environment variable's value as str.splitlines() splits it (also \v, \f and \x1c to \x1e).
std::vector<std::string> lines_of(const std::string& text, bool more_line_ends) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ends = c == '\n' || c == '\r' ||
                      (more_line_ends && (c == '\v' || c == '\f' || (c >= '\x1c' && c <= '\x1e')));
    if (!ends) continue;
    lines.push_back(text.substr(at, i - at));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    at = i + 1;
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// The NUL-separated strings of a /proc file.
std::vector<std::string> strings_of(const std::string& path) {
  std::vector<std::string> out;
  const std::optional<std::string> text = read_regular_file(path.c_str(), max_proc_strings);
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

// kitty's environment, each name's first value (as Python's os.environ keeps it), in order.
struct environment {
  std::map<std::string, std::string> values;
  std::vector<std::string> names;
  const std::string* get(const char* name) const {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
  }
};

environment environment_of(const std::string& path) {
  environment env;
  for (const std::string& e : strings_of(path)) {
    const std::size_t eq = e.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    if (env.values.emplace(e.substr(0, eq), e.substr(eq + 1)).second) {
      env.names.push_back(e.substr(0, eq));
    }
  }
  return env;
}

// Paths as kitty makes them absolute, against its own working folder: the process's cwd link,
// which stays the top of a path (a ".." after it is left to the system, which goes to the
// working folder's real parent).  Lexical, as Python's os.path.abspath.
class kitty_paths {
 public:
  explicit kitty_paths(std::string cwd) : cwd_(std::move(cwd)) {}

  std::string absolute(const std::string& path) const {
    const bool below_cwd = path.compare(0, cwd_.size() + 1, cwd_ + "/") == 0 || path == cwd_;
    if (!below_cwd && !path.empty() && path[0] == '/') return normal(path, "/");
    return normal(path, cwd_);
  }
  std::string joined(const std::string& folder, const std::string& path) const {
    if (!path.empty() && path[0] == '/') return absolute(path);
    return absolute(folder + "/" + path);
  }
  // The folder of an absolute path made by absolute(), as os.path.dirname.
  std::string folder_of(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    if (path == cwd_ || path.compare(slash + 1, std::string::npos, "..") == 0) {
      return path + "/..";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
  }

 private:
  // path below top with its "." and empty parts dropped and each ".." taking away the part
  // before it, where there is one below top.
  std::string normal(const std::string& path, const std::string& top) const {
    std::size_t at = 0;
    if (top != "/" && path.compare(0, top.size() + 1, top + "/") == 0) at = top.size() + 1;
    if (top != "/" && path == top) return top;
    std::vector<std::string> parts;
    std::size_t kept_dots = 0;  // leading ".." that stay, after a top that is not "/"
    while (at <= path.size()) {
      std::size_t end = path.find('/', at);
      if (end == std::string::npos) end = path.size();
      const std::string part = path.substr(at, end - at);
      at = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (parts.size() > kept_dots) {
          parts.pop_back();
        } else if (top != "/") {
          parts.push_back(part);
          ++kept_dots;
        }
        continue;
      }
      parts.push_back(part);
    }
    std::string out = top == "/" ? std::string() : top;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
  }

  std::string cwd_;
};

// kitty's configuration files and what they include, each file read once and its settings
// (the last of each it sets, with what it includes) kept by its path, so that a file included
// again costs neither a read nor a second walk through it.
class conf_reader {
 public:
  conf_reader(const environment& env, const kitty_paths& paths) : env_(env), paths_(paths) {}

  // The settings the file at path (absolute) makes.
  kitty_settings file(const std::string& path) {
    const auto known = settings_.find(path);
    if (known != settings_.end()) return known->second;
    // A file that includes itself, on the way or in a loop: kitty would go round until its
    // stack ran out and then go on; the lines of each file still count once.
    if (open_.count(path) != 0 || !look()) return {};
    open_.insert(path);
    kitty_settings made;
    if (const std::string* text = text_of(path)) {
      made = source(*text, false, paths_.folder_of(path));
    }
    open_.erase(path);
    settings_[path] = made;
    return made;
  }

  std::size_t files_read() const { return texts_.size(); }

 private:
  // Whether one more include may be followed (a file looked for, a folder globbed, a variable's
  // text gone through); memorised ones cost nothing.
  bool look() {
    if (looks_ >= max_kitty_conf_includes) return false;
    ++looks_;
    return true;
  }

  // The text of a file, read once by its identity, or nothing.  The text is kept under the
  // identity of the file as opened, so a path changed between the look and the read costs one
  // more read at worst, within the bounds.
  const std::string* text_of(const std::string& path) {
    const std::optional<file_identity> id = identity_of(path.c_str());
    if (!id) return nullptr;
    const auto known = texts_.find(*id);
    if (known != texts_.end()) return &known->second;
    if (bytes_ >= max_kitty_conf_bytes) return nullptr;
    file_identity read_id;
    std::optional<std::string> text = read_regular_file(
        path.c_str(), std::min(max_kitty_conf_file, max_kitty_conf_bytes - bytes_), nullptr,
        &read_id);
    if (!text) return nullptr;
    bytes_ += text->size();
    return &texts_.insert_or_assign(read_id, std::move(*text)).first->second;
  }

  // The settings a text makes, whose includes are relative to folder.
  kitty_settings source(const std::string& text, bool from_environment, const std::string& folder) {
    if (walked_ + text.size() > max_kitty_conf_bytes) return {};
    walked_ += text.size();
    kitty_settings made;
    for (const std::string& l : lines_of(text, from_environment)) {
      const kitty_conf_line line = read_kitty_conf_line(l);
      switch (line.what) {
        case kitty_conf_line::kind::other:
          break;
        case kitty_conf_line::kind::setting:
          made.take(line.setting);
          break;
        case kitty_conf_line::kind::include:
          made.take(file(paths_.joined(folder, expand_kitty_path(line.value, env_.values))));
          break;
        case kitty_conf_line::kind::globinclude:
          if (!look()) break;
          for (const std::string& f :
               glob_in_folder(folder, expand_kitty_path(line.value, env_.values))) {
            made.take(file(paths_.absolute(f)));
          }
          break;
        case kitty_conf_line::kind::envinclude:
          made.take(environment_texts(expand_kitty_path(line.value, env_.values), folder));
          break;
      }
    }
    return made;
  }

  // The variables' texts that an envinclude takes in, in the environment's order.  kitty names
  // such a text after the folder of the file it stands in, so that what the text includes is
  // relative to that folder's parent.
  kitty_settings environment_texts(const std::string& pattern, const std::string& folder) {
    kitty_settings made;
    for (const std::string& name : env_.names) {
      if (!name_matches(name, pattern)) continue;
      const std::string key = std::string(1, '\0') + name + '\0' + folder;
      const auto known = settings_.find(key);
      if (known != settings_.end()) {
        made.take(known->second);
      } else if (open_.count(key) == 0 && look()) {
        open_.insert(key);
        const kitty_settings c = source(env_.values.at(name), true, paths_.folder_of(folder));
        open_.erase(key);
        settings_[key] = c;
        made.take(c);
      }
    }
    return made;
  }

  const environment& env_;
  const kitty_paths& paths_;
  std::map<file_identity, std::string> texts_;
  std::map<std::string, kitty_settings> settings_;
  std::set<std::string> open_;
  std::size_t looks_ = 0;   // includes followed
  std::size_t bytes_ = 0;   // read from files
  std::size_t walked_ = 0;  // of texts gone through
};

// ~ at the start of a path expanded as Python's os.path.expanduser does it, with kitty's HOME.
std::string expand_user(const std::string& path, const std::map<std::string, std::string>& env) {
  if (path.empty() || path[0] != '~') return path;
  std::size_t end = path.find('/', 1);
  if (end == std::string::npos) end = path.size();
  std::string home;
  if (end == 1) {
    const auto it = env.find("HOME");
    if (it != env.end()) {
      home = it->second;
    } else {
      home = passwd_home_folder();
      if (home.empty()) return path;
    }
  } else {
    const std::optional<std::string> found = passwd_home_folder_of(path.substr(1, end - 1));
    if (!found) return path;
    home = *found;
  }
  while (!home.empty() && home.back() == '/') home.pop_back();
  const std::string out = home + path.substr(end);
  return out.empty() ? "/" : out;
}

void read_config_option(const std::string& path, kitty_arguments& a) {
  a.config_files.push_back(path);
}

// The file kitty reads when no --config names one: kitty.conf in its configuration folder, which
// it finds from its environment so.
std::string default_conf(const environment& env, const kitty_paths& paths) {
  const auto folder = [&](const std::string& value) {
    return paths.absolute(expand_user(value, env.values));
  };
  if (const std::string* d = env.get("KITTY_CONFIG_DIRECTORY")) return folder(*d) + "/kitty.conf";
  std::vector<std::string> places;
  const std::string* config_home = env.get("XDG_CONFIG_HOME");
  if (config_home != nullptr) places.push_back(folder(*config_home));
  places.push_back(paths.absolute(expand_user("~/.config", env.values)));
  if (const std::string* dirs = env.get("XDG_CONFIG_DIRS")) {
    for (std::size_t at = 0; at <= dirs->size();) {
      std::size_t colon = dirs->find(':', at);
      if (colon == std::string::npos) colon = dirs->size();
      if (colon > at) places.push_back(folder(dirs->substr(at, colon - at)));
      at = colon + 1;
    }
  }
  for (const std::string& p : places) {
    const std::string q = p + "/kitty";
    if (writable_folder(q.c_str()) && identity_of((q + "/kitty.conf").c_str())) {
      return q + "/kitty.conf";
    }
  }
  // None is fit: kitty makes this one and reads kitty.conf in it, if it is there.
  const std::string fallback =
      config_home != nullptr && !config_home->empty() ? *config_home : "~/.config";
  return folder(fallback) + "/kitty/kitty.conf";
}

// An override is a line of kitty.conf with its first '=' after the key for the blank (kitty's
// own pattern, ^([a-zA-Z0-9_]+)[ \t]*=, on the value with its leading blanks gone).
void read_override(const std::string& o, kitty_arguments& a) {
  std::size_t at = 0;
  while (at < o.size() && is_space(o[at])) ++at;
  std::string line = o.substr(at);
  std::size_t k = 0;
  while (k < line.size() && ascii_word(line[k])) ++k;
  std::size_t eq = k;
  while (eq < line.size() && (line[eq] == ' ' || line[eq] == '\t')) ++eq;
  if (k > 0 && eq < line.size() && line[eq] == '=')
    line = line.substr(0, k) + " " + line.substr(eq + 1);
  const kitty_conf_line read = read_kitty_conf_line(line);
  if (read.what == kitty_conf_line::kind::setting) a.overrides.take(read.setting);
}

// Python's int() of a value without blanks: a sign and decimal digits.
std::optional<long long> python_int(const std::string& s) {
  std::size_t at = s.empty() || (s[0] != '+' && s[0] != '-') ? 0 : 1;
  if (at == s.size()) return std::nullopt;
  long long v = 0;
  for (; at < s.size(); ++at) {
    if (s[at] < '0' || s[at] > '9') return std::nullopt;
    v = std::min<long long>(v * 10 + (s[at] - '0'), 1000000000);
  }
  return s[0] == '-' ? -v : v;
}

// Python's float() of a value without blanks, as a number of points: a sign, digits, a point
// and an exponent, or inf and nan; read the same in every locale.
std::optional<double> python_float(const std::string& s) {
  std::string t = s;
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (t == "inf" || t == "infinity") return 1e9;
  if (t == "-inf" || t == "-infinity") return -1e9;
  if (t == "nan" || t == "-nan") return 0.0;
  double v = 0;
  const char* end = t.data() + t.size();
  const std::from_chars_result r = std::from_chars(t.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

}  // namespace

void kitty_settings::take(const kitty_settings& later) {
  if (later.centred) centred = later.centred;
  if (later.tab_bar_top) tab_bar_top = later.tab_bar_top;
  if (later.tab_bar_hidden) tab_bar_hidden = later.tab_bar_hidden;
  if (later.tab_bar_min_tabs) tab_bar_min_tabs = later.tab_bar_min_tabs;
  if (later.tab_bar_margin_height) tab_bar_margin_height = later.tab_bar_margin_height;
  if (later.foreground) foreground = later.foreground;
}

kitty_layout kitty_settings::layout() const {
  kitty_layout l;
  l.centred = centred.value_or(l.centred);
  l.tab_bar_top = tab_bar_top.value_or(l.tab_bar_top);
  l.tab_bar_hidden = tab_bar_hidden.value_or(l.tab_bar_hidden);
  l.tab_bar_min_tabs = tab_bar_min_tabs.value_or(l.tab_bar_min_tabs);
  if (tab_bar_margin_height) {
    l.tab_bar_margin_outer = tab_bar_margin_height->first;
    l.tab_bar_margin_inner = tab_bar_margin_height->second;
  }
  return l;
}

std::optional<rgb8> kitty_settings::foreground_colour() const {
  if (!foreground) return kitty_default_foreground;
  if (foreground->what != kitty_colour::kind::colour) return std::nullopt;
  return foreground->colour;
}

bool kitty_settings::operator==(const kitty_settings& o) const {
  return centred == o.centred && tab_bar_top == o.tab_bar_top &&
         tab_bar_hidden == o.tab_bar_hidden && tab_bar_min_tabs == o.tab_bar_min_tabs &&
         tab_bar_margin_height == o.tab_bar_margin_height && foreground == o.foreground;
}

kitty_settings read_kitty_setting(const std::string& key, const std::string& value) {
  kitty_settings s;
  std::string lower = value;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (key == "foreground") {
    const kitty_colour c = read_kitty_colour(value);
    if (c.what != kitty_colour::kind::refused) s.foreground = c;
  } else if (key == "placement_strategy") {
    // Any other value kitty refuses, keeping the one before.
    if (lower == "center" || lower == "top-left") s.centred = lower == "center";
  } else if (key == "tab_bar_edge") {
    s.tab_bar_top = lower == "top";  // anything else is the bottom
  } else if (key == "tab_bar_style") {
    static const char* const styles[] = {"fade",      "hidden", "powerline",
                                         "separator", "slant",  "custom"};
    for (const char* style : styles) {
      if (value == style) s.tab_bar_hidden = value == "hidden";
    }
  } else if (key == "tab_bar_min_tabs") {
    if (const std::optional<long long> n = python_int(value)) {
      s.tab_bar_min_tabs = static_cast<int>(std::max<long long>(1, *n));
    }
  } else if (key == "tab_bar_margin_height") {
    // Two numbers; another count of them is taken as 0 0, a value that is no number refused.
    std::size_t a = 0;
    while (a < value.size() && !is_space(value[a])) ++a;
    std::size_t b = a;
    while (b < value.size() && is_space(value[b])) ++b;
    if (a == value.size() || b == value.size()) {
      s.tab_bar_margin_height = std::pair<double, double>{0, 0};
    } else {
      const std::optional<double> outer = python_float(value.substr(0, a));
      const std::optional<double> inner = python_float(trimmed(value.substr(b)));
      if (outer && inner) {
        s.tab_bar_margin_height =
            std::pair<double, double>{std::max(0.0, *outer), std::max(0.0, *inner)};
      }
    }
  }
  return s;
}

kitty_arguments read_kitty_arguments(const std::vector<std::string>& args) {
  kitty_arguments a;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--" || arg.empty() || arg[0] != '-') break;  // the program kitty runs
    const std::string next = i + 1 < args.size() ? args[i + 1] : std::string();
    if (arg == "-o" || arg == "--override") {
      read_override(next, a);
    } else if (arg.compare(0, 11, "--override=") == 0) {
      read_override(arg.substr(11), a);
    } else if (arg.compare(0, 2, "-o") == 0 && arg.size() > 2 && arg[1] == 'o') {
      read_override(arg.substr(2), a);
    } else if (arg == "-c" || arg == "--config") {
      read_config_option(next, a);
    } else if (arg.compare(0, 9, "--config=") == 0) {
      read_config_option(arg.substr(9), a);
      continue;
    }
    if (takes_value(arg)) ++i;
  }
  return a;
}

kitty_conf_line read_kitty_conf_line(const std::string& text) {
  kitty_conf_line line;
  const std::string l = trimmed(text);
  // key_pat: a letter, then letters, digits, '_' and '-', then whitespace and a value.
  if (l.empty() || l[0] == '#' || !ascii_letter(l[0])) return line;
  std::size_t k = 1;
  while (k < l.size() && (ascii_word(l[k]) || l[k] == '-')) {
    ++k;
  }
  std::size_t v = k;
  while (v < l.size() && is_space(l[v])) ++v;
  if (v == k || v == l.size()) return line;
  const std::string key = l.substr(0, k);
  std::string value = l.substr(v);
  line.setting = read_kitty_setting(key, value);
  if (!(line.setting == kitty_settings{})) {
    line.what = kitty_conf_line::kind::setting;
  } else if (key == "include" || key == "globinclude" || key == "envinclude") {
    line.what = key == "include"       ? kitty_conf_line::kind::include
                : key == "globinclude" ? kitty_conf_line::kind::globinclude
                                       : kitty_conf_line::kind::envinclude;
    line.value = value;
  }
  return line;
}

std::string expand_kitty_path(const std::string& value,
                              const std::map<std::string, std::string>& env) {
  const std::string path = expand_user(value, env);
  // Python's expandvars: $ and a name of letters, digits and '_', or ${ anything but } };
  // a name kitty's environment lacks stays as written, and no value is expanded again.
  std::string out;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t dollar = path.find('$', at);
    if (dollar == std::string::npos) break;
    out.append(path, at, dollar - at);
    std::size_t end = dollar + 1;
    std::string name;
    if (end < path.size() && path[end] == '{') {
      const std::size_t close = path.find('}', end + 1);
      if (close != std::string::npos) {
        name = path.substr(end + 1, close - end - 1);
        end = close + 1;
      }
    } else {
      while (end < path.size() && ascii_word(path[end])) {
        ++end;
      }
      name = path.substr(dollar + 1, end - dollar - 1);
    }
    const auto it = end > dollar + 1 ? env.find(name) : env.end();
    if (it != env.end()) {
      out += it->second;
      at = end;
    } else {
      out += '$';
      at = dollar + 1;
    }
  }
  out.append(path, std::min(at, path.size()), std::string::npos);
  return out;
}

kitty_configuration read_kitty_configuration(const std::string& process_folder,
                                             const std::string& system_conf) {
  kitty_configuration result;
  const std::vector<std::string> cmdline = strings_of(process_folder + "/cmdline");
  const kitty_arguments a = read_kitty_arguments(cmdline);
  const environment env = environment_of(process_folder + "/environ");
  const kitty_paths paths(process_folder + "/cwd");
  std::vector<std::string> files;
  bool none = false;
  for (const std::string& f : a.config_files) none = none || f == "NONE";
  if (!none) {
    files.push_back(paths.absolute(system_conf));
    // "-" is kitty's standard input, which is not for another program to read.
    for (const std::string& f : a.config_files) {
      if (!f.empty() && f != "-") files.push_back(paths.absolute(f));
    }
    if (a.config_files.empty()) files.push_back(default_conf(env, paths));
  }
  conf_reader reader(env, paths);
  kitty_settings settings;
  for (const std::string& f : files) settings.take(reader.file(f));
  settings.take(a.overrides);  // after every file
  result.layout = settings.layout();
  // Without its command line, neither the files kitty read nor its overrides are known.
  if (!cmdline.empty()) result.foreground = settings.foreground_colour();
  result.files_read = reader.files_read();
  return result;
}

kitty_configuration read_kitty_configuration(long long kitty_pid) {
  if (kitty_pid <= 0) return {};
  return read_kitty_configuration("/proc/" + std::to_string(kitty_pid),
                                  "/etc/xdg/kitty/kitty.conf");
}

}  // namespace mok
