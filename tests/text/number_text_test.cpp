// Number texts: the general number format and the reading of numbers from
// drop files, options and store texts.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace text;

namespace {

// The value is a float, so a literal such as 0.07f is already rounded to single precision before
// NumberText widens it to double.
struct SingleCase {
  float value;
  const char* text;
};

// The cases stand on both sides of the switch to exponent form. 1e-7f needs six zeros and one
// digit, which just fills the seven places; 1.0f / 300.0f needs two zeros and seven digits, nine
// places, and so gets an exponent.
TEST(NumberText, SingleTable) {
  const SingleCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.5f, " 1.5"},
      {-1.5f, "-1.5"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {12.5f, " 12.5"},
      {0.07f, " .07"},
      {1234.56f, " 1234.56"},
      {19.99f, " 19.99"},
      {32000.0f, " 32000"},
      {100.0f, " 100"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {1e7f, " 1E+07"},
      {-1e7f, "-1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {0.001f, " .001"},
      {1.0f / 300.0f, " 3.333333E-03"},
      {1e-30f, " 1E-30"},
      {3.4e38f, " 3.4E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

struct DoubleCase {
  double value;
  const char* text;
};

// The same switch at 16 places: 1e-16 takes 15 zeros and one digit and stays fixed, while 1e-17
// would take 17.
TEST(NumberText, DoubleTable) {
  const DoubleCase cases[] = {
      {0.0, " 0"},
      {0.1, " .1"},
      {-2.25, "-2.25"},
      {1.0 / 3.0, " .3333333333333333"},
      {123456789.0, " 123456789"},
      {1e15, " 1000000000000000"},
      {1e16, " 1E+16"},
      {1234567.5, " 1234567.5"},
      {1e300, " 1E+300"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1E-17"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberTextDouble(c.value), c.text) << c.value;
}

TEST(NumberText, TrimmedDropsOnlyTheSignPlace) {
  EXPECT_EQ(NumberTextTrimmed(12.5f), "12.5");
  EXPECT_EQ(NumberTextTrimmed(0.07f), ".07");
  EXPECT_EQ(NumberTextTrimmed(-1.5f), "-1.5");
}

// These values must be answered before the digits are split, since their printf text has no 'e'
// for that loop to stop at.
TEST(NumberText, NotANumberNeverCrashes) {
  EXPECT_EQ(NumberText(std::numeric_limits<float>::quiet_NaN()), " NaN");
  EXPECT_EQ(NumberTextDouble(-std::numeric_limits<double>::infinity()), "-Inf");
}

struct ValueCase {
  const char* text;
  double value;
};

// An exponent letter counts only with a digit after it, so "2E+" reads as 2. A bare "&" means
// octal: "&17" is 1 * 8 + 7 = 15, and "&O9" stops at once with 0.
TEST(NumberValue, Table) {
  const ValueCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"12.5", 12.5},
      {"   42", 42},
      {"\t7", 7},
      {"-7", -7},
      {"+3", 3},
      {"-", 0},
      {".", 0},
      {".5", 0.5},
      {"3.5xyz", 3.5},
      {"12 34", 12},
      {"19200 BAUD,N,8,1", 19200},
      {"1E3", 1000},
      {"1.5D2", 150},
      {"2.5e-1", 0.25},
      {"2E", 2},
      {"2E+", 2},
      {"2EX", 2},
      {"&H3E8", 1000},
      {"&h2f8", 760},
      {"&HFFFF", 65535},
      {"&H3E8 IRQ=4", 1000},
      {"&H", 0},
      {"&HZZ", 0},
      {"&O17", 15},
      {"&17", 15},
      {"&O9", 0},
      {"COM2", 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NumberValue(c.text), c.value) << '"' << c.text << '"';
}

// 400 hexadecimal F digits overflow a double to infinity, which is then clamped to DBL_MAX.
TEST(NumberValue, HugeInputStaysFinite) {
  EXPECT_EQ(NumberValue("1E999"), DBL_MAX);
  EXPECT_EQ(NumberValue("-1E999"), -DBL_MAX);
  EXPECT_TRUE(std::isfinite(NumberValue("&H" + std::string(400, 'F'))));
  EXPECT_EQ(NumberValue("1E-999"), 0);
}

// Texts are compared, not floats, because seven digits can lose part of the value: 12345678 is
// written 1.234568E+07 and reads back as 12345680.
TEST(NumberValue, ReadsWhatNumberTextWrites) {
  const float prices[] = {12.5f, 0.07f, 1234.56f, 19.99f, -3.25f, 12345678.0f};
  for (float price : prices) {
    EXPECT_EQ(NumberText(static_cast<float>(NumberValue(NumberText(price)))), NumberText(price));
  }
}

}  // namespace
