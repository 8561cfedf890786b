// Work that may block for ever, such as a library call with no deadline of its own, done in a
// child process that can be given up on: the parent waits for its answer only until a deadline,
// then kills the child and goes on without it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace mok {

struct child_answer {
  enum class end {
    answered,    // the child gave its whole answer in time
    failed,      // it died, or ended without a whole answer
    waited_out,  // the deadline passed first; the child was killed
  };
  end how = end::failed;
  std::string bytes;  // the answer; empty unless answered
};

// Runs work in a forked child and gives what it returns, at most max_bytes, where the child gets
// it back within `limit`.  The child ends with _exit, running nothing of the parent's at its end;
// it is killed and reaped before this returns, whatever it did.  work runs in a copy of a process
// that may have other threads: it should need no lock another thread could have held.
child_answer answer_from_child(const std::function<std::string()>& work, std::size_t max_bytes,
                               std::chrono::milliseconds limit);

}  // namespace mok
