/*
 * Scans a folder once and pairs each name that ends in the suffix with its modification time from
 * lstat, unsorted.
 */
#include "os/dated_entries.h"

#include <dirent.h>
#include <sys/stat.h>

namespace mok {

std::vector<dated_entry> dated_entries(const std::string& folder, const std::string& suffix) {
  std::vector<dated_entry> found;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return found;
  while (const dirent* e = ::readdir(d)) {
    std::string file = e->d_name;
    // Names no longer than the suffix are skipped first, so the subtraction below cannot wrap.
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    struct stat st {};
    if (::lstat((folder + "/" + file).c_str(), &st) != 0) continue;
    found.push_back({st.st_mtim, std::move(file)});
  }
  ::closedir(d);
  return found;
}

}  // namespace mok
