// The error trail and the log.
//
// A function that fails records one entry through GLog_TraceError (use GLOG_TRACE, which passes
// its own repository-relative source path and line) and returns the status to its caller, which
// records its own entry: one failure leaves one entry per level it crosses. Status 2 (cancelled)
// is never recorded. The trail is one static structure for the program: 64 entries shared by up to
// 64 registered processes, each process with one pending message text that the user interface
// shows in place of a general message.
//
// The trail is written out by GLog_ReportEvents: appended to the log file (marvix.log in the
// temporary folder, else in the settings folder) or, for a process registered without a log name,
// sent to the system log. Writing out does not remove entries; GLog_Clear does.
//
// All calls come from the one user-interface thread; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Posix/exceptions.h"

inline constexpr int GLOG_MAX_ENTRIES = 64;
inline constexpr int GLOG_MAX_PROCESSES = 64;
inline constexpr int GLOG_PATH_SIZE = 260;  // a path field holds at most 259 characters
inline constexpr std::uint16_t GLOG_LANG_USER_DEFAULT = 0x0400;

// Platform kinds of GLog_GetPlatformKind. The last one is ours: a POSIX system with a system log.
inline constexpr int GLOG_PLATFORM_NT = 0;
inline constexpr int GLOG_PLATFORM_WIN9X = 1;
inline constexpr int GLOG_PLATFORM_WIN32S = 2;
inline constexpr int GLOG_PLATFORM_POSIX = 3;

[[nodiscard]] Status GLog_Register(const char* logName);
[[nodiscard]] Status GLog_Unregister();

// Records an entry and returns status unchanged, whatever happened to the entry.
Status GLog_TraceError(const char* sourcePath, int line, Status status);
// Records 5000 and makes text the pending message; always returns 5000.
Status GLog_TraceErrorText(const char* sourcePath, int line, const char* text);
// Records 5000 and makes the system's text for errno value systemError the pending message.
Status GLog_TraceSystemError(const char* sourcePath, int line, int systemError);

[[nodiscard]] Status GLog_SetMessage(const char* text);
[[nodiscard]] Status GLog_GetMessage(std::string* out);
[[nodiscard]] Status GLog_Clear();

// The status for a caught platform exception, recorded unless it is 2. The caller still owns it.
Status GLog_ExceptionToCode(const PlatformException* exception);
Status GLog_FileExceptionToCode(const FileException* exception);

Status GLog_SetMessageLanguage(std::uint16_t language);
std::uint16_t GLog_GetMessageLanguage();
[[nodiscard]] Status GLog_GetPlatformKind(int* out);

// Log destination and write-out.
[[nodiscard]] Status GLog_GetLogPath(std::string* out);
[[nodiscard]] Status GLog_ReportEvents(const char* eventSourceName);

// Deletes an existing log file and writes the header that starts a new one.
[[nodiscard]] Status GLog_WriteHeader(int major, int minor, int build);

// Must be called inside a catch block: turns the exception in flight into a traced status
// (a thrown status and std::bad_alloc at the handler's line, a platform exception through
// GLog_ExceptionToCode, anything else 5000).
Status GLog_CaughtToStatus(const char* sourcePath, int line) noexcept;

#define GLOG_TRACE(status) GLog_TraceError(__FILE__, __LINE__, (status))
#define GLOG_TRACE_TEXT(text) GLog_TraceErrorText(__FILE__, __LINE__, (text))
#define GLOG_TRACE_SYSTEM(err) GLog_TraceSystemError(__FILE__, __LINE__, (err))
// The three handlers, as one: `try { ... } GLOG_CATCH_ALL`.
#define GLOG_CATCH_ALL \
  catch (...) {        \
    return GLog_CaughtToStatus(__FILE__, __LINE__); \
  }
// Evaluates a status-returning call and returns its failure, traced at this line.
#define GLOG_CHECK(expr)                          \
  do {                                            \
    const Status glog_st_ = (expr);               \
    if (glog_st_ != STATUS_OK) return GLOG_TRACE(glog_st_); \
  } while (0)
