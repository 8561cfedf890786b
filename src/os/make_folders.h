// mkdir -p, and undoing it.
#pragma once

#include <string>
#include <vector>

namespace mok {

// Makes the folder and those missing on the way to it, 0700, outermost first, and appends the
// ones it made to made.  Made folders are removed again when a later one cannot be made.
// Returns 0 or the errno (ENOTDIR where a name on the way is not a folder).
int make_folders(const std::string& dir, std::vector<std::string>& made);

// Removes the folders that make_folders made, innermost first, those still empty, and forgets
// them.
void remove_folders(std::vector<std::string>& made);

}  // namespace mok
