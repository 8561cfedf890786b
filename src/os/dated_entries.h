// A folder's entries of one ending with their last change, for pruning the oldest of them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace mok {

// An entry's name and its last change (of the entry itself, a link not followed).
struct dated_entry {
  struct timespec changed;
  std::string name;
};

// The entries of folder named something + suffix, each with its last change, in the folder's
// order; an entry that cannot be looked at is left out, and a folder that cannot be read holds
// none.
std::vector<dated_entry> dated_entries(const std::string& folder, const std::string& suffix);

}  // namespace mok
