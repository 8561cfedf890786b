// The settings file named by MOK_INIT: a Default line and a line per weekday, of which one is
// split into options ahead of the command line.
#include "front/settings_file.h"

#include <cstring>

#include "front/escape_control.h"
#include "os/dos_text.h"
#include "os/run_exit.h"

namespace mok {

namespace {

constexpr int line_size = 256;  // at most 255 bytes of a line and a NUL

// The keys in the order they are tried; key k fills slot k, so weekday w is slot w + 1.
const char* const keys[] = {"Default=",   "Sunday=",   "Monday=", "Tuesday=",
                            "Wednesday=", "Thursday=", "Friday=", "Saturday="};
constexpr int slot_count = sizeof keys / sizeof keys[0];
constexpr int default_slot = 0;

const char settings_delimiters[] = " \t";

// "設定ファイル " and " が開けません\n", printed around the path, which is data and never a
// format, and whose control bytes are shown escaped.
const char open_error_prefix[] = "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b ";
const char open_error_suffix[] = " \x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\n";

// The values read from the file, only while it is read.
struct day_settings {
  char slot[slot_count][line_size] = {};
  int line[slot_count] = {};  // the line each slot's value stands on
};

// Puts n bytes of text into an entry and NUL over the rest of it.
void store_entry(char (&entry)[arg_entry_size], const char* text, std::size_t n) {
  std::memcpy(entry, text, n);
  std::memset(entry + n, 0, arg_entry_size - n);
}

// Reads every line of the file into the slot of the key it begins with; the last line of a key
// wins, also when its value is empty.
void read_day_settings(dos_text& file, day_settings& days) {
  char line[line_size];
  for (int line_number = file.line(); file.gets(line, line_size); line_number = file.line()) {
    const std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
    for (int k = 0; k < slot_count; ++k) {
      const std::size_t key_length = std::strlen(keys[k]);
      if (std::strncmp(line, keys[k], key_length) == 0) {
        std::strcpy(days.slot[k], line + key_length);
        days.line[k] = line_number;
        break;
      }
    }
  }
}

}  // namespace

bool is_delimiter(const char* set, char c) {
  if (set == nullptr) return false;
  for (const char* p = set; *p != '\0'; ++p) {
    if (*p == c) return true;
  }
  return false;
}

char* split_token(char** cursor, const char* delimiters) {
  if (cursor == nullptr || *cursor == nullptr || delimiters == nullptr) return nullptr;
  if (**cursor == '\0' || *delimiters == '\0') return nullptr;
  while (is_delimiter(delimiters, **cursor)) {
    **cursor = '\0';
    ++*cursor;
  }
  if (**cursor == '\0') return nullptr;
  char* token = *cursor;
  while (**cursor != '\0' && !is_delimiter(delimiters, **cursor)) ++*cursor;
  while (**cursor != '\0' && is_delimiter(delimiters, **cursor)) {
    **cursor = '\0';
    ++*cursor;
  }
  return token;
}

int read_settings_file(arg_list& list, int16_t& count, console& con, const clock_fn& today,
                       const settings_input& settings) {
  if (!settings.named) return 0;
  if (!settings.bytes) {
    con.print(open_error_prefix);
    con.print_verbatim(escape_control_bytes(settings.name, con.charset()).c_str());
    con.print(open_error_suffix);
    // Only MOK_INIT names a file by an empty name; the system's reason would be ENOENT's.
    if (settings.name.empty()) {
      con.print_error(
          "mok: cannot open the settings file: MOK_INIT is empty; unset it or name a file\n");
    } else {
      con.print_error("mok: cannot open the settings file " +
                      escape_control_bytes(settings.name, con.charset()) + ": " +
                      (settings.reason.empty() ? "it cannot be read" : settings.reason) + "\n");
    }
    end_run(1);
  }
  dos_text file(*settings.bytes);
  // A file written in UTF-8 reads as the Shift_JIS it stands for.
  file.convert_utf8();

  day_settings days;
  read_day_settings(file, days);

  // A weekday the clock cannot give has no line of its own.
  const int weekday = today ? today().tm_wday : -1;
  int chosen;
  if (weekday >= 0 && weekday <= 6 && days.slot[weekday + 1][0] != '\0') {
    chosen = weekday + 1;
  } else if (days.slot[default_slot][0] != '\0') {
    chosen = default_slot;
  } else {
    return 0;
  }
  char* value = days.slot[chosen];
  list.settings_line = days.line[chosen];

  // The list holds no more tokens than it has entries; a value with more is cut here and is
  // already too long for assemble_arg_list, which needs one entry more.
  int16_t n = 0;
  char* cursor = value;
  while (n < arg_list_entries) {
    const char* token = split_token(&cursor, settings_delimiters);
    if (token == nullptr) break;
    store_entry(list.entry[n], token, std::strlen(token));
    ++n;
  }
  count = n;
  return 1;
}

int16_t assemble_arg_list(int argc, const char* const* argv, arg_list& list, console& con,
                          const clock_fn& today, list_overflow& overflow,
                          const settings_input& settings) {
  std::memset(list.entry, 0, sizeof list.entry);
  list.settings_entries = 0;
  list.settings_line = 0;
  overflow = list_overflow();

  int16_t used = 0;  // entries filled so far
  int16_t tokens = 0;
  if (read_settings_file(list, tokens, con, today, settings) == 1) {
    // The tokens move up one entry, from the last, so that entry 0 keeps a copy of the first;
    // copying whole entries keeps the NUL padding behind each text.
    int16_t top = tokens;
    if (top > arg_list_entries - 1) {
      top = arg_list_entries - 1;
      overflow.happened = true;
      overflow.from_settings = true;
      overflow.argument = list.entry[top];
    }
    for (int16_t i = top; i >= 1; --i) {
      std::memcpy(list.entry[i], list.entry[i - 1], arg_entry_size);
    }
    used = int16_t(top + 1);
    list.settings_entries = top;
  } else if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
    // Entry 0 is never parsed, so a program path too long for it is simply cut.
    store_entry(list.entry[0], argv[0], ::strnlen(argv[0], arg_entry_size - 1));
    used = 1;
  }

  // An argument that does not fit, by its length or for want of entries, ends the list there.
  for (int a = 1; !overflow.happened && argv != nullptr && a < argc; ++a) {
    if (argv[a] == nullptr) break;
    const std::size_t n = ::strnlen(argv[a], arg_entry_size);
    if (used >= arg_list_entries || n > arg_entry_size - 1) {
      overflow.happened = true;
      overflow.too_long = n > arg_entry_size - 1;
      overflow.argument.assign(argv[a], n > arg_entry_size - 1 ? arg_entry_size - 1 : n);
      break;
    }
    store_entry(list.entry[used], argv[a], n);
    ++used;
  }

  list.count = used;
  return used;
}

}  // namespace mok
