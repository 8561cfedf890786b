/*
 * Takes the escape sequences that place or delete a picture apart again and checks their pieces.
 * graphics_commands splits the output into control keys and payloads; the tests then compare the
 * keys, the chunk sizes and, with the payloads joined, the decoded picture.
 */
#include "terminal/cell_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base64.h"

namespace mok {
namespace {

// The escape sequences of one placement, split into their control keys and payloads.
struct chunk {
  std::string keys, payload;
};
// Bytes between sequences, such as the cursor moves, are skipped. A command without ';', like the
// delete, gets an empty payload.
std::vector<chunk> graphics_commands(const std::string& bytes) {
  std::vector<chunk> out;
  std::size_t at = 0;
  while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
    const std::size_t end = bytes.find("\x1b\\", at);
    const std::string body = bytes.substr(at + 3, end - at - 3);
    const std::size_t semi = body.find(';');
    out.push_back({body.substr(0, semi), semi == std::string::npos ? "" : body.substr(semi + 1)});
    at = end + 2;
  }
  return out;
}

TEST(CellPlacement, PlacementIsChunkedAndDecodesToThePng) {
  std::vector<uint8_t> png(10000);
  // i * 7 alone repeats every 256 bytes, and a full chunk holds 3072 bytes, twelve such periods,
  // so all full chunks would be alike. i / 300 shifts the pattern, so that swapped or repeated
  // chunks show.
  for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<uint8_t>(i * 7 + i / 300);
  const std::string bytes = kitty_place_picture(png);

  // The cursor is saved, moved to the corner, and restored at the end.
  EXPECT_EQ(bytes.substr(0, 5),
            "\x1b"
            "7\x1b[H");
  EXPECT_EQ(bytes.substr(bytes.size() - 2),
            "\x1b"
            "8");

  const std::vector<chunk> commands = graphics_commands(bytes);
  ASSERT_EQ(commands.size(), 5u);  // a delete, then 13336 base64 bytes in four chunks
  EXPECT_EQ(commands[0].keys, "a=d,d=I,i=7171947,q=2");
  EXPECT_EQ(commands[1].keys, "a=T,f=100,i=7171947,c=80,r=25,z=-1073741825,C=1,q=2,m=1");
  EXPECT_EQ(commands[2].keys, "q=2,m=1");
  EXPECT_EQ(commands[3].keys, "q=2,m=1");
  EXPECT_EQ(commands[4].keys, "q=2,m=0");
  std::string payload;
  // Starts at 1 to leave out the delete. The 13336 characters make three full chunks of 4096 and a
  // last one of 1048.
  for (std::size_t i = 1; i < commands.size(); ++i) {
    EXPECT_LE(commands[i].payload.size(), 4096u);
    if (i + 1 < commands.size()) {
      EXPECT_EQ(commands[i].payload.size(), 4096u);
    }
    payload += commands[i].payload;
  }
  EXPECT_EQ(testing::decode_base64(payload), std::string(png.begin(), png.end()));
}

TEST(CellPlacement, ASmallPictureIsOneChunk) {
  const std::vector<uint8_t> png = {1, 2, 3};
  const std::vector<chunk> commands = graphics_commands(kitty_place_picture(png));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_NE(commands[1].keys.find("a=T,"), std::string::npos);
  // The only chunk is both first and last, so it carries the placement's keys and m=0 together.
  EXPECT_EQ(commands[1].keys.substr(commands[1].keys.size() - 3), "m=0");
}

TEST(CellPlacement, DeleteRemovesThePicturesImage) {
  EXPECT_EQ(kitty_delete_picture(), "\x1b_Ga=d,d=I,i=7171947,q=2\x1b\\");
}

}  // namespace
}  // namespace mok
