// Adler-32 (RFC 1950), the check a zlib stream ends with, sixteen bytes at a time where the
// machine has SSE2: zlib's own takes about five instructions a byte, which for the 128 KB of a
// display file's rows is a fifth of what `mok --show` does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mok {

// The Adler-32 of n more bytes after those that gave adler (1 for none), as zlib's adler32.
uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, std::size_t n);

}  // namespace mok
