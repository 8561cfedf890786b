#include "os/run_program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>

namespace mok {
namespace {

using std::chrono::milliseconds;

TEST(RunProgram, WhatAProgramPrintsOrNothing) {
  std::string thousand;
  while (thousand.size() < 1000) thousand += "y\n";
  struct test_case {
    const char* name;
    std::vector<std::string> argv;
    std::optional<std::string> out;
  };
  const test_case cases[] = {
      {"its output", {"echo", "hello"}, "hello\n"},
      {"arguments as they are, no shell between", {"printf", "%s", "a b;$c *"}, "a b;$c *"},
      {"nothing printed", {"true"}, ""},
      {"a failure", {"sh", "-c", "echo partial; exit 3"}, std::nullopt},
      {"killed by a signal", {"sh", "-c", "kill -9 $$"}, std::nullopt},
      {"no such program", {"mok-no-such-program"}, std::nullopt},
      {"no program at all", {}, std::nullopt},
      {"more than the bound", {"sh", "-c", "yes | head -c 5000"}, std::nullopt},
      {"just the bound", {"sh", "-c", "yes | head -c 1000"}, thousand},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_program(c.argv, milliseconds(5000), 1000), c.out);
  }
}

// A program that does not end, prints without end, or leaves its output open to a process of
// its own is given up at the deadline and reaped; the bound checked is a wide one around it.
TEST(RunProgram, NeverWaitsPastItsDeadline) {
  const std::vector<std::string> hangs[] = {
      {"sleep", "30"},
      {"sh", "-c", "sleep 30 & echo started"},
      {"sh", "-c", "trap '' TERM; while :; do sleep 1; done"},
  };
  for (const auto& argv : hangs) {
    SCOPED_TRACE(argv.back());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_program(argv, milliseconds(300), 1000), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));
  }
  // Endless output stops at the bound, long before the deadline.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_program({"yes"}, milliseconds(20000), 1000), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
  // Nothing is left behind to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace mok
