// How much memory the program can still take, where Windows reported its "available virtual
// memory". On Linux that is the kernel's estimate of the memory a process can get without making
// the system swap (MemAvailable in /proc/meminfo); on a kernel without that line, the free memory
// that sysinfo reports. Windows also offered to compact its heaps and ask again; nothing here
// stands for that, since the C library gives memory back to the system by itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "Log/status.h"

// The available memory in bytes. A failure of sysinfo is traced with the system's text.
[[nodiscard]] Status GPosix_GetAvailableMemory(std::uint64_t* bytes);
// The MemAvailable figure of a /proc/meminfo text in bytes; false when the text has no such line.
bool GPosix_ParseMemAvailable(std::string_view meminfo, std::uint64_t* bytes);
