// Arbitrary labels through the date substitution.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "paint/date_strings.h"
#include "paint/label.h"

// Expands each input in place as a label, using date strings built once, and aborts when no NUL
// remains within the buffer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  static date_strings dates = [] {
    date_strings d;
    format_date_strings(d, fuzzing::fixed_date());
    return d;
  }();
  char label[label_size] = {};
  // The last byte stays zero, so even an input cut to fit is terminated.
  std::memcpy(label, data, size < label_size - 1 ? size : label_size - 1);
  expand_date_token(label, dates);
  if (strnlen(label, label_size) == label_size) std::abort();
  return 0;
}
