// The console: the PC-9801's escape sequences go to the console device, byte by byte and never
// through standard output, so redirecting the output does not catch them.  Text goes to standard
// output in the locale's encoding: UTF-8 with line feeds, or as the machine writes it, Shift_JIS
// with each line feed as CR LF.
#include "os/console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/text_encoding.h"
#include "os/unfinished_sequence.h"

namespace mok {

namespace {

// Each PC-9801 sequence is followed by what today's terminals need for the same effect: they
// ignore the "[>5" and "[>1" forms, and their "[2J" leaves the cursor where it was.
const char clear_screen[] = "\x1b[2J\x1b[H";
const char cursor_on[] = "\x1b[>5l\x1b[?25h";
const char cursor_off[] = "\x1b[>5h\x1b[?25l";
const char function_keys_on[] = "\x1b[>1l";
const char function_keys_off[] = "\x1b[>1h";

// The signals whose default action ends the run, caught while a string goes to the terminal.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};
constexpr std::size_t ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];

volatile sig_atomic_t caught_signal = 0;

void note_signal(int signal) {
  caught_signal = signal;
}

// Whether the bytes hold a string sequence (DCS, APC, OSC), which a signal must not cut off:
// a terminal left inside one swallows the shell's next output.
bool holds_a_string(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (bytes[i] == '\x1b' && (bytes[i + 1] == 'P' || bytes[i + 1] == '_' || bytes[i + 1] == ']')) {
      return true;
    }
  }
  return false;
}

// Writes all of it, or as much as the device takes; stops early when stop is set.  The number
// of bytes written.
std::size_t write_out(int fd, const char* bytes, std::size_t n, const volatile sig_atomic_t* stop) {
  std::size_t done = 0;
  while (done < n && (stop == nullptr || *stop == 0)) {
    const ssize_t written = ::write(fd, bytes + done, n - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // the control is dropped without a word
    done += static_cast<std::size_t>(written);
  }
  return done;
}

}  // namespace

console::console(int control_fd, std::FILE* out, std::optional<locale_charset> charset,
                 std::FILE* err)
    : control_fd_(control_fd), out_(out), err_(err), charset_(charset) {}

locale_charset console::charset() const {
  if (!charset_) charset_ = user_locale_charset();
  return *charset_;
}

console::~console() {
  if (control_fd_ >= 0) ::close(control_fd_);
}

int console::open_control_device(const char* name) {
  // Opened without waiting: a FIFO nobody reads fails at once (ENXIO) and its control is
  // dropped.  Only a terminal gets blocking writes back, so that a long sequence reaches it
  // whole; anything else that cannot take a write at once loses the rest of the control.
  const int fd =
      name != nullptr && name[0] != '\0'
          ? ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0600)
          : ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && ::isatty(fd)) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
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

bool console::control_is_terminal() const {
  return control_fd_ >= 0 && ::isatty(control_fd_);
}

std::optional<console::window_size> console::terminal_size() const {
  if (control_fd_ < 0) return std::nullopt;
  winsize ws{};
  if (::ioctl(control_fd_, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  return window_size{ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

std::optional<uint64_t> console::terminal_device() const {
  struct stat st {};
  if (!control_is_terminal() || ::fstat(control_fd_, &st) != 0 || !S_ISCHR(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(st.st_rdev);
}

void console::clrscr() {
  if (!keep_text_) send_control(clear_screen);
}

void console::_setcursortype(int16_t type) {
  send_control(type == NOCURSOR ? cursor_off : cursor_on);
}

void console::function_key_line(bool on) {
  send_control(on ? function_keys_on : function_keys_off);
}

void console::print(const char* text) {
  while (*text != '\0') {
    const char* end = std::strchr(text, '\n');
    if (end == nullptr) {
      emit(out_, text, std::strlen(text));
      return;
    }
    emit(out_, text, static_cast<std::size_t>(end - text));
    if (charset() == locale_charset::utf8) {
      std::fputc('\n', out_);
    } else {
      std::fwrite("\r\n", 1, 2, out_);
    }
    text = end + 1;
  }
}

void console::print_verbatim(const char* bytes) {
  std::fputs(bytes, out_);
}

void console::print_error(const std::string& text) {
  if (err_ == nullptr) return;
  // Standard output first, so a terminal shows the two in the order they were written.
  std::fflush(out_);
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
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
  if (!holds_a_string(bytes, n)) {
    write_out(control_fd_, bytes, n, nullptr);
    return;
  }
  // A signal that would end the run meanwhile is caught instead (where nothing else has taken
  // it), interrupts the write, and ends the run once the sequence it cut is ended too.  A second
  // one while that is written takes its default action at once.
  struct sigaction previous[ending_signal_count];
  bool caught[ending_signal_count] = {};
  struct sigaction catching {};
  catching.sa_handler = note_signal;  // no SA_RESTART: a blocked write returns
  sigemptyset(&catching.sa_mask);
  for (const int signal : ending_signals) sigaddset(&catching.sa_mask, signal);
  caught_signal = 0;
  for (std::size_t i = 0; i < ending_signal_count; ++i) {
    if (::sigaction(ending_signals[i], nullptr, &previous[i]) == 0 &&
        previous[i].sa_handler == SIG_DFL) {
      caught[i] = ::sigaction(ending_signals[i], &catching, nullptr) == 0;
    }
  }
  const std::size_t written = write_out(control_fd_, bytes, n, &caught_signal);
  const int signal = caught_signal;
  for (std::size_t i = 0; i < ending_signal_count; ++i) {
    if (caught[i]) ::sigaction(ending_signals[i], &previous[i], nullptr);
  }
  if (signal == 0) return;
  const std::string end = unfinished_sequence_end(std::string_view(bytes, written),
                                                  std::string_view(bytes + written, n - written));
  write_out(control_fd_, end.data(), end.size(), nullptr);
  ::raise(signal);
}

void console::emit(std::FILE* to, const char* bytes, std::size_t n) {
  if (charset() != locale_charset::utf8) {
    std::fwrite(bytes, 1, n, to);
    return;
  }
  const std::string text = sjis_to_utf8(std::string_view(bytes, n));
  std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace mok
