/*
 * Reports available memory from the MemAvailable line of /proc/meminfo. When the file cannot be
 * read or lacks that line, it reports the free RAM that sysinfo gives instead.
 */
#include "Posix/memory.h"

#include <sys/sysinfo.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "Log/log.h"

bool GPosix_ParseMemAvailable(std::string_view meminfo, std::uint64_t* bytes) {
  constexpr std::string_view kKey = "MemAvailable:";
  std::size_t at = 0;
  while (at < meminfo.size()) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    const std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    // The key must start the line: "MemAvailable:   2048 kB" gives 2048 x 1024 = 2097152 bytes.
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::size_t p = kKey.size();
    while (p < line.size() && line[p] == ' ') ++p;
    std::uint64_t value = 0;
    bool digits = false;
    for (; p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p) {
      digits = true;
      value = value * 10 + static_cast<std::uint64_t>(line[p] - '0');
    }
    // A matching line without digits ends the search with false rather than looking further.
    if (!digits) return false;
    // The kernel gives the figure in kB (units of 1,024 bytes).
    *bytes = line.find("kB", p) != std::string_view::npos ? value * 1024 : value;
    return true;
  }
  return false;
}

Status GPosix_GetAvailableMemory(std::uint64_t* bytes) {
  if (bytes == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::ifstream in("/proc/meminfo");
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (GPosix_ParseMemAvailable(text.str(), bytes)) return STATUS_OK;
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return GLOG_TRACE_SYSTEM(errno);
  // sysinfo counts RAM in units of mem_unit bytes; a mem_unit of 0 is taken as 1.
  const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  *bytes = static_cast<std::uint64_t>(info.freeram) * unit;
  return STATUS_OK;
}
