// What the fuzz targets share: a console that swallows its output, a fixed clock and a clock
// set from the input, a settings file in memory, a scratch folder, and the splitting of inputs.
// Nothing a target makes outlives its process, but for the scratch folder of one that crashed,
// which the next one removes.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "front/settings_file.h"
#include "graphics/graphics.h"
#include "os/console.h"
#include "test_support.h"

namespace mok::fuzzing {

using testing::null_output;

using testing::fixed_date;

// The calendar date of a time in UTC, years 1 to far beyond 9999; the fixed date where the year
// no longer fits the calendar's int.
inline std::tm date_of(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  if (gmtime_r(&t, &out) == nullptr) return fixed_date();
  return out;
}

// Eight bytes of the input, little-endian, as a time; the input moves past them.
inline int64_t take_time(const uint8_t*& data, size_t& size) {
  uint64_t v = 0;
  for (int i = 0; i < 8 && size > 0; ++i, ++data, --size) v |= uint64_t{*data} << (8 * i);
  return static_cast<int64_t>(v);
}

// Splits the input into NUL-separated arguments, at most max_args of them.
inline std::vector<std::string> split_arguments(const uint8_t* data, size_t size, size_t max_args) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (args.size() == max_args) break;
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  return args;
}

// Where the first 0xFF 0xFF pair begins (size when there is none): a settings file's contents
// come before it and the arguments after it.
inline size_t find_marker(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xFF) return i;
  }
  return size;
}

// A settings file of these bytes, as main hands it to the run.
inline settings_input settings_holding(const uint8_t* data, size_t size) {
  settings_input settings;
  settings.named = true;
  settings.name = "settings";
  settings.bytes = std::string(reinterpret_cast<const char*>(data), size);
  return settings;
}

struct folder_entry {
  std::string path;
  bool is_folder;  // a folder itself, not a link to one
  mode_t mode;
};

// The entries of a folder.  The folder is closed before this returns, so walking a tree of any
// depth holds no descriptors open.
inline std::vector<folder_entry> entries_of(const std::string& dir) {
  std::vector<folder_entry> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string path = dir + "/" + e->d_name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    out.push_back({path, S_ISDIR(st.st_mode), st.st_mode});
  }
  closedir(d);
  return out;
}

// Removes everything below dir, however deep.
inline void remove_below(const std::string& dir) {
  for (const folder_entry& e : entries_of(dir)) {
    if (e.is_folder) {
      chmod(e.path.c_str(), 0700);
      remove_below(e.path);
      rmdir(e.path.c_str());
    } else {
      unlink(e.path.c_str());
    }
  }
}

// A folder of this process's own, made on first use and removed with all in it at exit.  A
// process that crashed cannot remove its folder, so the folders of processes that are gone are
// removed first.
inline const std::string& scratch_folder() {
  static const std::string path = [] {
    const std::string tmp = std::filesystem::temp_directory_path().string();
    const std::string prefix = "mok-fuzz-scratch-";
    for (const folder_entry& e : entries_of(tmp)) {
      const std::string name = e.path.substr(tmp.size() + 1);
      if (!e.is_folder || name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        remove_below(e.path);
        rmdir(e.path.c_str());
      }
    }
    std::string pattern = tmp + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      remove_below(path);
      rmdir(path.c_str());
    });
    return true;
  }();
  (void)removed_at_exit;
  return path;
}

}  // namespace mok::fuzzing
