// The settings file named by MOK_INIT, and the argument list built from it and the command line.
#pragma once

#include <cstdint>
#include <string>

#include "front/arg_list.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace mok {

// Fills list from today's settings line (or the Default line) and the command line, and returns
// the count.  Ends the run with status 1 when the file cannot be opened.  An argument over 255
// bytes, or more entries than the list holds, fills in overflow; the list then holds the entries
// before the first one that did not fit.  The program's path in entry 0 is cut to fit instead,
// since it is never parsed.  default_settings is read_settings_file's.
int16_t assemble_arg_list(int argc, const char* const* argv, arg_list& list, console& con,
                          clock_fn today, list_overflow& overflow,
                          const std::string& default_settings);

// Stores the chosen line's tokens in entries 0 to n - 1 and n in count, and returns 1; returns 0,
// touching nothing, when there are no settings.  At most as many tokens as the list has entries
// are stored.  The file is the one MOK_INIT names, else default_settings when something is
// there (an empty path names none).  Ends the run with status 1 when the file cannot be opened.
int read_settings_file(arg_list& list, int16_t& count, console& con, clock_fn today,
                       const std::string& default_settings);

// The next token at cursor, or nullptr; writes NUL over the delimiters it passes and leaves the
// cursor on the next token or at the end of the text.
char* split_token(char** cursor, const char* delimiters);

// True if c is one of the characters of set.
bool is_delimiter(const char* set, char c);

}  // namespace mok
