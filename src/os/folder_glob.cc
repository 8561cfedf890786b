#include "os/folder_glob.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace mok {

namespace {

bool is_wildcard(const std::string& part) {
  return part.find_first_of("*?[") != std::string::npos;
}

bool is_folder(const std::string& path, bool follow_links) {
  struct stat info {};
  const int r = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return r == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// One walk of a pattern's parts, its found paths as lists of parts below the folder.
class glob_walk {
 public:
  glob_walk(const std::string& folder, std::vector<std::string> parts, std::size_t max_entries)
      : folder_(folder), parts_(std::move(parts)), left_(max_entries) {}

  std::vector<std::vector<std::string>> run() {
    std::vector<std::string> below;
    if (is_folder(folder_, true)) select(0, below);
    return std::move(found_);
  }

 private:
  std::string path_of(const std::vector<std::string>& below) const {
    std::string p = folder_;
    for (const std::string& b : below) p += "/" + b;
    return p;
  }

  // The names in a folder, within what is left of the bound.
  std::vector<std::string> list(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (left_ == 0) break;
      --left_;
      names.push_back(name);
    }
    ::closedir(d);
    return names;
  }

  void add(const std::vector<std::string>& below) {
    if (seen_.insert(below).second) found_.push_back(below);
  }

  // Matches parts_[at...] below the folder named by below, which is a folder.
  void select(std::size_t at, std::vector<std::string>& below) {
    if (at == parts_.size()) {
      add(below);
      return;
    }
    const std::string& part = parts_[at];
    const bool last = at + 1 == parts_.size();
    if (part == "**") {
      each_folder(below, [&](std::vector<std::string>& f) { select(at + 1, f); });
    } else if (!is_wildcard(part)) {
      below.push_back(part);
      const std::string path = path_of(below);
      if (last ? exists(path) : is_folder(path, true)) select(at + 1, below);
      below.pop_back();
    } else {
      const std::string parent = path_of(below);
      for (const std::string& name : list(parent)) {
        if (!name_matches(name, part)) continue;
        below.push_back(name);
        if (last || is_folder(path_of(below), true)) select(at + 1, below);
        below.pop_back();
      }
    }
  }

  // The folder named by below and every folder under it, links to folders not followed.
  template <typename F>
  void each_folder(std::vector<std::string>& below, const F& each) {
    each(below);
    const std::string parent = path_of(below);
    for (const std::string& name : list(parent)) {
      below.push_back(name);
      if (is_folder(path_of(below), false)) each_folder(below, each);
      below.pop_back();
    }
  }

  std::string folder_;
  std::vector<std::string> parts_;
  std::size_t left_;
  std::vector<std::vector<std::string>> found_;
  std::set<std::vector<std::string>> seen_;
};

}  // namespace

bool name_matches(const std::string& name, const std::string& pattern) {
  // A NUL cannot be in a name nor be passed on; Python would compare it as any other character.
  if (name.find('\0') != std::string::npos || pattern.find('\0') != std::string::npos) {
    return false;
  }
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
}

std::vector<std::string> glob_in_folder(const std::string& folder, const std::string& pattern,
                                        std::size_t max_entries) {
  if (pattern.empty() || pattern[0] == '/' || pattern.find('\0') != std::string::npos) return {};
  // The parts as pathlib takes them apart: empty parts and "." dropped, ".." kept.
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= pattern.size();) {
    std::size_t end = pattern.find('/', at);
    if (end == std::string::npos) end = pattern.size();
    const std::string part = pattern.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (part != "**" && part.find("**") != std::string::npos) return {};
      parts.push_back(part);
    }
    at = end + 1;
  }
  if (parts.empty()) return {};
  std::vector<std::vector<std::string>> found = glob_walk(folder, parts, max_entries).run();
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (const std::vector<std::string>& f : found) {
    std::string p = folder;
    for (const std::string& b : f) p += "/" + b;
    paths.push_back(p);
  }
  return paths;
}

}  // namespace mok
