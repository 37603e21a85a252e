/*
 * Checks the day-number arithmetic, date validation, periods, labels and name lookups of the
 * calendar package. Day numbers are compared with the standard library's civil calendar on every
 * day from year 1 to 9999. The expected dates are stepped by GJdate_IsValidDate rather than by the
 * numbers under test. Period tests cover start, end and count for each supported periodicity and
 * every first month, and labels must read back as their period's first day.
 */
#include "Jdate/jdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

namespace {

// Field-wise equality lets gtest compare whole dates.
struct Date {
  std::int32_t year, month, day;
  friend bool operator==(const Date&, const Date&) = default;
};

// A failing conversion is reported, but the call still returns so that loops keep going.
JulianDay Day(std::int32_t year, std::int32_t month, std::int32_t day) {
  JulianDay j = 0;
  EXPECT_EQ(GJdate_ToDayNumber(&j, year, month, day), STATUS_OK);
  return j;
}

Date DateOf(JulianDay j) {
  Date d{};
  EXPECT_EQ(GJdate_FromDayNumber(j, &d.year, &d.month, &d.day), STATUS_OK);
  return d;
}

// An independent count of days: the standard library's civil calendar.
std::int64_t CivilDays(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // sys_days counts days from 1970-01-01 in the proleptic Gregorian calendar, so it differs from
  // the package's day numbers by a single constant.
  return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}.time_since_epoch().count();
}

TEST(JdateDayNumbers, EveryDayOfTheCalendarRoundTrips) {
  const JulianDay first = Day(1, 1, 1);
  const JulianDay last = Day(9999, 12, 31);
  EXPECT_EQ(first, GJDATE_FIRST_DAY);
  EXPECT_EQ(last, GJDATE_LAST_DAY);
  // The offset is taken once, at 1 January of year 1; every later day must keep the same
  // difference.
  const std::int64_t offset = first - CivilDays(1, 1, 1);
  Date expected{1, 1, 1};
  int failures = 0;
  // Stops after ten failures so that one systematic error cannot flood the log across some 3.65
  // million days.
  for (JulianDay j = first; j <= last && failures < 10; ++j) {
    const Date got = DateOf(j);
    if (!(got == expected) || Day(got.year, got.month, got.day) != j ||
        CivilDays(got.year, static_cast<unsigned>(got.month), static_cast<unsigned>(got.day)) + offset != j) {
      ADD_FAILURE() << "day " << j << " gives " << got.year << "-" << got.month << "-" << got.day << ", expected "
                    << expected.year << "-" << expected.month << "-" << expected.day;
      ++failures;
    }
    // The next calendar day, counted independently of the day numbers.
    bool valid = false;
    // The next expected date comes from validity alone: day + 1 if valid, else the first of the
    // next month, else 1 January of the next year.
    ASSERT_EQ(GJdate_IsValidDate(expected.year, expected.month, expected.day + 1, &valid), STATUS_OK);
    if (valid) {
      ++expected.day;
    } else if (expected.month < 12) {
      expected = {expected.year, expected.month + 1, 1};
    } else {
      expected = {expected.year + 1, 1, 1};
    }
  }
  // Ending at 1 January 10000 shows that the stepped date passed through every day of the
  // calendar.
  EXPECT_EQ(expected, (Date{10000, 1, 1}));
}

TEST(JdateDayNumbers, PinnedDays) {
  // Day numbers start at 1 on 1 March of year 0.
  EXPECT_EQ(Day(0, 3, 1), 1);
  EXPECT_EQ(DateOf(1), (Date{0, 3, 1}));
  // 1 January 2000 is a Saturday, and Saturdays are 4 modulo 7.
  EXPECT_EQ(Day(2000, 1, 1) % 7, 4);
  EXPECT_EQ(Day(2000, 1, 1), 730426);
  // Quotients that are whole numbers must not come out a hair below them.
  EXPECT_EQ(DateOf(Day(2000, 2, 29)), (Date{2000, 2, 29}));
  EXPECT_EQ(DateOf(Day(6300, 3, 1)), (Date{6300, 3, 1}));
  EXPECT_EQ(Day(6300, 3, 1) - Day(6300, 2, 28), 1);  // 6300 is no leap year
  EXPECT_EQ(Day(2400, 3, 1) - Day(2400, 2, 28), 2);  // 2400 is one
  // The cleared file time: year 0, January 1, lies before day 1.
  EXPECT_EQ(Day(0, 1, 1), -58);
  JulianDay j = 0;
  std::int32_t y = 0, m0 = 0, d = 0;
  // The Month0 variant returns months counted from 0, so December comes back as 11.
  ASSERT_EQ(GJdate_DayNumberToDateMonth0(Day(1999, 12, 31), &y, &m0, &d), STATUS_OK);
  EXPECT_EQ((Date{y, m0, d}), (Date{1999, 11, 31}));
  ASSERT_EQ(GJdate_DayNumberToDate(Day(1999, 12, 31), &y, &m0, &d), STATUS_OK);
  EXPECT_EQ((Date{y, m0, d}), (Date{1999, 12, 31}));
  // Any fields give a number, without traps, even far outside the calendar.
  EXPECT_EQ(GJdate_ToDayNumber(&j, INT32_MAX, INT32_MAX, INT32_MAX), STATUS_OK);
  // A day number far below the calendar still answers STATUS_OK; only the status is checked.
  EXPECT_EQ(GJdate_FromDayNumber(INT32_MIN, &y, &m0, &d), STATUS_OK);
}

// A day below 1, or past the month's length, answers OK with valid false, even when the month is
// also out of range. A positive day with month 13 or 0 fails outright.
TEST(JdateDayNumbers, ValidDates) {
  struct Case {
    std::int32_t year, month, day;
    bool valid;
  } cases[] = {
      {1999, 1, 31, true},  {1999, 4, 31, false}, {1999, 4, 30, true},  {1999, 2, 29, false},
      {2000, 2, 29, true},  {1900, 2, 29, false}, {2004, 2, 29, true},  {2004, 2, 30, false},
      {1999, 12, 32, false}, {1999, 1, 0, false}, {1999, 13, 0, false}, {1999, 0, -5, false},
  };
  for (const Case& c : cases) {
    // Seeded with the opposite answer so that a flag left untouched is caught.
    bool valid = !c.valid;
    EXPECT_EQ(GJdate_IsValidDate(c.year, c.month, c.day, &valid), STATUS_OK) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(valid, c.valid) << c.year << "-" << c.month << "-" << c.day;
  }
  bool valid = false;
  EXPECT_EQ(GJdate_IsValidDate(1999, 13, 1, &valid), STATUS_FAILURE);
  EXPECT_EQ(GJdate_IsValidDate(1999, 0, 1, &valid), STATUS_FAILURE);
}

// ---- Periods ----

struct PeriodCase {
  Date date;
  Periodicity periodicity;
  // The month that annual, half-year and quarterly periods align to.
  std::int32_t firstMonth;
  Date start, end;
};

// Quarters from month 2 run February to April, May to July and so on, so 15 May falls in May to
// July. Quarters from month 4 coincide with calendar quarters. A year from April puts 15 February
// 1999 in April 1998 to March 1999.
TEST(JdatePeriods, StartAndEnd) {
  const PeriodCase cases[] = {
      // Weeks run from Saturday to Friday.
      {{2000, 1, 2}, 52, 1, {2000, 1, 1}, {2000, 1, 7}},
      {{2000, 1, 1}, 52, 1, {2000, 1, 1}, {2000, 1, 7}},
      {{2000, 1, 7}, 52, 1, {2000, 1, 1}, {2000, 1, 7}},
      {{2000, 1, 8}, 52, 1, {2000, 1, 8}, {2000, 1, 14}},
      {{1999, 2, 15}, 4, 4, {1999, 1, 1}, {1999, 3, 31}},
      {{1999, 2, 15}, 4, 1, {1999, 1, 1}, {1999, 3, 31}},
      {{1999, 5, 15}, 4, 2, {1999, 5, 1}, {1999, 7, 31}},
      {{1999, 2, 15}, 1, 4, {1998, 4, 1}, {1999, 3, 31}},
      {{1999, 4, 1}, 1, 4, {1999, 4, 1}, {2000, 3, 31}},
      {{1999, 12, 31}, 1, 1, {1999, 1, 1}, {1999, 12, 31}},
      {{1999, 8, 20}, 2, 1, {1999, 7, 1}, {1999, 12, 31}},
      {{2000, 1, 20}, 2, 7, {2000, 1, 1}, {2000, 6, 30}},
      {{1999, 8, 20}, 2, 7, {1999, 7, 1}, {1999, 12, 31}},
      {{2000, 2, 29}, 12, 7, {2000, 2, 1}, {2000, 2, 29}},
      {{1900, 2, 10}, 12, 1, {1900, 2, 1}, {1900, 2, 28}},
      {{1999, 3, 5}, 365, 1, {1999, 3, 5}, {1999, 3, 5}},
      {{1, 1, 1}, 1, 1, {1, 1, 1}, {1, 12, 31}},
      {{9999, 12, 31}, 4, 1, {9999, 10, 1}, {9999, 12, 31}},
  };
  for (const PeriodCase& c : cases) {
    const JulianDay day = Day(c.date.year, c.date.month, c.date.day);
    JulianDay start = 0, end = 0;
    ASSERT_EQ(GJdate_PeriodStart(day, c.periodicity, c.firstMonth, &start), STATUS_OK);
    ASSERT_EQ(GJdate_PeriodEnd(day, c.periodicity, c.firstMonth, &end), STATUS_OK);
    EXPECT_EQ(DateOf(start), c.start) << c.date.year << "-" << c.date.month << "-" << c.date.day << " P" << c.periodicity
                                      << " f" << c.firstMonth;
    EXPECT_EQ(DateOf(end), c.end) << c.date.year << "-" << c.date.month << "-" << c.date.day << " P" << c.periodicity
                                  << " f" << c.firstMonth;
  }
}

TEST(JdatePeriods, PeriodsTileTheCalendar) {
  // For every periodicity and first month, the periods of three years follow one another without
  // gap or overlap, and each has the length its periodicity implies.
  for (Periodicity p : {1, 2, 4, 12, 52, 365}) {
    for (std::int32_t f = 1; f <= 12; ++f) {
      JulianDay day = 0;
      ASSERT_EQ(GJdate_PeriodStart(Day(1999, 1, 1), p, f, &day), STATUS_OK);
      // previousEnd starts one day before the first period so that its start passes the contiguity
      // check.
      JulianDay previousEnd = day - 1;
      for (; day <= Day(2001, 12, 31); ++day) {
        JulianDay start = 0, end = 0;
        ASSERT_EQ(GJdate_PeriodStart(day, p, f, &start), STATUS_OK);
        ASSERT_EQ(GJdate_PeriodEnd(day, p, f, &end), STATUS_OK);
        ASSERT_LE(start, day);
        ASSERT_GE(end, day);
        // Only a period's first day is checked against the previous end; other days need only lie
        // inside their period.
        if (start != day) continue;
        ASSERT_EQ(start, previousEnd + 1) << "P" << p << " f" << f << " day " << day;
        previousEnd = end;
        const int length = end - start + 1;
        const Date s = DateOf(start);
        if (p == 52) {
          EXPECT_EQ(length, 7);
          EXPECT_EQ(start % 7, 4);  // a Saturday
        } else if (p == 365) {
          EXPECT_EQ(length, 1);
        } else {
          EXPECT_EQ(s.day, 1);
          const int months = 12 / p;
          // Calendar periods cover whole months, so each spans between 28 and 31 days per month.
          EXPECT_GE(length, months * 28);
          EXPECT_LE(length, months * 31);
          // Longer periods start at the first month, or a whole number of periods after it.
          const int offset = ((s.month - f) % months + months) % months;
          EXPECT_EQ(offset, 0) << "P" << p << " f" << f << " starts in month " << s.month;
        }
      }
    }
  }
}

// Unsupported periodicities are refused, and every output keeps its seeded value.
TEST(JdatePeriods, OtherPeriodicitiesAreRefused) {
  JulianDay out = 123;
  EXPECT_EQ(GJdate_PeriodStart(Day(1999, 1, 1), 3, 1, &out), STATUS_FAILURE);
  EXPECT_EQ(GJdate_PeriodEnd(Day(1999, 1, 1), 0, 1, &out), STATUS_JDATE_BAD_PERIODICITY);
  EXPECT_EQ(out, 123);
  std::int32_t count = 77;
  EXPECT_EQ(GJdate_CountPeriods(Day(1999, 1, 1), Day(1999, 2, 1), 7, 1, &count), STATUS_JDATE_BAD_PERIODICITY);
  EXPECT_EQ(count, 77);
}

// Counts are the periods touched from the first day to the last, both included. 7 and 8 January
// 2000 lie in two weeks, an April fiscal year splits 1999 in two, and a last day before the first
// gives 0.
TEST(JdatePeriods, Counts) {
  struct Case {
    Date first, last;
    Periodicity p;
    std::int32_t firstMonth;
    std::int32_t count;
  } cases[] = {
      {{1999, 1, 1}, {1999, 12, 31}, 12, 1, 12},
      {{1999, 1, 1}, {1999, 12, 31}, 4, 1, 4},
      {{1999, 1, 1}, {1999, 12, 31}, 1, 1, 1},
      {{1999, 1, 1}, {1999, 12, 31}, 2, 1, 2},
      {{1999, 1, 1}, {1999, 12, 31}, 365, 1, 365},
      {{2000, 1, 1}, {2000, 12, 31}, 365, 1, 366},
      {{2000, 1, 1}, {2000, 1, 14}, 52, 1, 2},
      {{2000, 1, 7}, {2000, 1, 8}, 52, 1, 2},
      {{1999, 1, 1}, {1999, 12, 31}, 1, 4, 2},  // a fiscal year from April splits the calendar year
      {{1999, 3, 31}, {1999, 4, 1}, 4, 1, 2},
      {{1999, 5, 1}, {1999, 5, 1}, 12, 1, 1},
      {{1999, 5, 2}, {1999, 5, 1}, 12, 1, 0},
  };
  for (const Case& c : cases) {
    std::int32_t count = -1;
    ASSERT_EQ(GJdate_CountPeriods(Day(c.first.year, c.first.month, c.first.day),
                                  Day(c.last.year, c.last.month, c.last.day), c.p, c.firstMonth, &count),
              STATUS_OK);
    EXPECT_EQ(count, c.count) << "P" << c.p << " from " << c.first.year << "-" << c.first.month << "-" << c.first.day;
  }
}

TEST(JdatePeriods, CountsMatchTheWalkFromPeriodToPeriod) {
  // The count is the number of steps from a period's end to the day after it, as a walk would take.
  for (Periodicity p : {1, 2, 4, 12, 52, 365}) {
    for (std::int32_t f : {1, 3, 7, 12}) {
      // Starting every 9 days from late November to early February crosses a year end, so partial
      // first periods of every kind are covered.
      for (JulianDay first = Day(1998, 11, 20); first <= Day(1999, 2, 10); first += 9) {
        std::int32_t walked = 0;
        // Each step jumps to the day after the current period's end, and the count up to that end,
        // clipped at last, must equal the steps taken.
        for (JulianDay day = first, last = first + 800; day <= last;) {
          JulianDay end = 0;
          ASSERT_EQ(GJdate_PeriodEnd(day, p, f, &end), STATUS_OK);
          day = end + 1;
          ++walked;
          std::int32_t count = -1;
          ASSERT_EQ(GJdate_CountPeriods(first, std::min(end, last), p, f, &count), STATUS_OK);
          ASSERT_EQ(count, walked) << "P" << p << " f" << f << " from " << first;
        }
      }
    }
  }
  std::int32_t count = -1;
  // Every day of the calendar is one daily period.
  ASSERT_EQ(GJdate_CountPeriods(Day(1, 1, 1), Day(9999, 12, 31), 365, 1, &count), STATUS_OK);
  EXPECT_EQ(count, Day(9999, 12, 31) - Day(1, 1, 1) + 1);
  // Day numbers from a damaged file: answered at once, refused when the count cannot be held.
  ASSERT_EQ(GJdate_CountPeriods(INT32_MIN, INT32_MAX, 52, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 613566757);
  count = 5;
  // From INT32_MIN to INT32_MAX there are 2^32 daily periods, more than an int32 count holds, so
  // the call fails and count keeps 5.
  EXPECT_EQ(GJdate_CountPeriods(INT32_MIN, INT32_MAX, 365, 1, &count), STATUS_FAILURE);
  EXPECT_EQ(count, 5);
}

// ---- Labels ----

TEST(JdateLabels, Shapes) {
  // Fiscal periods not starting in January are labelled with both years: "1999/00" for a year from
  // April, "1H99/00" for half-years from July, "4Q1998-99" for quarters from April. Monthly labels
  // ignore the first month, and weekly labels show the day itself.
  struct Case {
    Date date;
    Periodicity p;
    std::int32_t firstMonth;
    LanguageNumber language;
    const char* label;
  } cases[] = {
      {{1999, 6, 1}, 1, 1, 1, "1999"},
      {{2000, 2, 15}, 1, 4, 1, "1999/00"},
      {{2000, 4, 15}, 1, 4, 1, "2000/01"},
      {{1999, 3, 1}, 2, 1, 1, "1H1999"},
      {{1999, 7, 1}, 2, 1, 1, "2H1999"},
      {{1999, 3, 1}, 2, 1, 2, "1S1999"},
      {{1999, 8, 1}, 2, 7, 1, "1H99/00"},
      {{2000, 2, 1}, 2, 7, 1, "2H99/00"},
      {{1999, 2, 15}, 4, 1, 1, "1Q1999"},
      {{1999, 11, 15}, 4, 1, 2, "4T1999"},
      {{1999, 2, 15}, 4, 4, 1, "4Q1998-99"},
      {{1999, 4, 1}, 4, 4, 2, "1T1999-00"},
      {{1999, 1, 31}, 12, 1, 1, "Jan1999"},
      {{1999, 1, 31}, 12, 4, 1, "Jan1999"},
      {{1999, 7, 4}, 12, 1, 2, "juil1999"},
      {{1999, 2, 4}, 12, 1, 2, "f\xE9v1999"},
      {{1999, 8, 4}, 12, 1, 2, "ao\xFBt1999"},
      {{1999, 12, 4}, 12, 1, 2, "d\xE9" "c1999"},
      {{1999, 12, 4}, 12, 1, 3, "Dec1999"},  // languages other than French are English
      {{1999, 1, 5}, 365, 1, 1, "5Jan1999"},
      {{1999, 1, 15}, 365, 1, 1, "15Jan1999"},
      {{2000, 1, 2}, 52, 1, 1, "2Jan2000"},  // the day itself, not the start of its week
      {{1999, 6, 30}, 365, 1, 2, "30juin1999"},
      {{1, 1, 1}, 1, 4, 1, "0/01"},
  };
  // Capacity 16 fits every label here; label starts as "old" so that a call writing nothing would
  // show.
  for (const Case& c : cases) {
    std::string label = "old";
    ASSERT_EQ(GJdate_FormatPeriodLabel(Day(c.date.year, c.date.month, c.date.day), c.p, c.firstMonth, c.language,
                                       &label, 16),
              STATUS_OK)
        << c.label;
    EXPECT_EQ(label, c.label);
  }
}

TEST(JdateLabels, RefusesWhatDoesNotFit) {
  std::string label = "old";
  const JulianDay day = Day(1999, 1, 15);
  // Capacity 10 holds the 9 characters of "15Jan1999" together with its terminating zero.
  EXPECT_EQ(GJdate_FormatPeriodLabel(day, 365, 1, 1, &label, 10), STATUS_OK);
  EXPECT_EQ(label, "15Jan1999");
  label = "old";
  EXPECT_EQ(GJdate_FormatPeriodLabel(day, 365, 1, 1, &label, 9), STATUS_FAILURE);  // no room for the zero
  EXPECT_EQ(GJdate_FormatPeriodLabel(day, 365, 1, 1, &label, 0), STATUS_FAILURE);
  EXPECT_EQ(GJdate_FormatPeriodLabel(day, 6, 1, 1, &label, 16), STATUS_JDATE_BAD_PERIODICITY);
  EXPECT_EQ(GJdate_FormatPeriodLabel(day, 0, 1, 1, &label, 16), STATUS_JDATE_BAD_PERIODICITY);
  // A day number from a damaged table, far before the calendar, has no month to name.
  EXPECT_EQ(GJdate_FormatPeriodLabel(-100, 12, 1, 1, &label, 16), STATUS_FAILURE);
  // None of the refused calls wrote to label.
  EXPECT_EQ(label, "old");
}

TEST(JdateLabels, LabelsReadBackAsTheirPeriod) {
  // An English calendar-year label names its period: reading it gives the period's first day.
  for (Periodicity p : {1, 2, 4, 12}) {
    // From year 1000 every year has four digits, so labels have the lengths
    // GJdate_GuessPeriodicity expects. Each step moves to the next period's first day through
    // GJdate_PeriodEnd.
    for (JulianDay day = Day(1000, 1, 1); day <= Day(9999, 12, 31);) {
      std::string label;
      ASSERT_EQ(GJdate_FormatPeriodLabel(day, p, 1, 1, &label, 16), STATUS_OK);
      JulianDay read = 0;
      ASSERT_EQ(GJdate_ParseDateAuto(label, 1, &read), STATUS_OK) << label;
      ASSERT_EQ(read, day) << label;
      JulianDay end = 0;
      ASSERT_EQ(GJdate_PeriodEnd(day, p, 1, &end), STATUS_OK);
      day = end + 1;
    }
  }
}

// ---- Names ----

TEST(JdateNames, Months) {
  const char* english[12][2] = {{"Jan", "January"}, {"Feb", "February"}, {"Mar", "March"},     {"Apr", "April"},
                                {"May", "May"},     {"Jun", "June"},     {"Jul", "July"},       {"Aug", "August"},
                                {"Sep", "September"}, {"Oct", "October"}, {"Nov", "November"}, {"Dec", "December"}};
  const char* french[12][2] = {{"jan", "janvier"}, {"f\xE9v", "f\xE9vrier"}, {"mars", "mars"},
                               {"avr", "avril"},   {"mai", "mai"},           {"juin", "juin"},
                               {"juil", "juillet"}, {"ao\xFBt", "ao\xFBt"},  {"sep", "septembre"},
                               {"oct", "octobre"}, {"nov", "novembre"},      {"d\xE9" "c", "d\xE9" "cembre"}};
  // Language 1 gives English and 2 gives French, for both abbreviations and full names; French
  // abbreviations are not all three letters long.
  for (int m = 1; m <= 12; ++m) {
    std::string text;
    ASSERT_EQ(GJdate_GetMonthAbbrev(m, 1, &text), STATUS_OK);
    EXPECT_EQ(text, english[m - 1][0]);
    ASSERT_EQ(GJdate_GetMonthName(m, 1, &text, 256), STATUS_OK);
    EXPECT_EQ(text, english[m - 1][1]);
    ASSERT_EQ(GJdate_GetMonthAbbrev(m, 2, &text), STATUS_OK);
    EXPECT_EQ(text, french[m - 1][0]);
    ASSERT_EQ(GJdate_GetMonthName(m, 2, &text, 256), STATUS_OK);
    EXPECT_EQ(text, french[m - 1][1]);
  }
  std::string text = "old";
  EXPECT_EQ(GJdate_GetMonthName(9, 1, &text, 9), STATUS_OK);  // "September" has 9 characters
  EXPECT_EQ(GJdate_GetMonthName(9, 1, &text, 8), STATUS_JDATE_NAME_TOO_LONG);
  // The refused call leaves the text from the previous successful call.
  EXPECT_EQ(text, "September");
  // Months outside 1 to 12 fail with STATUS_FAILURE.
  EXPECT_EQ(GJdate_GetMonthName(13, 1, &text, 256), STATUS_FAILURE);
  EXPECT_EQ(GJdate_GetMonthAbbrev(0, 1, &text), STATUS_FAILURE);
}

TEST(JdateNames, Periodicities) {
  // Index order: 1, 2, 4, 12, 52, 365.
  const Periodicity list[6] = {1, 2, 4, 12, 52, 365};
  const char* english[6] = {"Annual", "Semi-annual", "Quarterly", "Monthly", "Weekly", "Daily"};
  const char* french[6] = {"Annuelle", "Semi-annuelle", "Trimestrielle", "Mensuelle", "Hebdomadaire", "Quotidienne"};
  for (int i = 0; i < 6; ++i) {
    Periodicity p = 0;
    std::string name;
    bool valid = false;
    ASSERT_EQ(GJdate_GetPeriodicityByIndex(i, 2, &p, &name, &valid), STATUS_OK);
    EXPECT_TRUE(valid);
    EXPECT_EQ(p, list[i]);
    EXPECT_EQ(name, french[i]);
    ASSERT_EQ(GJdate_GetPeriodicityName(list[i], &name, 1), STATUS_OK);
    EXPECT_EQ(name, english[i]);
    EXPECT_EQ(GJdate_CheckPeriodicityName(english[i], 1), STATUS_OK);
    EXPECT_EQ(GJdate_CheckPeriodicityName(french[i], 2), STATUS_OK);
  }
  Periodicity p = 99;
  std::string name = "old";
  bool valid = true;
  // An index outside 0 to 5 answers STATUS_OK with valid false and an empty name, and the
  // periodicity is left alone.
  for (int index : {6, -1}) {
    EXPECT_EQ(GJdate_GetPeriodicityByIndex(index, 1, &p, &name, &valid), STATUS_OK);
    EXPECT_FALSE(valid);
    EXPECT_EQ(name, "");
    EXPECT_EQ(p, 99);
  }
  EXPECT_EQ(GJdate_GetPeriodicityName(3, &name, 1), STATUS_JDATE_BAD_PERIODICITY);
  // Here the capacity counts characters only: 9 fits "Quarterly" and 8 does not.
  EXPECT_EQ(GJdate_CopyPeriodicityName(4, &name, 9, 1), STATUS_OK);
  EXPECT_EQ(name, "Quarterly");
  EXPECT_EQ(GJdate_CopyPeriodicityName(4, &name, 8, 1), STATUS_FAILURE);
  EXPECT_EQ(GJdate_CopyPeriodicityName(0, &name, 80, 1), STATUS_JDATE_BAD_PERIODICITY);
  // Names are compared whole with case ignored. Language 4 is answered in English, and a French
  // name is refused in English.
  EXPECT_EQ(GJdate_CheckPeriodicityName("qUARTERLY", 4), STATUS_OK);
  EXPECT_EQ(GJdate_CheckPeriodicityName("Trimestrielle", 1), STATUS_JDATE_BAD_PERIODICITY);
  EXPECT_EQ(GJdate_CheckPeriodicityName("Quarter", 1), STATUS_JDATE_BAD_PERIODICITY);
}

}  // namespace
