/*
 * Tests GFmt_Format, the printf-style formatter, in three ways. Calls that succeed must give the
 * exact text. Calls whose format and arguments disagree must fail, leave the output string
 * untouched and add a log entry. Results must never be cut. Integer conversions keep 32-bit
 * meanings for long, and exponents always have three digits.
 */
#include "Langm/fmt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Log/log.h"
#include "Log/log_p.h"
#include "support/testenv.h"

namespace {

// Seeds the output with "unchanged" so that a call which reports success but writes nothing still
// fails the comparison; the format text is streamed with a failing status to name the case.
std::string F(std::string_view format, const auto&... args) {
  std::string out = "unchanged";
  const Status st = GFmt_Format(&out, format, args...);
  EXPECT_EQ(st, STATUS_OK) << format;
  return out;
}

TEST(FmtTest, IntegersKeepThe32BitMeaningOfTheTexts) {
  EXPECT_EQ(F("%d items", 42), "42 items");
  // The zero flag pads after the sign: in %05d, -42 takes width 5 as "-", two zeros, then "42".
  EXPECT_EQ(F("[%5d|%-5d|%05d]", 42, 42, -42), "[   42|42   |-0042]");
  EXPECT_EQ(F("%+d % d %i", 7, 7, -3), "+7  7 -3");
  EXPECT_EQ(F("%.3d|%5.3d", 7, 7), "007|  007");
  EXPECT_EQ(F("%u", -1), "4294967295");
  // A long is printed as 32 bits, so -1L under %lu is 2^32-1, while long long under %llu gives
  // 2^64-1.
  EXPECT_EQ(F("%lu", -1L), "4294967295");
  EXPECT_EQ(F("%llu", -1LL), "18446744073709551615");
  EXPECT_EQ(F("%d", 4294967295u), "-1");
  EXPECT_EQ(F("%ld", 5000000000L), "5000000000");  // a value that needs more bits keeps them
  // %hd narrows to 16 bits, so 65535 reads back as -1.
  EXPECT_EQ(F("%hd", 65535), "-1");
  EXPECT_EQ(F("%x %X %#x %08x %#06x", 255, 255, 255, 255u, 255), "ff FF 0xff 000000ff 0x00ff");
  EXPECT_EQ(F("%c%c|%3c", 'A', 66, 'z'), "AB|  z");
  EXPECT_EQ(F("%d %d", true, static_cast<short>(-5)), "1 -5");
}

TEST(FmtTest, StringsAndPercent) {
  const char* null = nullptr;
  EXPECT_EQ(F("%s/%s/%s", "lit", std::string("str"), std::string_view("view")), "lit/str/view");
  // A null char pointer under %s prints "(null)" rather than failing.
  EXPECT_EQ(F("%s", null), "(null)");
  EXPECT_EQ(F("[%.2s|%-4s|%4s]", "abc", "ab", "ab"), "[ab|ab  |  ab]");
  EXPECT_EQ(F("100%% of %s", "f\xE9v"), "100% of f\xE9v");
  EXPECT_EQ(F("no conversions"), "no conversions");
}

TEST(FmtTest, ExponentsHaveThreeDigits) {
  // 12345678.9 normalises to 1.234567890 times 10^7, and the exponent is padded to "+007".
  EXPECT_EQ(F("%.9e", 12345678.9), "1.234567890e+007");
  EXPECT_EQ(F("%e", 0.0), "0.000000e+000");
  EXPECT_EQ(F("%E", -0.00015), "-1.500000E-004");
  EXPECT_EQ(F("%e", 1e100), "1.000000e+100");
  EXPECT_EQ(F("%g %g %G", 1e10, 0.5, 1e-5), "1e+010 0.5 1E-005");
  EXPECT_EQ(F("%f|%.2f|%lf", 1.5, 2.345f, 3.0), "1.500000|2.35|3.000000");
  // Widths count the widened exponent; zeros go after the sign.
  EXPECT_EQ(F("[%12.3e]", 1234.5), "[  1.234e+003]");
  // "-1.234e+003" is 11 characters, so width 12 adds one zero, placed between the sign and the
  // first digit.
  EXPECT_EQ(F("[%012.3e]", -1234.5), "[-01.234e+003]");
  EXPECT_EQ(F("[%-12.1e]", 5.0), "[5.0e+000    ]");
}

TEST(FmtTest, MismatchesAreRefusedAndTraced) {
  testenv::LogScope log;
  struct Case {
    const char* name;
    Status (*call)(std::string*);
  };
  const Case cases[] = {
      {"text for %d", [](std::string* o) { return GFmt_Format(o, "%d", "x"); }},
      {"number for %s", [](std::string* o) { return GFmt_Format(o, "%s", 5); }},
      {"integer for %f", [](std::string* o) { return GFmt_Format(o, "%f", 5); }},
      {"double for %d", [](std::string* o) { return GFmt_Format(o, "%d", 1.5); }},
      {"double for %c", [](std::string* o) { return GFmt_Format(o, "%c", 1.5); }},
      {"missing argument", [](std::string* o) { return GFmt_Format(o, "%d and %d", 1); }},
      {"extra argument", [](std::string* o) { return GFmt_Format(o, "plain", 1); }},
      {"percent at the end", [](std::string* o) { return GFmt_Format(o, "50%", 1); }},
      {"unknown conversion", [](std::string* o) { return GFmt_Format(o, "%q", 1); }},
      {"star width", [](std::string* o) { return GFmt_Format(o, "%*d", 3, 1); }},
      {"%n", [](std::string* o) { return GFmt_Format(o, "%n", 1); }},
      {"%p", [](std::string* o) { return GFmt_Format(o, "%p", "x"); }},
      {"wide string", [](std::string* o) { return GFmt_Format(o, "%ls", "x"); }},
      {"huge width", [](std::string* o) { return GFmt_Format(o, "%999999999d", 1); }},
  };
  // Each case counts log entries before the call and requires the count to rise, so a refusal that
  // was not traced fails.
  for (const Case& c : cases) {
    const int before = GLog_EntryCountForTest();
    std::string out = "unchanged";
    EXPECT_EQ(c.call(&out), STATUS_FAILURE) << c.name;
    EXPECT_EQ(out, "unchanged") << c.name;
    EXPECT_GT(GLog_EntryCountForTest(), before) << c.name;
  }
}

TEST(FmtTest, LongResultsAreNotCut) {
  const std::string big(5000, 'a');
  EXPECT_EQ(F("<%s>", big), "<" + big + ">");
  // 1e300 has 301 integer digits, plus the point and six decimals, giving 308 characters.
  EXPECT_EQ(F("%f", 1e300).size(), 308u);
}

}  // namespace
