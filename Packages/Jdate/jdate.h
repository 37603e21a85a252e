// The calendar: day numbers, periods, period labels, month and periodicity names, and the reading
// of date and period texts by picture.
//
// A JulianDay counts days in the proleptic Gregorian calendar: day 1 is 1 March of year 0, and the
// arithmetic is exact (integers only) from 1 January 1 to 31 December 9999, where day -> date ->
// day gives the same day back. Day numbers congruent to 4 modulo 7 are Saturdays; weeks run from
// Saturday to Friday.
//
// A Periodicity is the number of periods in a year: 1, 2, 4, 12, 52 or 365. The value 0 (no time
// series) appears only as the periodicity of the "(Default)" format row; no operation accepts it.
//
// The "first month" of the period operations is the calendar month 1..12 in which the year of
// annual, half-yearly and quarterly periods begins (1 for calendar years); monthly periods are
// calendar months whatever it is.
//
// Names of months and periodicities and the period letters exist in English and French: language
// 2 picks French, every other language number English. Texts are Windows-1252 bytes.
//
// Nothing here keeps state. Every operation returns a Status and records its failures in the trail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

using JulianDay = std::int32_t;
using Periodicity = std::int32_t;
using DateFormatId = std::int32_t;

// The text does not fit the picture or names no valid date; no label shape fits.
inline constexpr Status STATUS_JDATE_BAD_TEXT = 6070;
// No format row has the picture.
inline constexpr Status STATUS_JDATE_NO_PICTURE = 6071;
// No format row has the id, or none has the periodicity.
inline constexpr Status STATUS_JDATE_NO_FORMAT = 6072;
// A two-digit month ("mm") outside 1..12.
inline constexpr Status STATUS_JDATE_BAD_MONTH = 6073;
// No month name matches.
inline constexpr Status STATUS_JDATE_NO_MONTH_NAME = 6076;
// A periodicity other than 1, 2, 4, 12, 52 and 365.
inline constexpr Status STATUS_JDATE_BAD_PERIODICITY = 6077;
// The month name does not fit the size given.
inline constexpr Status STATUS_JDATE_NAME_TOO_LONG = 6078;

// The format id that asks for the picture to be chosen by the length of the text.
inline constexpr DateFormatId GJDATE_DEFAULT_FORMAT = 999;
// The longest text GJdate_ParseDate reads.
inline constexpr int GJDATE_MAX_TEXT = 35;
inline constexpr int GJDATE_FORMAT_COUNT = 42;

// ---- Day numbers ----

// The day numbers of 1 January 1 and 31 December 9999: the calendar's exact range.
inline constexpr JulianDay GJDATE_FIRST_DAY = 307;
inline constexpr JulianDay GJDATE_LAST_DAY = 3652365;

// The day number of a date. The date is not checked; any fields give a number. Always 0.
Status GJdate_ToDayNumber(JulianDay* out, std::int32_t year, std::int32_t month, std::int32_t day);
// The calendar date (month 1..12) of a day number. Always 0.
Status GJdate_FromDayNumber(JulianDay day, std::int32_t* year, std::int32_t* month, std::int32_t* dayOfMonth);
// The same as GJdate_FromDayNumber; a failure would be traced.
[[nodiscard]] Status GJdate_DayNumberToDate(JulianDay day, std::int32_t* year, std::int32_t* month,
                                            std::int32_t* dayOfMonth);
// The same with the month as 0..11, the form the label and period operations use.
[[nodiscard]] Status GJdate_DayNumberToDateMonth0(JulianDay day, std::int32_t* year, std::int32_t* month0,
                                                  std::int32_t* dayOfMonth);
// valid is true when the day exists in the month of that year (Gregorian leap years). A day below
// 1 is invalid whatever the month; a month outside 1..12 with a day of 1 or more gives 5000.
[[nodiscard]] Status GJdate_IsValidDate(std::int32_t year, std::int32_t month, std::int32_t day, bool* valid);

// ---- Periods ----

// First day of the period that holds day; 5000 for another periodicity. For periodicities 1 to 12,
// 5000 also for a day so far before the calendar's first day that its date has no calendar month.
[[nodiscard]] Status GJdate_PeriodStart(JulianDay day, Periodicity periodicity, std::int32_t firstMonth,
                                        JulianDay* out);
// Last day of the period that holds day; 6077 for another periodicity; 5000 as for PeriodStart.
[[nodiscard]] Status GJdate_PeriodEnd(JulianDay day, Periodicity periodicity, std::int32_t firstMonth,
                                      JulianDay* out);
// The number of periods from the one holding first to the one holding last, both counted; 0 when
// first is after last. Failures of GJdate_PeriodEnd are returned; 5000 when the count does not fit
// 32 bits. out is written only on success.
[[nodiscard]] Status GJdate_CountPeriods(JulianDay first, JulianDay last, Periodicity periodicity,
                                         std::int32_t firstMonth, std::int32_t* out);
// The short label of the period that holds day: '1999', '1999/00', '1H1999', '1H99/00', '1Q1999',
// '1Q1999-00', 'Jan1999', '5Jan1999' (French letters S and T, French month names). size is the
// room of the caller's field, terminating zero included: a label that does not fit gives 5000.
// 6077 for another periodicity; 5000 for a day number whose date has no calendar month (below the
// calendar's first day). out is left unchanged on failure.
[[nodiscard]] Status GJdate_FormatPeriodLabel(JulianDay day, Periodicity periodicity, std::int32_t firstMonth,
                                              LanguageNumber language, std::string* out, std::int32_t size);

// ---- Names ----

// The short name of month 1..12 ('Jan', 'f\xE9v'); 5000 for another month.
[[nodiscard]] Status GJdate_GetMonthAbbrev(std::int32_t month, LanguageNumber language, std::string* out);
// The full name of month 1..12; 6078 when it has more than size characters; 5000 for another month.
[[nodiscard]] Status GJdate_GetMonthName(std::int32_t month, LanguageNumber language, std::string* out,
                                         std::int32_t size);
// Index 0..5 of the periodicity list (1, 2, 4, 12, 52, 365): the periodicity and its name, valid
// true. Other indexes: valid false, name empty, periodicity untouched. Always 0.
Status GJdate_GetPeriodicityByIndex(std::int32_t index, LanguageNumber language, Periodicity* periodicity,
                                    std::string* name, bool* valid);
// The name of a periodicity ('Quarterly', 'Trimestrielle'); 6077 for another periodicity.
[[nodiscard]] Status GJdate_GetPeriodicityName(Periodicity periodicity, std::string* out, LanguageNumber language);
// As GJdate_GetPeriodicityName; 5000 when the name has more than size characters.
[[nodiscard]] Status GJdate_CopyPeriodicityName(Periodicity periodicity, std::string* out, std::int32_t size,
                                                LanguageNumber language);
// 0 when name is one of the six periodicity names of the language, ignoring ASCII case; else 6077.
[[nodiscard]] Status GJdate_CheckPeriodicityName(std::string_view name, LanguageNumber language);

// ---- Date formats and reading ----
//
// The table of date formats has 42 rows {id, periodicity, picture}, searched from the top. Id 405
// stands twice: a search by id finds "yyyymm", a search by picture gives 405 for "mmyyyy" too. Id
// 999 "(Default)" asks for the picture to be chosen by the length of the text.
//
// Picture language (pictures only read; nothing formats by picture):
//   yy      two characters, an unsigned decimal number n: 2000 + n up to 49, else 1900 + n
//   yyyy    four characters, an unsigned decimal number: the year
//   d       one character, and a second when the first is 0..3 and the second a digit
//   dd      one character, and a second when it is a digit
//   m       one character, and a second when the pair is 01..09 or 10..12
//   mm      exactly two characters, 1..12 (else 6073)
//   mmm     three characters, a short month name of the language, ignoring case (else 6076)
//   mmmm    French: four characters, a French short name; else the run of letters, a full name
//   p       one character: the period number within the year
//   "..."   the same characters, case-sensitive
//   $X      reads nothing; marks the picture as carrying a period number (X: A S Q M W D)
//   blank , - /   the same character
// Other runs (y, yyy, ddd, mmmmm, pp, ...) and other characters make the text unreadable (6070).

struct GJdateFormat {
  DateFormatId id;
  Periodicity periodicity;
  const char* picture;
};
// Row 0 to 41 of the format table, for lists of formats; 5029 for another row.
[[nodiscard]] Status GJdate_GetFormatRow(int row, GJdateFormat* out);

// The picture and periodicity of the first row with the id; either out may be null. 6072 when none.
[[nodiscard]] Status GJdate_GetFormat(DateFormatId id, std::string* picture, Periodicity* periodicity);
// The id of the first row whose picture equals the text ignoring ASCII case; 6071 when none.
[[nodiscard]] Status GJdate_FindFormatByPicture(std::string_view picture, DateFormatId* out);
// A picture for the periodicity: "yyyy", p"H"yyyy$S, p"Q"yyyy$Q, "mmmyyyy", and "ddmmmyyyy" for
// weekly and daily data; 6077 for another periodicity.
[[nodiscard]] Status GJdate_GetDefaultPicture(Periodicity periodicity, std::string* out);
// The picture that reads text. An id other than 999: the picture of the first row with that id.
// 999: the first row of the periodicity whose picture is as long as the text, else the first row
// of the periodicity; id becomes that row's id. 6072 when no row fits.
[[nodiscard]] Status GJdate_SelectPicture(std::string_view text, std::string* picture, DateFormatId* id,
                                          Periodicity periodicity);
// The periodicity of a label by its shape: 4 characters annual; 6 characters half-yearly or
// quarterly by the second character (the language's letter, ignoring case); a digit first and 8 or
// 9 characters daily; a letter first and 7 or 8 characters monthly. 6070 for any other shape.
[[nodiscard]] Status GJdate_GuessPeriodicity(std::string_view text, LanguageNumber language, Periodicity* out);
// The day number of the date or period that text names, read by the picture of the format (999:
// chosen by length). Periods give their first day; the day of monthly and longer periods is 1.
// A text of more than 35 characters gives 6070. Statuses: 6070, 6072, 6073, 6076; 5012 for a
// periodicity other than the six or a period number with weekly or daily data; 5000 for a period
// number that lands beyond December.
[[nodiscard]] Status GJdate_ParseDate(Periodicity periodicity, std::string_view text, DateFormatId id,
                                      LanguageNumber language, JulianDay* out);
// GJdate_GuessPeriodicity, then GJdate_ParseDate with that periodicity and id 999.
[[nodiscard]] Status GJdate_ParseDateAuto(std::string_view text, LanguageNumber language, JulianDay* out);
// The month 1..12 whose short (full) name equals text ignoring ASCII case; 6076 when none.
[[nodiscard]] Status GJdate_MonthFromAbbrev(std::string_view text, LanguageNumber language, std::int32_t* out);
[[nodiscard]] Status GJdate_MonthFromName(std::string_view text, LanguageNumber language, std::int32_t* out);
