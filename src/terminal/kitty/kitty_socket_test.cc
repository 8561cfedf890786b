/*
 * Runs kitty_connection and kitty_remote_request against a fake kitty listening on a real socket,
 * whose part in each test is a function that gets the connection's descriptor. The tests cover
 * what an answer means, how its bytes may arrive, what happens when the limit passes or no socket
 * is there, and whom the kernel names as the listener. Sockets with a path live in a temporary
 * directory of their own, so none is left for a later test to meet.
 */
#include "terminal/kitty/kitty_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fake_kitty.h"
#include "temp_dir.h"

namespace mok {
namespace {

using std::chrono::milliseconds;
using testing::fake_kitty;

TEST(KittySocket, WhatAnAnswerSays) {
  // Spaces around the colon and further members change nothing. The string "true" is not the
  // boolean, and a missing "ok" or an empty text is a refusal too: text that cannot be read as a
  // yes never comes back as none.
  const std::pair<const char*, kitty_answer> cases[] = {
      {"{\"ok\": true}", kitty_answer::accepted},
      {"{\"ok\":true}", kitty_answer::accepted},
      {"{\"ok\" :\n true, \"data\": 1}", kitty_answer::accepted},
      {"{\"ok\": false, \"error\": \"Remote control is disabled\"}", kitty_answer::refused},
      {"{\"ok\": \"true\"}", kitty_answer::refused},
      {"{\"error\": \"x\"}", kitty_answer::refused},
      {"", kitty_answer::refused},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(read_kitty_answer(json), expected) << json;
}

// Writes in one call and takes a short write as a failure, which suits answers of a few dozen
// bytes. A fatal assertion needs a function returning void, and it ends only this helper, not the
// caller.
void say(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Two whole messages in one string, as a picture sent in chunks would be; kitty's answer to the
// last one is the one waited for.
const std::string messages =
    "\x1bP@kitty-cmd{\"payload\":{\"data\":\"AAAA\"}}\x1b\\"
    "\x1bP@kitty-cmd{\"payload\":{\"data\":\"\"}}\x1b\\";

TEST(KittySocket, AnswersOfKitty) {
  struct test_case {
    const char* name;
    std::vector<std::string> answer;  // written one after another
    kitty_answer expected;
  };
  // The pieces cut the answer inside its opening and between the two bytes of its terminator, so a
  // reader that looks for either within a single read fails here. JSON that is complete but lacks
  // the terminator still counts as none.
  const test_case cases[] = {
      {"accepted", {"\x1bP@kitty-cmd{\"ok\": true}\x1b\\"}, kitty_answer::accepted},
      {"accepted in pieces",
       {"\x1bP@kit", "ty-cmd{\"ok\":", " true}\x1b", "\\"},
       kitty_answer::accepted},
      {"refused",
       {"\x1bP@kitty-cmd{\"ok\": false, \"error\": \"Remote control is disabled\"}\x1b\\"},
       kitty_answer::refused},
      {"no answer", {}, kitty_answer::none},
      {"an answer never finished", {"\x1bP@kitty-cmd{\"ok\": true}"}, kitty_answer::none},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::temp_dir dir;
    const std::string path = dir.file("kitty-1");
    std::string received;
    {
      // The callback fills `received`, so the fake's life ends with this block, before the string
      // is compared.
      fake_kitty kitty(path, [&](int fd) {
        received = fake_kitty::read_messages(fd);
        for (const std::string& piece : c.answer) {
          say(fd, piece);
          // The pause makes it likely that each piece arrives in a read of its own; four of them
          // take about 8 ms of the 300 allowed.
          std::this_thread::sleep_for(milliseconds(2));
        }
      });
      EXPECT_EQ(kitty_remote_request("unix:" + path, messages, milliseconds(300)), c.expected);
    }
    // Holds for every case: both messages arrive byte for byte, whatever kitty answers.
    EXPECT_EQ(received, messages);
  }
}

// Only a kitty that took the connection and gave no answer before the limit counts as one that
// waited it out: one that closes at once has said no, and the run says nothing of a wait.
TEST(KittySocket, WhetherTheLimitRanOut) {
  struct test_case {
    const char* name;
    std::function<void(int)> serve;
    bool waited_out;
  };
  // In the last case the callback returns without closing anything, and the connection has to stay
  // open after that for the limit to be what ends the wait.
  const test_case cases[] = {
      {"answers",
       [](int fd) {
         fake_kitty::read_messages(fd);
         say(fd, "\x1bP@kitty-cmd{\"ok\": true}\x1b\\");
       },
       false},
      {"closes without an answer",
       [](int fd) {
         // Reading everything first lets the sending succeed, so it is the closed connection that
         // ends the wait for an answer.
         fake_kitty::read_messages(fd);
         ::shutdown(fd, SHUT_RDWR);
       },
       false},
      {"never answers", [](int fd) { fake_kitty::read_messages(fd); }, true},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both calls record whether the limit ran out, and each uses up its connection, so every turn
    // gets a new fake and a new connection.
    for (const bool whole_answer : {false, true}) {
      SCOPED_TRACE(whole_answer ? "answer" : "request");
      const testing::temp_dir dir;
      const std::string path = dir.file("kitty-4");
      fake_kitty kitty(path, c.serve);
      kitty_connection k("unix:" + path);
      if (whole_answer) {
        // The limit of 1024 bytes plays no part here, as the only JSON sent is 12 bytes long.
        k.answer(messages, milliseconds(300), 1024);
      } else {
        k.request(messages, milliseconds(300));
      }
      EXPECT_EQ(k.waited_out(), c.waited_out);
    }
  }
}

// However kitty behaves, the request ends by its deadline; the bound checked here is a wide one
// around it, against a request that hangs.
TEST(KittySocket, NeverWaitsPastItsLimit) {
  const testing::temp_dir dir;
  const std::string path = dir.file("kitty-2");
  // More than the socket's buffers hold, to a kitty that never reads.
  const std::string huge(8 * 1024 * 1024, 'x');
  // With nothing read at the other end the send stalls once the buffers are full, so this tests
  // the deadline while writing, not while waiting for an answer.
  fake_kitty kitty(path, [](int) {});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kitty_remote_request("unix:" + path, huge, milliseconds(200)), kitty_answer::none);
  // Fifteen times the limit of 200 ms, so that a slow machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(KittySocket, NoSocketToTalkTo) {
  const testing::temp_dir dir;
  testing::write_file(dir.file("not-a-socket"), "");
  // In turn: no file, a plain file, a directory, an empty path, another scheme, a path of 201
  // characters, which is more than a Unix socket address holds, and no address at all.
  for (const std::string& address :
       {"unix:" + dir.file("missing"), "unix:" + dir.file("not-a-socket"), "unix:" + dir.path(),
        std::string("unix:"), std::string("tcp:localhost:1"), "unix:/" + std::string(200, 'a'),
        std::string("")}) {
    EXPECT_EQ(kitty_remote_request(address, messages, milliseconds(200)), kitty_answer::none)
        << address;
  }
}

// Who listens: this test's own process, as the kernel saw it when the connection was made.
TEST(KittySocket, TheProcessAtTheOtherEnd) {
  const testing::temp_dir dir;
  const std::string path = dir.file("kitty-3");
  fake_kitty kitty(path, [](int fd) { fake_kitty::read_messages(fd); });
  const kitty_connection c("unix:" + path);
  ASSERT_TRUE(c.connected());
  const auto peer = c.listener();
  ASSERT_TRUE(peer);
  // The fake listens from within this process, so the pid is the test's own.
  EXPECT_EQ(peer->pid, ::getpid());
  EXPECT_EQ(peer->uid, ::geteuid());
  const kitty_connection none("unix:" + dir.file("missing"));
  EXPECT_FALSE(none.connected());
  EXPECT_FALSE(none.listener());
}

TEST(KittySocket, AnAbstractSocket) {
  // Abstract names have no file and are shared by the whole network namespace, so the pid keeps
  // test runs at the same time apart.
  const std::string name = "@mok-test-" + std::to_string(::getpid());
  fake_kitty kitty(name, [](int fd) {
    fake_kitty::read_messages(fd);
    say(fd, "\x1bP@kitty-cmd{\"ok\": true}\x1b\\");
  });
  EXPECT_EQ(kitty_remote_request("unix:" + name, messages, milliseconds(300)),
            kitty_answer::accepted);
}

}  // namespace
}  // namespace mok
