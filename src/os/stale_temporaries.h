// Clearing away the temporary files of runs that were killed outright (SIGKILL, a power cut)
// before they could rename or remove theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mok {

// Temporary files older than this were left by runs that were killed.
constexpr long stale_after_seconds = 10 * 60;

// Removes the files of the folder dir_fd named as replace_file names its temporary files with
// prefix that are stale: regular files, older than stale_after_seconds, not locked, holding the
// first bytes of `start` (start_size of them at most) or nothing.  Never keep_name, the file
// replaced, whatever its name, nor a file that holds other bytes, which is not one of ours.
// True when one of ours was left for now, being young or locked: a later run is to look again.
bool remove_stale_temporaries(int dir_fd, const char* prefix, const std::string& keep_name,
                              const uint8_t* start, std::size_t start_size);

// The same in the folder at path, where it can be opened; false where it cannot.
bool remove_stale_temporaries_in(const std::string& folder, const char* prefix,
                                 const std::string& keep_name, const uint8_t* start,
                                 std::size_t start_size);

}  // namespace mok
