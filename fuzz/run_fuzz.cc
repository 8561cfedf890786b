// The whole run in-process from arbitrary arguments.
#include <cstdlib>
#include <memory>

#include "front/run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  ::unsetenv("MOK_INIT");
  std::vector<std::string> args = fuzzing::split_arguments(data, size, 90);
  std::vector<const char*> argv;
  argv.push_back("mok");
  for (const std::string& a : args) argv.push_back(a.c_str());
  console con(-1, fuzzing::null_output(), false);
  auto g = std::make_unique<graphics>(con, [] { return true; });
  const int status = run(static_cast<int>(argv.size()), argv.data(), con, *g, fuzzing::fixed_date);
  if (status != 0 && status != 1) std::abort();
  if (status == 0 && !g->screen().display_on) std::abort();
  return 0;
}
