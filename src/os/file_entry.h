// One entry of a folder by its path, a link not followed: what it is, dating it and taking it
// away, for the pruning of files mok keeps.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

namespace mok {

// The size of the regular file at path, or nothing.
std::optional<std::size_t> regular_file_size(const std::string& path);

// When the entry at path was last changed, or nothing where it cannot be looked at.
std::optional<std::time_t> last_change(const std::string& path);

// True only where the entry at path is known not to be there (not where it cannot be looked at).
bool entry_gone(const std::string& path);

// Dates the entry at path now; false where it cannot be.
bool date_now(const std::string& path);

// Takes the entry at path away; true where it is gone now, by this call or before it.
bool remove_entry(const std::string& path);

}  // namespace mok
