// Fuzzes the calendar's reading of date texts by picture, and its period arithmetic.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./jdate_fuzz corpus -max_total_time=150
//
// Input: byte 0 picks the periodicity, byte 1 the format, byte 2 the language, bytes 3-6 a day
// number and byte 7 a first month for the period operations; the rest is the text. The text is read
// by the format chosen, by the default picture and by its guessed periodicity; a date read must be
// the first day of its period. The period operations run on the day number and on every date read.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "jdate_fuzz";
constexpr Periodicity kPeriodicities[] = {1, 2, 4, 12, 52, 365, 0, 7, -1};

void Periods(JulianDay day, Periodicity periodicity, std::int32_t firstMonth, LanguageNumber language) {
  JulianDay start = 0, end = 0;
  const bool hasStart = GJdate_PeriodStart(day, periodicity, firstMonth, &start) == STATUS_OK;
  const bool hasEnd = GJdate_PeriodEnd(day, periodicity, firstMonth, &end) == STATUS_OK;
  // Exact only from 1 January 1 to 31 December 9999; before it the truncating formulas give what they
  // give, and only a date without a calendar month is refused.
  JulianDay first = 0, last = 0;
  (void)GJdate_ToDayNumber(&first, 1, 1, 1);
  (void)GJdate_ToDayNumber(&last, 9999, 12, 31);
  if (hasStart && hasEnd && day >= first && day <= last && firstMonth >= 1 && firstMonth <= 12)
    fuzz::Require(start <= day && day <= end, kTarget, "a day outside its own period");
  std::int32_t count = 0;
  (void)GJdate_CountPeriods(day, day, periodicity, firstMonth, &count);
  (void)GJdate_CountPeriods(1, day, periodicity, firstMonth, &count);
  (void)GJdate_CountPeriods(day, 3652425, periodicity, firstMonth, &count);
  std::string label;
  (void)GJdate_FormatPeriodLabel(day, periodicity, firstMonth, language, &label, 12);
  std::int32_t y = 0, m = 0, d = 0;
  (void)GJdate_DayNumberToDate(day, &y, &m, &d);
  (void)GJdate_DayNumberToDateMonth0(day, &y, &m, &d);
}

void Read(Periodicity periodicity, std::string_view text, DateFormatId id, LanguageNumber language) {
  JulianDay day = 0;
  if (GJdate_ParseDate(periodicity, text, id, language, &day) != STATUS_OK) return;
  std::int32_t y = 0, m = 0, d = 0;
  (void)GJdate_FromDayNumber(day, &y, &m, &d);
  fuzz::Require(y >= 1 && y <= 9999, kTarget, "a date read outside the calendar");
  if (periodicity >= 1 && periodicity <= 12) {
    JulianDay start = 0;
    fuzz::Require(GJdate_PeriodStart(day, periodicity, 1, &start) == STATUS_OK && start == day, kTarget,
                  "a period read is not its first day");
  }
  Periods(day, periodicity, 1, language);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  fuzz::WriteSeeds({
      {"quarter", std::string("\x02\x06\x01\x00\x00\x00\x00\x01", 8) + "3Q1999"},
      {"month", std::string("\x03\x0A\x02\x10\x27\x00\x00\x04", 8) + "f\xE9vr1999"},
      {"day", std::string("\x05\x22\x01\xFF\xFF\xFF\x7F\x0C", 8) + "Feb 29, 2000"},
      {"dmy", std::string("\x05\x1A\x01\x00\x00\x00\x80\x00", 8) + "31/12/99"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const Periodicity periodicity = kPeriodicities[data[0] % std::size(kPeriodicities)];
  GJdateFormat row{};
  DateFormatId id = GJDATE_DEFAULT_FORMAT;
  if (data[1] < GJDATE_FORMAT_COUNT && GJdate_GetFormatRow(data[1], &row) == STATUS_OK) id = row.id;
  else if (data[1] >= 250) id = data[1];
  const LanguageNumber language = static_cast<LanguageNumber>(data[2] % 14);
  JulianDay day = 0;
  std::memcpy(&day, data + 3, sizeof day);
  const std::int32_t firstMonth = static_cast<std::int8_t>(data[7]);
  const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);

  Read(periodicity, text, id, language);
  Read(periodicity, text, GJDATE_DEFAULT_FORMAT, language);
  JulianDay read = 0;
  (void)GJdate_ParseDateAuto(text, language, &read);
  Periodicity guessed = 0;
  if (GJdate_GuessPeriodicity(text, language, &guessed) == STATUS_OK) Read(guessed, text, GJDATE_DEFAULT_FORMAT, language);

  std::int32_t month = 0;
  (void)GJdate_MonthFromAbbrev(text, language, &month);
  (void)GJdate_MonthFromName(text, language, &month);
  (void)GJdate_CheckPeriodicityName(text, language);
  DateFormatId found = 0;
  (void)GJdate_FindFormatByPicture(text, &found);

  Periods(day, periodicity, firstMonth, language);
  bool valid = false;
  (void)GJdate_IsValidDate(day, firstMonth, static_cast<std::int8_t>(data[1]), &valid);
  JulianDay made = 0;
  (void)GJdate_ToDayNumber(&made, day, firstMonth, static_cast<std::int8_t>(data[1]));
  (void)GLog_Clear();
  return 0;
}
