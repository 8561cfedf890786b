// Holding back the signals that would end the run while files are half made, so that none can
// leave a temporary file behind or a file without the one that goes with it.
#pragma once

#include <csignal>

namespace mok {

// While it lives, every signal that can be held back is, so that one that would end the run
// arrives only once it is gone.  SIGXFSZ is ignored instead: a write past the file-size limit
// then fails with EFBIG and is reported like a full disk.  The process's own faults (SIGSEGV
// and the like) are not held, since the kernel delivers them regardless.  Holders nest: the
// outermost one's end lets the signals through.
class signals_held {
 public:
  signals_held();
  ~signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  bool masked_ = false;
  bool ignoring_ = false;
  sigset_t saved_mask_{};
  struct sigaction saved_xfsz_ {};
};

}  // namespace mok
