/*
 * Puts a picture beneath a Konsole session's text by writing the picture and a scheme that names
 * it, then returning the control sequence that switches to that scheme; sending it is left to the
 * caller. find_konsole_setup comes first, since showing needs the user's scheme text and removing
 * needs its name. Between runs only the record in the state folder tells which of the two names a
 * session shows, so that the next picture takes the other.
 */
#include "platform/konsole_wallpaper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_file.h"

namespace mok {

namespace {

// Makes the folders of an absolute path that are missing, one by one: true when it is a folder.
bool make_folders(const std::string& path) {
  // Starts past the leading slash and runs to the end of the path itself: "/a/b" makes "/a", then
  // "/a/b".
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST may also mean a file in the way, so the result is checked here.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes bytes to folder/name through a temporary file beside it, renamed over it: a reader sees
// the old file or the new one, never a torn one.
bool write_whole(const std::string& folder, const std::string& name, const std::string& bytes) {
  if (!make_folders(folder)) return false;
  // In the same folder because rename cannot cross file systems. mkstemp fills in the X's in
  // place, so this string is the real name used below.
  std::string temporary = folder + "/.mok-" + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp creates the file readable by its owner alone.
  bool ok = ::fchmod(fd, 0644) == 0;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, and the loop goes on from there. Zero counts as
    // failure, so it cannot spin.
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  // close stands first so that the descriptor is released after a failed write too.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// The first of the folders' konsole/NAME that can be read.
std::optional<std::string> read_konsole_file(const konsole_env& env, const std::string& name) {
  // The user's folder goes first, so a file there wins over a system one of the same name.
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

bool ours(const std::string& scheme) {
  return scheme == konsole_scheme_names[0] || scheme == konsole_scheme_names[1];
}

std::string session_key(const konsole_env& env) {
  return konsole_session_key(env.dbus_service, env.dbus_session);
}

// A record that is missing or cannot be read counts as empty: no session shows a scheme of mok's.
std::string records_of(const konsole_env& env) {
  return read_regular_file(konsole_record_path(env).c_str()).value_or("");
}

const char record_name[] = "konsole-sessions";

}  // namespace

// index must be 0 or 1; the -1 of shown_scheme may not be passed on.
std::string konsole_scheme_path(const konsole_env& env, int index) {
  return env.data_home + "/konsole/" + konsole_scheme_names[index] + ".colorscheme";
}

std::string konsole_picture_path(const konsole_env& env, int index) {
  return env.state_folder + "/" + konsole_scheme_names[index] + ".png";
}

std::string konsole_record_path(const konsole_env& env) {
  return env.state_folder + "/" + record_name;
}

std::optional<konsole_setup> find_konsole_setup(const konsole_env& env) {
  if (env.data_home.empty() || env.data_home[0] != '/' || env.state_folder.empty() ||
      env.state_folder[0] != '/') {
    return std::nullopt;
  }
  // Keeps its defaults wherever a step below finds nothing.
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
  // Centred cells start where the window's size puts them, which the margin and the strip do not
  // tell.
  if (profile.centred) return std::nullopt;

  // A scheme that is not there would turn the tab black on white when switched back to.
  konsole_setup setup;
  setup.offset = cell_offset(profile);
  for (const std::string& name : {profile.scheme, std::string(konsole_fallback_scheme)}) {
    // Taken as the user's, one of mok's schemes would bring the wallpaper back on removal.
    if (ours(name)) continue;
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
  const std::string key = session_key(env);
  const std::string records = records_of(env);
  // Both -1 and 1 give 0; only a session showing 0 gets 1.
  const int index = shown_scheme(records, key) == 0 ? 1 : 0;
  const std::optional<std::string> scheme =
      wallpaper_scheme(setup.user_scheme, konsole_picture_path(env, index));
  if (!scheme) return std::nullopt;
  const std::string name = konsole_scheme_names[index];
  // The picture goes first, so a scheme is not written for a picture that failed.
  if (!write_whole(env.state_folder, name + ".png", std::string(png.begin(), png.end())) ||
      !write_whole(env.data_home + "/konsole", name + ".colorscheme", *scheme)) {
    return std::nullopt;
  }
  // A record that cannot be kept costs only the alternation: the switch still goes.
  write_whole(env.state_folder, record_name, with_shown_scheme(records, key, index));
  return konsole_scheme_switch(name);
}

std::string konsole_remove_wallpaper(const konsole_env& env, const konsole_setup& setup) {
  const std::string key = session_key(env);
  const std::string records = records_of(env);
  // Without a line to clear nothing is written, but the switch back is still returned.
  if (shown_scheme(records, key) >= 0) {
    write_whole(env.state_folder, record_name, with_shown_scheme(records, key, -1));
  }
  return konsole_scheme_switch(setup.user_scheme_name);
}

}  // namespace mok
