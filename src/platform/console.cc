// The console: the PC-9801's escape sequences go to the console device, byte by byte and never
// through standard output, so redirecting the output does not catch them.  Text goes to standard
// output as the machine writes it: Shift_JIS, each line feed as CR LF.
#include "platform/console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mok {

namespace {

// Each PC-9801 sequence is followed by what today's terminals need for the same effect: they
// ignore the "[>5" and "[>1" forms, and their "[2J" leaves the cursor where it was.
const char clear_screen[] = "\x1b[2J\x1b[H";
const char cursor_on[] = "\x1b[>5l\x1b[?25h";
const char cursor_off[] = "\x1b[>5h\x1b[?25l";
const char function_keys_on[] = "\x1b[>1l";
const char function_keys_off[] = "\x1b[>1h";

// What a byte that is no Shift_JIS shows as on a UTF-8 terminal.
const char replacement_character[] = "\xef\xbf\xbd";

}  // namespace

console::console(int control_fd, std::FILE* out, bool to_utf8)
    : control_fd_(control_fd), out_(out), to_utf8_(to_utf8), iconv_(nullptr) {}

console::~console() {
  if (iconv_ != nullptr) iconv_close(static_cast<iconv_t>(iconv_));
  if (control_fd_ >= 0) ::close(control_fd_);
}

int console::open_control_device() {
  const char* name = std::getenv("MOK_CONSOLE");
  if (name != nullptr && name[0] != '\0') {
    return ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
  }
  return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void console::ensure_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
}

bool console::stdout_wants_utf8() {
  if (!::isatty(STDOUT_FILENO)) return false;
  // Ask the user's locale, then go back to "C" so that the character routines keep their plain
  // ASCII meaning for the rest of the run.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

bool console::control_is_terminal() const {
  return control_fd_ >= 0 && ::isatty(control_fd_);
}

std::optional<console::window_size> console::terminal_size() const {
  if (control_fd_ < 0) return std::nullopt;
  winsize ws{};
  if (::ioctl(control_fd_, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  return window_size{ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

void console::clrscr() {
  send_control(clear_screen);
}

void console::_setcursortype(int16_t type) {
  send_control(type == _NOCURSOR ? cursor_off : cursor_on);
}

void console::function_key_line(bool on) {
  send_control(on ? function_keys_on : function_keys_off);
}

void console::print(const char* text) {
  while (*text != '\0') {
    const char* end = std::strchr(text, '\n');
    if (end == nullptr) {
      emit(text, std::strlen(text));
      return;
    }
    emit(text, static_cast<std::size_t>(end - text));
    std::fwrite("\r\n", 1, 2, out_);
    text = end + 1;
  }
}

void console::write_raw(const char* bytes, std::size_t n) {
  std::fwrite(bytes, 1, n, out_);
}

void console::flush() {
  std::fflush(out_);
}

void console::send_control(const char* text) {
  send_control(text, std::strlen(text));
}

void console::send_control(const char* bytes, std::size_t n) {
  if (control_fd_ < 0) return;
  // Text written so far must reach the screen before the control that follows it.
  std::fflush(out_);
  while (n > 0) {
    const ssize_t written = ::write(control_fd_, bytes, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the control is dropped without a word
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
}

void console::emit(const char* bytes, std::size_t n) {
  if (!to_utf8_) {
    std::fwrite(bytes, 1, n, out_);
    return;
  }
  if (iconv_ == nullptr) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      to_utf8_ = false;
      std::fwrite(bytes, 1, n, out_);
      return;
    }
    iconv_ = cd;
  }
  iconv_t cd = static_cast<iconv_t>(iconv_);
  char* in = const_cast<char*>(bytes);
  std::size_t in_left = n;
  while (in_left > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &in_left, &out, &out_left);
    std::fwrite(buffer, 1, sizeof buffer - out_left, out_);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte that starts no character (or a pair cut short): show a mark and go on after it.
      std::fwrite(replacement_character, 1, sizeof replacement_character - 1, out_);
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace mok
