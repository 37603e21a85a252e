// Text-line files.
//
// GLineFileBase is the text-file interface shared by the line file, the configuration file, the
// string file and the dimension-profile file: closing, flushing, removing, the path and mode
// queries, and the three ways of opening. A caller holding any of them through this interface can
// close it, flush it, ask for its path and mode, and open it again.
//
// GLineFile reads and writes a text file line by line through its own buffer, keeping byte
// positions so that a caller can return to a line it has read before. Bytes pass through
// unchanged (no character set is converted); only line ends are added and removed. The line end of
// a file read is detected when it is opened: the first LF decides (LF, or CR LF when a CR stands
// before it); a file with CRs but no LF uses CR; a file with neither uses CR LF. Only the detected
// line end ends a line: in a CR LF file a lone CR or LF stays inside the line.
//
// While a file is open for reading, other writers are denied; while it is open for writing, it is
// shared with nobody (open-file-description locks, so two objects in one process exclude each
// other too; the locks are advisory: programs that take none are not stopped).
//
// Reading holds a buffer of the file's size, at most 1 MiB, so a line (with its line end) may be
// up to 1,048,576 bytes; a longer one fails with 6800. Writing collects output in an 8 KiB buffer;
// longer texts go to the file directly. A line file must be closed before it is destroyed; the
// destructor of an open one records 5770 and closes it, writing pending output.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

inline constexpr Status STATUS_LNFILE_EXISTS = 5010;
inline constexpr Status STATUS_LNFILE_NOT_FOUND = 5026;
inline constexpr Status STATUS_LNFILE_LINE_TOO_LONG = 6800;
inline constexpr Status STATUS_LNFILE_PAST_END = 6801;

// The line end of a file: 0 not yet known (CR LF when a file is made), 1 CR, 2 LF, 3 CR LF.
using LineEndKind = std::uint32_t;
inline constexpr LineEndKind LINEEND_UNKNOWN = 0;
inline constexpr LineEndKind LINEEND_CR = 1;
inline constexpr LineEndKind LINEEND_LF = 2;
inline constexpr LineEndKind LINEEND_CRLF = 3;

inline constexpr std::uint32_t GLINEFILE_MAX_READ_BUFFER = 1048576;
inline constexpr std::uint32_t GLINEFILE_WRITE_BUFFER = 8192;
inline constexpr std::uint32_t GLINEFILE_READ_PIECE = 8192;

class GLineFileBase {
 public:
  virtual ~GLineFileBase() = default;
  // Deletes the file open for writing, without writing pending output; the object is closed.
  [[nodiscard]] virtual Status Remove() = 0;
  // Writes pending output and closes the file.
  [[nodiscard]] virtual Status Close() = 0;
  // Writes pending output and flushes the file to disk.
  [[nodiscard]] virtual Status Flush() = 0;
  // The path of the file opened last, in any state.
  [[nodiscard]] virtual Status GetPath(std::string* out) = 0;
  // 1 when lines cannot be read now.
  [[nodiscard]] virtual Status IsNotReadable(int* out) = 0;
  // 1 when lines cannot be written now.
  [[nodiscard]] virtual Status IsNotWritable(int* out) = 0;
  // 1 while the file is open for reading.
  [[nodiscard]] virtual Status IsOpenForReading(int* out) = 0;
  // A further mode flag; 0 in every implementation.
  [[nodiscard]] virtual Status IsExtendedMode(int* out) = 0;
  [[nodiscard]] virtual Status IsOpen(bool* out) = 0;
  // Creates a new file for writing (mode 1; mode 0 is refused with 5012).
  [[nodiscard]] virtual Status Create(const std::string& path, int mode) = 0;
  // Opens an existing file for reading.
  [[nodiscard]] virtual Status OpenRead(const std::string& path) = 0;
  // Opens an existing file for writing at its end (mode 0 is refused with 5012), keeping its
  // content (keep true) or emptying it.
  [[nodiscard]] virtual Status Open(const std::string& path, int mode, bool keep) = 0;
};

// Statuses of GLineFile beyond those named above: 5000 an inconsistent state, an unknown mode or
// line-end kind; 5008 an object whose construction failed; 5017 reading a file not open for
// reading, writing to one not open for writing; 5770 opening an open file; 5771 an operation that
// needs an open file; file errors as the trail maps them (5017 access denied, 5022 locked by
// another holder, 5024 disk full, ...). A failed open leaves the object closed.
class GLineFile : public GLineFileBase {
 public:
  // Throws ThrownStatus (after recording it) when its record cannot be allocated.
  GLineFile();
  ~GLineFile() override;
  GLineFile(const GLineFile&) = delete;
  GLineFile& operator=(const GLineFile&) = delete;

  [[nodiscard]] Status Remove() override;
  [[nodiscard]] Status Close() override;
  [[nodiscard]] Status Flush() override;
  [[nodiscard]] Status GetPath(std::string* out) override;
  [[nodiscard]] Status IsNotReadable(int* out) override;
  [[nodiscard]] Status IsNotWritable(int* out) override;
  [[nodiscard]] Status IsOpenForReading(int* out) override;
  [[nodiscard]] Status IsExtendedMode(int* out) override;
  [[nodiscard]] Status IsOpen(bool* out) override;
  // 5010 when the file exists; mode other than 0 and 1: 5000.
  [[nodiscard]] Status Create(const std::string& path, int mode) override;
  // 5026 when the file does not exist.
  [[nodiscard]] Status OpenRead(const std::string& path) override;
  // 5026 when the file does not exist. With keep, the line end is the file's own; without it,
  // CR LF.
  [[nodiscard]] Status Open(const std::string& path, int mode, bool keep) override;

  // The next line without its line end; at the end of the file *eof is true and line untouched.
  // A failed read can be repeated: the position stays where it was.
  [[nodiscard]] Status ReadLine(std::string* line, bool* eof);
  // Reading: the start of the next line. Writing: the length the file will have once pending
  // output is written.
  [[nodiscard]] Status GetPosition(std::uint32_t* out);
  // Reading only: the next ReadLine starts at pos (6801 past the end of the file).
  [[nodiscard]] Status SetPosition(std::uint32_t pos);
  // "\r", "\n" or "\r\n".
  [[nodiscard]] Status GetLineEnd(std::string* out);
  // The text and then the line end.
  [[nodiscard]] Status WriteLine(const std::string& text);
  [[nodiscard]] Status Write(const std::string& text);
  // As Create with mode 1, with the given line end (0 gives CR LF).
  [[nodiscard]] Status CreateWithLineEnd(const std::string& path, LineEndKind kind);

  struct Record;  // the implementation record (lnfile.cpp)

 private:
  Record* r_;
};
