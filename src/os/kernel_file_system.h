// The kernel's own file systems (/proc, /sys and their kind), whose files stand for the kernel's
// state: a program can make no file of its own there, so they are no place for one.
#pragma once

#include <string>

namespace mok {

// The name of the kernel's file system that holds folder, or of the nearest folder above it
// that exists (a folder yet to be made would lie there); nullptr for any other file system and
// where none can be looked at.
const char* kernel_file_system(const std::string& folder);

}  // namespace mok
