// Private to the date-time package and its tests.
#pragma once

#include <ctime>

// Replaces the system clock that GDateTime::SetToNow reads (null restores it).
using GDateClockFn = std::time_t (*)();
void GDate_SetClockForTest(GDateClockFn clock);
