// A calendar date-time: the time of a file's last change, the current time at which a table is
// built, the date shown in summary statistics.
//
// The value keeps its six broken-down fields as given (none is limited to a range), the day number
// of its date (Jdate/jdate.h) and a time-base flag: SetFromTime writes 0 for local time and 1 for
// UTC, SetToNow writes 1, a cleared value has 0. The flag never changes a comparison: comparing two
// values whose flags differ leaves a trail entry (5000) and goes on. File times are held in UTC
// with flag 1, so in ordinary use the entry is not met.
//
// A new value is cleared: every field 0, formatting as "0/00/00 00:00:00".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "Jdate/jdate.h"
#include "Log/status.h"

// The system clock could not be turned into a local date and time.
inline constexpr Status STATUS_DATE_NOW_FAILED = 6758;

inline constexpr std::uint8_t GDATETIME_LOCAL = 0;
inline constexpr std::uint8_t GDATETIME_UTC = 1;

class GDateTime {
 public:
  GDateTime() = default;

  // Computes the day number of the date, then stores every field and the flag unchanged.
  [[nodiscard]] Status Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                           std::int32_t minute, std::int32_t second, std::uint8_t flag);
  // A C-library time (seconds since 1 January 1970 UTC) as local time (flag 0) or UTC (flag 1);
  // 5000 when the C library cannot convert it.
  [[nodiscard]] Status SetFromTime(std::time_t time, bool local);
  // The current local date and time, flag 1; 6758 when the clock cannot be converted.
  [[nodiscard]] Status SetToNow();

  [[nodiscard]] Status GetFields(std::int32_t* year, std::int32_t* month, std::int32_t* day, std::int32_t* hour,
                                 std::int32_t* minute, std::int32_t* second) const;
  // "%d/%02d/%02d %02d:%02d:%02d": '2024/03/05 14:07:09'.
  [[nodiscard]] Status FormatText(std::string* out) const;
  // Copies every field of other, day number and flag included.
  [[nodiscard]] Status Assign(const GDateTime& other);

  // -1 when this value is earlier, 0 when equal, 1 when later: year, month, day, hour, minute and
  // second compared in that order. The day number and the flag take no part.
  int Compare(const GDateTime& other) const;
  bool IsLaterThan(const GDateTime& other) const;

 private:
  std::int32_t year_ = 0;
  std::int32_t month_ = 0;
  std::int32_t day_ = 0;
  std::int32_t hour_ = 0;
  std::int32_t minute_ = 0;
  std::int32_t second_ = 0;
  JulianDay dayNumber_ = 0;
  std::uint8_t flag_ = GDATETIME_LOCAL;
};
