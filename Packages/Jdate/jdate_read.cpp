// Date formats and the reading of date and period texts by picture.
#include <cstdint>
#include <string>
#include <string_view>

#include "Jdate/jdate.h"
#include "Jdate/jdate_p.h"
#include "Log/log.h"
#include "Str/strclass.h"

using namespace jdate_p;

namespace {

// One row per picture: its id, the periodicity it reads and the picture itself, with 0 for the
// default row and 365 for daily. Lookup by id, lookup by picture and the choice by length each
// stop at the first matching row in this order. Moving a row can therefore change which picture a
// text receives.
constexpr GJdateFormat kFormats[GJDATE_FORMAT_COUNT] = {
    {999, 0, "(Default)"},
    {101, 1, "yyyy"},
    {102, 1, "yy"},
    {201, 2, "p\"H\"yyyy$S"},
    {202, 2, "p\"H\"yy$S"},
    {203, 2, "yyyypp$S"},
    {301, 4, "p\"Q\"yyyy$Q"},
    {302, 4, "p\"Q\"yy$Q"},
    {303, 4, "yyyypp$Q"},
    {401, 12, "mmmyyyy"},
    {402, 12, "mmmyy"},
    {403, 12, "mmmmyyyy"},
    {404, 12, "mmmmyy"},
    {405, 12, "yyyymm"},
    {406, 12, "yymm"},
    {405, 12, "mmyyyy"},
    {407, 12, "mmyy"},
    {408, 12, "yyyy-m"},
    {409, 12, "yy-m"},
    {410, 12, "mmm yyyy"},
    {411, 12, "yy-mmm"},
    {412, 12, "mmm-yy"},
    {413, 12, "mmm-yyyy"},
    {414, 12, "yy mm"},
    {501, 365, "ddmmmyyyy"},
    {502, 365, "ddmmmyy"},
    {503, 365, "d/m/yyyy"},
    {504, 365, "d/m/yy"},
    {505, 365, "m/d/yyyy"},
    {506, 365, "m/d/yy"},
    {507, 365, "yyyymmdd"},
    {508, 365, "yymmdd"},
    {509, 365, "yyyy/m/d"},
    {510, 365, "yy/m/d"},
    {511, 365, "mmm d, yyyy"},
    {512, 365, "mmm d, yy"},
    {513, 365, "d-m-yy"},
    {514, 365, "d-m-yyyy"},
    {515, 365, "mmddyy"},
    {516, 365, "ddmmyy"},
    {517, 365, "ddmmyyyy"},
    {518, 365, "mmddyyyy"},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The value the C library's integer conversion gives for a few characters: leading white space,
// an optional sign, then digits up to the first non-digit; no digits give 0.
int DecimalValue(std::string_view chars) {
  std::size_t i = 0;
  while (i < chars.size() && IsCSpace(chars[i])) ++i;
  bool negative = false;
  if (i < chars.size() && (chars[i] == '+' || chars[i] == '-')) negative = chars[i++] == '-';
  int value = 0;
  // Callers pass one or two characters taken from the text, so the value stays below 100. A
  // non-digit reads as 0, and GJdate_ParseDate later refuses that as day, month or period 0.
  for (; i < chars.size() && IsDigit(chars[i]); ++i) value = value * 10 + (chars[i] - '0');
  return negative ? -value : value;
}

// The characters as an unsigned decimal number, read as numbers are read throughout the system
// (white space around it and a '+' are allowed). A field without any digit is no number: a blank
// year field must not read as year 0 or 2000.
Status ReadUnsigned(std::string_view chars, std::uint32_t* out) {
  bool ok = false;
  std::uint32_t value = 0;
  GLOG_CHECK(GStr_TryParseUnsigned(chars, &value, &ok, 10));
  // A true ok is not enough on its own: the scan also requires a digit somewhere in the field, so
  // "  " read as "yy" is refused.
  bool digit = false;
  for (char c : chars) digit = digit || IsDigit(c);
  if (!ok || !digit) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
  *out = value;
  return STATUS_OK;
}

// What reading the picture gathered.
struct DateParts {
  std::int32_t year = 0;
  bool hasYear = false;
  // Month and day start at 1, so a picture without them, such as "yyyy", yields 1 January. Period
  // stays 0 unless a 'p' element is read.
  std::int32_t month = 1;
  std::int32_t day = 1;
  std::int32_t period = 0;
  // Set by a '$' element; GJdate_ParseDate then derives the month from period instead of using
  // month.
  bool periodMark = false;
};

// Walks the picture from left to right with a cursor into the text. A run of y, d, m or p is read
// as one element, quoted text must match exactly, each separator must match one character, and any
// other picture character refuses the text. It holds views only, so the picture and the text must
// outlive the reader.
class PictureReader {
 public:
  PictureReader(std::string_view picture, std::string_view text, LanguageNumber language)
      : picture_(picture), text_(text), language_(language) {}

  Status Read(DateParts* parts) {
    std::size_t i = 0;
    while (i < picture_.size()) {
      const char c = picture_[i];
      if (c == 'y' || c == 'd' || c == 'm' || c == 'p') {
        std::size_t run = 1;
        while (i + run < picture_.size() && picture_[i + run] == c) ++run;
        GLOG_CHECK(ReadRun(c, run, parts));
        i += run;
      } else if (c == '"') {
        // An unclosed quote takes the rest of the picture as literal text. The comparison is exact
        // and case-sensitive: with p"H"yyyy, "1h1999" fails here.
        const std::size_t close = picture_.find('"', i + 1);
        const std::size_t end = close == std::string_view::npos ? picture_.size() : close;
        const std::string_view literal = picture_.substr(i + 1, end - i - 1);
        if (text_.substr(pos_, literal.size()) != literal) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        pos_ += literal.size();
        i = close == std::string_view::npos ? end : end + 1;
      } else if (c == '$') {
        // The letter after '$' is skipped by i += 2 and never compared with the text. It only sets
        // periodMark; the span of each period comes from the periodicity given to
        // GJdate_ParseDate.
        const char letter = i + 1 < picture_.size() ? picture_[i + 1] : '\0';
        parts->periodMark = letter == 'A' || letter == 'S' || letter == 'Q' || letter == 'M' ||
                            letter == 'W' || letter == 'D';
        i += 2;
      } else if (c == ' ' || c == ',' || c == '-' || c == '/') {
        if (pos_ >= text_.size()) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        if (text_[pos_++] != c) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        ++i;
      } else {
        return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
      }
    }
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ != text_.size()) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
    return STATUS_OK;
  }

 private:
  std::size_t Left() const { return text_.size() - pos_; }
  // Past the end this gives '\0', which is no digit, so lookaheads need no bounds check of their
  // own.
  char At(std::size_t offset) const { return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0'; }

  // The next count characters; the text must still hold them.
  bool Take(std::size_t count, std::string_view* chars) {
    // On failure pos_ is left where it was.
    if (Left() < count) return false;
    *chars = text_.substr(pos_, count);
    pos_ += count;
    return true;
  }

  Status ReadRun(char letter, std::size_t run, DateParts* parts) {
    std::string_view chars;
    switch (letter) {
      case 'y': {
        // Only "yy" and "yyyy" are year elements; a 'y' run of any other length refuses the text.
        if (run != 2 && run != 4) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        std::uint32_t n = 0;
        if (!Take(run, &chars)) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        GLOG_CHECK(ReadUnsigned(chars, &n));
        // Two-digit years pivot at 50: "49" gives 2049 and "50" gives 1950. Four digits are taken
        // as they stand, so "0000" yields year 0, which GJdate_ParseDate refuses.
        parts->year = run == 4 ? static_cast<std::int32_t>(n) : static_cast<std::int32_t>(n <= 49 ? 2000 + n : 1900 + n);
        parts->hasYear = true;
        return STATUS_OK;
      }
      case 'd': {
        if (run > 2) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        if (Left() < 1) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        const char first = At(0);
        // With "d", two characters are taken only when the first is 0 to 3 and the second a digit:
        // "31/12" gives 31 and "5/3" gives 5. With "dd", a second digit is taken whenever one
        // follows, so "5Jan" gives 5. The Take cannot fail, since a second character is taken only
        // when At(1) found a digit there.
        const bool two = run == 1 ? (first >= '0' && first <= '3' && IsDigit(At(1))) : IsDigit(At(1));
        (void)Take(two ? 2 : 1, &chars);
        parts->day = DecimalValue(chars);
        return STATUS_OK;
      }
      case 'm':
        return ReadMonth(run, parts);
      default: {  // 'p'
        // A period element is a single 'p' and reads exactly one character, so period numbers run
        // 0 to 9.
        if (run != 1 || !Take(1, &chars)) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        parts->period = DecimalValue(chars);
        return STATUS_OK;
      }
    }
  }

  Status ReadMonth(std::size_t run, DateParts* parts) {
    std::string_view chars;
    switch (run) {
      case 1: {
        if (Left() < 1) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        const char a = At(0), b = At(1);
        // Two characters are taken only for 01 to 09 or 10 to 12. "1999-12" reads 12 and "1999-7"
        // reads 7, while in "13" only the "1" is taken and the "3" is left for the next element.
        const bool two = (a == '0' && b >= '1' && b <= '9') || (a == '1' && b >= '0' && b <= '2');
        (void)Take(two ? 2 : 1, &chars);
        parts->month = DecimalValue(chars);
        return STATUS_OK;
      }
      // "mm" is fixed width and the only month element range-checked here: "13" gives
      // STATUS_JDATE_BAD_MONTH.
      case 2: {
        if (!Take(2, &chars)) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        const int month = DecimalValue(chars);
        if (month < 1 || month > 12) return GLOG_TRACE(STATUS_JDATE_BAD_MONTH);
        parts->month = month;
        return STATUS_OK;
      }
      // "mmm" takes exactly three characters and matches them against the abbreviations, case
      // ignored.
      case 3: {
        if (!Take(3, &chars)) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
        GLOG_CHECK(GJdate_MonthFromAbbrev(chars, language_, &parts->month));
        return STATUS_OK;
      }
      case 4: {
        // In French, "mmmm" takes exactly four characters and matches them against the
        // abbreviations, as "juil" does.
        if (language_ == GLANG_FRENCH) {
          if (!Take(4, &chars)) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
          GLOG_CHECK(GJdate_MonthFromAbbrev(chars, language_, &parts->month));
          return STATUS_OK;
        }
        // Other languages take every ASCII letter up to the first non-letter and match the full
        // name: "September1999" takes 9 letters. With no letter the name is empty and matches no
        // month.
        std::size_t n = 0;
        while (n < Left() && IsLetter(At(n))) ++n;
        (void)Take(n, &chars);
        GLOG_CHECK(GJdate_MonthFromName(chars, language_, &parts->month));
        return STATUS_OK;
      }
      default:
        return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
    }
  }

  std::string_view picture_;
  std::string_view text_;
  LanguageNumber language_;
  // Index of the next unread character of the text; it only moves forward.
  std::size_t pos_ = 0;
};

// Tries months 1 to 12 in order and answers the first whose name, or abbreviation, equals the text
// with case ignored. A prefix such as "Sept" matches nothing.
Status MonthByName(std::string_view text, LanguageNumber language, bool full, std::int32_t* out) {
  for (int month = 1; month <= 12; ++month) {
    if (EqualNoCase(text, full ? MonthName(month, language) : MonthAbbrev(month, language))) {
      *out = month;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_JDATE_NO_MONTH_NAME);
}

}  // namespace

// Rows are numbered from 0 in table order, counting the default row.
Status GJdate_GetFormatRow(int row, GJdateFormat* out) {
  if (row < 0 || row >= GJDATE_FORMAT_COUNT) return GLOG_TRACE(STATUS_INDEX_RANGE);
  *out = kFormats[row];
  return STATUS_OK;
}

// The first row with the id answers. Either output may be null to skip it, and nothing is written
// when the id is absent.
Status GJdate_GetFormat(DateFormatId id, std::string* picture, Periodicity* periodicity) {
  for (const GJdateFormat& row : kFormats) {
    if (row.id != id) continue;
    if (picture != nullptr) *picture = row.picture;
    if (periodicity != nullptr) *periodicity = row.periodicity;
    return STATUS_OK;
  }
  return GLOG_TRACE(STATUS_JDATE_NO_FORMAT);
}

// Case is ignored, and the first row with that picture answers.
Status GJdate_FindFormatByPicture(std::string_view picture, DateFormatId* out) {
  for (const GJdateFormat& row : kFormats) {
    if (EqualNoCase(picture, row.picture)) {
      *out = row.id;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_JDATE_NO_PICTURE);
}

// Each periodicity maps to the first row of its kind: 1 to yyyy, 2 and 4 to the half-year and
// quarter pictures, 12 to mmmyyyy, and 52 and 365 to ddmmmyyyy.
Status GJdate_GetDefaultPicture(Periodicity periodicity, std::string* out) {
  DateFormatId id = 0;
  switch (periodicity) {
    case 1: id = 101; break;
    case 2: id = 201; break;
    case 4: id = 301; break;
    case 12: id = 401; break;
    case 52: case 365: id = 501; break;  // weekly data is read as the day that starts the week
    default: return GLOG_TRACE(STATUS_JDATE_BAD_PERIODICITY);
  }
  GLOG_CHECK(GJdate_GetFormat(id, out, nullptr));
  return STATUS_OK;
}

// An explicit id is looked up whatever its periodicity, and *id serves as both input and output.
// Otherwise the first row of the periodicity whose raw picture, quotes and '$' letter included,
// has the text's length wins, falling back to the first row of that periodicity. For example,
// "15Jan1999" (9) gets ddmmmyyyy, while "1H1999" (6) finds no half-year picture of 6 and gets the
// 10-character one.
Status GJdate_SelectPicture(std::string_view text, std::string* picture, DateFormatId* id, Periodicity periodicity) {
  if (*id != GJDATE_DEFAULT_FORMAT) {
    GLOG_CHECK(GJdate_GetFormat(*id, picture, nullptr));
    return STATUS_OK;
  }
  const GJdateFormat* firstOfPeriodicity = nullptr;
  for (const GJdateFormat& row : kFormats) {
    if (row.periodicity != periodicity) continue;
    if (std::string_view(row.picture).size() == text.size()) {
      *picture = row.picture;
      *id = row.id;
      return STATUS_OK;
    }
    if (firstOfPeriodicity == nullptr) firstOfPeriodicity = &row;
  }
  if (firstOfPeriodicity == nullptr) return GLOG_TRACE(STATUS_JDATE_NO_FORMAT);
  *picture = firstOfPeriodicity->picture;
  *id = firstOfPeriodicity->id;
  return STATUS_OK;
}

// Decides from length and shape alone. Length 4 is annual; 6 is half-year or quarter by its second
// character, upper-cased and compared with the language's letter; 8 or 9 starting with a digit is
// daily; 7 or 8 starting with a letter is monthly. So "5Jan1999" is daily and "juil1999" monthly.
Status GJdate_GuessPeriodicity(std::string_view text, LanguageNumber language, Periodicity* out) {
  const std::size_t n = text.size();
  if (n == 4) {
    *out = 1;
    return STATUS_OK;
  }
  if (n == 6) {
    const char letter = UpperAscii(text[1]);
    if (letter == HalfLetter(language)) {
      *out = 2;
      return STATUS_OK;
    }
    if (letter == QuarterLetter(language)) {
      *out = 4;
      return STATUS_OK;
    }
    return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
  }
  if (n > 0 && IsDigit(text[0]) && (n == 8 || n == 9)) {
    *out = 365;
    return STATUS_OK;
  }
  if (n > 0 && IsLetter(text[0]) && (n == 7 || n == 8)) {
    *out = 12;
    return STATUS_OK;
  }
  return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
}

// Selects a picture, reads the text into DateParts, turns a period number into its first month,
// checks the fields and moves the date to the start of its period. Only then is the day number
// written; out is untouched on any failure.
Status GJdate_ParseDate(Periodicity periodicity, std::string_view text, DateFormatId id, LanguageNumber language,
                        JulianDay* out) {
  // Texts come from data files and user input: anything longer than a date can be is refused.
  if (text.size() > static_cast<std::size_t>(GJDATE_MAX_TEXT)) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
  std::string picture;
  DateFormatId selected = id;
  GLOG_CHECK(GJdate_SelectPicture(text, &picture, &selected, periodicity));

  // When the picture is longer than the text, the characters it must consume are counted up to
  // '$', quotes excluded. "d/m/yyyy" needs 8, so "1/1/99" is refused; "ddmmmyy" needs 7, so
  // "5Jan99" is refused while "5Jan99 " is read.
  if (picture.size() > text.size()) {
    std::size_t needed = 0;
    for (char c : picture) {
      if (c == '$') break;
      if (c != '"') ++needed;
    }
    if (needed > text.size()) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
  }

  DateParts parts;
  PictureReader reader(picture, text, language);
  GLOG_CHECK(reader.Read(&parts));

  if (parts.periodMark) {
    // Each period spans 12 / periodicity months: "3Q1999" gives (3 - 1) * 3 + 1 = month 7.
    if (periodicity < 1 || periodicity > 12) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    parts.month = (parts.period - 1) * (12 / periodicity) + 1;
  }
  // Catches year 0, a day or month read as 0 from a non-digit, and period 0, which gives a month
  // below 1.
  if (!parts.hasYear || parts.year < 1 || parts.month < 1 || parts.day < 1) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
  switch (periodicity) {
    // Moves the date to its period's first day. Quarterly month 5 becomes ((5 - 1) / 3) * 3 + 1 =
    // 4. The day is dropped before validation, so "19990231" read monthly gives 1 February.
    case 1: case 2: case 4: case 12: {
      const int span = 12 / periodicity;
      parts.day = 1;
      parts.month = ((parts.month - 1) / span) * span + 1;
      break;
    }
    // Weekly texts keep the day given; the date is not moved to the start of its week.
    case 52: case 365:
      break;
    default:
      return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  bool valid = false;
  GLOG_CHECK(GJdate_IsValidDate(parts.year, parts.month, parts.day, &valid));
  if (!valid) return GLOG_TRACE(STATUS_JDATE_BAD_TEXT);
  GLOG_CHECK(GJdate_ToDayNumber(out, parts.year, parts.month, parts.day));
  return STATUS_OK;
}

// The guessed periodicity also drives the choice of picture by length, so a text must suit both.
Status GJdate_ParseDateAuto(std::string_view text, LanguageNumber language, JulianDay* out) {
  Periodicity periodicity = 0;
  GLOG_CHECK(GJdate_GuessPeriodicity(text, language, &periodicity));
  GLOG_CHECK(GJdate_ParseDate(periodicity, text, GJDATE_DEFAULT_FORMAT, language, out));
  return STATUS_OK;
}

Status GJdate_MonthFromAbbrev(std::string_view text, LanguageNumber language, std::int32_t* out) {
  GLOG_CHECK(MonthByName(text, language, false, out));
  return STATUS_OK;
}

Status GJdate_MonthFromName(std::string_view text, LanguageNumber language, std::int32_t* out) {
  GLOG_CHECK(MonthByName(text, language, true, out));
  return STATUS_OK;
}
