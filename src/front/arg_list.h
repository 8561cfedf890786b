// The argument list that the option parser walks.
#pragma once

#include <cstdint>

namespace mok {

constexpr int arg_list_entries = 60;
constexpr int arg_entry_size = 256;  // at most 255 bytes of text and a NUL

// Every byte after an entry's text, to the end of the entry, is NUL at all times: the option
// parser reads fixed positions past the end of short texts.
struct arg_list {
  char entry[arg_list_entries][arg_entry_size] = {};
  int16_t count = 0;  // entries in use, entry 0 included
};

}  // namespace mok
