#include "terminal/konsole/konsole_wallpaper.h"

#include <algorithm>
#include <ctime>
#include <tuple>
#include <utility>

#include "os/control_bytes.h"
#include "os/dated_entries.h"
#include "os/file_entry.h"
#include "os/held_signals.h"
#include "os/stale_temporaries.h"
#include "os/text_file.h"
#include "os/whole_file.h"

namespace mok {

namespace {

// mok's files in Konsole's folder and in its own folder of pictures: names of mok's own, so a
// temporary file of that naming holds whatever it holds.
const whole_file_kind scheme_kind = {".mok-scheme.", 0, true};
const whole_file_kind picture_kind = {".mok-picture.", 8, true};

// Konsole's own files (konsolerc, a profile, a colour scheme) are a few kilobytes; one larger
// than this is no file of Konsole's.
constexpr std::size_t max_konsole_file = std::size_t{1} << 20;

// The first of the folders' konsole/NAME that can be read.
std::optional<std::string> read_konsole_file(const konsole_env& env, const std::string& name) {
  std::vector<std::string> folders;
  if (!env.data_home.empty()) folders.push_back(env.data_home);
  folders.insert(folders.end(), env.data_dirs.begin(), env.data_dirs.end());
  for (const std::string& folder : folders) {
    if (folder.empty() || folder[0] != '/') continue;
    if (std::optional<std::string> text =
            read_regular_file((folder + "/konsole/" + name).c_str(), max_konsole_file)) {
      return text;
    }
  }
  return std::nullopt;
}

// mok's files in a folder (those named NAME + suffix where NAME is a mok scheme's), the newest
// first, each by its NAME.
std::vector<dated_entry> mok_files_newest_first(const std::string& folder,
                                                const std::string& suffix) {
  std::vector<dated_entry> found;
  for (dated_entry& e : dated_entries(folder, suffix)) {
    e.name.resize(e.name.size() - suffix.size());
    if (is_mok_scheme(e.name)) found.push_back(std::move(e));
  }
  std::sort(found.begin(), found.end(), [](const dated_entry& a, const dated_entry& b) {
    if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec > b.changed.tv_sec;
    if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec > b.changed.tv_nsec;
    return a.name < b.name;
  });
  return found;
}

// True when the file at path was last changed within the grace period (or cannot be looked at,
// which leaves it to a later run).
bool young(const std::string& path, std::time_t now) {
  const std::optional<std::time_t> changed = last_change(path);
  return !changed || now - *changed < konsole_grace_seconds;
}

// A scheme's picture where runs before this one kept it, beside the display file.
std::string former_picture_path(const konsole_env& env, const std::string& name) {
  return env.state_folder + "/" + name + ".png";
}

// Takes away what no tab can want: mok's schemes beyond the newest kept_wallpapers that are out
// of their grace period, each with its picture; pictures whose scheme is gone (a run killed
// outright between the two), once out of theirs; and the stale temporary files of runs killed
// outright in both folders.  `name` is the scheme this run switches to.
void prune_wallpapers(const konsole_env& env, const std::string& name,
                      const std::vector<uint8_t>& png) {
  const std::time_t now = std::time(nullptr);
  std::size_t kept = 1;  // the one just written or dated
  for (const dated_entry& old :
       mok_files_newest_first(env.data_home + "/konsole", ".colorscheme")) {
    if (old.name == name) continue;
    if (kept < kept_wallpapers) {
      ++kept;
      continue;
    }
    // Looked at again: a run may have dated it since the folder was read.
    const std::string scheme = konsole_scheme_path(env, old.name);
    if (young(scheme, now)) continue;
    if (remove_entry(scheme)) {
      remove_entry(konsole_picture_path(env, old.name));
      remove_entry(former_picture_path(env, old.name));
    }
  }
  const std::string pictures = env.state_folder + "/konsole";
  for (const dated_entry& picture : mok_files_newest_first(pictures, ".png")) {
    const std::string path = konsole_picture_path(env, picture.name);
    if (picture.name == name || now - picture.changed.tv_sec < konsole_grace_seconds ||
        !entry_gone(konsole_scheme_path(env, picture.name)) || young(path, now)) {
      continue;
    }
    remove_entry(path);
  }
  constexpr std::size_t png_signature_size = 8;
  for (const auto& [folder, kind, start_size] :
       {std::tuple{env.data_home + "/konsole", &scheme_kind, std::size_t{0}},
        std::tuple{pictures, &picture_kind, std::min(png.size(), png_signature_size)}}) {
    remove_stale_temporaries_in(folder, kind->temporary_prefix, "", png.data(), start_size);
  }
}

}  // namespace

std::string konsole_scheme_path(const konsole_env& env, const std::string& name) {
  return env.data_home + "/konsole/" + name + ".colorscheme";
}

std::string konsole_picture_path(const konsole_env& env, const std::string& name) {
  return env.state_folder + "/konsole/" + name + ".png";
}

std::optional<konsole_setup> find_konsole_setup(const konsole_env& env, locale_charset charset) {
  if (env.data_home.empty() || env.data_home[0] != '/' || env.state_folder.empty() ||
      env.state_folder[0] != '/') {
    return std::nullopt;
  }
  konsole_profile profile;
  if (!env.config_home.empty()) {
    const std::optional<std::string> rc =
        read_regular_file((env.config_home + "/konsolerc").c_str(), max_konsole_file);
    const std::optional<std::string> name =
        rc ? ini_value(*rc, "Desktop Entry", "DefaultProfile") : std::nullopt;
    if (name && safe_konsole_name(*name)) {
      if (const std::optional<std::string> text = read_konsole_file(env, *name)) {
        profile = read_konsole_profile(*text);
      }
    }
  }
  if (profile.centred) return std::nullopt;

  // A scheme that is not there would turn the tab black on white when switched back to.  Its
  // name goes to the terminal inside the switch: one the terminal would read a control in is
  // not used.
  konsole_setup setup;
  setup.offset = cell_offset(profile);
  for (const std::string& name : {profile.scheme, std::string(konsole_fallback_scheme)}) {
    if (is_mok_scheme(name) || holds_control(name, charset)) continue;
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
                                                  const std::vector<uint8_t>& png,
                                                  std::optional<rgb8> under_text) {
  const std::string name = konsole_scheme_name(setup.user_scheme, png);
  const std::optional<std::string> scheme =
      wallpaper_scheme(setup.user_scheme, konsole_picture_path(env, name), under_text);
  if (!scheme) return std::nullopt;
  // The picture, its scheme and the pruning are one step that a signal does not cut short: a
  // scheme is never there without its picture, nor a picture without its scheme, but where a run
  // was killed outright.
  const signals_held held;
  // The name says what the files hold: where both are there at their sizes (a run at every
  // shell start, the same picture as the last run's), the scheme is only dated now, for the
  // order in which old ones go.  Else the picture first.
  const bool there = regular_file_size(konsole_picture_path(env, name)) == png.size() &&
                     regular_file_size(konsole_scheme_path(env, name)) == scheme->size() &&
                     date_now(konsole_scheme_path(env, name));
  if (!there &&
      (!write_whole_file(konsole_picture_path(env, name), png, picture_kind).ok ||
       !write_whole_file(konsole_scheme_path(env, name),
                         std::vector<uint8_t>(scheme->begin(), scheme->end()), scheme_kind)
            .ok)) {
    return std::nullopt;
  }
  prune_wallpapers(env, name, png);
  return konsole_scheme_switch(name);
}

std::string konsole_remove_wallpaper(const konsole_setup& setup) {
  return konsole_scheme_switch(setup.user_scheme_name);
}

}  // namespace mok
