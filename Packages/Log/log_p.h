// Private to the trail and its tests.
#pragma once

#include <cstdint>
#include <ctime>

// Overrides the process id the trail attributes calls to (0 restores getpid()), so tests can act
// as several processes.
void GLog_SetProcessIdForTest(std::uint32_t pid);
// Overrides the clock (0 restores time()).
void GLog_SetTimeForTest(std::time_t t);
// Forgets the trail and the chosen destination, as at program load.
void GLog_ResetForTest();

struct GLogEntryView {
  bool inUse;
  std::uint32_t processId;
  std::int32_t status;
  std::uint32_t line;
  const char* sourcePath;
};
int GLog_EntryCountForTest();
// The entry number at order place i, or -1.
int GLog_OrderForTest(int place);
GLogEntryView GLog_EntryForTest(int number);
