#include "os/atomic_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "os/held_signals.h"
#include "os/text_file.h"

namespace mok {

namespace {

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

// A name of prefix and temporary_random_length letters or digits.
std::string make_temporary_name(const char* prefix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter = 0;
  unsigned char random[temporary_random_length];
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
  std::string name = prefix;
  for (const unsigned char r : random) name += letters[r % (sizeof letters - 1)];
  return name;
}

// Makes a file under a fresh temporary name in the folder, 0666 less the umask.  Returns the
// descriptor, or -1 with errno set.
int create_temporary(int dir_fd, const char* prefix, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = make_temporary_name(prefix);
    const int fd =
        ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

replace_result failure(const char* reason) {
  replace_result r;
  r.ok = false;
  r.reason = reason;
  return r;
}

}  // namespace

bool is_temporary_name(const char* name, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  if (std::strncmp(name, prefix, length) != 0) return false;
  for (std::size_t i = 0; i < temporary_random_length; ++i) {
    const char c = name[length + i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return name[length + temporary_random_length] == '\0';
}

replace_result replace_file(int dir_fd, const std::string& name, const std::vector<uint8_t>& bytes,
                            const char* prefix) {
  struct stat old {};
  const bool replacing = ::fstatat(dir_fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return failure(std::strerror(errno));
  if (replacing && !S_ISREG(old.st_mode)) return failure(not_a_regular_file(old.st_mode));
  // The same bytes as the file's (for the display, the usual case: the same line at every login)
  // are left as they are; replacing a file costs the file system a flush of the new one.
  if (replacing && holds_exactly(dir_fd, name.c_str(), old, bytes)) return replace_result{};

  // No signal but SIGKILL leaves the temporary file behind.  A write that hangs on a stalled disk
  // cannot be interrupted meanwhile; the file is small, so that is a wait on the disk.
  const signals_held held;
  std::string temporary;
  const int fd = create_temporary(dir_fd, prefix, temporary);
  if (fd < 0) return failure(std::strerror(errno));
  // Held until the file is closed, so a later run's clean-up passes it by.
  ::flock(fd, LOCK_EX | LOCK_NB);
  if (replacing) {
    // The new file keeps the owner and the permission bits of the one it replaces, where the
    // process may give them.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Another user's file, which only root may give back: the new one becomes this user's.
    }
    ::fchmod(fd, old.st_mode & 0777);
  }
  // No fsync: the rename alone keeps a reader or a killed run from seeing a torn file, and ext4
  // and the like commit a file renamed over another before the rename.  The display's picture is
  // made again by the next run, so it is not worth a wait on the disk at every run.
  int error = write_all(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0) error = errno;
  if (error == 0) {
    replace_result written;
    written.written = true;
    return written;
  }
  ::unlinkat(dir_fd, temporary.c_str(), 0);
  return failure(std::strerror(error));
}

}  // namespace mok
