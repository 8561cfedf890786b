// The whole run in-process: a date from the input, a settings file of arbitrary contents and
// arbitrary arguments.  The input is eight bytes of time, the file, 0xFF 0xFF, then the
// arguments separated by NUL.
#include <cstdlib>
#include <memory>

#include "front/run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  const std::tm today = fuzzing::date_of(fuzzing::take_time(data, size));
  const size_t split = fuzzing::find_marker(data, size);
  const settings_input settings = fuzzing::settings_holding(data, split);
  const size_t rest = split + 2 <= size ? split + 2 : size;
  std::vector<std::string> args = fuzzing::split_arguments(data + rest, size - rest, 90);
  std::vector<const char*> argv;
  argv.push_back("mok");
  for (const std::string& a : args) argv.push_back(a.c_str());
  console con(-1, fuzzing::null_output(), locale_charset::single_byte);
  auto g = std::make_unique<graphics>(con, [] { return true; });
  const int status = run(
      static_cast<int>(argv.size()), argv.data(), con, *g, [&today] { return today; }, settings);
  if (status != 0 && status != 1) std::abort();
  if (status == 0 && !g->screen().display_on) std::abort();
  return 0;
}
