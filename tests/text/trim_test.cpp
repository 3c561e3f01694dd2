// Trailing blanks off: only blanks go, and only at the end.
#include "text/trim.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
