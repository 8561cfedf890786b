/*
 * Checks the background messages by reading them back. remote_messages cuts the bytes into JSON
 * texts, and json_value picks single values out of them with a regular expression. The tests
 * compare those values and join the decoded chunks to see that the picture comes out whole.
 */
#include "terminal/kitty/kitty_background.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base64.h"

namespace mok {
namespace {

// The remote-control messages in bytes, each the JSON between its introducer and terminator.
std::vector<std::string> remote_messages(const std::string& bytes) {
  std::vector<std::string> out;
  const std::string start = "\x1bP@kitty-cmd";
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Messages must stand back to back: at is the start of the bytes or just past a terminator, so
    // a stray byte between two messages fails here.
    EXPECT_EQ(bytes.compare(at, start.size(), start), 0) << "at " << at;
    const std::size_t end = bytes.find("\x1b\\", at);
    if (end == std::string::npos) break;
    out.push_back(bytes.substr(at + start.size(), end - at - start.size()));
    at = end + 2;
  }
  return out;
}

// The string value of a key in one message's JSON, or "null" where the value is null.
std::string json_value(const std::string& json, const std::string& key) {
  // The quotes and colon around the key keep "match" from finding "match_window". A string is read
  // up to the next quote, so escaped quotes are not understood.
  const std::regex value("\"" + key + "\":(null|true|false|\"([^\"]*)\")");
  std::smatch m;
  // Told apart from "null" and from an empty string, both of which the tests expect elsewhere. A
  // value of another kind, such as a number or an array, also ends here.
  if (!std::regex_search(json, m, value)) return "(absent)";
  // The second group has matched even for an empty string, so "" comes back without its quotes.
  return m[2].matched ? m[2].str() : m[1].str();
}

TEST(KittyBackground, BackgroundIsSentInChunksOfAtMost512Bytes) {
  struct test_case {
    std::size_t png_size;
    const char* window;
    bool no_response;
    std::size_t messages;
  };
  // The sizes take a partial last chunk, a chunk filled exactly, which must bring no extra
  // message, and a tiny picture with no window named.
  const test_case cases[] = {
      {1300, "id:7", false, 4},  // 512 + 512 + 276, then the end
      {512, "id:7", false, 2},
      {3, "", true, 2},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.png_size);
    std::vector<uint8_t> png(c.png_size);
    // i * 13 alone repeats every 256 bytes, which would make both full chunks of 512 alike; i /
    // 100 makes a swapped or repeated chunk show.
    for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<uint8_t>(i * 13 + i / 100);
    const std::vector<std::string> messages =
        remote_messages(kitty_background_messages(png, c.window, "mok-1-2", c.no_response));
    ASSERT_EQ(messages.size(), c.messages);
    std::string decoded;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const std::string& m = messages[i];
      EXPECT_EQ(json_value(m, "cmd"), "set-background-image");
      EXPECT_NE(m.find("\"version\":[0,26,5]"), std::string::npos);
      EXPECT_EQ(json_value(m, "no_response"), c.no_response ? "true" : "false");
      EXPECT_EQ(json_value(m, "async"), "mok-1-2");
      EXPECT_EQ(json_value(m, "layout"), "clamped");
      EXPECT_EQ(json_value(m, "configured"), "false");
      EXPECT_EQ(json_value(m, "all"), "false");
      // kitty 0.26 reads the window from match_window, later ones from match.
      EXPECT_EQ(json_value(m, "match"), *c.window ? c.window : "null");
      EXPECT_EQ(json_value(m, "match_window"), *c.window ? c.window : "(absent)");
      // Decoded message by message, since each chunk may end in its own padding.
      const auto bytes = testing::decode_base64(json_value(m, "data"));
      ASSERT_TRUE(bytes) << "not base64: " << json_value(m, "data");
      const std::string& chunk = *bytes;
      if (i + 1 < messages.size()) {
        // Empty data ends the image, so only the last message may have it.
        EXPECT_GT(chunk.size(), 0u);
        EXPECT_LE(chunk.size(), 512u);
      } else {
        EXPECT_EQ(json_value(m, "data"), "");  // the end of the image
      }
      decoded += chunk;
    }
    EXPECT_EQ(decoded, std::string(png.begin(), png.end()));
  }
}

TEST(KittyBackground, BackgroundRemoval) {
  const std::vector<std::string> messages =
      remote_messages(kitty_background_removal("id:12", false));
  // A removal is one message, with no closing one after it.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(json_value(messages[0], "data"), "-");
  EXPECT_EQ(json_value(messages[0], "match_window"), "id:12");
  EXPECT_EQ(json_value(messages[0], "no_response"), "false");
}

}  // namespace
}  // namespace mok
