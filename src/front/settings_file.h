// The settings file, and the argument list built from it and the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "front/arg_list.h"
#include "os/clock.h"
#include "os/console.h"

namespace mok {

// The settings file as it was found before the run: MOK_INIT's file, or the one at the default
// place where something is there.
struct settings_input {
  bool named = false;                // there is a settings file to read
  std::string name;                  // MOK_INIT's value or the default path, for the message
  std::optional<std::string> bytes;  // its bytes; nothing when it could not be read
  std::string reason;                // why it could not be read, for the user
};

// Fills list from today's settings line (or the Default line) and the command line, and returns
// the count.  Ends the run with status 1 when the file cannot be read, after the machine's
// message on standard output and a line on standard error that names the file and the reason.  An argument over 255
// bytes, or more entries than the list holds, fills in overflow; the list then holds the entries
// before the first one that did not fit.  The program's path in entry 0 is cut to fit instead,
// since it is never parsed.
int16_t assemble_arg_list(int argc, const char* const* argv, arg_list& list, console& con,
                          const clock_fn& today, list_overflow& overflow,
                          const settings_input& settings);

// Stores the chosen line's tokens in entries 0 to n - 1, n in count and the line's number in
// list.settings_line, and returns 1; returns 0, touching nothing, when there are no settings.  At most as many tokens as the list has entries
// are stored.  Ends the run with status 1 when the file could not be read.
int read_settings_file(arg_list& list, int16_t& count, console& con, const clock_fn& today,
                       const settings_input& settings);

// The next token at cursor, or nullptr; writes NUL over the delimiters it passes and leaves the
// cursor on the next token or at the end of the text.
char* split_token(char** cursor, const char* delimiters);

// True if c is one of the characters of set.
bool is_delimiter(const char* set, char c);

}  // namespace mok
