/*
 * Runs answer_from_child with real forked children and checks how each call ended, which bytes it
 * gave and that no child remains. A table covers children that end by themselves: whole answers,
 * one of them empty and one larger than a pipe holds, and children that answer too much, die, exit
 * or throw, which give failed and no bytes. A second test covers a child that never ends, and
 * bounds the time taken on both sides.
 */
#include "os/child_answer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace mok {
namespace {

using std::chrono::milliseconds;

// No child of this process is left unreaped.
bool no_child_left() {
  // waitpid gives 0 while a child still runs and a pid when it reaps one, so -1 with ECHILD is the
  // result that means none is left.
  return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ChildAnswer, WhatTheChildGivesOrNothing) {
  struct test_case {
    const char* name;
    std::function<std::string()> work;
    bool sigchld_ignored;
    child_answer::end how;
    std::string bytes;
  };
  const std::string large(300 * 1024, 'x');  // more than a pipe holds: read while it is written
  const test_case cases[] = {
      {"answers", [] { return std::string("\x01\x00\x02", 3); }, false, child_answer::end::answered,
       std::string("\x01\x00\x02", 3)},
      {"answers nothing", [] { return std::string(); }, false, child_answer::end::answered, ""},
      {"answers at length", [&] { return large; }, false, child_answer::end::answered, large},
      {"answers with SIGCHLD ignored", [] { return std::string("ok"); }, true,
       child_answer::end::answered, "ok"},
      {"longer than allowed", [] { return std::string(65, 'y'); }, false, child_answer::end::failed,
       ""},
      {"dies",
       []() -> std::string {
         ::raise(SIGKILL);
         return "never";
       },
       false, child_answer::end::failed, ""},
      {"dies with SIGCHLD ignored",
       []() -> std::string {
         ::raise(SIGKILL);
         return "never";
       },
       true, child_answer::end::failed, ""},
      {"exits without answering", []() -> std::string { ::_exit(0); }, false,
       child_answer::end::failed, ""},
      {"throws", []() -> std::string { throw 1; }, false, child_answer::end::failed, ""},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    // With SIGCHLD ignored the kernel reaps the child itself and waitpid fails with ECHILD, so the
    // outcome has to come from the frame alone.
    if (c.sigchld_ignored) std::signal(SIGCHLD, SIG_IGN);
    // The 65 'y' expect no bytes, so the limit stays 64 and their frame of 4 + 65 = 69 bytes
    // exceeds the 68 allowed.
    const child_answer a =
        answer_from_child(c.work, c.bytes.size() > 64 ? c.bytes.size() : 64, milliseconds(10000));
    std::signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(a.how, c.how);
    EXPECT_EQ(a.bytes, c.bytes);
    EXPECT_TRUE(no_child_left());
  }
}

// A child that never answers is given up at the deadline, killed and reaped; the bound checked
// is a wide one around the deadline, against a wait that hangs.
TEST(ChildAnswer, AChildThatNeverAnswersIsGivenUp) {
  const auto start = std::chrono::steady_clock::now();
  const child_answer a = answer_from_child(
      []() -> std::string {
        // pause returns after a signal handler has run, hence the loop.
        for (;;) ::pause();
      },
      64, milliseconds(200));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(a.how, child_answer::end::waited_out);
  EXPECT_EQ(a.bytes, "");
  EXPECT_GE(took, milliseconds(200));
  EXPECT_LT(took, milliseconds(3000));
  EXPECT_TRUE(no_child_left());
}

}  // namespace
}  // namespace mok
