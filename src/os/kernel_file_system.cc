/*
 * Asks statfs about the folder and, while the path is missing, about the one above it, then turns
 * the magic number of the file system found into a name.
 */
#include "os/kernel_file_system.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cerrno>

#include "os/file_target.h"

namespace mok {

const char* kernel_file_system(const std::string& folder) {
  std::string at = folder;
  struct statfs fs {};
  while (::statfs(at.c_str(), &fs) != 0) {
    // A folder not made yet would be made in the nearest one there is.
    if ((errno != ENOENT && errno != ENOTDIR) || at == "/" || at == ".") return nullptr;
    // /proc/not/made/yet climbs to /proc, where statfs succeeds; a relative path ends at "." at
    // the latest.
    at = directory_of(at);
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
      return "proc";
    case SYSFS_MAGIC:
      return "sysfs";
    case DEBUGFS_MAGIC:
      return "debugfs";
    case TRACEFS_MAGIC:
      return "tracefs";
    case SECURITYFS_MAGIC:
      return "securityfs";
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return "cgroup";
    case DEVPTS_SUPER_MAGIC:
      return "devpts";
    default:
      return nullptr;
  }
}

}  // namespace mok
