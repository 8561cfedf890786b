// Names matched by a wildcard pattern, and the files below a folder that a pattern names, as
// Python matches them: kitty, written in Python, finds the files of its globinclude so.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mok {

// Whether name matches pattern as Python's fnmatch.fnmatchcase has it: * and ? match any
// character, '/' and a leading '.' too, [abc] [a-z] [!abc] a set, and a backslash is itself.
bool name_matches(const std::string& name, const std::string& pattern);

// The most folder entries one glob looks at: a configuration folder holds a few dozen.
constexpr std::size_t max_glob_entries = 4096;

// The paths that a relative pattern names below folder, as Python's
// sorted(pathlib.Path(folder).glob(pattern)) finds them: each part of the pattern is a name or a
// pattern of names, "**" is the folder and every folder below it (links to folders not followed),
// and the paths are folder + "/" + the parts found, in the order of their parts.  An absolute or
// empty pattern names nothing, as does a "**" inside a part.  No more than max_entries entries of
// the folders listed are looked at in all, so a huge or deep tree costs a bounded time; what was
// found within the bound is returned.
std::vector<std::string> glob_in_folder(const std::string& folder, const std::string& pattern,
                                        std::size_t max_entries = max_glob_entries);

}  // namespace mok
