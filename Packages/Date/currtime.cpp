// The current time.
#include <cstdint>
#include <ctime>

#include "Date/date.h"
#include "Date/date_p.h"
#include "Log/log.h"

namespace {

std::time_t SystemClock() { return std::time(nullptr); }

GDateClockFn g_clock = &SystemClock;
bool g_zoneRead = false;

}  // namespace

void GDate_SetClockForTest(GDateClockFn clock) { g_clock = clock != nullptr ? clock : &SystemClock; }

Status GDateTime::SetToNow() {
  if (!g_zoneRead) {
    tzset();  // the first call lets the C library read the time zone of the environment
    g_zoneRead = true;
  }
  const std::time_t now = g_clock();
  std::tm fields{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &fields) == nullptr)
    return GLOG_TRACE(STATUS_DATE_NOW_FAILED);
  if (fields.tm_year > INT32_MAX - 1900) return GLOG_TRACE(STATUS_DATE_NOW_FAILED);
  // Marked 1, like the UTC file times the current time is set beside.
  GLOG_CHECK(Set(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                 fields.tm_sec, 1));
  return STATUS_OK;
}
