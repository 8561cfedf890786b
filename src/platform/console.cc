// STUB (being written)
#include "platform/console.h"
namespace mok {
console::console(int fd, std::FILE* out, bool u) : control_fd_(fd), out_(out), to_utf8_(u), iconv_(nullptr) {}
console::~console() {}
int console::open_control_device() { return -1; }
bool console::stdout_wants_utf8() { return false; }
void console::clrscr() {}
void console::_setcursortype(int16_t) {}
void console::function_key_line(bool) {}
void console::print(const char* t) { std::fputs(t, out_); }
void console::write_raw(const char* b, std::size_t n) { std::fwrite(b, 1, n, out_); }
void console::flush() { std::fflush(out_); }
void console::send_control(const char*, std::size_t) {}
void console::send_control(const char*) {}
void console::emit(const char*, std::size_t) {}
}  // namespace mok
