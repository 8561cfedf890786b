// The display file.  The PNG is built in memory, then written to a new file beside the old one
// and renamed over it, so a reader sees the old picture or the new one and never a torn one.
#include "platform/display_file.h"

#include <fcntl.h>
#include <png.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace mok {

namespace {

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p, for the directories a state file lives in.
bool make_directories(const std::string& dir) {
  if (dir.empty() || is_directory(dir)) return true;
  const std::string parent = directory_of(dir);
  if (parent != dir && !make_directories(parent)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  return errno == EEXIST && is_directory(dir);
}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// Deflate settings of the display file, chosen by counting instructions (callgrind) and peak
// memory over the pictures the program paints: level 3 emits fewer symbols than the faster
// levels for less work than the default; a 16 KB window still reaches the row that repeats a
// pattern eight rows up, and the smaller hash table costs less to clear than it loses.
constexpr int compression_level = 3;
constexpr int window_bits = 14;
constexpr int memory_level = 5;

// True when the file at path holds exactly these bytes.  Only a file of the same size is read.
bool holds_exactly(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) != bytes.size()) {
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> old(bytes.size() + 1);
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, old.data() + got, old.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == old.size()) break;
  }
  ::close(fd);
  return got == bytes.size() && std::memcmp(old.data(), bytes.data(), got) == 0;
}

bool write_all(int fd, const uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::string display_file_path() {
  const std::string screen = env_value("MOK_SCREEN");
  if (!screen.empty()) return screen;
  const std::string state = env_value("XDG_STATE_HOME");
  if (!state.empty() && state[0] == '/') return state + "/mok/screen.png";
  std::string home = env_value("HOME");
  if (home.empty()) {
    const passwd* pw = ::getpwuid(::getuid());
    if (pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
  }
  if (home.empty()) return std::string();
  return home + "/.local/state/mok/screen.png";
}

bool prepare_display_file(const std::string& path) {
  if (path.empty() || path.back() == '/' || is_directory(path)) return false;
  const std::string dir = directory_of(path);
  if (!make_directories(dir)) return false;
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::vector<uint8_t> encode_display_png(const plane& p) {
  std::vector<uint8_t> out;
  out.reserve(16 * 1024);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  png_color colours[palette_size];
  for (int i = 0; i < palette_size; ++i) {
    colours[i].red = static_cast<png_byte>(17 * (p.palette[i].r & 0x0F));
    colours[i].green = static_cast<png_byte>(17 * (p.palette[i].g & 0x0F));
    colours[i].blue = static_cast<png_byte>(17 * (p.palette[i].b & 0x0F));
  }
  char key[] = "Display";
  char on[] = "on";
  char off[] = "off";
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = key;
  text.text = p.display_on ? on : off;
  // One row at a time, two pixels a byte, the left pixel in the high nibble.
  uint8_t row[screen_width / 2];

  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, screen_width, screen_height, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, palette_size);
  png_set_text(png, info, &text, 1);
  // The pictures are flat colour and patterns that repeat every few rows: with no filter, a
  // quick deflate keeps them to a few kilobytes.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, compression_level);
  png_set_compression_window_bits(png, window_bits);
  png_set_compression_mem_level(png, memory_level);
  png_write_info(png, info);
  for (int y = 0; y < screen_height; ++y) {
    const uint8_t* src = &p.pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = 0; x < screen_width / 2; ++x) {
      row[x] = static_cast<uint8_t>(((src[2 * x] & 0x0F) << 4) | (src[2 * x + 1] & 0x0F));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

save_result save_display_file(const std::string& path, const plane& p) {
  return write_display_file(path, encode_display_png(p));
}

save_result write_display_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  save_result result;
  if (bytes.empty()) {
    result.ok = false;
    result.reason = "the picture could not be encoded";
    return result;
  }
  // The same picture as last time (the usual case: the same line at every login) is left as it
  // is; replacing a file costs the file system a flush of the new one.
  if (holds_exactly(path, bytes)) return result;

  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    result.ok = false;
    result.reason = std::strerror(errno);
    return result;
  }
  // mkstemp makes the file private; the picture is as readable as any file the user makes.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // No fsync: the rename alone keeps a reader or a killed run from seeing a torn picture, and
  // ext4 and the like commit a file renamed over another before the rename.  The picture is
  // made again by the next run, so it is not worth a wait on the disk at every run.
  bool ok = write_all(fd, bytes.data(), bytes.size());
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    result.ok = false;
    result.reason = std::strerror(error);
  }
  return result;
}

}  // namespace mok
