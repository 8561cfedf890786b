#include "os/fresh_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace mok {
namespace {

// The pages are made, never changed: fresh memory stays zero and written memory keeps its
// bytes, whatever the start's alignment and the length (parts of pages at either end, less than
// a page, nothing).
TEST(FreshPages, MakingThePagesChangesNoByte) {
  constexpr std::size_t size = 256 * 1024 + 100;
  struct free_memory {
    void operator()(void* p) const { std::free(p); }
  };
  const std::unique_ptr<unsigned char, free_memory> fresh(
      static_cast<unsigned char*>(std::calloc(1, size)));
  ASSERT_NE(fresh, nullptr);
  make_pages_now(fresh.get(), size);
  for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(fresh.get()[i], 0) << i;

  const std::unique_ptr<unsigned char, free_memory> written(
      static_cast<unsigned char*>(std::malloc(size)));
  ASSERT_NE(written, nullptr);
  for (std::size_t i = 0; i < size; ++i) written.get()[i] = static_cast<unsigned char>(i * 7 + 1);
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{4095}}) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{10}, size - offset}) {
      make_pages_now(written.get() + offset, length);
    }
  }
  for (std::size_t i = 0; i < size; ++i) {
    ASSERT_EQ(written.get()[i], static_cast<unsigned char>(i * 7 + 1)) << i;
  }
}

}  // namespace
}  // namespace mok
