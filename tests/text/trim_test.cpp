// Blanks off: only blanks go, and only at the ends.
#include "text/trim.h"

#include <gtest/gtest.h>

namespace {

// The NUL case passes its length explicitly, as a string built from the bare literal would end at
// the NUL.
TEST(TrimRight, DropsOnlyTrailingBlanks) {
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"A1    ", "A1"},
      {" a b ", " a b"},
      {std::string("a\0 ", 3), std::string("a\0", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(text::TrimRight(c.text), c.trimmed) << c.text;
}

// A tab is no blank here, so the leading one stays.
TEST(TrimBoth, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"   ", ""}, {"  a b  ", "a b"}, {"x", "x"}, {"\tx ", "\tx"},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(text::TrimBoth(text), result) << text;
}

}  // namespace
