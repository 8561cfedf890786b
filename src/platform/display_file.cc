// The display file.  The PNG is built in memory, then written to a new file beside the old one
// and renamed over it, so a reader sees the old picture or the new one and never a torn one.
#include "platform/display_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/user_dirs.h"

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
  const std::string state = xdg_directory("XDG_STATE_HOME", ".local/state");
  return state.empty() ? state : state + "/mok/screen.png";
}

bool prepare_display_file(const std::string& path) {
  if (path.empty() || path.back() == '/' || is_directory(path)) return false;
  const std::string dir = directory_of(path);
  if (!make_directories(dir)) return false;
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::vector<uint8_t> encode_display_png(const plane& p) {
  indexed_png image;
  image.width = screen_width;
  image.height = screen_height;
  image.bit_depth = 4;
  image.palette = png_palette_of(p);
  image.text_key = "Display";
  image.text_value = p.display_on ? "on" : "off";
  uint8_t row[screen_width / 2];
  return encode_indexed_png(image, [&p, &row](int y) {
    const uint8_t* src = &p.pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = 0; x < screen_width / 2; ++x) {
      row[x] = static_cast<uint8_t>(((src[2 * x] & 0x0F) << 4) | (src[2 * x + 1] & 0x0F));
    }
    return row;
  });
}

std::vector<png_rgb> png_palette_of(const plane& p) {
  std::vector<png_rgb> colours(palette_size);
  for (int i = 0; i < palette_size; ++i) {
    colours[i] = png_rgb{static_cast<uint8_t>(17 * (p.palette[i].r & 0x0F)),
                         static_cast<uint8_t>(17 * (p.palette[i].g & 0x0F)),
                         static_cast<uint8_t>(17 * (p.palette[i].b & 0x0F))};
  }
  return colours;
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
