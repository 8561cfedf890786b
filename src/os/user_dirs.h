// The user's own folders, as Linux programs find them.
#pragma once

#include <optional>
#include <string>

namespace mok {

// The home folder: home ($HOME) when it is an absolute path, else the password database's home
// folder, asked through passwd_home only then, when that is absolute; else empty.  A relative
// home would put the user's files wherever the program happens to run.
std::string home_folder(const char* home, std::string (*passwd_home)());

// The home folder in the password database of this process's user, or empty.
std::string passwd_home_folder();

// The home folder in the password database of the user of that name, or nothing when there is
// no such user (what ~name means to a shell).
std::optional<std::string> passwd_home_folder_of(const std::string& user);

// value when it holds an absolute path (a relative one counts as unset, as the XDG base
// directories have it), else below_home inside the home folder, else empty.
std::string xdg_directory(const char* value, const char* below_home, const char* home,
                          std::string (*passwd_home)());
// The settings file read when MOK_INIT is unset: $XDG_CONFIG_HOME/mok/settings (config_home),
// else ~/.config/mok/settings; empty without a home.
std::string default_settings_path(const char* config_home, const char* home,
                                  std::string (*passwd_home)());

}  // namespace mok
