// Arbitrary argument bytes and counts through the argument list and the option parser.
#include <cstdlib>

#include "front/arg_list.h"
#include "front/layer_settings.h"
#include "front/option_parser.h"
#include "front/settings_file.h"
#include "fuzz_support.h"
#include "os/run_exit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  std::vector<std::string> args = fuzzing::split_arguments(data, size, 100);
  std::vector<const char*> argv;
  argv.push_back("mok");
  for (const std::string& a : args) argv.push_back(a.c_str());
  console con(-1, fuzzing::null_output(), locale_charset::single_byte);
  arg_list list;
  layer_settings settings;
  list_overflow overflow;
  try {
    list.count = assemble_arg_list(static_cast<int>(argv.size()), argv.data(), list, con,
                                   fuzzing::fixed_date, overflow, settings_input());
    parse_options(list, settings, con);
  } catch (const run_exit& e) {
    if (e.status != 1) std::abort();
  }
  // Whatever came in, the labels stay terminated within their buffers.
  for (const auto& marker : {settings.left_marker, settings.right_marker}) {
    if (marker && marker->label && marker->label->back() != '\0') std::abort();
  }
  return 0;
}
