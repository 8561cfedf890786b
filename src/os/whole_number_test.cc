#include "os/whole_number.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

TEST(WholeNumber, DigitsOnlyWithinTheirCount) {
  const struct {
    const char* text;
    std::size_t max_digits;
    std::optional<unsigned long long> value;
  } cases[] = {
      {"0", 1, 0},
      {"007", 3, 7},
      {"1234", 4, 1234},
      {"12345", 4, std::nullopt},  // one digit too many
      {"", 4, std::nullopt},
      {"-1", 4, std::nullopt},
      {"+1", 4, std::nullopt},
      {" 1", 4, std::nullopt},
      {"1 ", 4, std::nullopt},
      {"1a", 4, std::nullopt},
      {"4294967295", 10, 4294967295ULL},
      {"9999999999999999999", 19, 9999999999999999999ULL},
      // A twentieth digit is refused whatever the count allows, rather than wrapping round.
      {"18446744073709551616", 20, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_number(c.text, c.max_digits), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace mok
