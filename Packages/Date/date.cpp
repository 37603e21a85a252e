/*
 * Implements GDateTime's setting, reading, formatting, copying and comparing. SetFromTime converts
 * a C-library time into broken-down fields and hands them to Set. Set computes the day number
 * before it overwrites any field, so if that step fails the value keeps its old contents. Compare
 * and IsLaterThan look only at the six broken-down fields.
 */
#include "Date/date.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "Log/log.h"

Status GDateTime::Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                      std::int32_t minute, std::int32_t second, std::uint8_t flag) {
  // Computed into a local first, so a failing conversion returns through GLOG_CHECK before any
  // member is touched.
  JulianDay dayNumber = 0;
  GLOG_CHECK(GJdate_ToDayNumber(&dayNumber, year, month, day));
  year_ = year;
  month_ = month;
  day_ = day;
  hour_ = hour;
  minute_ = minute;
  second_ = second;
  dayNumber_ = dayNumber;
  flag_ = flag;
  return STATUS_OK;
}

Status GDateTime::SetFromTime(std::time_t time, bool local) {
  std::tm fields{};
  const std::tm* converted = local ? localtime_r(&time, &fields) : gmtime_r(&time, &fields);
  // The year check keeps tm_year + 1900 from overflowing int32; either failure leaves the value as
  // it was.
  if (converted == nullptr || fields.tm_year > INT32_MAX - 1900) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(Set(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                 fields.tm_sec, local ? GDATETIME_LOCAL : GDATETIME_UTC));
  return STATUS_OK;
}

Status GDateTime::GetFields(std::int32_t* year, std::int32_t* month, std::int32_t* day, std::int32_t* hour,
                            std::int32_t* minute, std::int32_t* second) const {
  *year = year_;
  *month = month_;
  *day = day_;
  *hour = hour_;
  *minute = minute_;
  *second = second_;
  return STATUS_OK;
}

Status GDateTime::FormatText(std::string* out) const {
  char buffer[96];  // six 32-bit numbers of at most 11 characters each, and the separators
  // The widest output is six values of -2147483648 (11 characters each) plus five separators, 71
  // characters, so n always fits and is the exact length.
  const int n = std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d %02d:%02d:%02d", year_, month_, day_, hour_,
                              minute_, second_);
  if (n < 0) return GLOG_TRACE(STATUS_FAILURE);
  out->assign(buffer, static_cast<std::size_t>(n));
  return STATUS_OK;
}

Status GDateTime::Assign(const GDateTime& other) {
  if (this != &other) *this = other;
  return STATUS_OK;
}

int GDateTime::Compare(const GDateTime& other) const {
  // The entry is left for the trail only; the fields are still compared and the result is returned
  // as if the flags matched.
  if (flag_ != other.flag_) (void)GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t mine[6] = {year_, month_, day_, hour_, minute_, second_};
  const std::int32_t theirs[6] = {other.year_, other.month_, other.day_, other.hour_, other.minute_, other.second_};
  // Lexicographic: the first unequal field decides, so 2000/06/15 against 2000/07/01 gives -1 at
  // the month, whatever the later fields hold.
  for (int i = 0; i < 6; ++i) {
    if (mine[i] < theirs[i]) return -1;
    if (mine[i] > theirs[i]) return 1;
  }
  return 0;
}

bool GDateTime::IsLaterThan(const GDateTime& other) const { return Compare(other) == 1; }
