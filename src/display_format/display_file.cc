// The display file.  The PNG is built in memory, then written to a new file beside the old one
// and renamed over it, so a reader sees the old picture or the new one and never a torn one.
//
// The path is the user's and may name anything: a link, a chain of links, a device, a FIFO, a
// path of any length.  It is looked at first and only a regular file, a link to one, or nothing
// yet is ever replaced; folders are made without recursion, on one copy of the path.
#include "display_format/display_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "os/text_file.h"
#include "os/user_dirs.h"

namespace mok {

const char display_temporary_prefix[] = ".mok-display.";

namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_directory(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// True when the system would refuse the path for its length or one of its names.
bool too_long(const std::string& path) {
  if (path.size() >= PATH_MAX) return true;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return true;
    start = end + 1;
  }
  return false;
}

// A lookup that failed with ENOTDIR, ENAMETOOLONG or ELOOP found no place for a file at all;
// any other failure (EACCES, EROFS, EIO ...) is a place this process cannot use.
display_state state_after(int error) {
  return error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ? display_state::unusable
                                                                     : display_state::unwritable;
}

// The kernel follows at most 40 links in one lookup; so does the display file.
constexpr int max_link_depth = 40;

// The regular file (or the name of one to make) that a display path leads to.
struct display_target {
  display_state state = display_state::unusable;
  std::string file;  // when ready
  std::string reason;
};

display_target refused(display_state state, const char* reason) {
  display_target t;
  t.state = state;
  t.reason = reason;
  return t;
}

// One lookup of find_target's.  Sets moved when the file the links lead to is not the one the
// kernel found a moment before: another run renamed its picture over it meanwhile.
display_target look_up(const std::string& path, bool& moved) {
  moved = false;
  struct stat seen {};
  const bool exists = ::stat(path.c_str(), &seen) == 0;
  const int error = errno;
  if (!exists && error != ENOENT) return refused(state_after(error), std::strerror(error));
  if (exists && !S_ISREG(seen.st_mode)) {
    return refused(display_state::unusable, not_a_regular_file(seen.st_mode));
  }
  std::string file = path;
  for (int depth = 0; depth <= max_link_depth; ++depth) {
    const std::string name = name_of(file);
    if (name.empty() || name == "." || name == "..") {
      return refused(display_state::unusable, "it names a folder");
    }
    struct stat st {};
    const bool found = ::lstat(file.c_str(), &st) == 0;
    if (!found && errno != ENOENT) return refused(state_after(errno), std::strerror(errno));
    if (!found || S_ISREG(st.st_mode)) {
      if (!found && !exists) {
        display_target t;
        t.state = display_state::ready;
        t.file = std::move(file);
        return t;
      }
      if (found && exists && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino) {
        display_target t;
        t.state = display_state::ready;
        t.file = std::move(file);
        return t;
      }
      moved = true;
      return refused(display_state::unusable, "its link leads to no file");
    }
    if (!S_ISLNK(st.st_mode)) return refused(display_state::unusable, not_a_regular_file(st.st_mode));
    char link[PATH_MAX];
    const ssize_t n = ::readlink(file.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) {
      return refused(display_state::unusable, "its link cannot be read");
    }
    std::string next(link, static_cast<std::size_t>(n));
    if (next[0] != '/') next = directory_of(file) + "/" + next;
    if (too_long(next)) return refused(display_state::unusable, std::strerror(ENAMETOOLONG));
    file = std::move(next);
  }
  return refused(display_state::unusable, std::strerror(ELOOP));
}

// Follows the links of the path's last name one at a time, and checks the file reached against
// the kernel's own lookup of the whole path, which also sees through links such as /dev/stdout
// whose text leads nowhere.  Where the two differ because a run at the same time replaced the
// file, the lookup is made again.
display_target find_target(const std::string& path) {
  if (path.empty()) return refused(display_state::unusable, "no home folder is known");
  if (too_long(path)) return refused(display_state::unusable, std::strerror(ENAMETOOLONG));
  bool moved = false;
  display_target target;
  for (int attempt = 0; attempt < 16; ++attempt) {
    target = look_up(path, moved);
    if (!moved) break;
  }
  return target;
}

// mkdir -p without recursion: finds the deepest folder of dir that exists, then makes the rest
// outermost first, each name cut off by a NUL written into one copy of the path, and lists them
// in made.  Folders it made are removed again when a later one cannot be made.  Returns 0 or
// the errno.
int make_directories(const std::string& dir, std::vector<std::string>& made_paths) {
  if (is_directory(dir.c_str())) return 0;
  std::string copy = dir;
  char* s = copy.data();
  std::size_t n = copy.size();
  while (n > 1 && s[n - 1] == '/') --n;

  // Walk back from the end, name by name, to a folder that exists (the start of the path stands
  // for the current or the root folder).
  std::size_t end = n;
  for (;;) {
    const char saved = s[end];
    s[end] = '\0';
    const bool found = is_directory(s);
    s[end] = saved;
    if (found) break;
    std::size_t k = end;
    while (k > 0 && s[k - 1] != '/') --k;
    while (k > 0 && s[k - 1] == '/') --k;
    end = k;
    if (end == 0) break;
  }

  std::vector<std::size_t> made;  // the end of each folder made, outermost first
  int error = 0;
  std::size_t pos = end;
  while (error == 0) {
    while (pos < n && s[pos] == '/') ++pos;
    if (pos >= n) break;
    while (pos < n && s[pos] != '/') ++pos;
    const char saved = s[pos];
    s[pos] = '\0';
    if (::mkdir(s, 0700) == 0) {
      made.push_back(pos);
    } else if (errno != EEXIST) {
      error = errno;
    } else if (!is_directory(s)) {
      error = ENOTDIR;
    }
    s[pos] = saved;
  }
  if (error != 0) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      s[*it] = '\0';
      ::rmdir(s);
    }
    return error;
  }
  for (const std::size_t end : made) made_paths.emplace_back(dir, 0, end);
  return 0;
}

// Returns 0 or the failed write's errno.
int write_all(int fd, const uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A file that takes no byte and says no error is full all the same.
    if (written == 0) return ENOSPC;
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return 0;
}

// True when the regular file old, name in the folder dir_fd, holds exactly these bytes.  Only
// a file of the same size is read.
bool holds_exactly(int dir_fd, const char* name, const struct stat& old,
                   const std::vector<uint8_t>& bytes) {
  if (static_cast<std::size_t>(old.st_size) != bytes.size()) return false;
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> now(bytes.size() + 1);
  std::size_t got = 0;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_ino == old.st_ino && st.st_dev == old.st_dev) {
    for (;;) {
      const ssize_t n = ::read(fd, now.data() + got, now.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == now.size()) break;
    }
  }
  ::close(fd);
  return got == bytes.size() && std::memcmp(now.data(), bytes.data(), got) == 0;
}

// The temporary file's name: the prefix and six letters or digits.
constexpr std::size_t random_length = 6;
constexpr std::size_t temporary_name_size = sizeof display_temporary_prefix + random_length;

bool is_temporary_name(const char* name) {
  const std::size_t prefix = sizeof display_temporary_prefix - 1;
  if (std::strncmp(name, display_temporary_prefix, prefix) != 0) return false;
  for (std::size_t i = 0; i < random_length; ++i) {
    const char c = name[prefix + i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return name[prefix + random_length] == '\0';
}

void make_temporary_name(char (&name)[temporary_name_size]) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter = 0;
  unsigned char random[random_length];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's randomness, the process and the time tell runs apart.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                        (static_cast<unsigned long>(::getpid()) << 20) ^ (++counter * 2654435761u);
    for (unsigned char& r : random) {
      r = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ul + 1442695040888963407ul;
      r ^= static_cast<unsigned char>(mix >> 56);
    }
  }
  std::memcpy(name, display_temporary_prefix, sizeof display_temporary_prefix - 1);
  for (std::size_t i = 0; i < random_length; ++i) {
    name[sizeof display_temporary_prefix - 1 + i] = letters[random[i] % (sizeof letters - 1)];
  }
  name[temporary_name_size - 1] = '\0';
}

// Makes a file under a fresh temporary name in the folder, 0666 less the umask.  Returns the
// descriptor, or -1 with errno set.
int create_temporary(int dir_fd, char (&name)[temporary_name_size]) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    make_temporary_name(name);
    const int fd =
        ::openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// While it lives, every signal that can be held back is, so that one that would end the run
// arrives only once the temporary file is renamed or removed, and none can leave it behind.
// SIGXFSZ is ignored instead: a write past the file-size limit then fails with EFBIG and is
// reported like a full disk.  The process's own faults (SIGSEGV and the like) are not held,
// since the kernel delivers them regardless.  A write that hangs on a stalled disk cannot be
// interrupted meanwhile; the file is small, so that is a wait on the disk and nothing more.
class signals_held {
 public:
  signals_held() {
    sigset_t held;
    sigfillset(&held);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXFSZ}) {
      sigdelset(&held, sig);
    }
    masked_ = ::pthread_sigmask(SIG_BLOCK, &held, &saved_mask_) == 0;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ignoring_ = ::sigaction(SIGXFSZ, &ignore, &saved_xfsz_) == 0;
  }
  ~signals_held() {
    if (ignoring_) ::sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    if (masked_) ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
  }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  bool masked_ = false;
  bool ignoring_ = false;
  sigset_t saved_mask_{};
  struct sigaction saved_xfsz_ {};
};

// Temporary files older than this were left by runs that were killed outright.
constexpr std::time_t stale_after_seconds = 10 * 60;

// True when the open file holds what mok writes into a temporary file: the start of a PNG, or
// nothing yet.  A user's file that only happens to be named like one holds other bytes.
bool holds_start_of_png(int fd) {
  uint8_t start[sizeof png_signature];
  ssize_t n;
  do {
    n = ::pread(fd, start, sizeof start, 0);
  } while (n < 0 && errno == EINTR);
  return n >= 0 && std::memcmp(start, png_signature, static_cast<std::size_t>(n)) == 0;
}

// Removes the stale temporary files in the folder, never the display file itself whatever its
// name, nor a file that holds anything but the start of a PNG.  A run still writing holds a lock
// on its file, and its file is new, so it is never taken.
void remove_stale_temporaries(int dir_fd, const std::string& display_name) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name) || display_name == entry->d_name) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        now - st.st_mtime < stale_after_seconds) {
      continue;
    }
    const int file =
        ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat opened {};
    if (::fstat(file, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        ::flock(file, LOCK_EX | LOCK_NB) == 0 && holds_start_of_png(file)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::close(file);
  }
  ::closedir(dir);
}

save_result failure(const char* reason) {
  save_result r;
  r.ok = false;
  r.reason = reason;
  return r;
}

// Replaces (or makes) the file name in the folder dir_fd.
save_result replace_file(int dir_fd, const std::string& name, const std::vector<uint8_t>& bytes) {
  struct stat old {};
  const bool replacing = ::fstatat(dir_fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return failure(std::strerror(errno));
  if (replacing && !S_ISREG(old.st_mode)) return failure(not_a_regular_file(old.st_mode));
  // The same picture as last time (the usual case: the same line at every login) is left as it
  // is; replacing a file costs the file system a flush of the new one.
  if (replacing && holds_exactly(dir_fd, name.c_str(), old, bytes)) return save_result{};

  const signals_held held;
  char temporary[temporary_name_size];
  const int fd = create_temporary(dir_fd, temporary);
  if (fd < 0) return failure(std::strerror(errno));
  // Held until the file is closed, so a later run's clean-up passes it by.
  ::flock(fd, LOCK_EX | LOCK_NB);
  if (replacing) {
    // The picture keeps the owner and the permission bits of the file it replaces, where the
    // process may give them.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Another user's file, which only root may give back: the picture becomes this user's.
    }
    ::fchmod(fd, old.st_mode & 0777);
  }
  // No fsync: the rename alone keeps a reader or a killed run from seeing a torn picture, and
  // ext4 and the like commit a file renamed over another before the rename.  The picture is
  // made again by the next run, so it is not worth a wait on the disk at every run.
  int error = write_all(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(dir_fd, temporary, dir_fd, name.c_str()) != 0) error = errno;
  if (error == 0) return save_result{};
  ::unlinkat(dir_fd, temporary, 0);
  return failure(std::strerror(error));
}

}  // namespace

std::string display_file_path(const display_env& env) {
  if (env.screen != nullptr && env.screen[0] != '\0') return env.screen;
  const std::string state =
      xdg_directory(env.state_home, ".local/state", env.home, env.passwd_home);
  return state.empty() ? state : state + "/mok/screen.png";
}

display_check prepare_display_file(const std::string& path) {
  display_check check;
  const display_target target = find_target(path);
  if (target.state != display_state::ready) {
    check.state = target.state;
    check.reason = target.reason;
    return check;
  }
  const std::string dir = directory_of(target.file);
  if (const int error = make_directories(dir, check.folders_made)) {
    check.state = state_after(error);
    check.reason = std::strerror(error);
    return check;
  }
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    check.state = display_state::unwritable;
    check.reason = std::strerror(errno);
    remove_folders_made(check);
    return check;
  }
  check.state = display_state::ready;
  return check;
}

void remove_folders_made(display_check& check) {
  for (auto it = check.folders_made.rbegin(); it != check.folders_made.rend(); ++it) {
    ::rmdir(it->c_str());
  }
  check.folders_made.clear();
}

const char painted_key[8] = "Painted";

std::vector<uint8_t> encode_display_png(const plane& p, std::string_view painted_on) {
  // The plane at its own cell size is the plane itself.  That encoder writes a row that repeats
  // one above (most of a picture of patterns and rules) as one reference, sooner than zlib finds
  // it: 0.2 ms for the sample picture against 0.33 ms with libpng at zlib's level 3.
  std::vector<uint8_t> png = encode_plane_picture(p, "Display", p.display_on ? "on" : "off");
  constexpr std::size_t end_chunk = 12;
  if (png.size() < end_chunk || painted_on.empty()) return png;
  std::vector<uint8_t> end(png.end() - end_chunk, png.end());
  png.resize(png.size() - end_chunk);
  std::vector<uint8_t> text(painted_key, painted_key + sizeof painted_key);
  text.insert(text.end(), painted_on.begin(), painted_on.end());
  append_png_chunk(png, "tEXt", text.data(), text.size());
  png.insert(png.end(), end.begin(), end.end());
  return png;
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
  if (bytes.empty()) return failure("the picture could not be encoded");
  const display_target target = find_target(path);
  if (target.state != display_state::ready) return failure(target.reason.c_str());
  // The folder is held open, so the temporary file and the rename stay in it whatever its path.
  const int dir_fd = ::open(directory_of(target.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return failure(std::strerror(errno));
  const std::string name = name_of(target.file);
  const save_result result = replace_file(dir_fd, name, bytes);
  remove_stale_temporaries(dir_fd, name);
  ::close(dir_fd);
  return result;
}

}  // namespace mok
