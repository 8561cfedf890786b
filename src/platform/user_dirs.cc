/*
 * Finds the user's folders from the environment, with the password database as the last resort for
 * the home; an empty string means that no folder was found.
 */
#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace mok {

std::string xdg_directory(const char* variable, const char* below_home) {
  const char* dir = std::getenv(variable);
  if (dir != nullptr && dir[0] == '/') return dir;
  const char* home = std::getenv("HOME");
  std::string found = home != nullptr ? home : "";
  if (found.empty()) {
    const passwd* pw = ::getpwuid(::getuid());
    if (pw != nullptr && pw->pw_dir != nullptr) found = pw->pw_dir;
  }
  // Returned empty, since joining would give a path under the root directory.
  if (found.empty()) return found;
  return found + "/" + below_home;
}

std::string default_settings_path() {
  const std::string config = xdg_directory("XDG_CONFIG_HOME", ".config");
  return config.empty() ? config : config + "/mok/settings";
}

}  // namespace mok
