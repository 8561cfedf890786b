// The user's own folders, as Linux programs find them.
#pragma once

#include <string>

namespace mok {

// $variable when it holds an absolute path (a relative one counts as unset, as the XDG base
// directories have it), else below_home inside the home directory ($HOME, else the password
// database's), else empty.
std::string xdg_directory(const char* variable, const char* below_home);

// The settings file read when MOK_INIT is unset: $XDG_CONFIG_HOME/mok/settings, else
// ~/.config/mok/settings; empty without a home.
std::string default_settings_path();

}  // namespace mok
