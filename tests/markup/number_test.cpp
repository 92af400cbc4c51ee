// The number literal readers, both syntaxes side by side over one table.
#include "prismel/markup/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace prismel {
namespace {

// One literal with the result expected from each reader, so that a row shows where the two
// syntaxes part: 017 is octal 15 for one and decimal 17 for the other.
struct NumberCase {
  const char* text;
  std::optional<double> full;   // parseNumber; nullopt = rejected
  // The trailing underscore is needed because short is a keyword.
  std::optional<double> short_; // parseShortNumber
};

// Hexadecimal values keep their low 32 bits and are read as signed: 0x123456789 becomes
// 0x23456789, and 0xFFFFFFFF becomes -1. The closing letter decides the base, so 1Bh is
// hexadecimal 27 while 1B is binary 1. parseShortNumber rejects these suffixes.
const NumberCase kCases[] = {
    {"", 0, 0},
    {"255", 255, 255},
    {"0xFF", 255, 255},
    {"0Xff", 255, 255},
    {"$FF", 255, 255},
    {"#ff", 255, 255},
    {"FFh", 255, std::nullopt},
    {"0FFh", 255, std::nullopt},
    {"1Bh", 27, std::nullopt},
    {"1B", 1, std::nullopt},
    {"2B", std::nullopt, std::nullopt},
    {"17o", 15, std::nullopt},
    {"17O", 15, std::nullopt},
    {"18o", std::nullopt, std::nullopt},
    {"017", 15, 17},
    {"0", 0, 0},
    {"09", std::nullopt, 9},
    {"101b", 5, std::nullopt},
    {"102b", std::nullopt, std::nullopt},
    {"12d", 12, std::nullopt},
    {"0.5", 0.5, 0.5},
    {"05.5", 5.5, 5.5},
    {"0.25", 0.25, 0.25},
    {".5", 0.5, 0.5},
    {"1e3", 1000, 1000},
    {"1E+3", 1000, 1000},
    {"15e-1", 1.5, 1.5},
    {"1e", 1, 1},
    {"1e5h", 485, std::nullopt},
    {"0x123456789", 591751049, 591751049},
    {"0xFFFFFFFF", -1, -1},
    {"80000000h", -2147483648.0, std::nullopt},
    {"0x", 0, 0},
    {"$", 0, 0},
    {"0xFG", std::nullopt, std::nullopt},
    // only the last 11 octal digits count, and the 33rd bit falls off
    {"777777777777o", -1, std::nullopt},
    {"-5", std::nullopt, std::nullopt},
    {"+5", std::nullopt, std::nullopt},
    {" 5", std::nullopt, std::nullopt},
    {"5 ", std::nullopt, std::nullopt},
    {"1.2.3", std::nullopt, std::nullopt},
    {"1e5e3", std::nullopt, std::nullopt},
    {"1e+-3", std::nullopt, std::nullopt},
    {"0x1Fh", std::nullopt, std::nullopt},
};

// Checks both halves of a reader's contract: on success it returns 1 and stores the value, on
// rejection it returns 0 and leaves the output alone.
void expectReader(int (*reader)(const char*, double*), const char* text,
                  const std::optional<double>& want, const char* which) {
  // No row of the table expects this value, so finding it afterwards means that nothing was
  // stored.
  const double sentinel = 12345.678;
  double out = sentinel;
  const int result = reader(text, &out);
  if (want) {
    EXPECT_EQ(result, 1) << which << " \"" << text << "\"";
    EXPECT_DOUBLE_EQ(out, *want) << which << " \"" << text << "\"";
  } else {
    EXPECT_EQ(result, 0) << which << " \"" << text << "\"";
    // The comparison is exact, because a double that was not written cannot have changed at all.
    EXPECT_EQ(out, sentinel) << which << " wrote on rejecting \"" << text << "\"";
  }
}

TEST(Number, NotationsOfBothReaders) {
  for (const NumberCase& c : kCases) {
    expectReader(parseNumber, c.text, c.full, "parseNumber");
    expectReader(parseShortNumber, c.text, c.short_, "parseShortNumber");
  }
}

TEST(Number, VeryLongDigitRunsStayFinite) {
  // Leading zeros in front of a huge exponent and a long fraction must not turn into NaN.
  std::string zeros(400, '0');
  double out = -1;
  ASSERT_EQ(parseShortNumber((zeros + "7").c_str(), &out), 1);
  EXPECT_EQ(out, 7);
  // The value is 5e-401, far below the smallest double, so it has to come out as 0.
  ASSERT_EQ(parseShortNumber(("0." + zeros + "5").c_str(), &out), 1);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(parseShortNumber(("1." + std::string(400, '5')).c_str(), &out), 1);
  // The expected constant is cut after ten decimals, which puts it about 6e-11 off; the tolerance
  // covers that.
  EXPECT_NEAR(out, 1.5555555555, 1e-9);
  // Zero times an infinite power of ten would be NaN, so a zero mantissa needs care.
  ASSERT_EQ(parseShortNumber("0e999999", &out), 1);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(parseShortNumber("1e-999999", &out), 1);
  EXPECT_EQ(out, 0);
  // A value too large for a double is still accepted and becomes infinity.
  ASSERT_EQ(parseShortNumber("1e999999", &out), 1);
  EXPECT_TRUE(std::isinf(out));
  // Here 400 nines overflow while the exponent underflows, and infinity times zero would be NaN.
  // Just that outcome is ruled out.
  ASSERT_EQ(parseShortNumber((std::string(400, '9') + "e-999999").c_str(), &out), 1);
  EXPECT_FALSE(std::isnan(out));
}

}  // namespace
}  // namespace prismel
