/*
 * Keeps one static environment record that GEnv_Init fills: the variable map, created on the first
 * call only, and the program path read anew on each call from /proc/self/exe. Every other entry
 * point checks the initialised flag first and the output pointer second. The regional symbols go
 * through GetSymbol to the profile's [Intl] section on each call. Variable lookups go through the
 * shared map, but an empty value counts as not found. The test hooks clear the record and expose
 * the map.
 */
#include "Env/env.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "Env/env_p.h"
#include "Env/envvar.h"
#include "Fnutil/fnutil.h"
#include "Log/log.h"
#include "Posix/profile.h"
#include "ptr.h"

namespace {

struct Environment {
  bool initialised = false;
  std::string programPath;
  Ptr<GEnvVarMap> variables;
};

Environment g_env;

Status ReadProgramPath(std::string* out) {
  std::string buf(PATH_MAX, '\0');
  // readlink does not add a terminating zero. A result that fills the whole buffer may be cut
  // short, so it is refused, and on success the buffer is cut to the length returned.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return GLOG_TRACE_SYSTEM(errno);
  if (static_cast<size_t>(n) >= buf.size()) return GLOG_TRACE(STATUS_FAILURE);
  buf.resize(static_cast<size_t>(n));
  *out = std::move(buf);
  return STATUS_OK;
}

// One regional symbol of [Intl]: exactly one character, else 5000 and out unchanged.
Status GetSymbol(const char* key, const char* defaultValue, char* out) {
  if (!g_env.initialised) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::string value = GPosix_GetProfileString("Intl", key, defaultValue, 80);
    // An empty value or one of two or more characters fails here, before out is written.
    if (value.size() != 1) return GLOG_TRACE(STATUS_FAILURE);
    *out = value[0];
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

}  // namespace

Status GEnv_Init() {
  try {
    if (!g_env.initialised) {
      g_env.programPath.clear();
      GLOG_CHECK(g_env.variables.CreateNew());
    }
    std::string path;
    GLOG_CHECK(ReadProgramPath(&path));
    g_env.programPath = std::move(path);
    // The flag is set only after the path is read, so a failed read leaves every other call
    // answering not initialised.
    g_env.initialised = true;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GEnv_GetProgramFolder(std::string* out) {
  if (!g_env.initialised) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (g_env.programPath.empty()) return GLOG_TRACE(STATUS_ENV_NO_PROGRAM_PATH);
  GLOG_CHECK(GFnutil_GetFolder(g_env.programPath, out));
  return STATUS_OK;
}

Status GEnv_HasWinsock(bool* out) {
  if (!g_env.initialised) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = true;  // the sockets interface is part of the C library here
  return STATUS_OK;
}

Status GEnv_GetProcessId(int* out) {
  if (!g_env.initialised) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<int>(::getpid());
  return STATUS_OK;
}

std::uint64_t GEnv_UsableMemoryFrom(std::uint64_t totalBytes, std::uint64_t availableBytes) {
  const std::uint64_t half = totalBytes / 2;
  // For example, with 8 GB in total and 1 GB free the answer is 4 GB; with 6 GB free it is 6 GB.
  return availableBytes > half ? availableBytes : half;
}

Status GEnv_GetUsableMemory(std::uint64_t* out) {
  if (!g_env.initialised) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return GLOG_TRACE_SYSTEM(errno);
  // Both sizes are counted in units of mem_unit. A zero unit is taken as 1 so the products keep
  // their raw counts.
  const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  *out = GEnv_UsableMemoryFrom(static_cast<std::uint64_t>(info.totalram) * unit,
                               static_cast<std::uint64_t>(info.freeram) * unit);
  return STATUS_OK;
}

Status GEnv_GetDecimalSymbol(char* out) {
  GLOG_CHECK(GetSymbol("sDecimal", ".", out));
  return STATUS_OK;
}

Status GEnv_GetListSeparator(char* out) {
  GLOG_CHECK(GetSymbol("sList", ",", out));
  return STATUS_OK;
}

Status GEnv_GetThousandSeparator(char* out) {
  GLOG_CHECK(GetSymbol("sThousand", ",", out));
  return STATUS_OK;
}

Status GEnv_GetVariable(const std::string& name, std::string* out, bool* found) {
  if (!g_env.initialised) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (out == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string value;
    bool present = false;
    GLOG_CHECK(g_env.variables.Pointee()->Get(name, &value, &present));
    *found = present && !value.empty();
    if (*found) *out = std::move(value);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

void GEnv_ResetForTest() {
  g_env.initialised = false;
  // Releasing the map means the next GEnv_Init, seeing the flag clear, creates a new one.
  g_env.programPath.clear();
  (void)g_env.variables.Assign(static_cast<GEnvVarMap*>(nullptr));
}

GEnvVarMap* GEnv_VariableMapForTest() { return g_env.variables.RawPointee(); }
