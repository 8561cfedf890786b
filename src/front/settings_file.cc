// STUB
#include "front/settings_file.h"
#include <cstring>
namespace mok {
int16_t assemble_arg_list(int argc, const char* const* argv, arg_list& list, console&, clock_fn, bool& overflow) {
  overflow = false;
  int n = 0;
  for (; n < argc && n < arg_list_entries; ++n) std::strncpy(list.entry[n], argv[n], arg_entry_size - 1);
  list.count = static_cast<int16_t>(n);
  return list.count;
}
int read_settings_file(arg_list&, int16_t&, console&, clock_fn) { return 0; }
char* split_token(char**, const char*) { return nullptr; }
bool is_delimiter(const char*, char) { return false; }
}  // namespace mok
