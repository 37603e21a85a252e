/*
 * Writes numbers as text, with optional thousand groups and the user's regional symbols. Parses
 * unsigned and decimal numbers and reports whether the whole text was a number. Does small edits
 * on texts: wrapping, splitting into lists, quoting, escaping, deleting and inserting. Number
 * writing goes from GStr_FormatNumber or GNumberFormat::FormatValue to GStr_WriteNumber, which
 * loads the user's symbols into a process-wide cache on first use, and then to WriteNumber.
 * WriteNumber picks the exponent or fixed form, writes it in the "C" form, then groups digits and
 * swaps symbols. Splitting into lists and per-field appends reuse GStr_SplitFields.
 */
#include "Str/strclass.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Env/env.h"
#include "collect.h"
#include "Log/log.h"
#include "Str/str.h"
#include "Str/strclass_p.h"

namespace {

// The user's symbols, read once (a change of the settings while the program runs is not seen).
struct NumberSeparatorCache {
  bool loaded = false;
  // True when either symbol differs from the usual one; only then does WriteNumber replace the
  // symbols.
  bool differs = false;
  char thousand = ',';
  char decimal = '.';
};
NumberSeparatorCache g_separators;

// When either read fails, the cache stays unloaded and the next GStr_WriteNumber tries again.
Status LoadSeparators() {
  char thousand = ',';
  char decimal = '.';
  GLOG_CHECK(GEnv_GetThousandSeparator(&thousand));
  GLOG_CHECK(GEnv_GetDecimalSymbol(&decimal));
  g_separators.thousand = thousand;
  g_separators.decimal = decimal;
  g_separators.differs = !(thousand == ',' && decimal == '.');
  g_separators.loaded = true;
  return STATUS_OK;
}

// More than nine decimals are written as nine: asking for 12 gives 9.
std::uint32_t EffectiveDecimals(std::uint32_t decimals) { return std::min<std::uint32_t>(decimals, 9); }

bool UsesExponent(double value, std::uint32_t n) {
  // 1e16 for no decimals down to 1e7 for nine; NaN and infinities take the exponent form too.
  static const double kLimits[10] = {1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7};
  // With two decimals the limit is 1e14: 150000000000000 is written with an exponent,
  // 99999999999999 is not.
  return !(std::fabs(value) < kLimits[n]);
}

// The digits of |value| * 10^n rounded to a whole number as the exact conversion rounds them, and
// the sign, when the product is below 2^40. There a half is representable, so the rounded product
// lies on the same side of a half as the exact one or on the half itself; on the half, the product's
// rounding error (exact from a fused multiply-add) tells the side, and an exact half goes to the even
// digit. False above 2^40 (and for a negative value that rounds to zero, whose text keeps its minus
// sign), where the exact conversion has to decide.
bool QuickDigits(double value, std::uint32_t n, std::uint64_t* digits, bool* negative) {
  static const double kScale[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double size = std::fabs(value);
  const double scaled = size * kScale[n];
  if (!(scaled < 1099511627776.0)) return false;
  // Below 2^40 the conversion truncates exactly and the fraction is exact.
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  // 0.125 with two decimals scales to exactly 12.5. Its fma error is 0 and 12 is even, so the text
  // is 0.12; 0.375 gives 37.5, and 37 is odd, so it rounds to 38.
  bool up = fraction > 0.5;
  if (fraction == 0.5) {
    const double error = std::fma(size, kScale[n], -scaled);
    up = error > 0 || (error == 0 && (whole & 1) != 0);
  }
  *digits = whole + (up ? 1u : 0u);
  *negative = std::signbit(value);
  // -0.001 with two decimals rounds to 0, so false is returned and the exact conversion writes
  // "-0.00".
  return !(*negative && *digits == 0);
}

// "%.Nf" in the "C" locale into buf (GSTR_NUMBER_TEXT_MAX characters: the fixed form's bound keeps
// the text shorter); gives the length.
std::size_t WriteFixed(char* buf, double value, std::uint32_t n) {
  std::uint64_t digits = 0;
  bool negative = false;
  // Above 2^40, or for a negative value rounding to zero, the exact conversion writes the whole
  // text.
  if (!QuickDigits(value, n, &digits, &negative)) {
    char* const end =
        std::to_chars(buf, buf + GSTR_NUMBER_TEXT_MAX, value, std::chars_format::fixed, static_cast<int>(n)).ptr;
    return static_cast<std::size_t>(end - buf);
  }
  char* const out = buf + (negative ? 1 : 0);
  // The minus is always stored but kept only for a negative value; otherwise out is buf and the
  // digits overwrite it.
  buf[0] = '-';
  // The rounded product is written as an integer and the point placed afterwards: 12345 with two
  // decimals becomes 123.45.
  char* const end = std::to_chars(out, buf + GSTR_NUMBER_TEXT_MAX, digits).ptr;
  const auto length = static_cast<std::size_t>(end - out);
  if (length <= n) {
    // At least one whole digit: 5 with two decimals is "0.05".
    std::memmove(out + 2 + (n - length), out, length);
    out[0] = '0';
    out[1] = '.';
    std::memset(out + 2, '0', n - length);
    // The length counts the "0.", the n decimals and a leading minus if there is one.
    return static_cast<std::size_t>(out + 2 + n - buf);
  }
  // The last n digits move one place right to make room for the point.
  if (n > 0) {
    // Walks down from end, so each digit is moved before its place is overwritten; end[-n] is then
    // free for the point.
    for (char* at = end; at > end - n; --at) *at = at[-1];
    end[-static_cast<std::ptrdiff_t>(n)] = '.';
    return static_cast<std::size_t>(end + 1 - buf);
  }
  // With no decimals, the integer digits are the whole text.
  return static_cast<std::size_t>(end - buf);
}

// "%.Ne" in the "C" locale with the exponent widened to three digits as the texts have always
// shown it ("1.50e+016"), into buf (GSTR_NUMBER_TEXT_MAX characters); gives the length. NaN and the
// infinities are "nan" and "inf" with their sign.
std::size_t WriteExponent(char* buf, double value, std::uint32_t n) {
  char* end =
      std::to_chars(buf, buf + GSTR_NUMBER_TEXT_MAX, value, std::chars_format::scientific, static_cast<int>(n)).ptr;
  char* const e = std::find(buf, end, 'e');
  // Only a two-digit exponent after the e and its sign is widened; a three-digit one such as e+308
  // stays.
  if (e != end && end - (e + 2) == 2) {
    std::memmove(e + 3, e + 2, 2);
    e[2] = '0';
    ++end;
  }
  return static_cast<std::size_t>(end - buf);
}

// The number's text into out (at least GSTR_NUMBER_TEXT_MAX characters); gives the length. The
// user's symbols must be loaded.
std::size_t WriteNumber(char* out, double value, std::uint32_t decimals, bool groupThousands,
                        bool regionalSeparators) {
  const std::uint32_t n = EffectiveDecimals(decimals);
  // Symbols are replaced only when asked for and when the user's differ from '.' and ','. Reading
  // the cache here relies on GStr_WriteNumber having loaded it.
  const bool swap = regionalSeparators && g_separators.differs;
  const char point = swap ? g_separators.decimal : '.';
  const bool exponent = UsesExponent(value, n);
  const bool plain = exponent || !groupThousands;
  // The usual symbols without groups go straight into out.
  char buf[GSTR_NUMBER_TEXT_MAX];
  char* const text = plain && !swap ? out : buf;
  const std::size_t length = exponent ? WriteExponent(text, value, n) : WriteFixed(text, value, n);
  if (plain) {
    if (swap) {
      // Only the point is replaced: the plain forms have no groups, so the thousand separator is
      // not needed here.
      for (std::size_t i = 0; i < length; ++i) out[i] = buf[i] == '.' ? point : buf[i];
    }
    return length;
  }
  // A separator left of every third digit of the integer part, counted from the point.
  const char comma = swap ? g_separators.thousand : ',';
  // The fixed form always has at least one whole digit, so whole is at least 1.
  const std::size_t first = buf[0] == '-' ? 1 : 0;
  const char* const dot = std::find(buf, buf + length, '.');
  const auto whole = static_cast<std::size_t>(dot - buf) - first;
  char* at = out;
  if (first != 0) *at++ = '-';
  const char* digit = buf + first;
  // The first group takes the remainder: 7 whole digits give runs of 1, 3 and 3, as in
  // "1,234,567"; 6 digits give 3 and 3.
  for (std::size_t left = whole, run = (whole - 1) % 3 + 1; left > 0; left -= run, run = 3) {
    if (left != whole) *at++ = comma;
    for (std::size_t k = 0; k < run; ++k) *at++ = *digit++;
  }
  // Fixed text without decimals has no point. Otherwise the decimals are copied unchanged after
  // the chosen symbol.
  if (dot != buf + length) {
    *at++ = point;
    const auto rest = static_cast<std::size_t>(buf + length - (dot + 1));
    std::memcpy(at, dot + 1, rest);
    at += rest;
  }
  return static_cast<std::size_t>(at - out);
}

// The six white-space characters of the "C" locale.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string WithoutTrailingWhite(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsWhite(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

// The first character after leading white space and an optional sign, and whether the sign was
// a minus.
std::size_t SkipSign(const std::string& s, bool* minus) {
  std::size_t i = 0;
  while (i < s.size() && IsWhite(s[i])) ++i;
  *minus = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  return i;
}

locale_t CLocale() {
  // Created on the first call and kept for the process, so strtod_l reads '.' as the point
  // whatever the current locale.
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

void ParseUnsignedInto(std::string_view text, std::uint32_t* value, bool* ok, int base) {
  // Trailing white space is cut so it does not count as unparsed text; strtoull skips leading
  // white space itself.
  const std::string copy = WithoutTrailingWhite(text);
  bool minus = false;
  // strtoull accepts a minus and negates the result, so the sign is found here separately.
  SkipSign(copy, &minus);
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(copy.c_str(), &end, base);
  // Any value above 32 bits is out of range, even one that fits in unsigned long long.
  const bool range = errno == ERANGE || v > UINT32_MAX;
  // An empty or all-white text also meets this, since strtoull then leaves end at the start, so it
  // gives 0 with ok true.
  const bool whole = end == copy.c_str() + copy.size();
  // A negative non-zero number gives 0, not a wrapped value. "-0" gets past this test, but ok is
  // still false.
  if (minus && v != 0) {
    *value = 0;
    *ok = false;
    return;
  }
  *value = range ? UINT32_MAX : static_cast<std::uint32_t>(v);
  *ok = !range && whole && !minus;
}

bool ContainsAnyOrQuote(std::string_view text, std::string_view separators) {
  return text.find_first_of(separators) != std::string_view::npos ||
         text.find('"') != std::string_view::npos;
}

Status Quote(std::string* text, std::string_view separators) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A text longer than GSTR_QUOTE_MAX fails and is left unchanged.
  if (text->size() > GSTR_QUOTE_MAX) return GLOG_TRACE(STATUS_FAILURE);
  // A text with no separator and no quote stays unquoted.
  if (!ContainsAnyOrQuote(*text, separators)) return STATUS_OK;
  std::string quoted = "\"";
  for (char c : *text) {
    // Each quote is doubled inside the enclosing quotes: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  *text = std::move(quoted);
  return STATUS_OK;
}

std::size_t Clip(std::int32_t value, std::size_t limit) {
  // A negative position or count becomes 0; any other value is capped at limit.
  if (value < 0) return 0;
  return std::min(static_cast<std::size_t>(value), limit);
}

}  // namespace

// After this, the next GStr_WriteNumber reads the user's symbols again.
void GStr_ResetNumberSeparatorCacheForTest() { g_separators = NumberSeparatorCache{}; }

// --- Number text -----------------------------------------------------------------------------

Status GStr_FormatNumber(std::string* out, double value, std::uint32_t decimals, bool groupThousands,
                         bool regionalSeparators) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  char buf[GSTR_NUMBER_TEXT_MAX];
  std::size_t length = 0;
  // WriteNumber needs room for GSTR_NUMBER_TEXT_MAX characters, which buf gives; out changes only
  // on success.
  GLOG_CHECK(GStr_WriteNumber(buf, value, decimals, groupThousands, regionalSeparators, &length));
  out->assign(buf, length);
  return STATUS_OK;
}

Status GStr_WriteNumber(char* buf, double value, std::uint32_t decimals, bool groupThousands,
                        bool regionalSeparators, std::size_t* length) {
  if (buf == nullptr || length == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The symbols are loaded once, on the first call, so later changes of the settings are not seen.
  if (!g_separators.loaded) GLOG_CHECK(LoadSeparators());
  *length = WriteNumber(buf, value, decimals, groupThousands, regionalSeparators);
  return STATUS_OK;
}

Status GStr_GetNumberSeparators(char* thousands, char* decimal) {
  if (thousands == nullptr || decimal == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Reads the settings every time, without using the cache that number writing relies on.
  GLOG_CHECK(GEnv_GetThousandSeparator(thousands));
  GLOG_CHECK(GEnv_GetDecimalSymbol(decimal));
  return STATUS_OK;
}

// A new format writes no groups, uses the usual symbols and shows zero.
struct GNumberFormat::Settings {
  bool groupThousands = false;
  bool regionalSeparators = false;
  bool showZero = true;
};

// nothrow: a failed allocation leaves settings_ null and is traced here. Every setter,
// CopySettings and FormatValue then give STATUS_FAILURE instead of throwing.
GNumberFormat::GNumberFormat() : settings_(new (std::nothrow) Settings) {
  if (settings_ == nullptr) GLOG_TRACE(STATUS_NO_MEMORY);
}

GNumberFormat::~GNumberFormat() { delete settings_; }

Status GNumberFormat::SetGroupThousands(bool on) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  settings_->groupThousands = on;
  return STATUS_OK;
}

Status GNumberFormat::SetRegionalSeparators(bool on) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  settings_->regionalSeparators = on;
  return STATUS_OK;
}

Status GNumberFormat::SetShowZero(bool on) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  settings_->showZero = on;
  return STATUS_OK;
}

Status GNumberFormat::CopySettings(const GNumberFormat& other) {
  // Both objects need their settings; otherwise neither is changed.
  if (settings_ == nullptr || other.settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *settings_ = *other.settings_;
  return STATUS_OK;
}

Status GNumberFormat::FormatValue(double value, std::uint32_t decimals, std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  char buf[GSTR_NUMBER_TEXT_MAX];
  std::size_t length = 0;
  // Writes into a stack buffer and copies into out only on success.
  GLOG_CHECK(FormatValue(value, decimals, buf, &length));
  out->assign(buf, length);
  return STATUS_OK;
}

Status GNumberFormat::FormatValue(double value, std::uint32_t decimals, char* buf, std::size_t* length) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (buf == nullptr || length == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Minus zero compares equal to 0, so it is hidden too; a length of 0 means an empty text.
  if (value == 0 && !settings_->showZero) {
    *length = 0;
    return STATUS_OK;
  }
  GLOG_CHECK(GStr_WriteNumber(buf, value, decimals, settings_->groupThousands, settings_->regionalSeparators,
                              length));
  return STATUS_OK;
}

Status GNumberFormat::NeedsExponent(double value, std::uint32_t decimals, bool* out) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = UsesExponent(value, EffectiveDecimals(decimals));
  return STATUS_OK;
}

Status GStr_ParseUnsigned(std::string_view text, std::uint32_t* out, bool* ok, int base) {
  if (out == nullptr || ok == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ParseUnsignedInto(text, out, ok, base);
  return STATUS_OK;
}

Status GStr_TryParseUnsigned(std::string_view text, std::uint32_t* out, bool* ok, int base) {
  if (out == nullptr || ok == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t value = 0;
  ParseUnsignedInto(text, &value, ok, base);
  // Unlike GStr_ParseUnsigned, out keeps its old value when the text is not a whole number in
  // range.
  if (*ok) *out = value;
  return STATUS_OK;
}

Status GStr_ParseDouble(std::string_view text, double* out, bool* ok) {
  if (out == nullptr || ok == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::string copy = WithoutTrailingWhite(text);
  bool minus = false;
  const std::size_t first = SkipSign(copy, &minus);
  // Decimal numbers only: the words and hexadecimal forms the C library also reads are not
  // numbers in any of the program's files.
  const char c = first < copy.size() ? copy[first] : '\0';
  // A digit or a point must come first after the sign, so "-.5" is read, while "inf", "nan" and
  // "0x1A" are refused with 0.
  const bool decimalStart = (c >= '0' && c <= '9') || c == '.';
  const bool hex = decimalStart && c == '0' && first + 1 < copy.size() &&
                   (copy[first + 1] == 'x' || copy[first + 1] == 'X');
  // An empty text skips this test; strtod_l then reads nothing, which ends in 0 with ok true, as
  // in the unsigned parse.
  if (!copy.empty() && (!decimalStart || hex)) {
    *out = 0;
    *ok = false;
    return STATUS_OK;
  }
  errno = 0;
  char* end = nullptr;
  const double v = ::strtod_l(copy.c_str(), &end, CLocale());
  *out = v;
  *ok = errno != ERANGE && end == copy.c_str() + copy.size();
  return STATUS_OK;
}

Status GStr_SetNumberSuffix(std::uint32_t number, std::string* text, std::int32_t width) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::string digits = std::to_string(number);
    // The result has width - 1 characters: "ABCDEFGH" with 42 and width 8 keeps 5 characters and
    // gives "ABCDE42". When the digits alone need width - 1 or more, only the digits are left.
    const std::int64_t keep = static_cast<std::int64_t>(width) - 1 - static_cast<std::int64_t>(digits.size());
    std::string result = keep <= 0 ? std::string() : text->substr(0, static_cast<std::size_t>(keep));
    result += digits;
    *text = std::move(result);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Pieces and fields -----------------------------------------------------------------------

Status GStr_WrapText(std::string_view text, std::string* out, std::string_view separator,
                     std::uint32_t maxPieces, std::uint32_t width) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Zero pieces or zero width could never hold any text.
  if (maxPieces == 0 || width == 0) return GLOG_TRACE(STATUS_FAILURE);
  // A text of exactly width characters still goes through the loop and may be cut at a blank.
  if (text.size() < width) {
    *out = std::string(text);
    return STATUS_OK;
  }
  std::string result;
  std::string_view rest = text;
  for (std::uint32_t pieces = 0; pieces < maxPieces && !rest.empty(); ++pieces) {
    std::string_view piece = rest.substr(0, width);
    if (piece.size() == width) {
      // A full piece ends at its last blank, and that blank starts the next piece. A blank at
      // index 0 is not used, so no piece is empty: "aaa bbb ccc" at width 5 gives "aaa", " bbb"
      // and " ccc".
      const std::size_t blank = piece.rfind(' ');
      if (blank != std::string_view::npos && blank > 0) piece = piece.substr(0, blank);
    }
    result += piece;
    rest.remove_prefix(piece.size());
    // A separator goes between pieces. Text left after maxPieces pieces is dropped, but the
    // separator is still written after the last piece.
    if (!rest.empty()) result += separator;
  }
  *out = std::move(result);
  return STATUS_OK;
}

Status GStr_SplitToList(std::string_view text, char separator, std::int32_t mode,
                        std::vector<std::string>* list, std::int32_t* count) {
  if (list == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const bool quotesGroup = mode != 1;
  list->clear();
  bool inQuotes = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (quotesGroup && text[i] == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && text[i] == separator) {
      list->emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // A trailing empty field is not listed: "a,b," gives two elements, not three.
  if (start < text.size()) list->emplace_back(text.substr(start));
  *count = static_cast<std::int32_t>(list->size());
  if (list->empty()) list->emplace_back(text);
  if (quotesGroup) {
    // Each element holds its separators only inside quotes, so it splits into one field, unquoted.
    for (std::string& element : *list) {
      std::vector<std::string> field;
      std::int32_t n = 0;
      // A failed split leaves the element as it was.
      if (GStr_SplitFields(element, separator, &field, 1, mode, &n) == STATUS_OK && !field.empty())
        element = std::move(field[0]);
    }
  }
  return STATUS_OK;
}

Status GStr_ForEachField(std::string_view text, char separator, Collection<std::string>* collection) {
  if (collection == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<std::string> fields;
  std::int32_t count = 0;
  try {
    // One more slot than there are separators, so the split can never run out of slots.
    const auto slots = 1 + std::count(text.begin(), text.end(), separator);
    if (slots > INT32_MAX) return GLOG_TRACE(STATUS_STR_TOO_MANY_FIELDS);
    GLOG_CHECK(GStr_SplitFields(text, separator, &fields, static_cast<std::int32_t>(slots), 0, &count));
  }
  GLOG_CATCH_ALL
  Status first = STATUS_OK;
  // Only the count fields are appended. Every field is tried even after a failure, and the first
  // failure is the result.
  for (std::int32_t i = 0; i < count; ++i) {
    Status st = collection->Append(&fields[static_cast<std::size_t>(i)]);
    if (st != STATUS_OK) st = GLOG_TRACE(st);
    if (first == STATUS_OK) first = st;
  }
  return first;
}

Status GStr_QuoteIfNeeded(std::string* text, char separator) {
  GLOG_CHECK(Quote(text, std::string_view(&separator, 1)));
  return STATUS_OK;
}

Status GStr_QuoteIfAnyOf(std::string* text, std::string_view separators) {
  GLOG_CHECK(Quote(text, separators));
  return STATUS_OK;
}

Status GStr_EscapeAmpersands(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The search resumes past both the inserted & and the original one, so each & is doubled once:
    // "a&&b" gives "a&&&&b".
    for (std::size_t at = text->find('&'); at != std::string::npos; at = text->find('&', at + 2))
      text->insert(at, 1, '&');
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_Delete(std::string* text, std::int32_t position, std::int32_t count) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // A position past the end clips to the end and the count to what is left after it, so erase
    // never throws out_of_range.
    const std::size_t at = Clip(position, text->size());
    const std::size_t n = Clip(count, text->size() - at);
    // Edited on a copy, so a failed allocation leaves text as it was.
    std::string result = *text;
    result.erase(at, n);
    *text = std::move(result);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_Insert(std::string* text, std::int32_t position, std::string_view insert) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string result = *text;
    // The position is clipped to 0..size: -3 inserts at the front, and a position beyond the end
    // appends.
    result.insert(Clip(position, text->size()), insert);
    *text = std::move(result);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_Find(std::string_view text, std::string_view what, std::int32_t start,
                 std::int32_t* position, bool* found) {
  if (position == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A negative start searches from 0; a start past the end finds nothing and gives -1.
  const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
  const std::size_t at = from > text.size() ? std::string_view::npos : text.find(what, from);
  *found = at != std::string_view::npos;
  *position = *found ? static_cast<std::int32_t>(at) : -1;
  return STATUS_OK;
}

Status GStr_FormatArgs(std::string* out, std::string_view format, const GFmtArg* args,
                       std::size_t count) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(GFmt_FormatArgs(out, format, args, count));
    // Asks to drop any spare capacity left by the formatter.
    out->shrink_to_fit();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_GetLength(const char* text, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = text == nullptr ? 0 : static_cast<std::int32_t>(std::strlen(text));
  return STATUS_OK;
}
