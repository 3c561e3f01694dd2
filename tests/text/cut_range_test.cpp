// Cutting a range out of a text, positions outside it included.
#include "text/cut_range.h"

#include <gtest/gtest.h>

namespace {

TEST(CutRange, Table) {
  struct Case {
    const char* text;
    int first, last;
    const char* result;
  } cases[] = {
      {"ABCDEF", 2, 3, "ADEF"},   {"ABCDEF", 1, 3, "DEF"}, {"ABCDEF", 0, 2, "CDEF"},
      {"ABCDEF", -4, 1, "BCDEF"}, {"ABCDEF", 4, 6, "ABC"}, {"ABCDEF", 4, 99, "ABC"},
      {"ABCDEF", 7, 8, "ABCDEF"}, {"ABCDEF", 1, 6, ""},    {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::CutRange(c.text, c.first, c.last), c.result) << c.first << ".." << c.last;
  }
}

}  // namespace
