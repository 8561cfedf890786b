// Every file mok writes, written whole or not at all at the path given, whatever it holds: the
// display file, Konsole's colour schemes and their pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/atomic_replace.h"

namespace mok {

// How one kind of file is written.
struct whole_file_kind {
  // Its temporary files are named this and six letters or digits, beside the file.
  const char* temporary_prefix;
  // A temporary file that a run killed outright left holds the first this-many bytes of what
  // is written (a PNG's signature), or nothing; 0 where any bytes are one (a name of mok's own
  // in a folder of mok's own).
  std::size_t start_size;
  // The folders missing on the way are made (0700) rather than refused.
  bool make_folders;
};

// Writes bytes to the regular file that path leads to through its links, by replace_file (held
// signals, a lock on the temporary file, the same bytes not written again).  Temporary files
// that runs killed outright left beside it are removed once stale (remove_stale_temporaries),
// but the folder is read for them only where it may hold one: after this run wrote there, or
// where the folder has changed since the file was last renamed into it (the folder's mtime is
// not the file's ctime), so that runs in a quiet folder of any size read none of it.  A run that
// leaves one for now (too young to be stale, or locked) dates the folder anew, so that later
// runs look again until it is gone.
replace_result write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                                const whole_file_kind& kind);

}  // namespace mok
