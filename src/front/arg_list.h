// The argument list that the option parser walks.
#pragma once

#include <cstdint>
#include <string>

namespace mok {

constexpr int arg_list_entries = 60;
constexpr int arg_entry_size = 256;  // at most 255 bytes of text and a NUL

// Every byte after an entry's text, to the end of the entry, is NUL at all times: the option
// parser reads fixed positions past the end of short texts.
struct arg_list {
  char entry[arg_list_entries][arg_entry_size] = {};
  int16_t count = 0;             // entries in use, entry 0 included
  int16_t settings_entries = 0;  // entries 1 to this one came from the settings file
  int settings_line = 0;         // the line of the settings file they came from
};

// The first argument that did not fit the list, by its length or for want of entries.
struct list_overflow {
  bool happened = false;
  bool too_long = false;       // else there were more arguments than entries
  bool from_settings = false;  // a token of the settings file rather than of the command line
  std::string argument;        // its first bytes, at most as many as an entry holds
};

}  // namespace mok
