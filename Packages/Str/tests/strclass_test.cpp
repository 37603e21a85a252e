/*
 * Tests the Str package's number formatting and text helpers by comparing their output with
 * expected strings. In SetUp and TearDown the number tests write an [Intl] section with comma and
 * dot and reset the separator cache, so each test starts from the usual symbols; tests that need
 * other symbols rewrite the file before formatting. The broadest test checks the buffer writer
 * byte for byte against PrintedNumber, a reference built on snprintf. It runs over a list of
 * rounding-sensitive values and a seeded random sweep. The other tests check parsing, suffixing,
 * wrapping, splitting, quoting and editing on small tables of inputs.
 */
#include "Str/strclass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Env/env.h"
#include "Log/log.h"
#include "Posix/folders.h"
#include "Str/strclass_p.h"
#include "memarr.h"
#include "support/testenv.h"

namespace {

// Replaces win.ini with an [Intl] section that holds only these two symbols, using CRLF line ends.
// The regional formatting and GStr_GetNumberSeparators read the symbols back from this file.
void WriteIntl(const std::string& thousand, const std::string& decimal) {
  testenv::WriteFile(GPosix_SettingsPath("win.ini"),
                     "[Intl]\r\nsThousand=" + thousand + "\r\nsDecimal=" + decimal + "\r\n");
}

class NumberTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against a settings path
    // that was never resolved.
    ASSERT_EQ(GEnv_Init(), STATUS_OK);
    WriteIntl(",", ".");
    // The cache is reset after the write because the formatter keeps the symbols it read earlier;
    // a cached pair left by the previous test would otherwise leak into this one.
    GStr_ResetNumberSeparatorCacheForTest();
  }
  void TearDown() override {
    WriteIntl(",", ".");
    GStr_ResetNumberSeparatorCacheForTest();
  }
  // Records a failure, without stopping the test, when the status is not STATUS_OK, and returns
  // whatever text was left in out.
  static std::string Format(double v, std::uint32_t n, bool group = false, bool regional = false) {
    std::string out;
    EXPECT_EQ(GStr_FormatNumber(&out, v, n, group, regional), STATUS_OK);
    return out;
  }
};

// The exponent form starts at |value| >= 10^(16-n), and decimals above 9 count as 9. For
// 12345678.9 with 9 decimals the bound is 1e7, so the exponent form is used; with 8 decimals the
// bound is 1e8, so the fixed form stays. With 2 decimals, 1.25e-5 rounds to 0.00.
TEST_F(NumberTextTest, FixedExponentAndGrouping) {
  const struct {
    double value;
    std::uint32_t decimals;
    bool group;
    const char* text;
  } cases[] = {
      {12345678.9, 9, false, "1.234567890e+007"},
      {12345678.9, 8, false, "12345678.90000000"},
      {12345678.9, 12, false, "1.234567890e+007"},  // above 9 counts as 9
      {1.5e16, 2, false, "1.50e+016"},
      {1e16, 0, false, "1e+016"},
      {-1e300, 3, false, "-1.000e+300"},
      {1.25e-5, 2, false, "0.00"},
      {1234567.891, 2, true, "1,234,567.89"},
      {-1234.5, 1, true, "-1,234.5"},
      {123.45, 2, true, "123.45"},
      {-123.4, 1, true, "-123.4"},
      {1234, 0, true, "1,234"},
      {-123456, 0, true, "-123,456"},
      {1234567.891, 2, false, "1234567.89"},
      {1.5e16, 2, true, "1.50e+016"},  // no grouping in the exponent form
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.value, c.decimals, c.group), c.text) << c.value;
}

// For each decimals count, the widest fixed text comes from the largest double below the bound.
// For n = 2 that is 99999999999999.98, which becomes 22 characters with four group commas and a
// minus sign. The largest doubles and a negative denormal cover the exponent and tiny forms.
TEST_F(NumberTextTest, NeverLongerThan24) {
  for (std::uint32_t n = 0; n <= 9; ++n) {
    const double limit = std::pow(10.0, 16 - static_cast<int>(n));
    for (double v : {std::nextafter(limit, 0.0), -std::nextafter(limit, 0.0), limit, -limit,
                     std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::denorm_min()}) {
      // Grouping and regional symbols are both on because that combination gives the longest text.
      const std::string text = Format(v, n, true, true);
      EXPECT_LE(text.size(), GSTR_NUMBER_TEXT_MAX) << text;
    }
  }
}

// The first regional call reads the swapped symbols, and that pair is then cached. A non-regional
// call keeps comma and dot even after the file swaps them. The exponent form also takes the
// regional decimal symbol.
TEST_F(NumberTextTest, RegionalSymbolsAreReadOnceAndSwapped) {
  WriteIntl(".", ",");
  EXPECT_EQ(Format(1234.5, 1, true, true), "1.234,5");
  EXPECT_EQ(Format(1234.5, 1, true, false), "1,234.5");
  EXPECT_EQ(Format(1.5e16, 2, false, true), "1,50e+016");

  // A change of the settings is not seen by the formatter, but is by the direct query.
  WriteIntl("'", ",");
  // The formatter still uses the pair cached by the first regional call, although the file now
  // holds an apostrophe.
  EXPECT_EQ(Format(1234.5, 1, true, true), "1.234,5");
  char thousands = 0, decimal = 0;
  // The direct query reads the file again, so it returns the new apostrophe while the formatter
  // does not.
  ASSERT_EQ(GStr_GetNumberSeparators(&thousands, &decimal), STATUS_OK);
  EXPECT_EQ(thousands, '\'');
  EXPECT_EQ(decimal, ',');
}

// With the comma and dot written by SetUp, the regional form is identical to the plain one.
TEST_F(NumberTextTest, UsualSymbolsChangeNothing) {
  EXPECT_EQ(Format(1234.5, 1, true, true), "1,234.5");
}

// A two-character thousands entry makes even a non-regional call fail and leaves out untouched.
// Because nothing is cached after the failure, the next call reads the semicolon without a cache
// reset.
TEST_F(NumberTextTest, UnreadableSymbolsFailAndAreAskedAgain) {
  WriteIntl("..", ",");
  std::string out = "unchanged";
  EXPECT_EQ(GStr_FormatNumber(&out, 1.0, 0, false, false), STATUS_FAILURE);
  EXPECT_EQ(out, "unchanged");
  WriteIntl(";", ",");
  EXPECT_EQ(Format(1234.5, 1, true, true), "1;234,5");
}

// With show-zero off, zero gives empty text. CopySettings carries over both show-zero and
// grouping. NeedsExponent applies the same bound as the formatter.
TEST_F(NumberTextTest, NumberFormatObject) {
  GNumberFormat format;
  std::string out = "x";
  ASSERT_EQ(format.SetShowZero(false), STATUS_OK);
  ASSERT_EQ(format.FormatValue(0.0, 2, &out), STATUS_OK);
  EXPECT_EQ(out, "");
  ASSERT_EQ(format.SetShowZero(true), STATUS_OK);
  ASSERT_EQ(format.FormatValue(0.0, 2, &out), STATUS_OK);
  EXPECT_EQ(out, "0.00");

  ASSERT_EQ(format.SetGroupThousands(true), STATUS_OK);
  GNumberFormat copy;
  ASSERT_EQ(copy.CopySettings(format), STATUS_OK);
  ASSERT_EQ(copy.FormatValue(-1234.5, 1, &out), STATUS_OK);
  EXPECT_EQ(out, "-1,234.5");

  bool exponent = false;
  ASSERT_EQ(format.NeedsExponent(12345678.9, 9, &exponent), STATUS_OK);
  EXPECT_TRUE(exponent);
  ASSERT_EQ(format.NeedsExponent(12345678.9, 8, &exponent), STATUS_OK);
  EXPECT_FALSE(exponent);
  // Forty decimals are clamped to 9, so the bound is 1e7 and 12345678.9 needs the exponent form,
  // as in the 9-decimals call.
  ASSERT_EQ(format.NeedsExponent(12345678.9, 40, &exponent), STATUS_OK);
  EXPECT_TRUE(exponent);
}

// The number text as the C library's formatted print writes it, the reference the formatter keeps
// to byte for byte: "%.*f" (grouped) below the exponent bound, "%.*e" with a three-digit exponent
// above, then the symbols swapped.
std::string PrintedNumber(double value, std::uint32_t decimals, bool group, char thousand, char decimal) {
  // kLimits[n] is 10^(16-n), the exponent bound for n decimals.
  static const double kLimits[10] = {1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7};
  // Any count above 9, including 4294967295, becomes 9.
  const int n = static_cast<int>(std::min<std::uint32_t>(decimals, 9));
  char buf[400];
  std::string s;
  // The negated comparison sends NaN, where every comparison is false, and the infinities to the
  // exponent branch. Texts without an 'e' there stay exactly as printed.
  if (!(std::fabs(value) < kLimits[n])) {
    std::snprintf(buf, sizeof buf, "%.*e", n, value);
    s = buf;
    const std::size_t e = s.find('e');
    // Pads the exponent to three digits. For "1.5e+16", 'e' is at 3 and the digits start at 5; the
    // size is 7, so two digits remain and one '0' is inserted, giving "1.5e+016".
    if (e != std::string::npos && s.size() - (e + 2) < 3) s.insert(e + 2, 3 - (s.size() - (e + 2)), '0');
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", n, value);
    s = buf;
    if (group) {
      std::size_t point = s.find('.');
      if (point == std::string::npos) point = s.size();
      const std::size_t first = s[0] == '-' ? 1 : 0;
      // Walks back from the point in steps of three while more than three digits remain. For
      // "-1234.5" the point is at 5 and first is 1, so a comma goes in at 2, giving "-1,234.5".
      // The next gap is 1, which ends the loop.
      for (std::size_t at = point; at - first > 3;) s.insert(at -= 3, 1, ',');
    }
  }
  // Both symbols are swapped in one pass, so a swap that exchanges '.' and ',' does not convert a
  // character twice.
  for (char& c : s) c = c == '.' ? decimal : c == ',' ? thousand : c;
  return s;
}

// Values where a quick rounding could part from the exact one: halves at every decimal and their
// neighbours, the bounds of the fixed form, 2^40 scaled, the extremes, signed zeros and non-numbers.
std::vector<double> HardNumbers() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1.005,
                           2.675,
                           1.0000000005,
                           0.1 + 0.2,
                           9.5,
                           99.95,
                           999999.9999999995,
                           9999999.9999999995,
                           999999999999999.94,
                           4503599627370495.5,
                           9007199254740993.0,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::epsilon(),
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           1e-300,
                           1e300};
  for (int n = 0; n <= 9; ++n) {
    const double scale = std::pow(10.0, n);
    for (double whole : {0.0, 1.0, 2.0, 12.0, 1234567.0, 999999999999.0, 1099511627776.0, 1e15}) {
      // Dividing by 10^n places the fraction's tie digit just after the n-th decimal. For example,
      // whole 12 with half 0.5 and n = 2 gives 0.125, which is exact in binary.
      for (double half : {0.5, 1.5, 2.5, 0.25, 0.125, 0.4995, 0.5005}) v.push_back((whole + half) / scale);
    }
    // 1e16/scale is the exponent bound for n decimals, and 0.5/scale is half a unit in the last
    // printed place. Each value is pushed together with its neighbour one step on each side.
    for (double limit : {1e16 / scale, 1099511627776.0 / scale, 0.5 / scale, 5e-10}) {
      v.push_back(limit);
      v.push_back(std::nextafter(limit, 0.0));
      v.push_back(std::nextafter(limit, 1e308));
    }
  }
  // The size is captured first because push_back grows v; only the entries listed so far get
  // neighbours.
  const std::size_t plain = v.size();
  for (std::size_t i = 0; i < plain; ++i) {
    v.push_back(std::nextafter(v[i], -1e308));
    v.push_back(std::nextafter(v[i], 1e308));
  }
  // Negating everything gathered so far also turns -0.0 into 0.0.
  const std::size_t positive = v.size();
  for (std::size_t i = 0; i < positive; ++i) v.push_back(-v[i]);
  return v;
}

// A seeded sweep: random bit patterns, numbers of a few digits with random decimals, and numbers
// one or two steps from a decimal half.
std::vector<double> SweepNumbers() {
  // The fixed seed makes mt19937_64 produce the same sweep on every run.
  std::mt19937_64 random(20261216);
  std::vector<double> v;
  for (int i = 0; i < 30000; ++i) {
    double x = 0;
    switch (i % 3) {
      case 0: {
        // A raw 64-bit pattern can be a NaN, an infinity or a denormal.
        const std::uint64_t bits = random();
        std::memcpy(&x, &bits, sizeof x);
        break;
      }
      case 1:
        // A 53-bit integer is scaled by 2^-90 through 2^-11, so the values range from tiny up to
        // about 2^42.
        x = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 90);
        break;
      default: {
        const int n = static_cast<int>(random() % 10);
        // A number of up to eight digits plus 0.5, divided by 10^n, puts a decimal tie at place
        // n+1. The loop then moves it zero to two steps down or up.
        x = (static_cast<double>(random() % 100000000) + 0.5) / std::pow(10.0, n);
        for (std::uint64_t k = random() % 3; k > 0; --k) x = std::nextafter(x, (random() & 1) ? 0.0 : 1e308);
        break;
      }
    }
    v.push_back((random() & 1) ? -x : x);
  }
  return v;
}

// The buffer form writes exactly the printed text, never past GSTR_NUMBER_TEXT_MAX characters, for
// every decimals count, with and without grouping and with the usual and swapped symbols.
TEST_F(NumberTextTest, WritesWhatFormattedPrintWrites) {
  WriteIntl(".", ",");
  std::vector<double> values = HardNumbers();
  const std::vector<double> sweep = SweepNumbers();
  values.insert(values.end(), sweep.begin(), sweep.end());
  for (const double value : values) {
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 4294967295u}) {
      for (const bool group : {false, true}) {
        for (const bool regional : {false, true}) {
          char buf[GSTR_NUMBER_TEXT_MAX + 8];
          std::memset(buf, '#', sizeof buf);
          std::size_t length = 0;
          ASSERT_EQ(GStr_WriteNumber(buf, value, n, group, regional, &length), STATUS_OK);
          const std::string want = regional ? PrintedNumber(value, n, group, '.', ',')
                                            : PrintedNumber(value, n, group, ',', '.');
          ASSERT_EQ(std::string(buf, length), want) << std::hexfloat << value << " " << n;
          ASSERT_EQ(std::string(buf + GSTR_NUMBER_TEXT_MAX, 8), "########") << want;
        }
      }
    }
  }
}

// The length is preset to 99 to show that the call overwrites it. Show-zero off also blanks -0.0,
// giving a length of 0.
TEST_F(NumberTextTest, NumberFormatObjectWritesIntoABuffer) {
  GNumberFormat format;
  ASSERT_EQ(format.SetGroupThousands(true), STATUS_OK);
  char buf[GSTR_NUMBER_TEXT_MAX];
  std::size_t length = 99;
  ASSERT_EQ(format.FormatValue(-1234.5, 1, buf, &length), STATUS_OK);
  EXPECT_EQ(std::string(buf, length), "-1,234.5");
  ASSERT_EQ(format.SetShowZero(false), STATUS_OK);
  ASSERT_EQ(format.FormatValue(-0.0, 1, buf, &length), STATUS_OK);
  EXPECT_EQ(length, 0u);
}

// Each case presets v and ok to wrong values, so the check proves both are written. Blanks around
// the number and a plus sign are accepted. A partial read keeps its prefix, as 12 for "12x" does.
// Overflow saturates at 4294967295, and any minus, even "-0", gives 0 and fails. Base 0 reads a 0x
// prefix.
TEST(StrParse, Unsigned) {
  const struct {
    const char* text;
    int base;
    std::uint32_t value;
    bool ok;
  } cases[] = {
      {"  42  ", 10, 42, true},      {"", 10, 0, true},
      {"12x", 10, 12, false},        {"4294967295", 10, 4294967295u, true},
      {"4294967296", 10, 4294967295u, false}, {"99999999999999999999999", 10, 4294967295u, false},
      {"-1", 10, 0, false},          {"-0", 10, 0, false},
      {"+7\t\r\n", 10, 7, true},     {"ff", 16, 255, true},
      {"0x1f", 0, 31, true},         {"1 2", 10, 1, false},
  };
  for (const auto& c : cases) {
    std::uint32_t v = 12345;
    bool ok = !c.ok;
    EXPECT_EQ(GStr_ParseUnsigned(c.text, &v, &ok, c.base), STATUS_OK);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
  }
  std::uint32_t v = 5;
  bool ok = true;
  // Unlike GStr_ParseUnsigned, the Try form leaves v unchanged when the parse fails.
  EXPECT_EQ(GStr_TryParseUnsigned("12x", &v, &ok, 10), STATUS_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(GStr_TryParseUnsigned(" 12", &v, &ok, 10), STATUS_OK);
  EXPECT_TRUE(ok);
  EXPECT_EQ(v, 12u);
}

// Empty text is 0 and accepted. "3,5" stops at the comma with 3. Overflow gives HUGE_VAL and
// fails. NaN, infinity and hex texts fail with 0, and the underflow of 1e-400 also fails.
TEST(StrParse, Double) {
  const struct {
    const char* text;
    double value;
    bool ok;
  } cases[] = {
      {" 1.5 ", 1.5, true}, {"-2.5e3", -2500, true}, {".25", 0.25, true}, {"", 0, true},
      {"3,5", 3, false},    {"1e999", HUGE_VAL, false}, {"nan", 0, false}, {"inf", 0, false},
      {"-Infinity", 0, false}, {"0x10", 0, false},  {".", 0, false},
  };
  for (const auto& c : cases) {
    double v = 99;
    bool ok = !c.ok;
    EXPECT_EQ(GStr_ParseDouble(c.text, &v, &ok), STATUS_OK);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
  }
  double v = 0;
  bool ok = true;
  EXPECT_EQ(GStr_ParseDouble("1e-400", &v, &ok), STATUS_OK);
  EXPECT_FALSE(ok);
}

// The number is appended whole, and the text is cut so the result has at most width-1 characters.
// Fifteen letters plus "10" with width 16 keep 13 letters, giving 15 characters. When the number
// alone is too long, as with width 3 or a negative width, only the number remains.
TEST(StrText, NumberSuffix) {
  const struct {
    const char* text;
    std::uint32_t number;
    std::int32_t width;
    const char* result;
  } cases[] = {
      {"Population", 12, 16, "Population12"},
      {"ABCDEFGHIJKLMNO", 10, 16, "ABCDEFGHIJKLM10"},
      {"ABCDEFGHIJKLMNO", 7, 16, "ABCDEFGHIJKLMN7"},
      {"abc", 0, 16, "abc0"},
      {"abc", 123, 3, "123"},
      {"abc", 123, -5, "123"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ASSERT_EQ(GStr_SetNumberSuffix(c.number, &text, c.width), STATUS_OK);
    EXPECT_EQ(text, c.result);
  }
}

// Without blanks the text is cut hard every 80 characters. The fourth argument bounds the pieces:
// with 2, only two pieces and their separators come out and the last 40 characters are dropped. A
// zero bound or a zero width fails and leaves out unchanged.
TEST(StrText, WrapText) {
  const std::string noBlanks(200, 'x');
  std::string out;
  ASSERT_EQ(GStr_WrapText(noBlanks, &out, "|", 375, 80), STATUS_OK);
  EXPECT_EQ(out, std::string(80, 'x') + "|" + std::string(80, 'x') + "|" + std::string(40, 'x'));
  ASSERT_EQ(GStr_WrapText(noBlanks, &out, "|", 2, 80), STATUS_OK);
  EXPECT_EQ(out, std::string(80, 'x') + "|" + std::string(80, 'x') + "|");

  const struct {
    const char* text;
    std::uint32_t width;
    const char* result;
  } cases[] = {
      {"short", 10, "short"},
      {"aaaa bbbb cccc", 10, "aaaa bbbb| cccc"},
      {"abcde", 5, "abcde"},
      {"ab cd", 5, "ab| cd"},
      {" abcdef", 5, " abcd|ef"},
  };
  // A break goes before a blank, which then starts the next piece. A leading blank is no break
  // point, so " abcdef" is cut at 5. Text exactly as long as the width is not broken.
  for (const auto& c : cases) {
    ASSERT_EQ(GStr_WrapText(c.text, &out, "|", 10, c.width), STATUS_OK);
    EXPECT_EQ(out, c.result);
  }
  // Nothing is lost: the pieces joined give the text back.
  const std::string prose = "The quick brown fox jumps over the lazy dog and keeps running far away";
  ASSERT_EQ(GStr_WrapText(prose, &out, "\n", 100, 12), STATUS_OK);
  std::string joined;
  for (char c : out)
    if (c != '\n') joined += c;
  EXPECT_EQ(joined, prose);

  out = "unchanged";
  EXPECT_EQ(GStr_WrapText("text", &out, "|", 0, 80), STATUS_FAILURE);
  EXPECT_EQ(GStr_WrapText("text", &out, "|", 5, 0), STATUS_FAILURE);
  EXPECT_EQ(out, "unchanged");
}

// Mode 0 honours quotes, with a doubled quote standing for one; mode 1 splits at every delimiter.
// A trailing empty field is not counted. Empty text gives a count of 0 but a list of one empty
// string, and the stale entry is always replaced.
TEST(StrText, SplitToList) {
  const struct {
    const char* text;
    std::int32_t mode;
    std::int32_t count;
    std::vector<std::string> list;
  } cases[] = {
      {"", 0, 0, {""}},
      {"a,b,", 0, 2, {"a", "b"}},
      {",,", 0, 2, {"", ""}},
      {"a,\"b,c\",d", 0, 3, {"a", "b,c", "d"}},
      {"a,\"b,c\",d", 1, 4, {"a", "\"b", "c\"", "d"}},
      {"x,\"say \"\"hi\"\"\"", 0, 2, {"x", "say \"hi\""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> list = {"stale"};
    std::int32_t count = -1;
    ASSERT_EQ(GStr_SplitToList(c.text, ',', c.mode, &list, &count), STATUS_OK);
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(list, c.list) << c.text;
  }
}

// Refuses to append one chosen text.
class PickyArray : public MemArray<std::string> {
 public:
  // Returns 5029 for "bad" without storing it; every other value goes to the base append.
  Status Append(const std::string* value) override {
    if (*value == "bad") return 5029;
    return MemArray<std::string>::Append(value);
  }
};

// Reads every element through Get, checking each status, so the contents can be compared as one
// vector.
std::vector<std::string> Contents(const Collection<std::string>& c) {
  std::vector<std::string> out(c.GetCount());
  for (std::uint32_t i = 0; i < c.GetCount(); ++i) EXPECT_EQ(c.Get(i, &out[i]), STATUS_OK);
  return out;
}

// Both "bad" fields fail, yet "c" and "e" are still appended. The returned status is the first
// failure.
TEST(StrText, ForEachFieldAppendsEveryFieldAndReportsTheFirstFailure) {
  MemArray<std::string> all;
  ASSERT_EQ(GStr_ForEachField("a,\"b,c\",,d", ',', &all), STATUS_OK);
  EXPECT_EQ(Contents(all), (std::vector<std::string>{"a", "b,c", "", "d"}));

  testenv::LogScope log;
  PickyArray picky;
  EXPECT_EQ(GStr_ForEachField("a;bad;c;bad;e", ';', &picky), 5029);
  EXPECT_EQ(Contents(picky), (std::vector<std::string>{"a", "c", "e"}));
}

// Text containing the delimiter or a quote is wrapped in quotes, with each inner quote doubled;
// empty text stays empty. 256 commas are quoted to 258 characters, while 257 fail and are left as
// they were. Each '&' is doubled.
TEST(StrText, QuoteAndEscape) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"abc", "abc"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ASSERT_EQ(GStr_QuoteIfNeeded(&text, ','), STATUS_OK);
    EXPECT_EQ(text, c.quoted);
  }
  std::string text = "a;b";
  ASSERT_EQ(GStr_QuoteIfAnyOf(&text, ",;\t"), STATUS_OK);
  EXPECT_EQ(text, "\"a;b\"");

  std::string longest(256, ',');
  ASSERT_EQ(GStr_QuoteIfNeeded(&longest, ','), STATUS_OK);
  EXPECT_EQ(longest.size(), 258u);
  std::string tooLong(257, ',');
  EXPECT_EQ(GStr_QuoteIfNeeded(&tooLong, ','), STATUS_FAILURE);
  EXPECT_EQ(tooLong, std::string(257, ','));
  // A text of doubled quotes grows beyond the old fixed buffer and stays whole.
  std::string quotes(256, '"');
  ASSERT_EQ(GStr_QuoteIfAnyOf(&quotes, ","), STATUS_OK);
  EXPECT_EQ(quotes, std::string(514, '"'));

  text = "R&D && more&";
  ASSERT_EQ(GStr_EscapeAmpersands(&text), STATUS_OK);
  EXPECT_EQ(text, "R&&D &&&& more&&");
}

// A count running past the end is clipped, and a start past the end changes nothing. A start of -1
// with count 1 removes the first character. An insert past the end appends. Find searches from the
// given zero-based start; a miss sets pos to -1.
TEST(StrText, DeleteInsertFind) {
  std::string text = "abcdef";
  ASSERT_EQ(GStr_Delete(&text, 2, 2), STATUS_OK);
  EXPECT_EQ(text, "abef");
  ASSERT_EQ(GStr_Delete(&text, 3, 100), STATUS_OK);
  EXPECT_EQ(text, "abe");
  ASSERT_EQ(GStr_Delete(&text, 10, 1), STATUS_OK);
  EXPECT_EQ(text, "abe");
  ASSERT_EQ(GStr_Delete(&text, -1, 1), STATUS_OK);
  EXPECT_EQ(text, "be");

  ASSERT_EQ(GStr_Insert(&text, 1, "XY"), STATUS_OK);
  EXPECT_EQ(text, "bXYe");
  ASSERT_EQ(GStr_Insert(&text, 99, "!"), STATUS_OK);
  EXPECT_EQ(text, "bXYe!");

  std::int32_t pos = 0;
  bool found = false;
  ASSERT_EQ(GStr_Find("abcabc", "bc", 2, &pos, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(pos, 4);
  ASSERT_EQ(GStr_Find("abcabc", "x", 0, &pos, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(pos, -1);
  ASSERT_EQ(GStr_Find("abc", "a", 10, &pos, &found), STATUS_OK);
  EXPECT_FALSE(found);

  std::int32_t length = -1;
  ASSERT_EQ(GStr_GetLength("hello", &length), STATUS_OK);
  EXPECT_EQ(length, 5);
}

// An argument that does not match its conversion, an int for %s here, makes the call fail and
// leaves out unchanged.
TEST(StrText, FormatIsChecked) {
  std::string out;
  ASSERT_EQ(GStr_Format(&out, "%s has %d items", "table", 3), STATUS_OK);
  EXPECT_EQ(out, "table has 3 items");
  out = "unchanged";
  testenv::LogScope log;
  EXPECT_EQ(GStr_Format(&out, "%s", 3), STATUS_FAILURE);
  EXPECT_EQ(out, "unchanged");
}

}  // namespace
