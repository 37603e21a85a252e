/*
 * Converts bands of doubles to and from text in the interval and relational notations. Formatting
 * writes bracketed text through IntervalForm, which prints each bound with NumberText; the
 * relational branch uses an operator only when one end is unbounded or both ends are the same
 * closed value. Parsing sends interval texts, and relational texts that start with a bracket, to
 * ParseInterval, which reads bounds atof-style with GBndtxt_LeadingNumber; operator texts go
 * through RelationalValue, which needs the whole rest to be a number.
 */
#include "Bndtxt/bndtxt.h"

#include <vector>

#include "Log/log.h"
#include "Str/str.h"
#include "Str/strclass.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

Status NumberText(double value, std::string* out) {
  std::int32_t digits = 0;
  (void)GStr_FormatSignificant(out, value, &digits);
  (void)GStr_StripTrailingZeros(out);
  return STATUS_OK;
}

// An unbounded end leaves its number empty, and any kind but closed gets a parenthesis: closed 10
// and open 20 give "[10,20)", a band with no ends gives "(,)".
Status IntervalForm(const BandRangeDouble& band, std::string* out) {
  std::string lower, upper;
  double v = 0;
  if (band.HasLower()) {
    GLOG_CHECK(band.GetLower(&v));
    GLOG_CHECK(NumberText(v, &lower));
  }
  if (band.HasUpper()) {
    GLOG_CHECK(band.GetUpper(&v));
    GLOG_CHECK(NumberText(v, &upper));
  }
  *out = (band.GetLowerKind() == BAND_CLOSED ? "[" : "(") + lower + "," + upper +
         (band.GetUpperKind() == BAND_CLOSED ? "]" : ")");
  return STATUS_OK;
}

// The missing-values texts match only exactly as they stand, so " [-]" goes on to the comma split
// and fails there with 6052; missing is written only on success.
Status ParseInterval(std::string_view text, BandRangeDouble* band, bool* missing) {
  if (EqualNoCase(text, "[-]") || EqualNoCase(text, "[Missing values]")) {
    band->SetMissing(0.0);
    if (missing != nullptr) *missing = true;
    return STATUS_OK;
  }
  *band = BandRangeDouble();
  std::vector<std::string> fields;
  std::int32_t count = 0;
  // The split is limited to two fields; the test expects 9345 from this call for "[1,2,3]".
  GLOG_CHECK(GStr_SplitFields(text, ',', &fields, 2, 0, &count));
  if (count < 2) return GLOG_TRACE(STATUS_BNDTXT_NO_COMMA);
  const std::string& first = fields[0];
  if (first.empty() || (first[0] != '[' && first[0] != '(')) return GLOG_TRACE(STATUS_FAILURE);
  // A lone bracket leaves the lower end unbounded; otherwise the number is read atof-style, so
  // "[a" sets a closed lower end of 0 instead of failing, as the test's "[a,b]" shows.
  if (first.size() > 1)
    GLOG_CHECK(band->SetLower(first[0] == '[' ? BAND_CLOSED : BAND_OPEN,
                              GBndtxt_LeadingNumber(std::string_view(first).substr(1))));
  std::string second = fields[1];
  while (!second.empty() && second.back() == ' ') second.pop_back();
  if (second.empty() || (second.back() != ']' && second.back() != ')')) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t upperKind = second.back() == ']' ? BAND_CLOSED : BAND_OPEN;
  second.pop_back();
  if (!second.empty()) GLOG_CHECK(band->SetUpper(upperKind, GBndtxt_LeadingNumber(second)));
  if (missing != nullptr) *missing = false;
  return STATUS_OK;
}

Status RelationalValue(std::string_view rest, double* value) {
  bool ok = false;
  (void)GStr_ParseDouble(rest, value, &ok);
  if (!ok) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

}  // namespace

// Only the longest decimal prefix goes to the parser: "  -.5e3x" parses "-.5e3" to -500, "1e"
// keeps just "1" because the exponent has no digit, and "." has no mantissa digit and gives 0.
double GBndtxt_LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissa = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  const std::size_t digits = i - mantissa - (text.substr(mantissa, i - mantissa).find('.') != std::string_view::npos ? 1 : 0);
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  double value = 0.0;
  bool ok = false;
  (void)GStr_ParseDouble(text.substr(start, i - start), &value, &ok);
  return value;  // an overflow reads as the C library's HUGE_VAL, as atof gives
}

Status GBndtxt_FormatBand(const BandRangeDouble& band, std::int32_t notation, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (notation != GBNDTXT_INTERVAL && notation != GBNDTXT_RELATIONAL) return GLOG_TRACE(STATUS_FAILURE);
  try {
    if (notation == GBNDTXT_INTERVAL) {
      if (band.IsMissing()) {
        *out = "[-]";
        return STATUS_OK;
      }
      GLOG_CHECK(IntervalForm(band, out));
      return STATUS_OK;
    }
    const std::int32_t lk = band.GetLowerKind();
    const std::int32_t uk = band.GetUpperKind();
    double lower = 0, upper = 0;
    std::string text;
    if (band.HasLower()) GLOG_CHECK(band.GetLower(&lower));
    if (band.HasUpper()) GLOG_CHECK(band.GetUpper(&upper));
    // Unbounded ends keep the 0 set above, so the equality only means something because both kinds
    // are closed: closed 3 twice gives "=3", while the missing-values band, open at both ends,
    // falls through to "(0,0)".
    if (lk == BAND_CLOSED && uk == BAND_CLOSED && lower == upper) {
      GLOG_CHECK(NumberText(lower, &text));
      *out = "=" + text;
    } else if (lk != BAND_NONE && uk == BAND_NONE) {
      GLOG_CHECK(NumberText(lower, &text));
      *out = (lk == BAND_CLOSED ? ">=" : ">") + text;
    } else if (lk == BAND_NONE && uk != BAND_NONE) {
      GLOG_CHECK(NumberText(upper, &text));
      *out = (uk == BAND_CLOSED ? "<=" : "<") + text;
    } else {
      GLOG_CHECK(IntervalForm(band, out));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBndtxt_ParseBand(std::string_view text, std::int32_t notation, BandRangeDouble* band, bool* missing) {
  if (band == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (notation != GBNDTXT_INTERVAL && notation != GBNDTXT_RELATIONAL) return GLOG_TRACE(STATUS_FAILURE);
  try {
    if (notation == GBNDTXT_INTERVAL || (!text.empty() && (text[0] == '[' || text[0] == '('))) {
      GLOG_CHECK(ParseInterval(text, band, missing));
      return STATUS_OK;
    }
    *band = BandRangeDouble();
    double value = 0;
    // Two-character operators are tried first; otherwise ">=5" would be read as ">" followed by
    // "=5", which is no number.
    if (text.starts_with(">=") || text.starts_with("<=")) {
      GLOG_CHECK(RelationalValue(text.substr(2), &value));
      if (text[0] == '>') GLOG_CHECK(band->SetLower(BAND_CLOSED, value));
      else GLOG_CHECK(band->SetUpper(BAND_CLOSED, value));
    } else if (text.starts_with(">") || text.starts_with("<")) {
      GLOG_CHECK(RelationalValue(text.substr(1), &value));
      if (text[0] == '>') GLOG_CHECK(band->SetLower(BAND_OPEN, value));
      else GLOG_CHECK(band->SetUpper(BAND_OPEN, value));
    } else if (text.starts_with("=")) {
      GLOG_CHECK(RelationalValue(text.substr(1), &value));
      GLOG_CHECK(band->SetBounds(BAND_CLOSED, value, BAND_CLOSED, value));
    } else {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    if (missing != nullptr) *missing = false;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
