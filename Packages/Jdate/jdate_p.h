// Private to the calendar package: the name tables and the exact day arithmetic shared by the
// period and the reading code.
#pragma once

#include <cstdint>
#include <string_view>

#include "Jdate/jdate.h"

namespace jdate_p {

// 1 for French, 0 for English (every other language number).
int LanguageColumn(LanguageNumber language);
// Month 1..12; the caller checks the range.
const char* MonthAbbrev(int month, LanguageNumber language);
const char* MonthName(int month, LanguageNumber language);
char HalfLetter(LanguageNumber language);
char QuarterLetter(LanguageNumber language);
// Null for a periodicity other than the six.
const char* PeriodicityName(Periodicity periodicity, LanguageNumber language);

char UpperAscii(char c);
bool EqualNoCase(std::string_view a, std::string_view b);
std::int64_t FloorDiv(std::int64_t a, std::int64_t b);
std::int64_t FloorMod(std::int64_t a, std::int64_t b);

// The day number of any fields, without narrowing.
std::int64_t DayNumber64(std::int64_t year, std::int64_t month, std::int64_t day);
void DateOf(JulianDay day, std::int32_t* year, std::int32_t* month, std::int32_t* dayOfMonth);

}  // namespace jdate_p
