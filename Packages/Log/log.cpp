/*
 * Keeps one static error trail per program, with a fixed table of entries shared by processes that
 * register under their process id (or a test override). Register claims a process slot and picks
 * the destination once, and the trace calls append entries and may set that process's pending
 * message. ReportEvents writes the caller's entries in recording order to a file or to syslog,
 * while Clear and Unregister remove them. The order array holds entry numbers in recording order,
 * packed at its front and -1 after, and entryCount counts live entries. Because the trail is one
 * global, no call is made before GLog_Register.
 */
#include "Log/log.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include "Log/filemsg.h"
#include "Log/log_p.h"
#include "Posix/folders.h"

namespace {

// One recorded failure. inUse marks the entry as taken. sourcePath is a fixed field, so longer
// paths are cut to 259 characters.
struct GLogEntry {
  bool inUse = false;
  std::uint32_t processId = 0;
  std::time_t time = 0;
  char sourcePath[GLOG_PATH_SIZE] = {};
  std::uint32_t line = 0;
  Status status = 0;
};

// One registered process. Its message is a raw owned pointer, deleted by StoreMessage,
// RemoveEntriesOf, Initialise, Unregister and the test reset.
struct GLogProcess {
  bool inUse = false;
  std::uint32_t processId = 0;
  std::string* message = nullptr;  // owned; null when no message is pending
};

// order[i] is the number of the i-th oldest live entry, and places entryCount and above hold -1.
// An entry's number (its index in entries) is unrelated to its place in order.
struct Trail {
  bool initialised = false;
  int entryCount = 0;
  int processCount = 0;
  int order[GLOG_MAX_ENTRIES];
  GLogEntry entries[GLOG_MAX_ENTRIES];
  GLogProcess processes[GLOG_MAX_PROCESSES];
  std::uint16_t messageLanguage = GLOG_LANG_USER_DEFAULT;
  // Destination: chosen once, kept for the life of the program.
  bool destinationChosen = false;
  bool fileMode = false;
  std::string logPath;
};

Trail g_trail;
// Zero in either means the real value is used.
std::uint32_t g_testPid = 0;
std::time_t g_testTime = 0;

std::uint32_t CurrentPid() { return g_testPid != 0 ? g_testPid : static_cast<std::uint32_t>(::getpid()); }
std::time_t Now() { return g_testTime != 0 ? g_testTime : std::time(nullptr); }

// Frees any messages left in the slots before wiping them, because a plain reset would drop the
// owned pointers.
void Initialise() {
  g_trail.entryCount = 0;
  g_trail.processCount = 0;
  for (int i = 0; i < GLOG_MAX_ENTRIES; ++i) {
    g_trail.order[i] = -1;
    g_trail.entries[i] = GLogEntry{};
  }
  for (auto& p : g_trail.processes) {
    delete p.message;
    p = GLogProcess{};
  }
  g_trail.initialised = true;
}

// Finds the slot for the current process id. Before initialisation, or for an unregistered
// process, it returns null, which the public calls turn into STATUS_NOT_INITIALISED or silently
// skip.
GLogProcess* FindSlot() {
  if (!g_trail.initialised) return nullptr;
  const std::uint32_t pid = CurrentPid();
  for (auto& p : g_trail.processes)
    if (p.inUse && p.processId == pid) return &p;
  return nullptr;
}

// Replaces the slot's message by text with the blanks around it cut; an empty result clears it.
Status StoreMessage(GLogProcess* slot, const char* text) {
  // The old message is dropped first, so a null, blank or unallocatable text leaves no message.
  delete slot->message;
  slot->message = nullptr;
  if (text == nullptr) return STATUS_OK;
  std::string_view t(text);
  // Only spaces are cut. For example, "  disk full  " gives first 2 and last 10 and is stored as
  // "disk full", while "   " clears the message.
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return STATUS_OK;
  const size_t last = t.find_last_not_of(' ');
  slot->message = new (std::nothrow) std::string(t.substr(first, last - first + 1));
  return slot->message == nullptr ? STATUS_NO_MEMORY : STATUS_OK;
}

// Step 3 and 4 of recording: false when the trail is full.
bool AddEntry(GLogProcess* slot, const char* sourcePath, int line, Status status) {
  if (g_trail.entryCount >= GLOG_MAX_ENTRIES) return false;
  // Takes the lowest free entry number, which may be lower than the entries recorded after it.
  int number = 0;
  while (number < GLOG_MAX_ENTRIES && g_trail.entries[number].inUse) ++number;
  if (number == GLOG_MAX_ENTRIES) return false;
  GLogEntry& e = g_trail.entries[number];
  e.inUse = true;
  e.processId = slot->processId;
  e.time = Now();
  // Paths longer than the field are cut to it: the trail keeps what fits.
  std::snprintf(e.sourcePath, sizeof e.sourcePath, "%s", sourcePath != nullptr ? sourcePath : "");
  e.line = static_cast<std::uint32_t>(line);
  e.status = status;
  // Appends the number at the first free place, which is the end because order stays packed. For
  // example, with order {0,1,2}, where entries 0 and 1 belong to process A, removing A leaves {2}.
  // The next entry then reuses number 0 at place 1, so order becomes {2,0}.
  for (int place = 0; place < GLOG_MAX_ENTRIES; ++place) {
    if (g_trail.order[place] == -1) {
      g_trail.order[place] = number;
      break;
    }
  }
  ++g_trail.entryCount;
  return true;
}

// Removes the process's entries and its pending message, but keeps the process registered.
void RemoveEntriesOf(GLogProcess* slot) {
  delete slot->message;
  slot->message = nullptr;
  const int had = g_trail.entryCount;
  int seen = 0;
  // seen stops the scan once every live place has been visited.
  for (int place = 0; place < GLOG_MAX_ENTRIES && seen < had; ++place) {
    const int number = g_trail.order[place];
    if (number < 0) continue;
    ++seen;
    GLogEntry& e = g_trail.entries[number];
    if (e.inUse && e.processId == slot->processId) {
      e.inUse = false;
      g_trail.order[place] = -1;
      --g_trail.entryCount;
    }
  }
  // Packs the remaining numbers to the front, keeping their order, so that loops bounded by
  // entryCount reach every entry. When no entries remain every place is already -1, so this is
  // skipped.
  if (g_trail.entryCount > 0) {
    int to = 0;
    for (int from = 0; from < GLOG_MAX_ENTRIES; ++from)
      if (g_trail.order[from] >= 0) g_trail.order[to++] = g_trail.order[from];
    for (; to < GLOG_MAX_ENTRIES; ++to) g_trail.order[to] = -1;
  }
}

// Entries recorded by the exception translators name this file rather than the caller's.
const char* kTrailSource = __FILE__;

// The first successful caller fixes the destination for the life of the program. Later names are
// ignored. Because GLog_GetPlatformKind always reports POSIX, an unnamed registration picks
// syslog.
Status ChooseDestination(const char* logName) {
  if (g_trail.destinationChosen) return STATUS_OK;
  const bool named = logName != nullptr && *logName != '\0';
  std::string name;
  if (!named) {
    int kind = 0;
    const Status st = GLog_GetPlatformKind(&kind);
    if (st != STATUS_OK) return st;
    if (kind == GLOG_PLATFORM_NT || kind == GLOG_PLATFORM_POSIX) {
      g_trail.destinationChosen = true;
      g_trail.fileMode = false;
      return STATUS_OK;
    }
    name = "Quellon.log";
  } else {
    name = logName;
  }
  // room leaves space for the "/" and the 259-character limit. For example, a 9-character name
  // gives room 250, so the folder may have at most 249 characters and the path at most 249+1+9 =
  // 259. A 259-character name gives room 0, and anything over 260 fails.
  if (name.size() > static_cast<size_t>(GLOG_PATH_SIZE)) return STATUS_FAILURE;
  const long room = static_cast<long>(GLOG_PATH_SIZE - 1) - static_cast<long>(name.size());
  if (room <= 0) return STATUS_LOG_NO_FOLDER;
  std::string folder;
  // TEMP is preferred to TMP, and a value that is too long is passed over as if it were unset.
  for (const char* var : {"TEMP", "TMP"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && static_cast<long>(std::strlen(v)) < room) {
      folder = v;
      break;
    }
  }
  if (folder.empty()) {
    // Where the Windows folder stood: the settings folder.
    if (GPosix_EnsureSettingsFolder(&folder) != STATUS_OK ||
        static_cast<long>(folder.size()) >= room)
      return STATUS_LOG_NO_FOLDER;
  }
  g_trail.logPath = folder + "/" + name;
  g_trail.destinationChosen = true;
  g_trail.fileMode = true;
  return STATUS_OK;
}

// The time piece, "%04d%02d%02d %02d:%02d:%02d ".
bool TimePiece(std::time_t t, std::string* out) {
  struct tm lt {};
  if (::localtime_r(&t, &lt) == nullptr) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d %02d:%02d:%02d ", lt.tm_year + 1900, lt.tm_mon + 1,
                lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
  *out = buf;
  return true;
}

std::string FailurePiece(const GLogEntry& e) {
  char buf[GLOG_PATH_SIZE + 64];
  std::snprintf(buf, sizeof buf, "N%5u %s(%u)\r\n", static_cast<unsigned>(e.status), e.sourcePath,
                static_cast<unsigned>(e.line));
  return buf;
}

// Opens the log file for appending; never follows a link planted at its name.
int OpenLogForAppend(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Loops over short writes and retries when interrupted. A zero-byte write counts as failure so
// that the loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The trail is set up lazily: on the first registration after program load, and again after the
// last process unregisters. The slot is claimed before the destination is chosen, so the process
// stays registered even when ChooseDestination fails.
Status GLog_Register(const char* logName) {
  if (!g_trail.initialised) Initialise();
  if (FindSlot() != nullptr) return STATUS_ALREADY_REGISTERED;
  if (g_trail.processCount >= GLOG_MAX_PROCESSES) return STATUS_NO_PROCESS_SLOT;
  for (auto& p : g_trail.processes) {
    if (!p.inUse) {
      p.inUse = true;
      p.processId = CurrentPid();
      p.message = nullptr;
      ++g_trail.processCount;
      break;
    }
  }
  return ChooseDestination(logName);
}

Status GLog_Unregister() {
  GLogProcess* slot = FindSlot();
  if (slot == nullptr) return STATUS_NOT_INITIALISED;
  // The message language is one value for all processes, and any unregistration resets it.
  g_trail.messageLanguage = GLOG_LANG_USER_DEFAULT;
  RemoveEntriesOf(slot);
  slot->inUse = false;
  slot->processId = 0;
  --g_trail.processCount;
  // When the last process leaves, the next GLog_Register runs Initialise again.
  if (g_trail.processCount == 0) {
    for (auto& p : g_trail.processes) {
      delete p.message;
      p.message = nullptr;
    }
    g_trail.initialised = false;
  }
  return STATUS_OK;
}

Status GLog_TraceError(const char* sourcePath, int line, Status status) {
  // Cancellation is returned but never recorded. When the caller is unregistered or the trail is
  // full, nothing is recorded either, but status still comes back unchanged.
  if (status == STATUS_CANCELLED) return status;
  if (GLogProcess* slot = FindSlot()) AddEntry(slot, sourcePath, line, status);
  return status;
}

Status GLog_TraceErrorText(const char* sourcePath, int line, const char* text) {
  GLogProcess* slot = FindSlot();
  // The message changes only when the entry was recorded, so a full trail keeps the older message.
  if (slot != nullptr && AddEntry(slot, sourcePath, line, STATUS_FAILURE)) {
    (void)StoreMessage(slot, text);
  }
  return STATUS_FAILURE;
}

Status GLog_TraceSystemError(const char* sourcePath, int line, int systemError) {
  GLogProcess* slot = FindSlot();
  if (slot != nullptr && AddEntry(slot, sourcePath, line, STATUS_FAILURE)) {
    char buf[256];
    // This is the GNU form of strerror_r, which returns a pointer to the text: either buf or a
    // static string.
    const char* text = ::strerror_r(systemError, buf, sizeof buf);
    if (text != nullptr) (void)StoreMessage(slot, text);
  }
  return STATUS_FAILURE;
}

Status GLog_SetMessage(const char* text) {
  GLogProcess* slot = FindSlot();
  if (slot == nullptr) return STATUS_NOT_INITIALISED;
  return StoreMessage(slot, text);
}

void GLog_SetFileMessage(const std::string& path, int systemError) {
  // Building the text can throw std::bad_alloc, hence the try. For example, "/tmp/x" with EISDIR
  // becomes "/tmp/x is a folder, not a file.".
  try {
    std::string text = path;
    if (systemError == EISDIR) {
      text += " is a folder, not a file.";
    } else {
      char buf[256];
      const char* reason = ::strerror_r(systemError, buf, sizeof buf);
      text += ": ";
      text += reason != nullptr ? reason : "system error";
    }
    (void)GLog_SetMessage(text.c_str());
  } catch (...) {
    // Without memory for the text the message stays as it was.
  }
}

Status GLog_GetMessage(std::string* out) {
  GLogProcess* slot = FindSlot();
  if (slot == nullptr) return STATUS_NOT_INITIALISED;
  if (out == nullptr) return STATUS_NULL_POINTER;
  try {
    *out = slot->message != nullptr ? *slot->message : std::string();
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

Status GLog_Clear() {
  GLogProcess* slot = FindSlot();
  if (slot == nullptr) return STATUS_NOT_INITIALISED;
  RemoveEntriesOf(slot);
  return STATUS_OK;
}

// Causes 1 to 14 index the table. Null, 0 and any other cause become STATUS_FAILURE. The status is
// recorded at this file's line, not the caller's.
Status GLog_FileExceptionToCode(const FileException* exception) {
  static constexpr Status kByCause[] = {
      STATUS_FAILURE, STATUS_FAILURE, 5026, 5015, 5016, 5017, 5018, 5019,
      5020,           STATUS_BAD_SEEK, 5021, 5022, 5023, 5024, 5025};
  Status st = STATUS_FAILURE;
  if (exception != nullptr && exception->cause() >= 1 && exception->cause() <= 14)
    st = kByCause[exception->cause()];
  return GLog_TraceError(kTrailSource, __LINE__, st);
}

// A UserException maps to cancellation and is not recorded. A null pointer matches none of the
// casts and gives a recorded STATUS_FAILURE.
Status GLog_ExceptionToCode(const PlatformException* exception) {
  if (dynamic_cast<const MemoryException*>(exception) != nullptr)
    return GLog_TraceError(kTrailSource, __LINE__, STATUS_NO_MEMORY);
  if (auto* fe = dynamic_cast<const FileException*>(exception)) return GLog_FileExceptionToCode(fe);
  if (dynamic_cast<const NotSupportedException*>(exception) != nullptr)
    return GLog_TraceError(kTrailSource, __LINE__, STATUS_NOT_SUPPORTED);
  if (dynamic_cast<const UserException*>(exception) != nullptr) return STATUS_CANCELLED;
  return GLog_TraceError(kTrailSource, __LINE__, STATUS_FAILURE);
}

Status GLog_CaughtToStatus(const char* sourcePath, int line) noexcept {
  try {
    // Rethrows the exception being handled so the catch clauses can sort it. Called with no
    // exception in flight, the throw ends the program, because the function is noexcept.
    throw;
  } catch (const ThrownStatus& ts) {
    return GLog_TraceError(sourcePath, line, static_cast<Status>(ts.status));
  } catch (const PlatformException& e) {
    return GLog_ExceptionToCode(&e);
  } catch (const std::bad_alloc&) {
    return GLog_TraceError(sourcePath, line, STATUS_NO_MEMORY);
  } catch (...) {
    return GLog_TraceError(sourcePath, line, STATUS_FAILURE);
  }
}

Status GLog_SetMessageLanguage(std::uint16_t language) {
  g_trail.messageLanguage = language;
  return STATUS_OK;
}

std::uint16_t GLog_GetMessageLanguage() { return g_trail.messageLanguage; }

// Always reports POSIX. ChooseDestination relies on this to send unnamed processes to syslog.
Status GLog_GetPlatformKind(int* out) {
  if (out == nullptr) return STATUS_NULL_POINTER;
  *out = GLOG_PLATFORM_POSIX;
  return STATUS_OK;
}

Status GLog_GetLogPath(std::string* out) {
  if (FindSlot() == nullptr) return STATUS_NOT_INITIALISED;
  // Only a file destination has a path. A syslog destination, or none yet, gives
  // STATUS_LOG_NOT_FILE.
  if (!g_trail.destinationChosen || !g_trail.fileMode) return STATUS_LOG_NOT_FILE;
  if (out == nullptr) return STATUS_NULL_POINTER;
  *out = g_trail.logPath;
  return STATUS_OK;
}

Status GLog_ReportEvents(const char* eventSourceName) {
  GLogProcess* slot = FindSlot();
  if (slot == nullptr) return STATUS_NOT_INITIALISED;
  std::string source = eventSourceName != nullptr ? eventSourceName : "";
  // The source name is cut to 259 characters. In file mode it is padded to 8 in each line, and for
  // syslog it becomes the ident.
  if (source.size() > GLOG_PATH_SIZE - 1) source.resize(GLOG_PATH_SIZE - 1);
  const bool fileMode = g_trail.destinationChosen && g_trail.fileMode;
  int fd = -1;
  if (fileMode) {
    fd = OpenLogForAppend(g_trail.logPath);
    if (fd < 0) return STATUS_LOG_OPEN;
  } else {
    ::openlog(source.c_str(), LOG_PID, LOG_USER);
  }
  Status result = STATUS_OK;
  // Bounding by entryCount works because order is packed. Only the caller's entries are written,
  // and none are removed.
  for (int place = 0; place < g_trail.entryCount; ++place) {
    const int number = g_trail.order[place];
    if (number < 0) continue;
    const GLogEntry& e = g_trail.entries[number];
    if (!e.inUse || e.processId != slot->processId) continue;
    std::string line;
    if (!TimePiece(e.time, &line)) {
      result = STATUS_FAILURE;
      break;
    }
    if (fileMode) {
      char origin[GLOG_PATH_SIZE + 32];
      // For example, source "tool" and process 77 give "    tool    77 " between the time and the
      // failure piece.
      std::snprintf(origin, sizeof origin, "%8s %5u ", source.c_str(), static_cast<unsigned>(e.processId));
      line += origin;
      line += FailurePiece(e);
      if (!WriteAll(fd, line)) {
        result = STATUS_LOG_SHORT_WRITE;
        break;
      }
    } else {
      line += FailurePiece(e);
      ::syslog(LOG_ERR, "[%u] %s", static_cast<unsigned>(e.processId), line.c_str());
    }
  }
  // The descriptor is closed even after a failed write. A close failure is reported only when
  // nothing failed earlier.
  if (fileMode) {
    if (::close(fd) != 0 && result == STATUS_OK) result = STATUS_FAILURE;
  } else {
    ::closelog();
  }
  return result;
}

Status GLog_WriteHeader(int major, int minor, int build) {
  std::string path;
  const Status st = GLog_GetLogPath(&path);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // Removing a missing file is not an error.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return GLOG_TRACE_SYSTEM(errno);
  // With O_EXCL the open fails, instead of writing, when something appears at the name between the
  // unlink and the open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return GLOG_TRACE(STATUS_LOG_OPEN);
  std::string text = "Marvix Tables Log File\r\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "Version %d.%d - Build %d\r\n", major, minor, build);
  text += buf;
  std::snprintf(buf, sizeof buf, "Executable: %d bit\r\n", static_cast<int>(sizeof(void*) * 8));
  text += buf;
  std::error_code ec;
  text += "Directory: " + std::filesystem::current_path(ec).string();
  struct utsname un {};
  text += "\r\nOperating System: ";
  text += (::uname(&un) == 0) ? std::string(un.sysname) + " " + un.release : std::string("Unknown");
  text += "\r\nTemp Directory: ";
  const char* temp = std::getenv("TEMP");
  text += temp != nullptr ? temp : "Not Found";
  text += "\r\n\r\n===Start of Log===\r\n";
  // The header is written in one piece with CRLF line ends. The descriptor is closed before either
  // failure is reported.
  const bool ok = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  if (!ok) return GLOG_TRACE(STATUS_LOG_SHORT_WRITE);
  if (!closed) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

void GLog_SetProcessIdForTest(std::uint32_t pid) { g_testPid = pid; }
void GLog_SetTimeForTest(std::time_t t) { g_testTime = t; }
// Frees the messages first, because assigning a fresh Trail would drop the owned pointers. This
// also forgets the chosen destination.
void GLog_ResetForTest() {
  for (auto& p : g_trail.processes) {
    delete p.message;
    p.message = nullptr;
  }
  g_trail = Trail{};
  g_trail.initialised = false;
  g_testPid = 0;
  g_testTime = 0;
}
int GLog_EntryCountForTest() { return g_trail.entryCount; }
int GLog_OrderForTest(int place) { return g_trail.order[place]; }
GLogEntryView GLog_EntryForTest(int number) {
  const GLogEntry& e = g_trail.entries[number];
  return {e.inUse, e.processId, e.status, e.line, e.sourcePath};
}
