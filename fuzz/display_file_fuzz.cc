// The display file's path handling and writing, in a scratch folder: the input lays out what the
// folder holds (folders, files, FIFOs, links) and names the display path, which may be long.
// Fields are separated by NUL: the first is the display path, each other one an entry whose
// first byte says what it is ('d' a folder, 'f' a file, 'p' a FIFO, 'l' a link "name=text").
// A byte 0x01 followed by a count stands for 64 times that many "a/", for paths past the
// system's limit.  ".." names are turned into "__", so that nothing leads out of the folder.
//
// The entries are made through descriptors, each folder on the way opened without following a
// link, and only where nothing stands yet: an entry the input made earlier, a FIFO or a link,
// is never opened for writing (which would wait for a reader) nor written through.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display_format/display_png.h"
#include "fuzz_support.h"
#include "os/display_file.h"

namespace {

// A path below the scratch folder from the input's bytes.
std::string inside(const std::string& root, const std::string& raw) {
  std::string expanded;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x01' && i + 1 < raw.size()) {
      const size_t count = 64 * static_cast<uint8_t>(raw[++i]);
      for (size_t k = 0; k < count; ++k) expanded += "a/";
    } else {
      expanded += raw[i];
    }
  }
  std::string out;
  size_t start = 0;
  while (start <= expanded.size()) {
    size_t end = expanded.find('/', start);
    if (end == std::string::npos) end = expanded.size();
    const std::string name = expanded.substr(start, end - start);
    out += name == ".." ? "__" : name;
    if (end < expanded.size()) out += '/';
    start = end + 1;
  }
  return root + "/" + out;
}

// Makes one entry, kind 'd', 'f', 'p' or 'l' (whose text is link_text), at path below root.
// A folder's missing folders on the way are made; the other kinds need theirs to be there.  A
// path past the system's limit gets nothing, so the tree stays removable by its paths.
void make_entry(const std::string& root, const std::string& path, char kind,
                const std::string& link_text) {
  if (path.size() >= PATH_MAX) return;
  std::vector<std::string> names;
  size_t start = root.size() + 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  if (names.empty()) return;
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const size_t folders = kind == 'd' ? names.size() : names.size() - 1;
  for (size_t i = 0; i < folders && dir >= 0; ++i) {
    if (kind == 'd') ::mkdirat(dir, names[i].c_str(), 0700);
    const int next =
        ::openat(dir, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  if (dir < 0) return;
  const char* last = names.back().c_str();
  switch (kind) {
    case 'f': {
      const int fd = ::openat(
          dir, last, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
          0600);
      if (fd >= 0) ::close(fd);
      break;
    }
    case 'p':
      ::mkfifoat(dir, last, 0600);
      break;
    case 'l':
      ::symlinkat(link_text.c_str(), dir, last);
      break;
    default:
      break;
  }
  ::close(dir);
}

// Every name below dir with what it is, links not followed.
void list(const std::string& dir, std::vector<std::string>& out) {
  for (const mok::fuzzing::folder_entry& e : mok::fuzzing::entries_of(dir)) {
    out.push_back(e.path + " " + std::to_string(e.mode));
    if (e.is_folder) list(e.path, out);
  }
}

// True when a regular file of the temporary files' own naming is in after but not in before,
// other than the display file itself.
bool left_a_temporary(const std::vector<std::string>& before, const std::vector<std::string>& after,
                      const std::string& display) {
  const std::string prefix = std::string("/") + mok::display_temporary_prefix;
  for (const std::string& entry : after) {
    const std::string path = entry.substr(0, entry.rfind(' '));
    const mode_t mode = static_cast<mode_t>(std::stoul(entry.substr(entry.rfind(' ') + 1)));
    const size_t at = path.rfind(prefix);
    if (at == std::string::npos || path.size() != at + prefix.size() + 6 || path == display ||
        !S_ISREG(mode)) {
      continue;  // not a temporary file: a folder on the way may have such a name too
    }
    bool existed = false;
    for (const std::string& b : before) existed = existed || b.rfind(path + " ", 0) == 0;
    if (!existed) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  static const std::vector<uint8_t> picture = [] {
    plane p;
    p.display_on = true;
    return encode_display_png(p);
  }();
  const std::string& root = fuzzing::scratch_folder();
  fuzzing::remove_below(root);

  const std::vector<std::string> fields = fuzzing::split_arguments(data, size, 16);
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i].size() < 2) continue;
    const std::string entry = fields[i].substr(1);
    const char kind = fields[i][0];
    if (kind == 'l') {
      const size_t eq = entry.find('=');
      if (eq == std::string::npos || eq + 1 >= entry.size()) continue;
      std::string text = entry.substr(eq + 1);
      // A relative text stays relative; an absolute one is taken from the scratch folder.
      text = text[0] == '/' ? inside(root, text) : inside(root, text).substr(root.size() + 1);
      make_entry(root, inside(root, entry.substr(0, eq)), kind, text);
    } else if (kind == 'd' || kind == 'f' || kind == 'p') {
      make_entry(root, inside(root, entry), kind, "");
    }
  }
  const std::string path = inside(root, fields[0]);

  std::vector<std::string> before;
  list(root, before);
  std::sort(before.begin(), before.end());
  const display_check check = prepare_display_file(path);
  std::vector<std::string> after_prepare;
  list(root, after_prepare);
  std::sort(after_prepare.begin(), after_prepare.end());
  // A path that can hold no picture gets nothing made.
  if (check.state == display_state::unusable && after_prepare != before) std::abort();

  const save_result saved = write_display_file(path, picture);
  std::vector<std::string> after;
  list(root, after);
  char* resolved = realpath(path.c_str(), nullptr);
  const std::string display = resolved != nullptr ? resolved : "";
  std::free(resolved);
  if (left_a_temporary(before, after, display)) std::abort();
  if (saved.ok) {
    // The path leads to a regular file that holds the picture.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) != picture.size()) {
      std::abort();
    }
  }
  if (check.state == display_state::ready && !saved.ok) std::abort();
  return 0;
}
