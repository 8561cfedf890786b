// Files that mok leaves in a folder of its own for a terminal to read by path later (the
// pictures rxvt-unicode and mlterm show): each written whole, the newest few kept, and none taken
// away soon after it was written or used, since the terminal reads it only when it gets to the
// bytes that name it, which a busy or stopped terminal may take a while to do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "os/whole_file.h"

namespace mok {

struct kept_files_rule {
  // mok's files in the folder: named prefix + anything + suffix.
  const char* prefix;
  const char* suffix;
  // The newest this-many stay, the one just written or dated among them.
  std::size_t keep;
  // Nor is one taken away that was written or dated less than this long ago.
  long grace_seconds;
  // How each is written (its temporary files' naming; the folder made where missing).
  whole_file_kind kind;
};

// Writes bytes as folder/name (a name the rule names) by write_whole_file, or where a file of
// that name and size is there already only dates it now, then takes away mok's files beyond the
// newest rule.keep that are out of their grace.  A name the rule does not name, or one with a
// '/', is refused.
replace_result keep_file(const std::string& folder, const std::string& name,
                         const std::vector<uint8_t>& bytes, const kept_files_rule& rule);

}  // namespace mok
