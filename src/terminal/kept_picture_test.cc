#include "terminal/kept_picture.h"

#include <gtest/gtest.h>

#include "mok_process.h"

namespace mok {
namespace {

// A path that goes inside the terminal's escape sequence carries no byte the terminal would take
// as a control, in the locale's encoding, nor the ';' that would end the name there: such a
// folder is not escaped but not used, and no file is written.
TEST(KeptPicture, APathTheSequenceCannotCarryIsNotUsed) {
  testing::temp_dir dir;
  const struct {
    const char* folder;  // below dir
    locale_charset charset;
    bool kept;
  } cases[] = {
      {"plain", locale_charset::utf8, true},
      {"caf\xc3\xa9", locale_charset::utf8, true},  // é
      {"a;b", locale_charset::utf8, false},         // would end the name
      {"a\x1b"
       "b",
       locale_charset::utf8, false},                   // ESC
      {"a\x7f", locale_charset::utf8, false},          // DEL
      {"a\xc2\x9b", locale_charset::utf8, false},      // U+009B, CSI in UTF-8
      {"a\x9b", locale_charset::utf8, false},          // no UTF-8: a C1 byte on its own
      {"a\x9b", locale_charset::single_byte, false},   // CSI to an 8-bit terminal
      {"caf\xe9", locale_charset::single_byte, true},  // é in Latin-1
      {"\x83\x5c", locale_charset::shift_jis, true},   // a katakana pair
      {"a\x85", locale_charset::shift_jis, false},     // NEL where no pair is
  };
  for (const auto& c : cases) {
    const std::string folder = dir.file(c.folder);
    const std::optional<std::string> path = keep_picture(folder, {1, 2, 3}, c.charset);
    EXPECT_EQ(path.has_value(), c.kept) << c.folder;
    EXPECT_EQ(testing::read_file(folder + "/" + picture_file_name({1, 2, 3})).has_value(), c.kept)
        << c.folder;
  }
  EXPECT_FALSE(keep_picture("relative", {1}, locale_charset::utf8));
  EXPECT_FALSE(keep_picture("", {1}, locale_charset::utf8));
}

}  // namespace
}  // namespace mok
