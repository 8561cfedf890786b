/*
 * Finds the user's folders by fallback: an absolute path from the environment, then the password
 * database, then an empty string, which the path builders pass on unextended.
 */
#include "os/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

namespace mok {

// A null passwd_home is allowed and leaves home as the only source.
std::string home_folder(const char* home, std::string (*passwd_home)()) {
  if (home != nullptr && home[0] == '/') return home;
  if (passwd_home == nullptr) return std::string();
  std::string found = passwd_home();
  if (found.empty() || found[0] != '/') found.clear();
  return found;
}

// Copied out at once, since later getpw calls may overwrite the entry.
std::string passwd_home_folder() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? std::string(pw->pw_dir) : std::string();
}

// c_str() ends at the first NUL, so "root\0x" would otherwise find root's entry.
std::optional<std::string> passwd_home_folder_of(const std::string& user) {
  if (user.find('\0') != std::string::npos) return std::nullopt;
  const passwd* pw = ::getpwnam(user.c_str());
  if (pw == nullptr) return std::nullopt;
  return pw->pw_dir != nullptr ? std::string(pw->pw_dir) : std::string();
}

std::string xdg_directory(const char* value, const char* below_home, const char* home,
                          std::string (*passwd_home)()) {
  if (value != nullptr && value[0] == '/') return value;
  const std::string found = home_folder(home, passwd_home);
  if (found.empty()) return found;
  return found + "/" + below_home;
}

// With config_home "conf" and home "/home/u", the relative value is passed over, giving
// /home/u/.config/mok/settings.
std::string default_settings_path(const char* config_home, const char* home,
                                  std::string (*passwd_home)()) {
  const std::string config = xdg_directory(config_home, ".config", home, passwd_home);
  return config.empty() ? config : config + "/mok/settings";
}

}  // namespace mok
