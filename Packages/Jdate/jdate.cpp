/*
 * Converts between calendar dates and day numbers with integer-only arithmetic, and builds the
 * period operations (start, end, count, label) and the month and periodicity name lookups on top
 * of that. DayNumber64 turns a date into a day number, and DateOf turns it back using the same
 * truncating form. For periodicities 1 to 12, a day goes through CalendarDate to a (year, month0)
 * pair, then through PeriodIndex to a period index, and StartOfPeriod maps that index back to a
 * day. Weekly periods are 7-day blocks aligned on day numbers, and daily periods are the day
 * itself. The name lookups read two constant tables whose column comes from LanguageColumn, and
 * nothing keeps state between calls.
 */
#include "Jdate/jdate.h"

#include <climits>
#include <cstdio>

#include "Jdate/jdate_p.h"
#include "Log/log.h"
#include "Str/str.h"

namespace jdate_p {

namespace {

// One month's short and full name for one language.
struct MonthNames {
  const char* abbrev;
  const char* name;
};

// Indexed as [LanguageColumn][month - 1], so month must be 1..12: the public getters check this,
// and label formatting relies on CalendarDate keeping month0 within 0..11.
constexpr MonthNames kMonths[2][12] = {
    {{"Jan", "January"},
     {"Feb", "February"},
     {"Mar", "March"},
     {"Apr", "April"},
     {"May", "May"},
     {"Jun", "June"},
     {"Jul", "July"},
     {"Aug", "August"},
     {"Sep", "September"},
     {"Oct", "October"},
     {"Nov", "November"},
     {"Dec", "December"}},
    {{"jan", "janvier"},
     {"f\xE9v", "f\xE9vrier"},
     {"mars", "mars"},
     {"avr", "avril"},
     {"mai", "mai"},
     {"juin", "juin"},
     {"juil", "juillet"},
     {"ao\xFBt", "ao\xFBt"},
     {"sep", "septembre"},
     {"oct", "octobre"},
     {"nov", "novembre"},
     {"d\xE9"
      "c",
      "d\xE9"
      "cembre"}},
};

// One periodicity and its name in each language column.
struct PeriodicityRow {
  Periodicity periodicity;
  const char* names[2];
};

// PeriodicityName scans these rows and returns nullptr for any value not listed.
constexpr PeriodicityRow kPeriodicities[6] = {
    {1, {"Annual", "Annuelle"}},        {2, {"Semi-annual", "Semi-annuelle"}},
    {4, {"Quarterly", "Trimestrielle"}}, {12, {"Monthly", "Mensuelle"}},
    {52, {"Weekly", "Hebdomadaire"}},   {365, {"Daily", "Quotidienne"}},
};

}  // namespace

// French selects column 1; every other language number selects column 0.
int LanguageColumn(LanguageNumber language) { return language == GLANG_FRENCH ? 1 : 0; }

const char* MonthAbbrev(int month, LanguageNumber language) {
  return kMonths[LanguageColumn(language)][month - 1].abbrev;
}
const char* MonthName(int month, LanguageNumber language) {
  return kMonths[LanguageColumn(language)][month - 1].name;
}
char HalfLetter(LanguageNumber language) { return language == GLANG_FRENCH ? 'S' : 'H'; }
char QuarterLetter(LanguageNumber language) { return language == GLANG_FRENCH ? 'T' : 'Q'; }

const char* PeriodicityName(Periodicity periodicity, LanguageNumber language) {
  for (const PeriodicityRow& row : kPeriodicities)
    if (row.periodicity == periodicity) return row.names[LanguageColumn(language)];
  return nullptr;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// If GStr_EqualNoCase fails, equal stays false, so the failure counts as "different" rather than
// an error.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// Rounds the quotient toward minus infinity; b must not be 0. For FloorDiv(-1, 12), truncation
// gives 0, the remainder -1 is nonzero and the signs differ, so the result is -1; then
// FloorMod(-1, 12) = -1 + 12 = 11.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// The day number in 64 bits. Every constant of the calendar is a decimal fraction, so each term is
// an exact rational and C++'s truncating division gives exactly the truncation the calendar asks
// for, negative terms included:
//   trunc(m' * 30.6 + day + 0.41)     = (3060 m' + 100 day + 41) / 100
//   trunc((y mod 100) * 365.25)       = (y mod 100) * 1461 / 4
//   trunc((y div 100) * 36524.25)     = (y div 100) * 146097 / 4
std::int64_t DayNumber64(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years start in March: January and February count as months 10 and 11 of the previous year, so
  // the leap day falls at the end of the year. For 1 January 2000: y = 1999, m = 10, and the terms
  // 307 + 36159 + 693960 give 730426.
  const std::int64_t y = (month == 1 || month == 2) ? year - 1 : year;
  const std::int64_t m = (month + 9) % 12;
  return (m * 3060 + day * 100 + 41) / 100 + (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4;
}

void DateOf(JulianDay day, std::int32_t* year, std::int32_t* month, std::int32_t* dayOfMonth) {
  // The inverse, in the same exact form; J - 0.25 etc. are scaled by 4 or 100 first.
  const std::int64_t j = day;
  // Tracing 730426: c = 19, d = 36465, y = 99, e = 307, m = 10, dd = 1. The month is (10 + 2) % 12
  // + 1 = 1, and the year is 1900 + 99 + 1 = 2000, because m of 10 or 11 (January, February)
  // belongs to the next calendar year.
  const std::int64_t c = (4 * j - 1) / 146097;            // trunc((J - 0.25) / 36524.25)
  const std::int64_t d = (4 * j - 146097 * c - 1) / 4;    // trunc(J - 36524.25 c - 0.25)
  const std::int64_t y = (4 * d + 3) / 1461;              // trunc((d + 0.75) / 365.25)
  const std::int64_t e = (4 * d - 1461 * y + 7) / 4;      // trunc(d - 365.25 y + 1.75)
  const std::int64_t m = (100 * e - 59) / 3060;           // trunc((e - 0.59) / 30.6)
  const std::int64_t dd = (100 * e - 3060 * m + 41) / 100;  // trunc(e - 30.6 m + 0.41)
  *dayOfMonth = static_cast<std::int32_t>(dd);
  *month = static_cast<std::int32_t>((m + 2) % 12 + 1);
  *year = static_cast<std::int32_t>(100 * c + y + ((m == 10 || m == 11) ? 1 : 0));
}

}  // namespace jdate_p

using namespace jdate_p;

// ---- Day numbers ----

Status GJdate_ToDayNumber(JulianDay* out, std::int32_t year, std::int32_t month, std::int32_t day) {
  // Far outside the calendar's years the number wraps like any 32-bit count; it never traps.
  *out = static_cast<JulianDay>(DayNumber64(year, month, day));
  return STATUS_OK;
}

Status GJdate_FromDayNumber(JulianDay day, std::int32_t* year, std::int32_t* month, std::int32_t* dayOfMonth) {
  DateOf(day, year, month, dayOfMonth);
  return STATUS_OK;
}

Status GJdate_DayNumberToDate(JulianDay day, std::int32_t* year, std::int32_t* month, std::int32_t* dayOfMonth) {
  GLOG_CHECK(GJdate_FromDayNumber(day, year, month, dayOfMonth));
  return STATUS_OK;
}

Status GJdate_DayNumberToDateMonth0(JulianDay day, std::int32_t* year, std::int32_t* month0,
                                    std::int32_t* dayOfMonth) {
  std::int32_t month = 0;
  GLOG_CHECK(GJdate_FromDayNumber(day, year, &month, dayOfMonth));
  *month0 = month - 1;
  return STATUS_OK;
}

Status GJdate_IsValidDate(std::int32_t year, std::int32_t month, std::int32_t day, bool* valid) {
  // The day is checked before the month, so day 0 with month 13 gives valid false and STATUS_OK,
  // while day 1 with month 13 fails.
  if (day < 1) {
    *valid = false;
    return STATUS_OK;
  }
  int last = 31;
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      last = 31;
      break;
    case 4: case 6: case 9: case 11:
      last = 30;
      break;
    case 2: {
      // Gregorian rule: 2000 is a leap year, 1900 is not.
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      last = leap ? 29 : 28;
      break;
    }
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
  *valid = day <= last;
  return STATUS_OK;
}

// ---- Periods ----

namespace {

bool IsPeriodicity(Periodicity p) { return p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365; }

// The date of a day number with the month as 0..11, refused when the day lies so far before the
// calendar's first day that its computed month is no calendar month.
Status CalendarDate(JulianDay day, std::int32_t* year, std::int32_t* month0, std::int32_t* dayOfMonth) {
  GLOG_CHECK(GJdate_DayNumberToDateMonth0(day, year, month0, dayOfMonth));
  // DateOf's (m + 2) % 12 turns negative when m is negative, which happens only for days far below
  // the first day. Such months are refused here before they could index the month tables.
  if (*month0 < 0 || *month0 > 11) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// The first day of period number k (counted in periods of 12 / p months from January of year 0,
// shifted by f months).
std::int64_t StartOfPeriod(std::int64_t k, std::int64_t p, std::int64_t f) {
  // For p = 4 and f = 3 (April), k = 8092 gives monthIndex 24279, i.e. 1 April 2023; k = 8093
  // gives 1 July 2023, so that quarter ends on 30 June.
  const std::int64_t monthIndex = k * (12 / p) + f;
  return DayNumber64(FloorDiv(monthIndex, 12), FloorMod(monthIndex, 12) + 1, 1);
}

// The index of the period holding the date, for p = 1, 2, 4 or 12. The floor division keeps the
// index right before year 1 as well.
std::int64_t PeriodIndex(std::int64_t year, std::int64_t month0, std::int64_t p, std::int64_t f) {
  // For 15 May 2023 with p = 4 and f = 3: (24276 - 3 + 4) * 4 = 97108, and 97108 / 12 floors to
  // 8092.
  return FloorDiv((year * 12 - f + month0) * p, 12);
}

enum class Edge { start, end };

Status PeriodEdge(JulianDay day, Periodicity periodicity, std::int32_t firstMonth, Edge edge, JulianDay* out) {
  const std::int64_t f = static_cast<std::int64_t>(firstMonth) - 1;
  switch (periodicity) {
    case 1: case 2: case 4: case 12: {
      std::int32_t year = 0, month0 = 0, dom = 0;
      GLOG_CHECK(CalendarDate(day, &year, &month0, &dom));
      const std::int64_t k = PeriodIndex(year, month0, periodicity, f);
      *out = static_cast<JulianDay>(edge == Edge::start ? StartOfPeriod(k, periodicity, f)
                                                        : StartOfPeriod(k + 1, periodicity, f) - 1);
      return STATUS_OK;
    }
    case 52: {
      // base is a multiple of 7, so base - 3 is 4 modulo 7 (a Saturday) and base + 3 is the
      // following Friday. Day 10 gives base 7 and the week 4..10; day 11 gives base 14 and the
      // week 11..17.
      const std::int64_t base = FloorDiv(static_cast<std::int64_t>(day) + 3, 7) * 7;
      *out = static_cast<JulianDay>(edge == Edge::start ? base - 3 : base + 3);
      return STATUS_OK;
    }
    case 365:
      *out = day;
      return STATUS_OK;
    default:
      // The start edge reports STATUS_FAILURE but the end edge reports
      // STATUS_JDATE_BAD_PERIODICITY, and GJdate_CountPeriods passes the end edge's status on.
      return GLOG_TRACE(edge == Edge::start ? STATUS_FAILURE : STATUS_JDATE_BAD_PERIODICITY);
  }
}

std::string FormatInts(const char* format, int a, int b = 0, int c = 0) {
  char buffer[64];
  // snprintf returns a negative count on an encoding error, which yields an empty string.
  const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

Status GJdate_PeriodStart(JulianDay day, Periodicity periodicity, std::int32_t firstMonth, JulianDay* out) {
  GLOG_CHECK(PeriodEdge(day, periodicity, firstMonth, Edge::start, out));
  return STATUS_OK;
}

Status GJdate_PeriodEnd(JulianDay day, Periodicity periodicity, std::int32_t firstMonth, JulianDay* out) {
  GLOG_CHECK(PeriodEdge(day, periodicity, firstMonth, Edge::end, out));
  return STATUS_OK;
}

Status GJdate_CountPeriods(JulianDay first, JulianDay last, Periodicity periodicity, std::int32_t firstMonth,
                           std::int32_t* out) {
  if (first > last) {
    *out = 0;
    return STATUS_OK;
  }
  // The count of the walk from period end to period end, taken as the difference of the period
  // indexes of the two days: the same number without a step per period, so that day numbers from
  // a damaged file cannot keep the program counting for minutes.
  JulianDay end = 0;
  // Both results are discarded. The calls only make the periodicity and both days pass PeriodEnd's
  // checks before counting. Because the first > last case returns earlier, an unknown periodicity
  // with first after last still gives 0 and STATUS_OK.
  GLOG_CHECK(GJdate_PeriodEnd(first, periodicity, firstMonth, &end));
  GLOG_CHECK(GJdate_PeriodEnd(last, periodicity, firstMonth, &end));
  std::int64_t count = 0;
  if (periodicity == 365) {
    count = static_cast<std::int64_t>(last) - first + 1;
  } else if (periodicity == 52) {
    // Week indexes use the same +3 shift as PeriodEdge. With first = 4 and last = 17: 20 floors to
    // 2, 7 gives 1, so the count is 2.
    count = FloorDiv(static_cast<std::int64_t>(last) + 3, 7) - FloorDiv(static_cast<std::int64_t>(first) + 3, 7) + 1;
  } else {
    const std::int64_t f = static_cast<std::int64_t>(firstMonth) - 1;
    std::int32_t y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    GLOG_CHECK(CalendarDate(first, &y1, &m1, &d1));
    GLOG_CHECK(CalendarDate(last, &y2, &m2, &d2));
    count = PeriodIndex(y2, m2, periodicity, f) - PeriodIndex(y1, m1, periodicity, f) + 1;
  }
  // A daily count spanning most of the 32-bit day range can pass INT32_MAX, because it is computed
  // in 64 bits.
  if (count > INT32_MAX) return GLOG_TRACE(STATUS_FAILURE);
  *out = static_cast<std::int32_t>(count);
  return STATUS_OK;
}

Status GJdate_FormatPeriodLabel(JulianDay day, Periodicity periodicity, std::int32_t firstMonth,
                                LanguageNumber language, std::string* out, std::int32_t size) {
  if (!IsPeriodicity(periodicity)) return GLOG_TRACE(STATUS_JDATE_BAD_PERIODICITY);
  std::int32_t year = 0, month0 = 0, dom = 0;
  GLOG_CHECK(CalendarDate(day, &year, &month0, &dom));
  const std::int64_t f = static_cast<std::int64_t>(firstMonth) - 1;
  // The year in which a split year (one that does not begin in January) begins.
  const int splitYear = month0 < f ? year - 1 : year;
  const int shifted = static_cast<int>(FloorMod(month0 - f, 12));
  std::string label;
  switch (periodicity) {
    case 1:
      label = f == 0 ? FormatInts("%d", year) : FormatInts("%d/%02d", splitYear, (splitYear + 1) % 100);
      break;
    case 2: {
      const int half = (f == 0 ? month0 : shifted) < 6 ? 1 : 2;
      label = FormatInts("%d", half);
      label += HalfLetter(language);
      label += f == 0 ? FormatInts("%d", year) : FormatInts("%02d/%02d", splitYear % 100, (splitYear + 1) % 100);
      break;
    }
    case 4: {
      const int quarter = (f == 0 ? month0 : shifted) / 3 + 1;
      label = FormatInts("%d", quarter);
      label += QuarterLetter(language);
      label += f == 0 ? FormatInts("%d", year) : FormatInts("%02d-%02d", splitYear, (splitYear + 1) % 100);
      break;
    }
    case 12:
      label = std::string(MonthAbbrev(month0 + 1, language)) + FormatInts("%d", year);
      break;
    default:  // 52 and 365
      label = FormatInts("%d", dom) + MonthAbbrev(month0 + 1, language) + FormatInts("%d", year);
      break;
  }
  // size counts a terminating zero: size 8 accepts "Jan1999" (7 characters), size 7 refuses it.
  // label is moved into out only after this check, so out is untouched on failure.
  if (size < 1 || label.size() > static_cast<std::size_t>(size) - 1) return GLOG_TRACE(STATUS_FAILURE);
  *out = std::move(label);
  return STATUS_OK;
}

// ---- Names ----

Status GJdate_GetMonthAbbrev(std::int32_t month, LanguageNumber language, std::string* out) {
  if (month < 1 || month > 12) return GLOG_TRACE(STATUS_FAILURE);
  *out = MonthAbbrev(month, language);
  return STATUS_OK;
}

Status GJdate_GetMonthName(std::int32_t month, LanguageNumber language, std::string* out, std::int32_t size) {
  if (month < 1 || month > 12) return GLOG_TRACE(STATUS_FAILURE);
  const std::string_view name = MonthName(month, language);
  // Here size counts characters only, with no room for a terminator, unlike
  // GJdate_FormatPeriodLabel.
  if (size < 0 || name.size() > static_cast<std::size_t>(size)) return GLOG_TRACE(STATUS_JDATE_NAME_TOO_LONG);
  *out = name;
  return STATUS_OK;
}

Status GJdate_GetPeriodicityByIndex(std::int32_t index, LanguageNumber language, Periodicity* periodicity,
                                    std::string* name, bool* valid) {
  // Same order as kPeriodicities, so index 3 is 12 (monthly).
  constexpr Periodicity kList[6] = {1, 2, 4, 12, 52, 365};
  if (index < 0 || index > 5) {
    name->clear();
    *valid = false;
    return STATUS_OK;
  }
  *periodicity = kList[index];
  *name = PeriodicityName(kList[index], language);
  *valid = true;
  return STATUS_OK;
}

Status GJdate_GetPeriodicityName(Periodicity periodicity, std::string* out, LanguageNumber language) {
  const char* name = PeriodicityName(periodicity, language);
  if (name == nullptr) return GLOG_TRACE(STATUS_JDATE_BAD_PERIODICITY);
  *out = name;
  return STATUS_OK;
}

Status GJdate_CopyPeriodicityName(Periodicity periodicity, std::string* out, std::int32_t size,
                                  LanguageNumber language) {
  const char* name = PeriodicityName(periodicity, language);
  if (name == nullptr) return GLOG_TRACE(STATUS_JDATE_BAD_PERIODICITY);
  const std::string_view text = name;
  if (size < 0 || text.size() > static_cast<std::size_t>(size)) return GLOG_TRACE(STATUS_FAILURE);
  *out = text;
  return STATUS_OK;
}

Status GJdate_CheckPeriodicityName(std::string_view name, LanguageNumber language) {
  // Only the given language's names match: the French name of a periodicity fails under English.
  for (Periodicity p : {1, 2, 4, 12, 52, 365})
    if (EqualNoCase(name, PeriodicityName(p, language))) return STATUS_OK;
  return GLOG_TRACE(STATUS_JDATE_BAD_PERIODICITY);
}
