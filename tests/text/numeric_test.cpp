/*
 * Checks how numbers are read from the front of a text and fitted to 16 or 32 bits. NumericValue16
 * and NumericValue32 round halves to even and throw DosError 6 when the result does not fit, the
 * Clamped forms stop at the type's limit instead, and NumericValueRaw keeps the fraction.
 */
#include "text/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/dos_error.h"

namespace gatewright {
namespace {

struct Case {
  const char* text;
  int32_t value;
};

TEST(NumericValueTest, ReadsTheLeadingNumberAndRoundsHalvesToEven) {
  // Both widths read this table, so each value must fit 16 bits. The last entry would become
  // 32767.5 as a double and round to 32768, so it must be judged by its digits.
  const Case cases[] = {
      {"12", 12},
      {"FD", 0},
      {"", 0},
      {"1:", 1},
      {"2400 BAUD", 2400},
      {"COM1", 0},
      {"  +7", 7},
      {"\t-3", -3},
      {"-", 0},
      {"- 5", 0},
      {".5", 0},
      {"1.5", 2},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-3.5", -4},
      {"2.51", 3},
      {"2.4999", 2},
      {"2.50000", 2},
      {"0.5", 0},
      {"7.", 7},
      {"1.5.9", 2},
      {"32767.4", 32767},
      {"-32768", -32768},
      {"00042", 42},
      {"12abc", 12},
      {"1e3", 1},
      {"32767.4999999999999999", 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(NumericValue32(c.text), c.value);
    EXPECT_EQ(NumericValue16(c.text), c.value);
  }
}

TEST(NumericValueTest, ValueThatDoesNotFitIsOverflow) {
  struct Overflow {
    const char* text;
    bool fits32;
  };
  // The range is checked after rounding: 32767.5 goes to the even 32768 and -32768.6 to -32769,
  // each one step outside 16 bits.
  const Overflow cases[] = {
      {"32767.5", true},     {"32768", true},
      {"-32768.6", true},    {"-32769", true},
      {"2147483648", false}, {"-2147483649", false},
      {"4294967295", false}, {"99999999999999999999999999", false},
  };
  for (const Overflow& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      NumericValue16(c.text);
      ADD_FAILURE() << "no overflow for int16";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 6);
    }
    if (c.fits32) {
      EXPECT_NO_THROW(NumericValue32(c.text));
    } else {
      try {
        NumericValue32(c.text);
        ADD_FAILURE() << "no overflow for int32";
      } catch (const DosError& e) {
        EXPECT_EQ(e.number, 6);
      }
    }
  }
  // The fraction rounds away, so the largest value still fits.
  EXPECT_EQ(NumericValue32("2147483647.4"), 2147483647);
  EXPECT_EQ(NumericValue32("-2147483648"), INT32_MIN);
}

TEST(NumericValueTest, ClampedValuesStopAtTheTypeLimits) {
  EXPECT_EQ(ClampedValue16("4294967295"), 32767);
  EXPECT_EQ(ClampedValue32("4294967295"), INT32_MAX);
  EXPECT_EQ(ClampedValue16("-99999"), -32768);
  EXPECT_EQ(ClampedValue32("-99999999999999999999"), INT32_MIN);
  EXPECT_EQ(ClampedValue16("32767.5"), 32767);
  EXPECT_EQ(ClampedValue16("  2.5 min"), 2);
}

TEST(NumericValueTest, RawValueKeepsTheFraction) {
  EXPECT_DOUBLE_EQ(NumericValueRaw("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(NumericValueRaw(" -0.25x"), -0.25);
  EXPECT_DOUBLE_EQ(NumericValueRaw("COM1"), 0.0);
  EXPECT_DOUBLE_EQ(NumericValueRaw("19.95"), 19.95);
  // 400 nines are beyond a double's range; the check accepts infinity or a very large finite
  // value.
  EXPECT_GT(NumericValueRaw(std::string(400, '9')), 1e300);
  EXPECT_EQ(NumericValueRaw("0." + std::string(400, '0') + "1"), 0.0);
}

TEST(NumericValueTest, RoundHalfEvenOnDoubles) {
  const struct {
    double in, out;
  } cases[] = {{0.5, 0},   {1.5, 2}, {2.5, 2}, {-0.5, 0},  {-1.5, -2},
               {-2.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7}};
  for (const auto& c : cases) {
    // A result of -0.0 for -0.5 would pass as well, since it compares equal to 0.
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RoundHalfEven(c.in), c.out);
  }
}

}  // namespace
}  // namespace gatewright
