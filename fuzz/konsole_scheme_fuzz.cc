// Arbitrary bytes as Konsole's configuration: a profile names a scheme that stays inside
// Konsole's folders and a switch that steers nothing else, its cells start within the margin the
// settings allow, the copy of a scheme always ends with the wallpaper mok gave it, and the name
// of mok's copy is always one of its own.
#include <cstdlib>
#include <string>

#include "terminal/konsole/konsole_scheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const mok::konsole_profile profile = mok::read_konsole_profile(text);
  if (!mok::safe_konsole_name(profile.scheme)) std::abort();
  const mok::konsole_offset offset = mok::cell_offset(profile);
  if (offset.x < 0 || offset.x > 83 || offset.y < 0 || offset.y > 80) std::abort();
  const std::string name_switch = mok::konsole_scheme_switch(profile.scheme);
  for (size_t i = 1; i + 1 < name_switch.size(); ++i) {
    const auto b = static_cast<unsigned char>(name_switch[i]);
    if (b < 0x20 || b == 0x7F) std::abort();
  }

  const std::string picture = "/home/u/.local/state/mok/mok-wallpaper-a.png";
  const std::optional<std::string> scheme = mok::wallpaper_scheme(text, picture);
  if (!scheme || mok::ini_value(*scheme, "General", "Wallpaper") != picture ||
      mok::ini_value(*scheme, "General", "FillStyle") != "NoScaling" ||
      mok::ini_value(*scheme, "General", "Anchor") != "0,0") {
    std::abort();
  }

  const std::string name =
      mok::konsole_scheme_name(text, std::vector<uint8_t>(data, data + size / 2));
  if (!mok::is_mok_scheme(name) || !mok::safe_konsole_name(name)) std::abort();
  return 0;
}
