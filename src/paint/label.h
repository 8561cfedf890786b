// The buffer of a marker label: the option parser fills it, the painter expands its date token
// and draws it.
#pragma once

namespace mok {

constexpr int label_size = 128;  // at most 127 bytes of text and a NUL

}  // namespace mok
