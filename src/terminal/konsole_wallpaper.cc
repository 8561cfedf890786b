#include "terminal/konsole_wallpaper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "os/text_file.h"

namespace mok {

namespace {

// Makes the folders of an absolute path that are missing, one by one: true when it is a folder.
bool make_folders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes bytes to folder/name through a temporary file beside it, renamed over it: a reader sees
// the old file or the new one, never a torn one.
bool write_whole(const std::string& folder, const std::string& name, const std::string& bytes) {
  if (!make_folders(folder)) return false;
  std::string temporary = folder + "/.mok-" + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// The first of the folders' konsole/NAME that can be read.
std::optional<std::string> read_konsole_file(const konsole_env& env, const std::string& name) {
  std::vector<std::string> folders;
  if (!env.data_home.empty()) folders.push_back(env.data_home);
  folders.insert(folders.end(), env.data_dirs.begin(), env.data_dirs.end());
  for (const std::string& folder : folders) {
    if (folder.empty() || folder[0] != '/') continue;
    if (std::optional<std::string> text =
            read_regular_file((folder + "/konsole/" + name).c_str())) {
      return text;
    }
  }
  return std::nullopt;
}

// The size of the regular file at path, or nothing.
std::optional<std::size_t> size_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(st.st_size);
}

// mok's schemes in Konsole's folder, the newest first.
std::vector<std::string> mok_schemes_newest_first(const konsole_env& env) {
  std::vector<std::pair<struct timespec, std::string>> found;
  const std::string folder = env.data_home + "/konsole";
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return {};
  const std::string suffix = ".colorscheme";
  while (const dirent* e = ::readdir(d)) {
    const std::string file = e->d_name;
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string name = file.substr(0, file.size() - suffix.size());
    struct stat st {};
    if (!is_mok_scheme(name) || ::lstat((folder + "/" + file).c_str(), &st) != 0) continue;
    found.emplace_back(st.st_mtim, name);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec > b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec > b.first.tv_nsec;
    return a.second < b.second;
  });
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

}  // namespace

std::string konsole_scheme_path(const konsole_env& env, const std::string& name) {
  return env.data_home + "/konsole/" + name + ".colorscheme";
}

std::string konsole_picture_path(const konsole_env& env, const std::string& name) {
  return env.state_folder + "/" + name + ".png";
}

std::optional<konsole_setup> find_konsole_setup(const konsole_env& env) {
  if (env.data_home.empty() || env.data_home[0] != '/' || env.state_folder.empty() ||
      env.state_folder[0] != '/') {
    return std::nullopt;
  }
  konsole_profile profile;
  if (!env.config_home.empty()) {
    const std::optional<std::string> rc =
        read_regular_file((env.config_home + "/konsolerc").c_str());
    const std::optional<std::string> name =
        rc ? ini_value(*rc, "Desktop Entry", "DefaultProfile") : std::nullopt;
    if (name && safe_konsole_name(*name)) {
      if (const std::optional<std::string> text = read_konsole_file(env, *name)) {
        profile = read_konsole_profile(*text);
      }
    }
  }
  if (profile.centred) return std::nullopt;

  // A scheme that is not there would turn the tab black on white when switched back to.
  konsole_setup setup;
  setup.offset = cell_offset(profile);
  for (const std::string& name : {profile.scheme, std::string(konsole_fallback_scheme)}) {
    if (is_mok_scheme(name)) continue;
    if (std::optional<std::string> text = read_konsole_file(env, name + ".colorscheme")) {
      setup.user_scheme_name = name;
      setup.user_scheme = std::move(*text);
      return setup;
    }
  }
  return std::nullopt;
}

std::optional<std::string> konsole_show_wallpaper(const konsole_env& env,
                                                  const konsole_setup& setup,
                                                  const std::vector<uint8_t>& png) {
  const std::string name = konsole_scheme_name(setup.user_scheme, png);
  const std::optional<std::string> scheme =
      wallpaper_scheme(setup.user_scheme, konsole_picture_path(env, name));
  if (!scheme) return std::nullopt;
  // The name says what the files hold: where both are there at their sizes (a run at every
  // shell start, the same picture as the last run's), the scheme is only dated now, for the
  // order in which old ones go.  Else the picture first: a scheme is never there without it.
  const bool there = size_of(konsole_picture_path(env, name)) == png.size() &&
                     size_of(konsole_scheme_path(env, name)) == scheme->size() &&
                     ::utimensat(AT_FDCWD, konsole_scheme_path(env, name).c_str(), nullptr, 0) == 0;
  if (!there &&
      (!write_whole(env.state_folder, name + ".png", std::string(png.begin(), png.end())) ||
       !write_whole(env.data_home + "/konsole", name + ".colorscheme", *scheme))) {
    return std::nullopt;
  }
  // The oldest go, the scheme before its picture; the one just written is the newest.
  const std::vector<std::string> names = mok_schemes_newest_first(env);
  std::size_t kept = 1;
  for (const std::string& old : names) {
    if (old == name) continue;
    if (kept < kept_wallpapers) {
      ++kept;
      continue;
    }
    if (::unlink(konsole_scheme_path(env, old).c_str()) == 0 || errno == ENOENT) {
      ::unlink(konsole_picture_path(env, old).c_str());
    }
  }
  return konsole_scheme_switch(name);
}

std::string konsole_remove_wallpaper(const konsole_setup& setup) {
  return konsole_scheme_switch(setup.user_scheme_name);
}

}  // namespace mok
