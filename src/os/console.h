// The text console: control sequences to the console device, text to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "os/text_encoding.h"

namespace mok {

// The console library's cursor types, named as it names them without the leading underscore
// (an underscore and a capital begin names kept for the compiler).
constexpr int16_t NOCURSOR = 0;
constexpr int16_t NORMALCURSOR = 2;

class console {
 public:
  // control_fd receives the escape sequences (-1 drops them); text goes to out and error lines
  // to err (nullptr drops them).  charset is how the user's terminal reads text: for UTF-8, text
  // held in Shift_JIS is written as UTF-8 with plain line feeds; else as the machine wrote it,
  // Shift_JIS with CR LF.  Without a charset it is the user's locale's (user_locale_charset),
  // asked the first time text needs it: loading a locale costs a short run more than the rest of
  // its work, and most runs write no text.
  console(int control_fd, std::FILE* out, std::optional<locale_charset> charset,
          std::FILE* err = nullptr);
  ~console();
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  // The console device: the one named (MOK_CONSOLE's value; null or empty for none), else
  // /dev/tty, opened without waiting (-1 when it cannot be).
  static int open_control_device(const char* name);
  // Opens /dev/null on any of standard input, output and error that the process was started
  // without, so that no file the run opens later takes their place.
  static void ensure_standard_streams();

  // Blanks the text screen and homes the cursor, unless the screen's text is kept.
  void clrscr();
  // From now on the text screen is left as it is: a run painting behind a new window's first
  // lines must not wipe them.
  void keep_screen_text() { keep_text_ = true; }
  // NORMALCURSOR shows the normal cursor; NOCURSOR hides it.
  void _setcursortype(int16_t type);  // NOLINT: the console library's own name
  // Switches the function-key line (the bottom text row) on or off.
  void function_key_line(bool on);

  // Writes a NUL-terminated Shift_JIS text to standard output.
  void print(const char* text);
  // Writes bytes that are no Shift_JIS text, such as a path as the file system holds it,
  // unconverted.
  void print_verbatim(const char* bytes);
  // Writes a line to standard error as it is, already in the charset written (outside text in
  // it shown as shown_sjis_text shows it), each line feed a plain one.
  void print_error(const std::string& text);
  // What text is written as.
  locale_charset charset() const;
  void flush();

  // Sends bytes to the console device as they are.
  void send_control(const char* bytes, std::size_t n);
  // True when the console device is a terminal rather than a file or a pipe.
  bool control_is_terminal() const;
  // The terminal's window size: columns, rows and, where the terminal gives it, pixels.
  struct window_size {
    int columns = 0, rows = 0, x_pixels = 0, y_pixels = 0;
  };
  // Nothing when the console device is no terminal.
  std::optional<window_size> terminal_size() const;
  // The console device's device number, where it is a terminal: which terminal it is.
  std::optional<uint64_t> terminal_device() const;

 private:
  void send_control(const char* text);
  void emit(std::FILE* to, const char* bytes, std::size_t n);

  int control_fd_;
  std::FILE* out_;
  std::FILE* err_;
  mutable std::optional<locale_charset> charset_;
  bool keep_text_ = false;
};

}  // namespace mok
