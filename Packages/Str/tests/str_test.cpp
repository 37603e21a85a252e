/*
 * Tests the in-place text helpers of Str/str.h against tables of cases: trimming and collapsing
 * blanks, character filters and ASCII case, quoting a CSV field within a capacity, splitting into
 * a fixed number of field slots, ten-digit number text, stripping trailing zeros, and converting
 * UTF-8 to the single-byte code page. Each table row is run in a loop and the input is streamed
 * into the failure message. The tests that expect failures open a testenv::LogScope around those
 * calls.
 */
#include "Str/str.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

// Runs an in-place operation on a copy, expects status OK and returns the result, so a table row
// can compare the output directly.
std::string Apply(Status (*op)(std::string*), std::string text) {
  EXPECT_EQ(op(&text), STATUS_OK);
  return text;
}

TEST(Str, TrimmingTouchesBlanksOnly) {
  struct Case {
    Status (*op)(std::string*);
    const char* in;
    const char* want;
  } cases[] = {
      {GStr_TrimLeft, "   ", ""},
      {GStr_TrimRight, "   ", ""},
      {GStr_Trim, "", ""},
      {GStr_TrimLeft, "  a b  ", "a b  "},
      {GStr_TrimRight, "  a b  ", "  a b"},
      {GStr_Trim, " \ta\t ", "\ta\t"},
      {GStr_TrimAndCollapse, "  a \t  b  ", "a \t b"},
      {GStr_TrimAndCollapse, "a    b c", "a b c"},
  };
  // Only spaces count as blanks: tabs survive trimming (" \ta\t " keeps "\ta\t"), and collapsing
  // turns each run of spaces into one space while leaving the tab, so "a \t  b" becomes "a \t b".
  for (const auto& c : cases) EXPECT_EQ(Apply(c.op, c.in), c.want) << "'" << c.in << "'";

  std::string collapsedOnly = "  a   b  ";
  // With only the collapse flag, the ends are not trimmed; each outer run shrinks to one space.
  ASSERT_EQ(GStr_TrimByFlags(&collapsedOnly, GSTR_TRIM_COLLAPSE), STATUS_OK);
  EXPECT_EQ(collapsedOnly, " a b ");

  testenv::LogScope log;
  EXPECT_EQ(GStr_Trim(nullptr), STATUS_NULL_POINTER);
  EXPECT_EQ(GStr_ToUpper(nullptr), STATUS_NULL_POINTER);
  EXPECT_EQ(GStr_KeepNameChars(nullptr), STATUS_NULL_POINTER);
}

TEST(Str, FiltersAndCaseAreAscii) {
  // Tab, CR and LF count as white space here, unlike in the trimming cases above.
  EXPECT_EQ(Apply(GStr_RemoveWhitespace, " a\tb\r\nc "), "abc");
  // Letters, digits and the symbols @#$%^_& are kept; '-', blanks, brackets, '!', '~' and
  // non-ASCII bytes are dropped.
  EXPECT_EQ(Apply(GStr_KeepNameChars, "Tab-1 (new)"), "Tab1new");
  EXPECT_EQ(Apply(GStr_KeepNameChars, "a@#$%^_&!~\xE9z"), "a@#$%^_&z");
  // Case changes only touch ASCII letters; the byte above 127 passes through unchanged in both
  // directions.
  EXPECT_EQ(Apply(GStr_ToUpper, "f\xE9v-az"), "F\xE9V-AZ");
  EXPECT_EQ(Apply(GStr_ToLower, "F\xC9V-AZ"), "f\xC9v-az");

  bool equal = true;
  EXPECT_EQ(GStr_EqualNoCase("abc", "ABCD", &equal), STATUS_OK);
  EXPECT_FALSE(equal);
  EXPECT_EQ(GStr_EqualNoCase("abc", "aBc", &equal), STATUS_OK);
  EXPECT_TRUE(equal);
  // No case folding above ASCII, so these two single bytes differ.
  EXPECT_EQ(GStr_EqualNoCase("\xE9", "\xC9", &equal), STATUS_OK);
  EXPECT_FALSE(equal);
}

TEST(Str, QuoteCsvFieldRespectsTheCapacity) {
  testenv::LogScope log;
  struct Case {
    const char* in;
    std::uint32_t capacity;
    Status want;
    const char* out;
  } cases[] = {
      {"abc", 4, STATUS_OK, "abc"},
      {"abc", 2, STATUS_OK, "abc"},  // nothing to quote: nothing checked
      {"a,c", 5, STATUS_STR_QUOTED_TOO_LONG, "a,c"},
      {"a,c", 6, STATUS_OK, "\"a,c\""},
      {"say \"hi\"", 13, STATUS_OK, "\"say \"\"hi\"\"\""},
      {"say \"hi\"", 10, STATUS_STR_QUOTED_TOO_LONG, "say \"hi\""},      // doubled does not fit
      {"say \"hi\"", 12, STATUS_STR_QUOTED_TOO_LONG, "say \"\"hi\"\""},  // doubled fits, quotes not
      {"\"", 5, STATUS_OK, "\"\"\"\""},
      {"x\"", 0xFFFFFFFFu, STATUS_OK, "\"x\"\"\""},
  };
  // Doubling comes first and must fit; quotes are then added. With "say \"hi\"" (8 characters, 10
  // once doubled, 12 once quoted), the result must be shorter than capacity: 13 succeeds, 12 fails
  // with the doubling kept, 10 fails unchanged. The capacity 0xFFFFFFFF row checks that the length
  // test does not overflow.
  for (const auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(GStr_QuoteCsvField(&text, c.capacity), c.want) << c.in << " / " << c.capacity;
    EXPECT_EQ(text, c.out) << c.in << " / " << c.capacity;
  }
}

TEST(Str, SplitFieldsGroupsAndUnquotes) {
  struct Case {
    const char* text;
    char sep;
    std::int32_t slots;
    std::int32_t mode;
    std::vector<std::string> want;  // the fields; slots beyond them must be empty
  } cases[] = {
      {"a;\"b;c\";d", ';', 4, 0, {"a", "b;c", "d"}},
      {"a;\"b;c\";d", ';', 4, 1, {"a", "\"b", "c\"", "d"}},
      {"a,b,", ',', 3, 0, {"a", "b", ""}},
      {"\"x\"\"y\",ab\"c", ',', 2, 0, {"x\"y", "abc"}},
      {"\"a,b\"", ',', 1, 0, {"a,b"}},
      {"solo", ',', 1, 0, {"solo"}},
      {",", ',', 2, 0, {"", ""}},
  };
  // fields is always sized to slots. count is the number of fields found, and a trailing separator
  // yields a final empty field, so "a,b," gives three. Inside quotes a doubled quote gives one
  // quote, and a stray quote in an unquoted field is dropped ("ab\"c" gives abc).
  for (const auto& c : cases) {
    std::vector<std::string> fields;
    std::int32_t count = -1;
    ASSERT_EQ(GStr_SplitFields(c.text, c.sep, &fields, c.slots, c.mode, &count), STATUS_OK)
        << c.text;
    ASSERT_EQ(count, static_cast<std::int32_t>(c.want.size())) << c.text;
    ASSERT_EQ(fields.size(), static_cast<size_t>(c.slots)) << c.text;
    for (size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(fields[i], i < c.want.size() ? c.want[i] : "") << c.text << " field " << i;
  }

  std::vector<std::string> fields;
  std::int32_t count = -1;
  // The empty text gives no fields, but all slots are still present and empty.
  ASSERT_EQ(GStr_SplitFields("", ',', &fields, 3, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(fields, std::vector<std::string>(3));

  testenv::LogScope log;
  count = -1;
  // More fields than slots fails and leaves count untouched; zero slots fails even for two fields.
  EXPECT_EQ(GStr_SplitFields("a,b,c,d", ',', &fields, 3, 0, &count), STATUS_STR_TOO_MANY_FIELDS);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(GStr_SplitFields("a,b", ',', &fields, 0, 0, &count), STATUS_STR_TOO_MANY_FIELDS);
}

TEST(Str, FormatSignificantKeepsTenDigits) {
  struct Case {
    double value;
    const char* text;
    std::int32_t digits;
  } cases[] = {
      {0.0, "0", 1},
      {1234.5, "1234.5", 4},
      {0.05, "0.05", 0},
      {0.5, "0.5", 1},
      {-1234.5, "-1234.5", 4},
      {1000.0, "1000", 4},
      {1.0 / 3.0, "0.333333333", 1},
      {12345678901.7, "12345678902", 11},
      {1234567890.12, "1234567890", 10},
  };
  // The text keeps ten digits counting the leading zero, as with 1/3 giving 0 and nine threes.
  // When the integer part has ten or more digits, it is rounded to an integer and kept whole:
  // 12345678901.7 gives 12345678902. Trailing zeros and a bare point are dropped.
  for (const auto& c : cases) {
    std::string text;
    std::int32_t digits = -99;
    EXPECT_EQ(GStr_FormatSignificant(&text, c.value, &digits), STATUS_OK);
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_EQ(digits, c.digits) << c.value;
  }
}

TEST(Str, StripTrailingZeros) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"12.500", "12.5"}, {"12.000", "12"}, {".0", ""}, {"1200", "1200"}, {"", ""}};
  // Zeros are removed only after a decimal point, and a point left with nothing after it goes too:
  // "12.000" gives "12" and ".0" gives "". Without a point, as in "1200", the text is left alone.
  for (const auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(GStr_StripTrailingZeros(&text), STATUS_OK);
    EXPECT_EQ(text, c.want) << c.in;
  }
}

// UTF-8 to the code page: letters it has become their byte, others '?', and bytes that are no
// UTF-8 (a stray byte, a cut or overlong sequence) '?' with the text said to be no UTF-8.
TEST(Str, Utf8ToCp1252) {
  struct Case {
    std::string in;
    std::string want;
    bool utf8;
  } cases[] = {{"plain", "plain", true},
               {"caf\xC3\xA9", "caf\xE9", true},
               {"\xE2\x82\xAC 5", "\x80 5", true},
               {"\xCE\xA9mega", "?mega", true},
               {"caf\xE9", "caf?", false},
               {"ab\xC3", "ab?", false},
               {"\xC0\xAFx", "??x", false}};
  // out is replaced, not appended to. A cut sequence at the end gives one '?', and an overlong
  // two-byte sequence gives one '?' per byte.
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(GStr_Utf8ToCp1252(c.in, &out), c.utf8) << c.in;
    EXPECT_EQ(out, c.want) << c.in;
  }
  // Mapping each of the 256 bytes to its code point and back must give the same byte.
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(static_cast<unsigned char>(GStr_Cp1252Byte(GStr_Cp1252CodePoint(byte))), byte) << b;
  }
}

}  // namespace
