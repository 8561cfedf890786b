// Arbitrary bytes as what kitty and the system say: an answer to kitty's `ls` (and its list as
// JSON text itself), a kitty.conf, kitty's command line and a /proc stat line.  Nothing crashes
// or loops; every OS window read can be reached by a window of it; the console's OS window is
// one of the list or none; the pixels before the cells stay within the window.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/processes.h"
#include "terminal/kitty/json_text.h"
#include "terminal/kitty/kitty_config.h"
#include "terminal/kitty/kitty_windows.h"

namespace {

void check_list(const std::optional<std::vector<mok::kitty_os_window>>& windows) {
  if (!windows) return;
  for (const mok::kitty_os_window& w : *windows) {
    if (w.windows.empty() || w.shown.empty()) std::abort();
    for (const int width : {0, 1, 764, 65535}) {
      const mok::cells_start at = mok::kitty_cell_offset(w, width, width / 2 + 3, {9, 18});
      if (at.left < 0 || at.top < 0 || at.left > width / 2 || at.top > (width / 2 + 3) / 2) {
        std::abort();
      }
    }
  }
  const mok::console_identity console{4242, {1, 2}};
  const int own = mok::console_os_window(*windows, console, [](long long pid) {
    return std::optional<uint64_t>(static_cast<uint64_t>(pid % 3));
  });
  if (own < -1 || own >= static_cast<int>(windows->size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  check_list(mok::read_kitty_ls(text));
  // The same bytes as the list kitty sends inside its answer, quoted as kitty quotes it.
  std::string quoted = "{\"ok\": true, \"data\": \"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      quoted += ' ';
      continue;
    }
    quoted += c;
  }
  check_list(mok::read_kitty_ls(quoted + "\"}"));
  (void)mok::parse_json(text, mok::max_list_values);

  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    (void)mok::read_kitty_conf_line(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> args;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find('\0', at);
    args.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  (void)mok::read_kitty_arguments(args);
  (void)mok::tty_of_stat_line(text);
  (void)mok::parent_of_stat_line(text);
  return 0;
}
