// Arbitrary settings-file contents (NUL bytes, lone CR, 0x1A, lines of any length) with
// arbitrary arguments, through assemble_arg_list.
#include <cstdlib>
#include <cstring>
#include <string>

#include "front/arg_list.h"
#include "front/settings_file.h"
#include "fuzz_support.h"
#include "os/run_exit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  if (size < 1) return 0;
  std::tm date = fuzzing::fixed_date();
  date.tm_wday = data[0] % 7;
  // The file is everything up to the first 0xFF 0xFF pair; the arguments come after it.
  const size_t split = 1 + fuzzing::find_marker(data + 1, size - 1);
  const settings_input settings = fuzzing::settings_holding(data + 1, split - 1);

  const size_t rest = split + 2 <= size ? split + 2 : size;
  std::vector<std::string> args = fuzzing::split_arguments(data + rest, size - rest, 80);
  std::vector<const char*> argv;
  argv.push_back("mok");
  for (const std::string& a : args) argv.push_back(a.c_str());

  console con(-1, fuzzing::null_output(), locale_charset::single_byte);
  arg_list list;
  list_overflow overflow;
  try {
    const int16_t count = assemble_arg_list(
        static_cast<int>(argv.size()), argv.data(), list, con, [&date] { return date; }, overflow,
        settings);
    if (count < 0 || count > arg_list_entries) std::abort();
    // Every byte after an entry's text is NUL.
    for (int i = 0; i < arg_list_entries; ++i) {
      const size_t n = strnlen(list.entry[i], arg_entry_size);
      if (n == arg_entry_size) std::abort();
      for (size_t k = n; k < arg_entry_size; ++k) {
        if (list.entry[i][k] != 0) std::abort();
      }
    }
  } catch (const run_exit& e) {
    if (e.status != 1) std::abort();
  }
  return 0;
}
