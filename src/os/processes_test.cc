/*
 * Checks the reading of /proc without needing a real terminal: device numbers and stat lines are
 * given directly, and descriptors are laid out in a temporary folder passed in place of /proc.
 */
#include "os/processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "temp_dir.h"

namespace mok {
namespace {

// Only major 136 gives an index; other majors give nothing, whatever their minor.
TEST(Processes, ThePseudoTerminalsIndex) {
  EXPECT_EQ(pts_index(makedev(136, 5)), 5u);
  EXPECT_EQ(pts_index(makedev(136, 256)), 256u) << "the index is the whole minor number";
  EXPECT_EQ(pts_index(makedev(5, 0)), std::nullopt) << "/dev/tty";
  EXPECT_EQ(pts_index(makedev(4, 1)), std::nullopt) << "a virtual console";
}

// Which terminals' master side a process holds, from a folder laid out as /proc is: its
// descriptors' links and their fdinfo.
TEST(Processes, ThePseudoTerminalsAProcessHoldsTheMasterOf) {
  struct descriptor {
    const char* target;
    const char* info;  // nullptr: no fdinfo
  };
  const auto info = [](const char* index) {
    return std::string("pos:\t0\nflags:\t02100002\nmnt_id:\t24\nino:\t85\ntty-index:\t") + index +
           "\n";
  };
  // The cases keep only pointers into these strings, so they must outlive the table.
  const std::string five = info("5"), fifty_six = info("56"), also_five = info("5");
  struct test_case {
    const char* name;
    std::vector<descriptor> fds;
    bool held;
  };
  // The text searched for is the key, the index and the line end, so 5 does not match 56; it must
  // also start a line, which rules out xtty-index.
  const test_case cases[] = {
      {"/dev/ptmx", {{"/dev/ptmx", five.c_str()}}, true},
      {"the devpts instance's own ptmx", {{"/dev/pts/ptmx", five.c_str()}}, true},
      {"the second of several",
       {{"/dev/null", nullptr},
        {"/dev/ptmx", fifty_six.c_str()},
        {"socket:[4242]", nullptr},
        {"/dev/ptmx", also_five.c_str()}},
       true},
      {"another index whose digits begin alike", {{"/dev/ptmx", fifty_six.c_str()}}, false},
      {"the terminal side, not the master", {{"/dev/pts/5", five.c_str()}}, false},
      {"a ptmx without fdinfo", {{"/dev/ptmx", nullptr}}, false},
      {"a kernel that gives no index", {{"/dev/ptmx", "pos:\t0\nflags:\t02\n"}}, false},
      {"a longer name for the key", {{"/dev/ptmx", "xtty-index:\t5\n"}}, false},
      {"no descriptors", {}, false},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so that no descriptor of an earlier one is found.
    const testing::temp_dir proc;
    ASSERT_EQ(::mkdir(proc.file("321").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(proc.file("321/fd").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(proc.file("321/fdinfo").c_str(), 0700), 0);
    for (std::size_t i = 0; i < c.fds.size(); ++i) {
      const std::string fd = std::to_string(i + 3);
      // The targets need not exist: the link's text is read, never followed.
      ASSERT_EQ(::symlink(c.fds[i].target, proc.file("321/fd/" + fd).c_str()), 0);
      if (c.fds[i].info) testing::write_file(proc.file("321/fdinfo/" + fd), c.fds[i].info);
    }
    EXPECT_EQ(holds_pty_master(proc.path(), 321, 5), c.held);
    EXPECT_FALSE(holds_pty_master(proc.path(), 322, 5)) << "no such process";
  }
  EXPECT_FALSE(holds_pty_master("/nonexistent", 321, 5));
  // Pid 0 is refused before any folder is opened.
  EXPECT_FALSE(holds_pty_master("/proc", 0, 5));
}

// The terminal is the fifth field after the name, the state being the first. 34826 is 136 * 256 +
// 10, so major 136, minor 10. In the split minor, 0x3 << 20 shifted right by 12 gives 0x300, which
// joins the low byte 0x12 as 0x312.
TEST(Processes, TheControllingTerminalField) {
  // A name may hold blanks and parentheses (tmux calls its client "tmux: client").
  EXPECT_EQ(tty_of_stat_line("32521 (tmux: client) S 16943 32521 32521 34826 32521 4194560"),
            makedev(136, 10));
  EXPECT_EQ(tty_of_stat_line("7 (a) b) (c) S 1 7 7 34817 7"), makedev(136, 1));
  // The fifth field is 0 here, which stands for no terminal.
  EXPECT_EQ(tty_of_stat_line("9 (kworker) S 2 0 0 0 -1"), std::nullopt) << "no terminal";
  // Minor numbers past 255 keep their high bits above the major's.
  EXPECT_EQ(
      tty_of_stat_line("5 (sh) S 1 5 5 " + std::to_string((136 << 8) | 0x12 | (0x3 << 20)) + " 5"),
      makedev(136, 0x312));
  EXPECT_EQ(tty_of_stat_line("garbage"), std::nullopt);
  // With nothing after the name there are no digits to convert, so no number comes back.
  EXPECT_EQ(tty_of_stat_line("1 (x)"), std::nullopt);
}

}  // namespace
}  // namespace mok
