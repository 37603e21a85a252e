// The table validator: the checks of a table file's components in their order, the findings and
// the report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisval.h"

namespace {

// The status that stops the checks after an error; never returned by the validator.
constexpr Status kStop = STATUS_CANCELLED;
// The longest finding text accepted. A longer one makes Finding fail with STATUS_FAILURE instead
// of kStop. That ends validation as a failure of the validator, not as a finding.
constexpr std::size_t kLineLimit = 256;
// The most entries CheckLanguages accepts in the Language Table.
constexpr std::int32_t kMaxLanguages = 13;
// The most field records a dimension's Field Dir may hold.
constexpr std::int32_t kMaxFields = 32;
// The most members a group definition may list.
constexpr std::int32_t kMaxGroupMembers = 8000;
// A keyword component must be shorter than this many bytes; one of exactly this length is already
// rejected.
constexpr std::int32_t kMaxKeywordBytes = 61439;
// A text field block may use all a component can hold: the engine writes blocks of 256 texts.
constexpr std::int32_t kMaxTextBlockBytes = NODEX_MAX_COMPONENT_SIZE;
// A view dimension record must be wider than this, since CheckView reads each record through its
// 16-bit value at 12.
constexpr std::int32_t kViewDimensionRecord = 13;
// The most of a link field's text shown in a finding when it is no item code.
constexpr std::size_t kShownText = 64;

// kStop is passed on untouched, so the first error unwinds every enclosing check without a trace
// and Run can tell it apart from a real failure. Any other non-OK status is traced on its way up.
#define VCHECK(expr)                                          \
  do {                                                        \
    const Status vcheck_st_ = (expr);                         \
    if (vcheck_st_ != STATUS_OK) return vcheck_st_ == kStop ? kStop : GLOG_TRACE(vcheck_st_); \
  } while (0)

// Unlike the converters' check, this one accepts 0: it marks a table without a time series, and a
// display or view periodicity may hold it.
bool IsPeriodicity(std::int32_t p) {
  return p == 0 || p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365;
}

// Blanks only; an empty text is reported as empty, not also as blank.
bool IsBlank(const std::string& s) {
  // A text of spaces only. An empty text gives false, so callers that test both emptiness and
  // blankness report an empty text once.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Removes trailing spaces only. CheckExtDimInfo uses it so that trailing spaces in the directory
// record do not make a comparison fail.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool IsChar(const NodexComponent& c) { return c.elementSize == 1; }
// The form the record file gives an empty slot: 2-byte elements, rank 1, length 0. Checks accept
// it where a component may hold nothing.
bool IsEmptyComponent(const NodexComponent& c) { return c.elementSize == 2 && c.rank == 1 && c.dimension1 == 0; }
// Bytes of the component's elements.
std::int32_t ElementBytes(const NodexComponent& c) {
  // Rank 0 is one element, rank 1 a vector of dimension1 elements, and rank 2 a dimension1 by
  // dimension2 matrix. A rank-1 component of 20 two-byte elements gives 40 bytes.
  const std::int64_t rows = c.rank == 0 ? 1 : c.dimension1;
  const std::int64_t cols = c.rank == 2 ? c.dimension2 : 1;
  return static_cast<std::int32_t>(rows * cols * c.elementSize);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style formatting into a std::string; the attribute lets the compiler check the arguments
// against the format. Output is cut at 1023 characters. vsnprintf returns the full length it would
// have written, so the min keeps the copy within what the buffer holds. A negative return gives an
// empty string.
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// What the Dimension Directory says about one dimension, kept for later checks. allocation is 1 <<
// shift slots. inUse has one byte per allocated slot; CheckCodeBlocks fills it, and the group and
// data checks read it.
struct DimInfo {
  std::int32_t type = 0;
  std::int32_t labelField = 0;
  std::int32_t itemCount = 0;
  std::int32_t shift = 0;
  std::int64_t allocation = 1;
  std::string name;
  std::vector<std::uint8_t> inUse;
};

// Runs the checks of one file in a fixed order. Each check reads components through file_ and
// records warnings and errors as report lines; the first error stops the run by returning kStop.
// The report is buffered in report_ and written once at the end, and later checks rely on what
// earlier ones stored in the fields.
class Validator {
 public:
  // An empty report path means findings are counted but no report is written.
  Validator(std::string path, std::string report) : path_(std::move(path)), reportPath_(std::move(report)) {}
  // Covers every early return: whatever Run has not closed itself is closed here.
  ~Validator() {
    if (file_ != NODEX_NO_FILE) (void)GNodex_Close(&file_);
    if (fd_ >= 0) ::close(fd_);
  }

  Status Run(bool* valid);

 private:
  // --- Findings and the report ---
  Status Line(const std::string& text);
  Status Finding(bool error, const std::string& text);
  Status Error(const std::string& text) { return Finding(true, text); }
  Status Warning(const std::string& text) { return Finding(false, text); }
  // A finding with one text argument: 5000 when format and argument exceed the line limit.
  Status WithText(bool error, const char* format, const std::string& arg);
  // The uncounted line after a finding, with that finding's prefix.
  Status Follow(const std::string& text) { return Line((lastError_ ? "*** Error: " : "") + text); }
  Status OpenReport();
  Status WriteReport();

  // Thin wrappers on the open file. Their failures are I/O failures of the validator, not
  // findings.
  Status Read(int subfile, std::int32_t component, NodexComponent* out);
  Status Exists(int subfile, std::int32_t component, bool* exists);

  // --- The checks in their order ---
  Status CheckTableInfo();
  Status CheckDimensionDirectory();
  Status CheckLanguages();
  Status CheckExtDimInfo(std::int32_t dimension, std::int32_t component);
  // The summary information of the table's first language (language empty) or of another one, whose
  // findings name it.
  Status CheckId(std::int32_t component, const std::string& language = "");
  Status CheckKeywords(std::int32_t component);
  Status CheckStringList(const std::uint8_t* data, std::int32_t length, std::int32_t* strings);
  Status CheckDimension(std::int32_t d);
  Status CheckCodeBlocks(std::int32_t d, const NodexComponent& fieldDir, std::int32_t blockShift,
                         const NodexComponent& directory);
  Status CheckGroups(std::int32_t d, const NodexComponent& directory);
  Status CheckGroupComponent(std::int32_t d, std::int32_t component);
  Status CheckLabelField(std::int32_t d, std::int32_t field, LanguageNumber language);
  Status CheckNotesField(std::int32_t d, std::int32_t field, LanguageNumber language);
  Status CheckFieldDefinition(std::int32_t d, std::int32_t p);
  Status CheckFieldBlocks(std::int32_t d, std::int32_t p, std::uint8_t type, std::int32_t directoryComponent);
  Status CheckData();
  Status CheckView();
  Status CheckMaps();
  // Whether the dimension has a map link with a path, and whether the file holds embedded maps.
  Status ProbeMaps(std::int32_t d, bool* linked, bool* embedded);
  // The path of the dimension's map file and the internal index of its link field (0 the codes).
  Status MapLinkPath(std::int32_t d, std::string* path, bool* found, std::int32_t* linkField = nullptr);
  Status CheckMapDirectory(const NodexComponent& directory, NodexHandle file);
  // The map record check of record i; a failure is followed by the line naming the map code.
  Status CheckMapRecord(const NodexComponent& directory, std::int32_t i, NodexHandle file, const std::string& mapCode);
  // The items of dimension d against the maps of its linked map file.
  Status CheckLinkedMap(std::int32_t d, const std::string& mapPath, std::int32_t linkField);
  Status CheckLinkedItems(std::int32_t d, TableContext* table, TableContext* mapFile, std::int32_t linkField);
  Status Summary(bool* valid);

  bool HasLanguage(LanguageNumber language) const {
    return std::find(languages_.begin(), languages_.end(), language) != languages_.end();
  }
  bool IsSystemName(const std::string& name) const { return GOrbis_IsSystemFieldName(name); }

  std::string path_;
  std::string reportPath_;
  // -1 while no report is open.
  int fd_ = -1;
  // Report text gathered until WriteReport.
  std::string report_;
  // Whether the latest finding was an error, so that Follow repeats its prefix.
  bool lastError_ = false;
  std::int32_t errors_ = 0;
  // warnings_ also takes one for each unused cell that CheckData finds holding a value or a
  // missing flag.
  std::int32_t warnings_ = 0;
  NodexHandle file_ = NODEX_NO_FILE;

  std::int32_t fileType_ = 0;
  std::int32_t missingSetting_ = 0;
  std::int32_t periodicity_ = 0;
  // These start values make every non-zero date out of range when the table information declares
  // no periodicity. A day of 2 or more is above lastDate_, and a day of 1 or less is below
  // firstDate_.
  std::int32_t firstDate_ = 2147483647;
  std::int32_t lastDate_ = 1;
  std::int32_t tableFlags_ = 0;
  std::int32_t dimensionCount_ = 0;
  std::int32_t dirWidth_ = ORBIS_DIMDIR_RECORD;  // the Dimension Directory's record width
  std::vector<DimInfo> dims_;
  bool hasTimeSeries_ = false;
  // Each flag is set once its one-time warning has been given, so that warning appears once per
  // file however many groups, languages or ID components there are.
  bool computedWarned_ = false;
  bool longFormWarned_ = false;
  bool stampWarned_ = false;
  bool hasLanguages_ = false;
  // Components named by the language pointers; read only when hasLanguages_ is set.
  std::int32_t languageTable_ = 0;
  std::int32_t extDimArray_ = 0;
  // Languages in Language Table order. The first is the one whose notes field must carry the plain
  // "_Description" name.
  std::vector<LanguageNumber> languages_;
  // Dimension names seen so far, for the duplicate-name warning.
  std::set<std::string> names_;

  // Cell tallies from CheckData for the summary: used cells by content, unused cells by what they
  // hold.
  std::int64_t nonZero_ = 0;
  std::int64_t zero_ = 0;
  std::int64_t missing_ = 0;
  std::int64_t unusedData_ = 0;
  std::int64_t unusedMissing_ = 0;
  std::int64_t unused_ = 0;
  // Product of the dimension allocations, that is, the number of cell addresses; 1 until the
  // directory is read.
  std::uint32_t totalAllocation_ = 1;
};

// --- Findings and the report ---------------------------------------------------------------

Status Validator::Line(const std::string& text) {
  // Does nothing without an open report, so counting still happens. Lines end in CR LF.
  if (fd_ < 0) return STATUS_OK;
  report_ += text;
  report_ += "\r\n";
  return STATUS_OK;
}

// Every finding is counted, and an error also returns kStop, which ends the checks. lastError_ is
// set before the line is added so that Follow can use it.
Status Validator::Finding(bool error, const std::string& text) {
  // A text over the limit is an internal failure, not a finding: nothing is counted and
  // STATUS_FAILURE goes up.
  if (text.size() > kLineLimit) return GLOG_TRACE(STATUS_FAILURE);
  lastError_ = error;
  GLOG_CHECK(Line(error ? "*** Error: " + text : text));
  if (error) {
    ++errors_;
    return kStop;
  }
  ++warnings_;
  return STATUS_OK;
}

Status Validator::WithText(bool error, const char* format, const std::string& arg) {
  // The length test also counts the format's "%s", so it is slightly stricter than the final text.
  // Only the first "%s" is replaced, and the argument is inserted as it stands. Unlike with
  // Format, a '%' inside a name is therefore never read as a directive.
  if (std::strlen(format) + arg.size() > kLineLimit) return GLOG_TRACE(STATUS_FAILURE);
  std::string text(format);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg);
  return Finding(error, text);
}

// Opens the report for appending and creates it if needed. O_NOFOLLOW refuses a symbolic link as
// the last path component, and the fstat test refuses anything but a regular file. After a failure
// past open, fd_ stays set and the destructor closes it.
Status Validator::OpenReport() {
  if (reportPath_.empty()) return STATUS_OK;
  fd_ = ::open(reportPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) return GLOG_TRACE_SYSTEM(errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Writes the whole buffer, retrying after partial writes and EINTR, then closes the report. fd_ is
// cleared before close, so neither a later call nor the destructor closes the descriptor again,
// even when close fails.
Status Validator::WriteReport() {
  if (fd_ < 0) return STATUS_OK;
  std::size_t done = 0;
  while (done < report_.size()) {
    const ssize_t n = ::write(fd_, report_.data() + done, report_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return GLOG_TRACE_SYSTEM(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  report_.clear();
  const int closing = fd_;
  fd_ = -1;
  if (::close(closing) != 0) return GLOG_TRACE_SYSTEM(errno);
  return STATUS_OK;
}

Status Validator::Read(int subfile, std::int32_t component, NodexComponent* out) {
  GLOG_CHECK(GNodex_ReadComponent(file_, subfile, component, out));
  return STATUS_OK;
}

Status Validator::Exists(int subfile, std::int32_t component, bool* exists) {
  GLOG_CHECK(GNodex_ComponentExists(file_, subfile, component, exists));
  return STATUS_OK;
}

// --- Table Information ---------------------------------------------------------------------

Status Validator::CheckTableInfo() {
  // Table Information is a character vector read at fixed offsets. 16-bit fields: file type at 0,
  // missing setting at 2, decimals at 4, periodicity at 6, code subfile at 16, system fiscal month
  // at 18, display periodicity at 20, fiscal month at 22, flags at 24. The 32-bit dates sit at 8
  // and 12, and reserved words from 26.
  NodexComponent c;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, ORBIS_COMP_TABLE_INFO, &c));
  if (!IsChar(c)) return Error("File information is not character");
  if (c.rank != 1) return Error("File information is not rank 1");
  if (c.dimension1 != ORBIS_INFO_SIZE) return Error(Format("File information is not length %ld", 32L));
  const std::uint8_t* p = c.elements;
  fileType_ = OrbisGet16(p);
  missingSetting_ = OrbisGet16(p + 2);
  const std::int32_t decimals = OrbisGet16(p + 4);
  periodicity_ = OrbisGet16(p + 6);
  const std::int32_t codeSubfile = OrbisGet16(p + 16);
  const std::int32_t systemFiscal = OrbisGet16(p + 18);
  const std::int32_t display = OrbisGet16(p + 20);
  const std::int32_t fiscal = OrbisGet16(p + 22);
  tableFlags_ = OrbisGet16(p + 24);
  // The file type is settled first. The missing setting read above later decides, in CheckData,
  // whether missing-value areas are expected.
  if (fileType_ != ORBIS_FILE_TABLE && fileType_ != ORBIS_FILE_STRUCTURE_ONLY) return Error("Unrecognized file type.");
  if (missingSetting_ != 0 && missingSetting_ != 1 && missingSetting_ != 3)
    VCHECK(Warning("Invalid Settings for Missing Values"));
  if (codeSubfile != ORBIS_FIRST_DIMENSION_SUBFILE) return Error("Invalid value for Code Subfile in Info.");
  if (decimals < 0 || decimals > 9) VCHECK(Warning("Decimals are not in the range 0 to 9"));
  // A periodicity of 0 marks a table without a time series. Its dates are not read, so firstDate_
  // and lastDate_ keep their start values.
  if (periodicity_ == 0) {
    if (systemFiscal != 0) VCHECK(Warning("System Fiscal month is set for non-time series table."));
    if (fiscal != 0) VCHECK(Warning("Fiscal month is set for non-time series table."));
    if (display != 0) VCHECK(Warning("Display periodicity is set for non-time series table."));
  } else {
    firstDate_ = OrbisGet32(p + 8);
    lastDate_ = OrbisGet32(p + 12);
    if (!IsPeriodicity(periodicity_)) VCHECK(Warning("Invalid value for periodicity"));
    // Fiscal months here run from 0 to 11; the view's fiscal month is checked as 1 to 12 in
    // CheckView.
    if (systemFiscal < 0 || systemFiscal > 11) VCHECK(Warning("System Fiscal month is out of range"));
    if (fiscal < 0 || fiscal > 11) VCHECK(Warning("Fiscal month is out of range"));
    if (!IsPeriodicity(display)) VCHECK(Warning("Unknown display periodicity"));
    // The display periodicity may not be finer than the table's: a quarterly table (4) with a
    // monthly display (12) warns.
    if (display > periodicity_) VCHECK(Warning("Display periodicity exceeds table periodicity"));
  }
  // Only the four low flag bits are defined; a negative value also warns.
  if (tableFlags_ < 0 || tableFlags_ > 15) VCHECK(Warning("Reserved table flags are set."));
  // Always a warning, whichever way the lock flag is set, so every file that gets this far has at
  // least one warning.
  VCHECK(Warning((tableFlags_ & ORBIS_TABLEFLAG_LOCKED) != 0 ? "File is locked." : "File is not locked."));
  // A structure-only file holds no data, so the no-data and extract flags are noted only for full
  // tables.
  if ((tableFlags_ & ORBIS_TABLEFLAG_NO_DATA) != 0 && fileType_ != ORBIS_FILE_STRUCTURE_ONLY)
    VCHECK(Warning("File contains no data."));
  if ((tableFlags_ & (ORBIS_TABLEFLAG_CODED_EXTRACT | ORBIS_TABLEFLAG_NUMERIC_EXTRACT)) != 0 &&
      fileType_ != ORBIS_FILE_STRUCTURE_ONLY)
    VCHECK(Warning("This file indicates that it is an extract."));
  if ((tableFlags_ & ORBIS_TABLEFLAG_NUMERIC_EXTRACT) != 0 && (tableFlags_ & ORBIS_TABLEFLAG_CODED_EXTRACT) == 0)
    VCHECK(Warning("The numeric extract flag is set but not the coded."));
  if (OrbisGet16(p + 26) != 0 || OrbisGet16(p + 28) != 0 || OrbisGet16(p + 30) != 0)
    VCHECK(Warning("Reserved bytes in Table Information are non-zero."));
  return STATUS_OK;
}

// --- Dimension Directory -------------------------------------------------------------------

Status Validator::CheckDimensionDirectory() {
  NodexComponent c;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, ORBIS_COMP_DIMENSION_DIR, &c));
  // An empty component is a directory without rows.
  const bool empty = IsEmptyComponent(c);
  if (!empty && c.rank != 2) return Error("Dimension Directory is not rank 2.");
  if (!empty && !IsChar(c)) return Error("Dimension Directory is not character type.");
  const std::int32_t rows = empty ? 0 : c.dimension1;
  // No rows is an error for a structure-only file but only a warning for a table. The allocation
  // stays 1, so CheckData still expects one block.
  if (rows == 0) {
    if (fileType_ == ORBIS_FILE_STRUCTURE_ONLY) return Error("There are no dimensions defined");
    VCHECK(Warning("There are no dimensions defined"));
    totalAllocation_ = 1;
    return STATUS_OK;
  }
  if (rows > ORBIS_MAX_DIMENSIONS) return Error("There are too many dimensions in Dimension Directory.");
  // The older layout (records without the notes component) is one the engine reads, and keeps
  // while a save leaves the directory as it was: a warning, and the checks go on.
  if (c.dimension2 == ORBIS_DIMDIR_OLD_RECORD) {
    VCHECK(Warning("Dimension Directory is pre 3.0 Format."));
    VCHECK(Follow("Recommendation: This file may become obsolete and should be re-saved."));
  } else if (c.dimension2 != ORBIS_DIMDIR_RECORD) {
    return Error("Invalid size for Dimension Directory");
  }
  // The width is kept so that CheckExtDimInfo can find the same record again in either layout.
  dirWidth_ = c.dimension2;
  dimensionCount_ = rows;
  dims_.assign(static_cast<std::size_t>(rows), DimInfo{});
  std::uint32_t total = 1;
  for (std::int32_t d = 0; d < rows; ++d) {
    const std::uint8_t* r = c.elements + static_cast<std::ptrdiff_t>(d) * dirWidth_;
    DimInfo& dim = dims_[static_cast<std::size_t>(d)];
    // Each record holds the item count (32 bits at 0), then the shift, type, default label field
    // and flags at their named offsets, and the name and description texts.
    dim.itemCount = OrbisGet32(r);
    dim.shift = OrbisGet16(r + ORBIS_DIMDIR_SHIFT);
    dim.type = OrbisGet16(r + ORBIS_DIMDIR_TYPE);
    dim.labelField = OrbisGet16(r + ORBIS_DIMDIR_LABEL_FIELD);
    const std::int32_t flags = OrbisGet16(r + ORBIS_DIMDIR_FLAGS);
    dim.name = OrbisGetText(r + ORBIS_DIMDIR_NAME, ORBIS_NAME_LENGTH);
    const std::string description = OrbisGetText(r + ORBIS_DIMDIR_DESCRIPTION, ORBIS_DESCRIPTION_FIELD);
    // Held as long to match the %ld in the formats below.
    const long number = d;
    if (dim.name.empty()) VCHECK(Warning(Format("Dimension %ld has no dimension name.", number)));
    if (IsBlank(dim.name)) VCHECK(Warning(Format("Dimension %ld has only blanks in its name.", number)));
    if (description.empty()) VCHECK(WithText(false, "Dimension %s has no description.", dim.name));
    if (IsBlank(description)) VCHECK(Warning(Format("Dimension %ld has only blanks in its description.", number)));
    // Names are compared as read, so two empty names also count as duplicates.
    if (names_.count(dim.name) != 0) {
      VCHECK(WithText(false, "Duplicate dimension name %s.", dim.name));
    } else {
      names_.insert(dim.name);
    }
    if (dim.itemCount == 0) VCHECK(WithText(false, "There are no items in dimension %s.", dim.name));
    if (dim.itemCount > ORBIS_MAX_ITEMS) return WithText(true, "There are too many items in dimension %s.", dim.name);
    // More than 32767 items is allowed up to ORBIS_MAX_ITEMS, but it is noted, with a follow-up
    // line that older readers cannot open the table.
    if (dim.itemCount > 32767) {
      VCHECK(WithText(false, "4.2 Feature - More than 32767 items in dimension %s.", dim.name));
      VCHECK(Follow("Table cannot be read by versions before 4.2."));
    }
    // A shift outside 0 to 30 allocates nothing the item count could match.
    if (dim.shift < 0 || dim.shift > 30 || dim.itemCount < 0)
      return WithText(true, "The allocated factors for dimension %s do not correspond to the item count.", dim.name);
    dim.allocation = std::int64_t{1} << dim.shift;
    // power becomes the smallest power of two not below the item count. With 5 items it is 8:
    // shift 3 fits exactly, shift 4 (16) warns of over-allocation, and shift 2 (4) is an error. A
    // dimension with no items keeps power 0, so any shift warns.
    std::int64_t power = 0;
    if (dim.itemCount > 0) {
      power = 1;
      while (power < dim.itemCount) power <<= 1;
    }
    if (power > dim.allocation)
      return WithText(true, "The allocated factors for dimension %s do not correspond to the item count.", dim.name);
    if (power < dim.allocation) {
      VCHECK(Warning("This table's actual allocation exceeds its recommended requirements."));
      VCHECK(Follow("Recommendation: Re-save the file to save space and improve performance."));
    }
    if (dim.type != ORBIS_DIM_CODE && dim.type != ORBIS_DIM_GEOGRAPHIC && dim.type != ORBIS_DIM_TIME_SERIES)
      return WithText(true, "Dimension %s has an invalid dimension type.", dim.name);
    if (dim.type == ORBIS_DIM_TIME_SERIES) hasTimeSeries_ = true;
    // A geographic dimension with neither a map link nor embedded maps only warns; the maps
    // themselves are checked later in CheckMaps.
    if (dim.type == ORBIS_DIM_GEOGRAPHIC) {
      bool linked = false;
      bool embedded = false;
      VCHECK(ProbeMaps(d, &linked, &embedded));
      if (!linked && !embedded) VCHECK(Warning(Format("The Geographic dimension %d has no maps.", d)));
    }
    // The low three flag bits may hold 0 to 3; values 4 to 7 warn.
    if ((flags & 7) > 3) VCHECK(WithText(false, "Dimension %s has an invalid dimension flag.", dim.name));
    // The running product becomes totalAllocation_, the cell addresses CheckData walks.
    total *= static_cast<std::uint32_t>(dim.allocation);
  }
  totalAllocation_ = total;
  return STATUS_OK;
}

// --- Languages -----------------------------------------------------------------------------

Status Validator::CheckLanguages() {
  // Without the pointers component, or with it in its empty form, nothing here is checked and
  // hasLanguages_ stays false.
  bool exists = false;
  GLOG_CHECK(Exists(ORBIS_SUBFILE_TABLE, ORBIS_COMP_LANGUAGE_POINTERS, &exists));
  if (!exists) return STATUS_OK;
  NodexComponent pointers;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, ORBIS_COMP_LANGUAGE_POINTERS, &pointers));
  // A slot the record file keeps empty holds no language pointers.
  if (IsEmptyComponent(pointers)) return STATUS_OK;
  if (pointers.elementSize != 4) return Error("Unexpected type for Extended File Information table.");
  if (pointers.rank != 1) return Error("Unexpected rank for Extended File Information table.");
  if (pointers.dimension1 != 2) return Error("Unexpected shape for Extended File Information table.");
  hasLanguages_ = true;
  // Two 32-bit component numbers: the Language Table's and the Extended Dimension Array's, both in
  // the table subfile.
  languageTable_ = OrbisGet32(pointers.elements);
  extDimArray_ = OrbisGet32(pointers.elements + 4);
  bool tableExists = false;
  // A component number outside the subfile's range counts as missing, without asking the file.
  if (languageTable_ >= 0 && languageTable_ < NODEX_SUBFILE0_LIMIT)
    GLOG_CHECK(Exists(ORBIS_SUBFILE_TABLE, languageTable_, &tableExists));
  if (!tableExists) return Error("Missing Language Table component.");
  NodexComponent table;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, languageTable_, &table));
  if (table.rank != 2) return Error("Language table is not rank 1.");
  if (!IsChar(table)) return Error("Language Table is not character type.");
  if (table.dimension1 == 0) return Error("There are no languages in the Language Table.");
  if (table.dimension1 > kMaxLanguages) return Error("There are too many entries in the Language Table.");
  if (table.dimension2 != ORBIS_LANGTAB_RECORD) return Error("The Language Table is not the correct size.");
  for (std::int32_t i = 0; i < table.dimension1; ++i) {
    // Each entry holds the language number at 0, its ID component at 4, notes at 8 and keywords at
    // 12, then reserved bytes from 16 to the record's end. A language for which the Lang library
    // has no code ends the check.
    const std::uint8_t* e = table.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_LANGTAB_RECORD;
    const auto language = static_cast<LanguageNumber>(OrbisGet32(e));
    std::string code;
    if (GLang_GetCode(language, &code) != STATUS_OK) return Error("Invalid Language in Language Table.");
    languages_.push_back(language);
    const std::int32_t id = OrbisGet32(e + 4);
    const std::int32_t notes = OrbisGet32(e + 8);
    const std::int32_t keywords = OrbisGet32(e + 12);
    // The first entry must name the fixed components, which Run checks itself after this step. The
    // other entries' components are checked here, and an absent one (0) is only a warning.
    if (i == 0) {
      if (id != ORBIS_COMP_ID) return Error("Incorrect Language Table entry for ID component.");
      if (notes != ORBIS_COMP_TABLE_NOTES) return Error("Incorrect Language Table entry for Notes component.");
      if (keywords != ORBIS_COMP_KEYWORDS) return Error("Incorrect Language Table entry for Keyword component.");
    } else {
      if (id == 0) {
        VCHECK(WithText(false, "There is no summary information for language %s", code));
      } else {
        VCHECK(CheckId(id, code));
      }
      if (notes == 0) VCHECK(WithText(false, "There are no file notes defined for language %s.", code));
      if (keywords == 0) {
        VCHECK(WithText(false, "There are no keywords defined for language %s.", code));
      } else {
        VCHECK(CheckKeywords(keywords));
      }
    }
    for (std::int32_t b = 16; b < ORBIS_LANGTAB_RECORD; ++b) {
      if (e[b] != 0)
        VCHECK(WithText(false, "There are non-zero reserved bytes in the Language Table entry for %s.", code));
    }
  }
  NodexComponent array;
  bool arrayExists = false;
  if (extDimArray_ >= 0 && extDimArray_ < NODEX_SUBFILE0_LIMIT)
    GLOG_CHECK(Exists(ORBIS_SUBFILE_TABLE, extDimArray_, &arrayExists));
  if (!arrayExists) return Error("The Extended Dimension Array is the wrong type.");
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, extDimArray_, &array));
  // An empty array is accepted only for a table without dimensions. Otherwise the array must hold
  // one 32-bit component number per dimension.
  const bool emptyArray = IsEmptyComponent(array) && dimensionCount_ == 0;
  if (!emptyArray) {
    if (array.elementSize != 4) return Error("The Extended Dimension Array is the wrong type.");
    if (array.rank != 1) return Error("The Extended Dimension Array is not rank 1.");
    if (array.dimension1 != dimensionCount_) return Error("The Extended Dimension Array is not the correct length.");
  }
  // This runs after the directory check, so dimensionCount_ and dims_ are known. Each number is a
  // component in that dimension's own subfile.
  for (std::int32_t d = 0; d < dimensionCount_; ++d) VCHECK(CheckExtDimInfo(d, OrbisGet32(array.elements + d * 4)));
  return STATUS_OK;
}

Status Validator::CheckExtDimInfo(std::int32_t d, std::int32_t component) {
  // Dimension d's components live in subfile ORBIS_FIRST_DIMENSION_SUBFILE + d, as in the other
  // dimension checks.
  const int subfile = ORBIS_FIRST_DIMENSION_SUBFILE + d;
  bool exists = false;
  if (component >= 0) GLOG_CHECK(Exists(subfile, component, &exists));
  if (!exists) return Error("The Extended Dimension Info is not the correct type.");
  NodexComponent info;
  GLOG_CHECK(Read(subfile, component, &info));
  if (!IsChar(info)) return Error("The Extended Dimension Info is not the correct type.");
  if (info.rank != 2) return Error("The Extended Dimension Info is not rank 2.");
  // One record per table language, in Language Table order.
  if (info.dimension1 != static_cast<std::int32_t>(languages_.size()))
    return Error("The Extended Dimension Info does not match the number of languages.");
  if (info.dimension2 != ORBIS_EXT_DIM_RECORD)
    return Error("The Extended Dimension Info does not have the correct record length.");
  NodexComponent directory;
  // The directory is read again to compare the first language's texts with the primary record. A
  // directory without the shape the directory check saw is a plain failure, not a finding.
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, ORBIS_COMP_DIMENSION_DIR, &directory));
  if (!IsChar(directory) || directory.rank != 2 || directory.dimension2 != dirWidth_ || d >= directory.dimension1)
    return GLOG_TRACE(STATUS_FAILURE);
  const std::uint8_t* dirRecord = directory.elements + static_cast<std::ptrdiff_t>(d) * dirWidth_;
  const DimInfo& dim = dims_[static_cast<std::size_t>(d)];
  for (std::size_t l = 0; l < languages_.size(); ++l) {
    // Each record holds the name at 0, reserved bytes 16 and 17, the label field at 18, the notes
    // field at 20, reserved bytes 26 to 31, the description width at 32 and the description from
    // 34.
    const std::uint8_t* r = info.elements + static_cast<std::ptrdiff_t>(l) * ORBIS_EXT_DIM_RECORD;
    const std::string name = OrbisGetText(r, ORBIS_NAME_LENGTH);
    const std::int32_t labelField = OrbisGet16(r + 18);
    const std::int32_t notesField = OrbisGet16(r + 20);
    const std::int32_t width = OrbisGet16(r + 32);
    const std::string description = OrbisGetText(r + 34, ORBIS_EXT_DIM_RECORD - 34);
    if (name.empty()) VCHECK(WithText(false, "%s is length 0.", "XDI Dimension Name"));
    if (IsBlank(name)) VCHECK(WithText(false, "%s contains only blanks.", "XDI Dimension Name"));
    if (description.size() > ORBIS_DESCRIPTION_FIELD) return Error("The Extended Dim Description is too long.");
    if (width != ORBIS_DESCRIPTION_FIELD) return Error("The Extended Dim Description Length is incorrect.");
    // Only the first language must agree with the Dimension Directory, in its name, description
    // and default label field.
    if (l == 0) {
      if (name != TrimRight(OrbisGetText(dirRecord + ORBIS_DIMDIR_NAME, ORBIS_NAME_LENGTH)))
        VCHECK(Warning("The Extended Dimension Name does not match the Default Dimension Name."));
      if (description != TrimRight(OrbisGetText(dirRecord + ORBIS_DIMDIR_DESCRIPTION, ORBIS_DESCRIPTION_FIELD)))
        VCHECK(Warning("The Extended Dimension Description does not match the Primary Dimension Name."));
      if (labelField != dim.labelField)
        VCHECK(Warning("The Extended Default Dimension Field does not match the Primary Default Dimension Field"));
    }
    // Every language's label and notes fields are checked against this dimension's Field Dir,
    // before CheckDimension checks that directory itself.
    VCHECK(CheckLabelField(d, labelField, languages_[l]));
    VCHECK(CheckNotesField(d, notesField, languages_[l]));
    for (int b = 16; b < 18; ++b) {
      if (r[b] != 0) VCHECK(Warning("Extended Dimension Info contains non-zero reserved bytes (1)."));
    }
    for (int b = 26; b < 32; ++b) {
      if (r[b] != 0) VCHECK(Warning("Extended Dimension Info contains non-zero reserved bytes (2)."));
    }
    if (description.empty()) VCHECK(WithText(false, "%s is length 0.", "Extended Dimension Info Description"));
    if (IsBlank(description))
      VCHECK(WithText(false, "%s contains only blanks.", "Extended Dimension Info Description"));
  }
  return STATUS_OK;
}

// A label field may be field 0. Its language must be 0 or the language it labels, and it may be
// neither a non-label field nor a system field. A field of language 3 used as the label for
// language 5 is an error.
Status Validator::CheckLabelField(std::int32_t d, std::int32_t f, LanguageNumber language) {
  NodexComponent dir;
  GLOG_CHECK(Read(ORBIS_FIRST_DIMENSION_SUBFILE + d, ORBIS_DIMCOMP_FIELD_DIR, &dir));
  if (!IsChar(dir) || dir.rank != 2 || dir.dimension2 != ORBIS_FIELD_RECORD)
    return Error("Dimension Field Dir is wrong type.");
  if (f < 0 || f >= dir.dimension1) return Error("Invalid default dimension field");
  const std::uint8_t* r = dir.elements + static_cast<std::ptrdiff_t>(f) * ORBIS_FIELD_RECORD;
  const std::int32_t fieldLanguage = OrbisGetU16(r + ORBIS_FIELD_LANGUAGE);
  if (fieldLanguage != 0 && fieldLanguage != static_cast<std::int32_t>(language))
    return Error(Format("Dimension %d, Field %d is language %d but it is the default label for language %d", d, f,
                        fieldLanguage, static_cast<int>(language)));
  if ((OrbisGetU16(r + ORBIS_FIELD_FLAGS) & ORBIS_FIELDFLAG_NOT_LABEL) != 0)
    return Error(Format("Dimension %d, Field %d is defined as a default label field but is not a label field.", d, f));
  if (IsSystemName(OrbisGetText(r + ORBIS_FIELD_NAME, ORBIS_NAME_LENGTH)))
    return Error(Format("Dimension %d, Field %d is defined as the default label field but it is a system field.", d, f));
  return STATUS_OK;
}

Status Validator::CheckNotesField(std::int32_t d, std::int32_t p, LanguageNumber language) {
  // 0 means the language has no item notes field. Field 0 holds the codes, so a notes field must
  // be 1 or higher.
  if (p == 0) return STATUS_OK;
  NodexComponent dir;
  GLOG_CHECK(Read(ORBIS_FIRST_DIMENSION_SUBFILE + d, ORBIS_DIMCOMP_FIELD_DIR, &dir));
  if (!IsChar(dir) || dir.rank != 2 || dir.dimension2 != ORBIS_FIELD_RECORD)
    return Error("Dimension Field Dir is wrong type.");
  if (p < 1 || p >= dir.dimension1)
    return Error(Format("The item notes field for dimension %d, language %d is invalid", d, static_cast<int>(language)));
  VCHECK(CheckFieldDefinition(d, p));
  const std::uint8_t* r = dir.elements + static_cast<std::ptrdiff_t>(p) * ORBIS_FIELD_RECORD;
  const std::string found = OrbisGetText(r + ORBIS_FIELD_NAME, ORBIS_NAME_LENGTH);
  // The first table language expects "_Description". The others expect "_ItemNotes" followed by
  // the language number, such as "_ItemNotes7" for language 7.
  const bool first = languages_.empty() || languages_.front() == language;
  const std::string expected = first ? "_Description" : "_ItemNotes" + std::to_string(language);
  if (found != expected)
    return Error(Format("For dimension %d, language %d, was expecting internal dim name \"%s\", found \"%s\"", d,
                        static_cast<int>(language), expected.c_str(), found.c_str()));
  return STATUS_OK;
}

// --- Id and keywords -----------------------------------------------------------------------

Status Validator::CheckId(std::int32_t component, const std::string& language) {
  NodexComponent c;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, component, &c));
  if (!IsChar(c)) return Error("Id has invalid type.");
  if (c.rank != 1) return Error("Id has invalid rank.");
  // Two sizes are accepted: the long form, which older readers cannot read, and the short one. The
  // title, author and category widths and offsets follow the form.
  const bool longForm = c.dimension1 == ORBIS_ID_LONG_SIZE;
  // What the form and the stamp say about the whole file is said once, whatever the languages.
  if (longForm && !longFormWarned_) VCHECK(Warning("Version 4.2 or later is required to read this file."));
  longFormWarned_ = longFormWarned_ || longForm;
  if (!longForm && c.dimension1 != ORBIS_ID_SHORT_SIZE) return Error("Title is invalid size.");
  const std::uint8_t* p = c.elements;
  // The component starts with a fixed magic sequence, followed by a two-character version stamp.
  // "01" is accepted; "02" is accepted too but noted once.
  if (std::memcmp(p, ORBIS_ID_MAGIC, ORBIS_ID_MAGIC_LENGTH) != 0) return Error("Id Keyword is incorrect.");
  const std::string version(reinterpret_cast<const char*>(p + ORBIS_ID_VERSION_OFFSET), 2);
  if (version != "01" && version != "02") return Error("Unrecognized Id Version.");
  if (version == "02" && !stampWarned_)
    VCHECK(Warning("File cannot be read by versions before 4.1 because of its version stamp."));
  stampWarned_ = stampWarned_ || version == "02";
  // Findings for an additional language are prefixed with "Language " and its code; those for the
  // first language carry no prefix.
  const auto Said = [&language](const char* text) {
    return language.empty() ? std::string(text) : "Language " + language + ": " + text;
  };
  const std::int32_t titleWidth = longForm ? ORBIS_ID_LONG_TEXT : ORBIS_ID_SHORT_TITLE;
  const std::int32_t textWidth = longForm ? ORBIS_ID_LONG_TEXT : ORBIS_ID_SHORT_TEXT;
  const std::string title = OrbisGetText(p + ORBIS_ID_TEXTS_OFFSET, titleWidth);
  const std::string author =
      OrbisGetText(p + (longForm ? ORBIS_ID_LONG_AUTHOR_OFFSET : ORBIS_ID_SHORT_AUTHOR_OFFSET), textWidth);
  const std::string category =
      OrbisGetText(p + (longForm ? ORBIS_ID_LONG_CATEGORY_OFFSET : ORBIS_ID_SHORT_CATEGORY_OFFSET), textWidth);
  if (title.empty()) VCHECK(Warning(Said("There is no title.")));
  if (IsBlank(title)) VCHECK(Warning(Said("The title is all blank.")));
  // A text over 64 characters only warns.
  if (author.size() > 64) VCHECK(Warning(Said("Author too long.")));
  if (author.empty()) VCHECK(Warning(Said("There is no author.")));
  if (IsBlank(author)) VCHECK(Warning(Said("The author is all blank.")));
  if (category.size() > 64) VCHECK(Warning(Said("Category too long.")));
  if (category.empty()) VCHECK(Warning(Said("There is no category.")));
  if (IsBlank(category)) VCHECK(Warning(Said("The category is all blank.")));
  return STATUS_OK;
}

Status Validator::CheckKeywords(std::int32_t component) {
  bool exists = false;
  // A keyword component that is absent, outside the subfile's range, or in its empty form has
  // nothing to check.
  if (component >= 0 && component < NODEX_SUBFILE0_LIMIT) GLOG_CHECK(Exists(ORBIS_SUBFILE_TABLE, component, &exists));
  if (!exists) return STATUS_OK;
  NodexComponent c;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, component, &c));
  if (IsEmptyComponent(c)) return STATUS_OK;
  // Anything else than a character vector of keywords is no keyword list.
  if (!IsChar(c) || c.rank != 1 || c.dimension1 >= kMaxKeywordBytes)
    return Error("A variable length array is the wrong size.");
  std::int32_t strings = 0;
  // Only the layout matters here; the string count is not used.
  VCHECK(CheckStringList(c.elements, c.dimension1, &strings));
  return STATUS_OK;
}

// A string list is a 16-bit count, then for each string a length byte, that many non-zero bytes
// and a zero byte. For "ab" and "c": 2 bytes of count, plus 1 + 2 + 1, plus 1 + 1 + 1, makes 9. A
// 9-byte component is exact; a 10-byte one warns as larger than needed.
Status Validator::CheckStringList(const std::uint8_t* data, std::int32_t length, std::int32_t* strings) {
  *strings = 0;
  if (length < 2) return Error("A variable length array is the wrong size.");
  // If the 16-bit count reads as negative, the conversion turns it into a very large count. The
  // loop then ends with "too long" once the bytes run out.
  const auto count = static_cast<std::uint32_t>(static_cast<std::int32_t>(OrbisGet16(data)));
  std::int64_t at = 2;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each string needs its length byte and its terminator inside the data before its text is
    // read.
    if (at >= length - 1) return Error("A variable length array is too long.");
    const std::int32_t size = data[at];
    const std::int64_t end = at + 1 + size;
    if (end >= length) return Error("A variable length array is too small.");
    for (std::int64_t k = at + 1; k < end; ++k) {
      if (data[k] == 0) return Error("A character array contains null characters.");
    }
    if (data[end] != 0) return Error("A character array is not null terminated.");
    at = end + 1;
    ++*strings;
  }
  if (at < length) VCHECK(Warning("A variable length array is unnecessarily large."));
  if (at > length) return Error("A variable length array is smaller than indicated.");
  return STATUS_OK;
}

// --- Dimensions ----------------------------------------------------------------------------

Status Validator::CheckDimension(std::int32_t d) {
  // Field 0 of a dimension holds its item codes, or dates in a time series dimension. Its block
  // directory lists the blocks CheckCodeBlocks walks, and the other fields follow from position 1.
  const int subfile = ORBIS_FIRST_DIMENSION_SUBFILE + d;
  DimInfo& dim = dims_[static_cast<std::size_t>(d)];
  bool exists = false;
  GLOG_CHECK(Exists(subfile, ORBIS_DIMCOMP_FIELD_DIR, &exists));
  if (!exists) return Error("Dimension Field Dir is wrong type.");
  NodexComponent dir;
  GLOG_CHECK(Read(subfile, ORBIS_DIMCOMP_FIELD_DIR, &dir));
  if (!IsChar(dir)) return Error("Dimension Field Dir is wrong type.");
  if (dir.rank != 2) return Error("Dimension Field Dir is wrong rank.");
  if (dir.dimension2 != ORBIS_FIELD_RECORD) return Error("Dimension Field Dir is wrong record length.");
  if (dir.dimension1 == 0) return Error("Dimension Field Dir contains no fields.");
  if (dir.dimension1 > kMaxFields) return Error("Dimension Field Dir contains too many fields.");
  // inUse gets one byte per allocated slot. A failed allocation becomes STATUS_NO_MEMORY rather
  // than a finding.
  try {
    dim.inUse.assign(static_cast<std::size_t>(dim.allocation), 0);
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  const std::uint8_t* f0 = dir.elements;
  const std::uint8_t type = f0[ORBIS_FIELD_TYPE];
  const std::int32_t blockShift = OrbisGet16(f0 + ORBIS_FIELD_BLOCK_SHIFT);
  if (f0[ORBIS_FIELD_NAME_LENGTH] == 0) return Error("Code Dim Field has zero cWidth.");
  if (f0[ORBIS_FIELD_NAME + ORBIS_NAME_LENGTH] != 0) VCHECK(Warning("Code Dim Field has non-zero reserved bytes."));
  if (type != ORBIS_FIELD_CODE && type != ORBIS_FIELD_DATE) return Error("Unexpected Dim Field Code type.");
  if (OrbisGet16(f0 + ORBIS_FIELD_WIDTH) < 5) VCHECK(Warning("Column width is less than the minimum."));
  // The blocking factor gives 1 << shift rows per block, from 2 to 32768.
  if (blockShift < 1 || blockShift > 15) return Error("The Code Dim Field blocking factor is invalid.");
  const std::int32_t directoryComponent = OrbisGet32(f0 + ORBIS_FIELD_BLOCK_DIR);
  bool directoryExists = false;
  if (directoryComponent >= 0) GLOG_CHECK(Exists(subfile, directoryComponent, &directoryExists));
  if (!directoryExists) return Error("The Code Dim Field component block is an invalid type.");
  NodexComponent directory;
  GLOG_CHECK(Read(subfile, directoryComponent, &directory));
  if (directory.elementSize != 4) return Error("The Code Dim Field component block is an invalid type.");
  if (directory.rank != 1) return Error("The Code Dim Field component block is an invalid rank.");
  if (directory.dimension1 >= 16384) return Error("The Code Dim Field component block is an invalid size.");
  // CheckCodeBlocks fills inUse, which CheckGroups reads, so these two calls must stay in this
  // order. Groups exist only for code dimensions.
  VCHECK(CheckCodeBlocks(d, dir, blockShift, directory));
  if (type == ORBIS_FIELD_CODE) VCHECK(CheckGroups(d, directory));
  // labelField comes from the Dimension Directory and must name an existing field.
  if (dim.labelField < 0 || dim.labelField >= dir.dimension1)
    return Error(Format("Dimension %d has an invalid default label class.", d));
  bool labelsWarned = false;
  for (std::int32_t p = 1; p < dir.dimension1; ++p) {
    VCHECK(CheckFieldDefinition(d, p));
    const std::uint8_t* r = dir.elements + static_cast<std::ptrdiff_t>(p) * ORBIS_FIELD_RECORD;
    const std::string name = OrbisGetText(r + ORBIS_FIELD_NAME, ORBIS_NAME_LENGTH);
    // In a time series dimension, a field whose name does not start with '_' counts as a user
    // label. The first such field warns, once per dimension.
    if (type == ORBIS_FIELD_DATE && !labelsWarned && (name.empty() || name[0] != '_')) {
      labelsWarned = true;
      VCHECK(Warning("Timeseries Dimension contains too many labels."));
    }
  }
  return STATUS_OK;
}

// Walks the code or date blocks in directory order, counting rows across blocks so that row
// numbers are item slots. Live slots are marked in inUse. The in-use count must equal the
// directory's item count, and the row count must equal the allocation: shift 3 needs exactly 8
// rows over all blocks.
Status Validator::CheckCodeBlocks(std::int32_t d, const NodexComponent& fieldDir, std::int32_t blockShift,
                                  const NodexComponent& directory) {
  const int subfile = ORBIS_FIRST_DIMENSION_SUBFILE + d;
  DimInfo& dim = dims_[static_cast<std::size_t>(d)];
  const bool dates = fieldDir.elements[ORBIS_FIELD_TYPE] == ORBIS_FIELD_DATE;
  const std::int64_t rowsPerBlock = std::int64_t{1} << blockShift;
  std::set<std::string> codes;
  std::int64_t rows = 0;
  std::int64_t inUse = 0;
  std::int32_t smallest = 2147483647;
  std::int32_t largest = 1;
  for (std::int32_t k = 0; k < directory.dimension1; ++k) {
    const std::int32_t component = OrbisGet32(directory.elements + k * 4);
    bool exists = false;
    if (component > 0) GLOG_CHECK(Exists(subfile, component, &exists));
    if (!exists) return Error("The code block has an invalid type.");
    NodexComponent block;
    GLOG_CHECK(Read(subfile, component, &block));
    if (!IsChar(block)) return Error("The code block has an invalid type.");
    if (block.rank != 2) return Error("The code block has an invalid rank.");
    if (block.dimension1 > rowsPerBlock) return Error("The code block has an invalid block size.");
    // Date blocks use ORBIS_DATE_RECORD-wide records; code blocks use ORBIS_CODE_RECORD-wide ones.
    if (block.dimension2 != (dates ? ORBIS_DATE_RECORD : ORBIS_CODE_RECORD))
      return Error("The code block has an invalid size (1).");
    for (std::int32_t i = 0; i < block.dimension1; ++i, ++rows) {
      const std::uint8_t* r = block.elements + static_cast<std::ptrdiff_t>(i) * block.dimension2;
      // Rows beyond the allocation are still counted, so the row-count test below reports them,
      // but they are never written into inUse.
      const bool inAllocation = rows < dim.allocation;
      if (dates) {
        const std::int32_t day = OrbisGet32(r);
        // Day 0 is an empty slot. Any other day must lie in the stored range; when the table
        // information declares no periodicity, every non-zero day fails here (see firstDate_).
        if (day == 0) continue;
        if (inAllocation) dim.inUse[static_cast<std::size_t>(rows)] = 1;
        ++inUse;
        if (day > lastDate_ || day < firstDate_) return Error("Date is out of range.");
        smallest = std::min(smallest, day);
        largest = std::max(largest, day);
        continue;
      }
      // The first byte is a signed length: 0 is an empty slot, and a negative value is a deleted
      // entry, which warns and is not counted as in use.
      const auto length = static_cast<std::int8_t>(r[0]);
      if (length == 0) continue;
      if (length < 0) {
        VCHECK(Warning("The code block contains deleted entries."));
        VCHECK(Follow("Recommendation: Re-save the file to purge unused data."));
        continue;
      }
      if (inAllocation) dim.inUse[static_cast<std::size_t>(rows)] = 1;
      ++inUse;
      const std::string code = OrbisGetText(r + ORBIS_CODE_TEXT, ORBIS_CODE_LENGTH);
      if (r[ORBIS_CODE_GROUP - 1] != 0) VCHECK(WithText(false, "Item %s contains non-zero reserved bytes.", code));
      // Codes are compared by their text. A repeated code warns but is still counted as in use.
      if (!codes.insert(code).second) VCHECK(WithText(false, "Duplicate Item %s.", code));
    }
  }
  const long number = d;
  if (inUse != dim.itemCount) return Error(Format("Dimension %ld has an invalid item count.", number));
  if (rows != dim.allocation) return Error(Format("Dimension %ld has an invalid allocated item count.", number));
  // The stored first and last dates must be the actual extremes; a mismatch only warns.
  if (dates) {
    if (smallest != firstDate_)
      VCHECK(Warning(Format("The first actual date (%ld) does notmatch the stored first date (%ld)",
                            static_cast<long>(smallest), static_cast<long>(firstDate_))));
    if (largest != lastDate_)
      VCHECK(Warning(Format("The last actual date (%ld) does notmatch the stored last date (%ld)",
                            static_cast<long>(largest), static_cast<long>(lastDate_))));
  }
  return STATUS_OK;
}

// A second pass over the same code blocks, reading each record's group pointer, with inUse
// deciding which slots are live. A positive pointer on a live slot is checked, and any non-zero
// pointer on an unused slot warns. A negative pointer on a live slot is passed over.
Status Validator::CheckGroups(std::int32_t d, const NodexComponent& directory) {
  const int subfile = ORBIS_FIRST_DIMENSION_SUBFILE + d;
  const DimInfo& dim = dims_[static_cast<std::size_t>(d)];
  std::int64_t slot = 0;
  for (std::int32_t k = 0; k < directory.dimension1; ++k) {
    const std::int32_t component = OrbisGet32(directory.elements + k * 4);
    NodexComponent block;
    // A block that cannot be read becomes an error finding naming the status and component, rather
    // than an I/O failure of the validator.
    const Status st = GNodex_ReadComponent(file_, subfile, component, &block);
    if (st != STATUS_OK)
      return Error(Format("Error %d reading group block. Subfile=%d, Component=%ld", st, subfile,
                          static_cast<long>(component)));
    for (std::int32_t i = 0; i < block.dimension1; ++i, ++slot) {
      // The record width was already checked by CheckCodeBlocks, which runs first for code
      // dimensions.
      const std::uint8_t* r = block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_CODE_RECORD;
      const std::int32_t group = OrbisGet32(r + ORBIS_CODE_GROUP);
      const bool used = slot < dim.allocation && dim.inUse[static_cast<std::size_t>(slot)] != 0;
      if (used && group > 0) {
        VCHECK(CheckGroupComponent(d, group));
      } else if (!used && group != 0) {
        VCHECK(Warning("Invalid code contains Group Component pointer."));
      }
    }
  }
  return STATUS_OK;
}

// A group holds a 16-bit kind at 0 (1, 2 or 9), the owning item's slot at 2, the member count at
// 6, and one 32-bit member slot per member from 10. Kind 1 with 3 members needs 10 + 12 = 22
// bytes. A missing component only warns, and the STATUS_OK from Warning lets the caller go on.
Status Validator::CheckGroupComponent(std::int32_t d, std::int32_t component) {
  const int subfile = ORBIS_FIRST_DIMENSION_SUBFILE + d;
  const DimInfo& dim = dims_[static_cast<std::size_t>(d)];
  bool exists = false;
  GLOG_CHECK(Exists(subfile, component, &exists));
  if (!exists) return Warning("Missing group component");
  NodexComponent c;
  GLOG_CHECK(Read(subfile, component, &c));
  if (IsEmptyComponent(c)) return Error("Empty Group component.");
  if (!IsChar(c)) return Error("Group Component is wrong type.");
  if (c.rank != 1) return Error("Group Component is wrong rank.");
  const std::int64_t length = c.dimension1;
  if (length < 14) return Error("Group Component is too short.");
  const std::uint8_t* p = c.elements;
  const std::int32_t kind = OrbisGet16(p);
  if (kind != 1 && kind != 2 && kind != 9) return Error("Unrecognized Group Component type.");
  const std::int32_t item = OrbisGet32(p + 2);
  const auto members = static_cast<std::uint32_t>(OrbisGet32(p + 6));
  std::int64_t expected = 10 + 4 * static_cast<std::int64_t>(members);
  // Computed groups (kind 2) also carry a 16-bit length after the members, followed by that many
  // further bytes. With 3 members and a length of 5, they need 13 + 12 + 5 = 30 bytes. The test
  // before that read makes sure the length word lies inside the component.
  if (kind == 2) {
    if (!computedWarned_) {
      computedWarned_ = true;
      VCHECK(Warning("Computed Groups: File cannot be read by versions before 4.2."));
    }
    if (length < 12 + 4 * static_cast<std::int64_t>(members)) return Error("Computed Group definition is too short.");
    expected = 13 + 4 * static_cast<std::int64_t>(members) + OrbisGetU16(p + 10 + 4 * members);
  }
  if (length > expected) VCHECK(Warning("Group Definition is longer than required."));
  if (length < expected) return Error("Group Definition is too short.");
  // The owner and every member must be live slots of this dimension, as marked by CheckCodeBlocks.
  if (item < 0 || item >= dim.allocation || dim.inUse[static_cast<std::size_t>(item)] == 0)
    return Error("Invalid item has a group definition.");
  if (members > kMaxGroupMembers) return Error("Group definition contains too many members.");
  std::set<std::uint32_t> seen;
  for (std::uint32_t m = 0; m < members; ++m) {
    const auto member = static_cast<std::uint32_t>(OrbisGet32(p + 10 + 4 * m));
    if (member >= dim.allocation) return Error("Group member is out of range.");
    if (dim.inUse[member] == 0) return Error("Group member has been deleted.");
    if (!seen.insert(member).second) VCHECK(Warning("Group definition contains a duplicate member."));
  }
  return STATUS_OK;
}

// Reads the Field Dir afresh for each field, so it can be called both from CheckNotesField and
// from CheckDimension's field loop.
Status Validator::CheckFieldDefinition(std::int32_t d, std::int32_t p) {
  NodexComponent dir;
  GLOG_CHECK(Read(ORBIS_FIRST_DIMENSION_SUBFILE + d, ORBIS_DIMCOMP_FIELD_DIR, &dir));
  if (!IsChar(dir) || dir.rank != 2 || dir.dimension2 != ORBIS_FIELD_RECORD || p >= dir.dimension1)
    return Error("Dimension Field Dir is wrong type.");
  const std::uint8_t* r = dir.elements + static_cast<std::ptrdiff_t>(p) * ORBIS_FIELD_RECORD;
  // The name length byte must match the stored text and stay within ORBIS_NAME_LENGTH.
  const std::int32_t nameLength = r[ORBIS_FIELD_NAME_LENGTH];
  const std::string name = OrbisGetText(r + ORBIS_FIELD_NAME, ORBIS_NAME_LENGTH);
  const long position = p;
  if (nameLength == 0) VCHECK(Warning(Format("Empty Dim Field definition at position %ld.", position)));
  if (nameLength > ORBIS_NAME_LENGTH) VCHECK(WithText(false, "Dim Field Name is too long %s.", name));
  if (nameLength != static_cast<std::int32_t>(name.size()))
    VCHECK(Warning("Dim Field width doesn't match the actual length."));
  if (IsBlank(name)) VCHECK(Warning("Dim Field name is blank."));
  if (r[ORBIS_FIELD_NAME + ORBIS_NAME_LENGTH] != 0)
    VCHECK(Warning(Format("Dim Field definition contains non-zero reserved bytes at position %ld.", position)));
  const std::uint8_t type = r[ORBIS_FIELD_TYPE];
  if (type != ORBIS_FIELD_TEXT && type != ORBIS_FIELD_SHORT && type != ORBIS_FIELD_LONG &&
      type != ORBIS_FIELD_DOUBLE && type != ORBIS_FIELD_BOOLEAN && type != ORBIS_FIELD_CODE &&
      type != ORBIS_FIELD_DATE)
    return Error("Invalid field type in Dim Field Dir.");
  const auto language = static_cast<LanguageNumber>(OrbisGetU16(r + ORBIS_FIELD_LANGUAGE));
  // Language 0 means the field belongs to no language; any other language must be in the Language
  // Table.
  if (language != 0 && !HasLanguage(language)) VCHECK(Warning("Undefined language in dimension field table"));
  const std::uint16_t flags = OrbisGetU16(r + ORBIS_FIELD_FLAGS);
  // Blocks are checked only for a field with a positive width and one of the two low flag bits
  // set.
  if (OrbisGet16(r + ORBIS_FIELD_WIDTH) > 0 && (flags & 3) != 0)
    VCHECK(CheckFieldBlocks(d, p, type, OrbisGet32(r + ORBIS_FIELD_BLOCK_DIR)));
  if (p == dims_[static_cast<std::size_t>(d)].labelField && (flags & ORBIS_FIELDFLAG_NOT_LABEL) != 0)
    return Error(Format("Dimension %d, Field %d is the default label class but is not defined as a label field.", d, p));
  return STATUS_OK;
}

Status Validator::CheckFieldBlocks(std::int32_t d, std::int32_t p, std::uint8_t type, std::int32_t directoryComponent) {
  (void)p;
  // Code and date fields keep their blocks in the form CheckCodeBlocks checks, so they are skipped
  // here.
  if (type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_DATE) return STATUS_OK;
  const int subfile = ORBIS_FIRST_DIMENSION_SUBFILE + d;
  bool exists = false;
  if (directoryComponent > 0) GLOG_CHECK(Exists(subfile, directoryComponent, &exists));
  if (!exists) return Error("The Dimension Field Block is the wrong type.");
  NodexComponent directory;
  GLOG_CHECK(Read(subfile, directoryComponent, &directory));
  if (directory.elementSize != 4) return Error("The Dimension Field Block is the wrong type.");
  if (directory.rank != 1) return Error("The Dimension Field Block is the wrong rank.");
  // Entries are counted over all blocks: one per string for texts, one per element for numbers,
  // and eight per byte for booleans. Boolean blocks totalling 2 bytes give 16 entries, which warns
  // for a dimension of 8 slots.
  std::int64_t entries = 0;
  for (std::int32_t k = 0; k < directory.dimension1; ++k) {
    const std::int32_t component = OrbisGet32(directory.elements + k * 4);
    bool blockExists = false;
    if (component > 0) GLOG_CHECK(Exists(subfile, component, &blockExists));
    NodexComponent block;
    if (blockExists) GLOG_CHECK(Read(subfile, component, &block));
    switch (type) {
      case ORBIS_FIELD_TEXT: {
        // Text blocks are string lists, like the keyword component, bounded by what one component
        // can hold.
        if (!blockExists || !IsChar(block)) return Error("The char field block is the wrong type.");
        if (block.rank != 1) return Error("The character field block is the wrong rank.");
        if (block.dimension1 > kMaxTextBlockBytes)
          return Error("The size of the character field block exceeds specified limits.");
        std::int32_t strings = 0;
        VCHECK(CheckStringList(block.elements, block.dimension1, &strings));
        entries += strings;
        break;
      }
      case ORBIS_FIELD_SHORT:
        if (!blockExists || block.elementSize != 2) return Error("The short field block is the wrong type.");
        if (block.rank != 1) return Error("The short field block is the wrong rank.");
        entries += block.dimension1;
        break;
      case ORBIS_FIELD_LONG:
        if (!blockExists || block.elementSize != 4) return Error("The long field block is the wrong type.");
        if (block.rank != 1) return Error("The long field block is the wrong rank.");
        entries += block.dimension1;
        break;
      case ORBIS_FIELD_DOUBLE:
        if (!blockExists || block.elementSize != 8) return Error("The double field block is the wrong type.");
        if (block.rank != 1) return Error("The double field block is the wrong rank.");
        entries += block.dimension1;
        break;
      case ORBIS_FIELD_BOOLEAN:
        if (!blockExists || !IsChar(block)) return Error("The boolean field block is the wrong type.");
        if (block.rank != 1) return Error("The boolean field block is the wrong rank.");
        entries += static_cast<std::int64_t>(block.dimension1) * 8;
        break;
      default:
        break;
    }
  }
  if (entries > dims_[static_cast<std::size_t>(d)].allocation)
    VCHECK(Warning("The number of allocated fields entries is too high."));
  return STATUS_OK;
}

// --- Data ----------------------------------------------------------------------------------

Status Validator::CheckData() {
  // Cells are stored in blocks of ORBIS_CELLS_PER_BLOCK, and block b is component b of the data
  // subfile. expected is the number of blocks the cell addresses need, rounded up: two full blocks
  // plus one cell need 3.
  const std::uint32_t total = totalAllocation_;
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file_, ORBIS_SUBFILE_DATA, &count));
  // With nothing stored and nothing allocated there is one warning, and the rest of the data check
  // is skipped.
  if (count == 0 && total == 0) return Warning("There are no data components.");
  // The engine stores data blocks up to the last one written; the blocks after it are empty and
  // read as such. Only blocks past the table's allocation are an error.
  const std::int64_t expected = static_cast<std::int64_t>((total - 1U) >> ORBIS_CELL_BLOCK_SHIFT) + 1;
  if (count > expected) return Error("Missing components from Data subfile.");
  std::vector<std::uint8_t> flags(ORBIS_CELLS_PER_BLOCK);
  bool anyData = false;
  // Blocks past the stored count are not read as components, but they still go through
  // GOrbis_ReadCellBlock, so their cells are tallied too.
  for (std::int64_t block = 0; block < expected; ++block) {
    const auto b = static_cast<std::int32_t>(block);
    NodexComponent c;
    const Status st = b < count ? GNodex_ReadComponent(file_, ORBIS_SUBFILE_DATA, b, &c) : STATUS_OK;
    if (st == NODEX_NOT_RECORD_FILE) return Error("The file is corrupt.");
    GLOG_CHECK(st);
    if (b < count && !IsEmptyComponent(c)) {
      anyData = true;
      if (c.rank != 1) VCHECK(Warning("The Data Component is not the correct rank."));
      const std::int32_t n = c.dimension1;
      const char* kind = c.elementSize == 2 ? "short" : c.elementSize == 4 ? "long" : c.elementSize == 8 ? "double" : nullptr;
      if (kind == nullptr) return Error("The Data Component is an unrecognized type.");
      // A block may hold exactly its cells, or its cells followed by the missing-value area
      // measured in elements of the block's own size. Anything shorter, or any other longer size,
      // is an error.
      const std::int32_t withArea =
          ORBIS_CELLS_PER_BLOCK + ORBIS_MISSING_AREA_BYTES / static_cast<std::int32_t>(c.elementSize);
      if (n < ORBIS_CELLS_PER_BLOCK) return Error(Format("The %s component is too small.", kind));
      // A missing-value area while missing values are turned off (setting 0) only warns.
      if (n == withArea && missingSetting_ == 0)
        VCHECK(Warning("Missing values are not enabled but there are missing values stored."));
      // The engine reads no block of another size: for it such a block is damaged.
      if (n > ORBIS_CELLS_PER_BLOCK && n != withArea) return Error(Format("The %s component is not the correct size.", kind));
    }
    NodexComponent values;
    // Values and missing flags are read through the engine's own block reader with the table's
    // missing setting. A STATUS_FAILURE from it is reported as an unrecognized element type.
    const Status read = GOrbis_ReadCellBlock(file_, ORBIS_SUBFILE_DATA, b, missingSetting_, &values, flags.data());
    if (read == STATUS_FAILURE) return Error("The Data Component is an unrecognized type.");
    GLOG_CHECK(read);
    // Each cell address is split into one slot per dimension, the last dimension taking the lowest
    // bits. With shifts 1 and 2 (allocations 2 and 4), address 6 gives slot 6 % 4 = 2 for the last
    // dimension; after 6 >> 2 = 1, it gives slot 1 for the first. A cell is used only when its
    // address is below the total and every slot is in use.
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) {
      const std::uint64_t address = static_cast<std::uint64_t>(b) * ORBIS_CELLS_PER_BLOCK + static_cast<std::uint64_t>(i);
      bool used = address < total;
      std::uint64_t rest = address;
      for (std::int32_t d = dimensionCount_ - 1; d >= 0 && used; --d) {
        const DimInfo& dim = dims_[static_cast<std::size_t>(d)];
        const std::uint64_t slot = rest % static_cast<std::uint64_t>(dim.allocation);
        rest >>= dim.shift;
        used = dim.inUse[static_cast<std::size_t>(slot)] != 0;
      }
      const double value = OrbisCellValue(values.elements, values.elementSize, i);
      const bool missing = flags[static_cast<std::size_t>(i)] != 0;
      if (used) {
        if (missing) {
          ++missing_;
        } else if (value != 0) {
          ++nonZero_;
        } else {
          ++zero_;
        }
      } else if (value != 0) {
        // An unused cell holding a value, or a missing flag where the setting is not 3, is tallied
        // and counted as a warning cell by cell. One summary warning per kind follows after the
        // loop.
        ++unusedData_;
        ++warnings_;
      } else if (missing && missingSetting_ != 3) {
        ++unusedMissing_;
        ++warnings_;
      } else {
        ++unused_;
      }
    }
  }
  if (unusedData_ > 0)
    VCHECK(Warning(Format("There are %ld unused data points that contain data.", static_cast<long>(unusedData_))));
  if (unusedMissing_ > 0)
    VCHECK(Warning(
        Format("There are %ld unused data points that are flagged as missing.", static_cast<long>(unusedMissing_))));
  // Any non-empty data component contradicts the no-data flag and is an error.
  if ((tableFlags_ & ORBIS_TABLEFLAG_NO_DATA) != 0 && anyData)
    return Error("Flags indicate table is empty but data was found.");
  return STATUS_OK;
}

// --- Stored view ---------------------------------------------------------------------------

Status Validator::CheckView() {
  // A view needs both components: 0, the header, and 1, one record per dimension. A view with only
  // the header is incomplete, while having no view at all is fine.
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file_, ORBIS_SUBFILE_VIEW, &count));
  if (count == 0) return STATUS_OK;
  if (count == 1) return Error("The view information is incomplete.");
  NodexComponent header;
  GLOG_CHECK(Read(ORBIS_SUBFILE_VIEW, 0, &header));
  if (header.rank != 1) return Error("The view information has the wrong rank.");
  // The header must hold at least 18 bytes. The language sits at 0; for a time series table, the
  // mode is at 8, periodicity at 10, aggregation at 12, period count at 14 and fiscal month at 16.
  if (header.dimension1 <= 17 || ElementBytes(header) < 18) return Error("The view information has the wrong shape.");
  const std::uint8_t* h = header.elements;
  const auto language = static_cast<LanguageNumber>(OrbisGet32(h));
  // Without a Language Table the view's language must be 0; with one, it must be a listed
  // language.
  if (hasLanguages_ ? !HasLanguage(language) : language != 0) return Error("The view language is not valid.");
  if (hasTimeSeries_) {
    const std::int32_t mode = OrbisGet16(h + 8);
    const std::int32_t periodicity = OrbisGet16(h + 10);
    const std::int32_t aggregation = OrbisGet16(h + 12);
    const std::int32_t span = OrbisGetU16(h + 14);
    const std::int32_t fiscal = OrbisGet16(h + 16);
    // Mode 0 needs a periodicity no finer than the table's and an aggregation of 0 to 5. Mode 1
    // needs a moving average period count of 2 to 16. Mode 2 needs nothing further. The fiscal
    // month here runs from 1 to 12.
    if (mode == 0) {
      if (!IsPeriodicity(periodicity)) return Error("The view's timeseries periodicity is not valid.");
      if (periodicity > periodicity_) return Error("The view's timeseries periodicity is too high.");
      if (aggregation < 0 || aggregation > 5) return Error("The view's timeseries aggregation method is not valid.");
    } else if (mode == 1) {
      if (span < 2 || span > 16) return Error("The moving average period count is out of range.");
    } else if (mode != 2) {
      return Error("The view's timeseries mode is not valid.");
    }
    if (fiscal < 1 || fiscal > 12) VCHECK(Warning("The view's timeseries fiscal month is not valid."));
  }
  NodexComponent records;
  GLOG_CHECK(Read(ORBIS_SUBFILE_VIEW, 1, &records));
  if (records.rank != 2) return Error("The view's dimension information has the wrong rank.");
  if (records.dimension1 != dimensionCount_) return Error("The view does not have the right number of dimensions.");
  if (records.dimension2 <= kViewDimensionRecord)
    return Error("The record size of the view dimension information is not valid.");
  // The stride is in bytes, record width times element size, so records of wider elements are
  // still read at the right positions.
  const std::int64_t stride = static_cast<std::int64_t>(records.dimension2) * records.elementSize;
  bool taken[3][10] = {};
  std::int32_t onAxes = 0;
  for (std::int32_t d = 0; d < records.dimension1; ++d) {
    const std::uint8_t* r = records.elements + d * stride;
    // Each record holds the first shown item at 0, the axis at 10 and the position on that axis at
    // 12. There are three axes of ten positions each, and no two dimensions may share an axis and
    // position.
    const std::int32_t first = OrbisGet32(r);
    const std::int32_t axis = OrbisGet16(r + 10);
    const auto index = static_cast<std::uint32_t>(static_cast<std::int32_t>(OrbisGet16(r + 12)));
    const DimInfo& dim = dims_[static_cast<std::size_t>(d)];
    // A dimension without items (the values of a number extract) has no first item: the engine
    // stores 0 for it.
    if (dim.type != ORBIS_DIM_TIME_SERIES && first >= dim.itemCount && !(first == 0 && dim.itemCount == 0))
      return Error(Format("The view's first item for dimension %d is not valid", d));
    if (axis < 0 || axis > 2) return Error(Format("The position of dimension %d is not valid", d));
    if (index >= 10) return Error(Format("The indexed position of dimension %d is not valid", d));
    if (taken[axis][index]) return Error("At least two dimensions have the same position");
    taken[axis][index] = true;
    ++onAxes;
  }
  if (onAxes < records.dimension1) return Error("The view does not contain information about all the dimensions.");
  if (onAxes > records.dimension1) return Error("The view contains information about too many dimensions.");
  return STATUS_OK;
}

// --- Maps ----------------------------------------------------------------------------------

Status Validator::MapLinkPath(std::int32_t d, std::string* path, bool* found, std::int32_t* linkField) {
  *found = false;
  // Map-link records are 266 bytes: the dimension at 0, the link field at 2 and the map file path
  // from 10. The first record for d with a non-empty path is used. A component of another shape
  // counts as no link, and *path is written only when a link is found.
  bool exists = false;
  GLOG_CHECK(Exists(ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, &exists));
  if (!exists) return STATUS_OK;
  NodexComponent links;
  GLOG_CHECK(Read(ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, &links));
  constexpr std::int32_t kRecord = 266;
  constexpr std::int32_t kField = 2;
  constexpr std::int32_t kPath = 10;
  if (!IsChar(links) || links.rank != 2 || links.dimension2 != kRecord) return STATUS_OK;
  for (std::int32_t i = 0; i < links.dimension1; ++i) {
    const std::uint8_t* r = links.elements + static_cast<std::ptrdiff_t>(i) * kRecord;
    if (OrbisGet16(r) != d) continue;
    const std::string stored = OrbisGetText(r + kPath, kRecord - kPath);
    if (stored.empty()) continue;
    // A path containing a '/' is used as stored. A bare name is taken relative to the directory of
    // the file being validated: "data/t.tbl" and "m.map" give "data/m.map". When the validated
    // path has no '/', the bare name is used as it is.
    if (stored.find('/') != std::string::npos) {
      *path = stored;
    } else {
      const std::size_t slash = path_.rfind('/');
      *path = (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) + stored;
    }
    if (linkField != nullptr) *linkField = OrbisGet16(r + kField);
    *found = true;
    return STATUS_OK;
  }
  return STATUS_OK;
}

// embedded does not depend on d. It is set whenever component 0 of the map subfile exists and is
// not in its empty form.
Status Validator::ProbeMaps(std::int32_t d, bool* linked, bool* embedded) {
  std::string path;
  GLOG_CHECK(MapLinkPath(d, &path, linked));
  bool exists = false;
  GLOG_CHECK(Exists(ORBIS_SUBFILE_MAPS, 0, &exists));
  *embedded = false;
  if (exists) {
    NodexComponent directory;
    GLOG_CHECK(Read(ORBIS_SUBFILE_MAPS, 0, &directory));
    *embedded = !IsEmptyComponent(directory);
  }
  return STATUS_OK;
}

Status Validator::CheckMapRecord(const NodexComponent& directory, std::int32_t i, NodexHandle file,
                                 const std::string& mapCode) {
  // Map directory records are 16 bytes: the parent's index at 2 (0xFFFF for none) and the map's
  // component at 4. Four 16-bit values follow from 8 to 14, where the value at 10 must exceed the
  // one at 14 and the value at 12 must exceed the one at 8.
  constexpr std::int32_t kRecord = 16;
  const std::uint8_t* r = directory.elements + static_cast<std::ptrdiff_t>(i) * kRecord;
  const std::int32_t parent = OrbisGetU16(r + 2);
  const std::int32_t component = OrbisGet32(r + 4);
  // Errors are gathered in st instead of being returned at once, so the line naming the item code
  // can follow the error before kStop goes up.
  Status st = STATUS_OK;
  if (parent != 0xFFFF && parent >= directory.dimension1) {
    st = Error("A parent map reference is out of range.");
  } else if (parent != 0xFFFF && OrbisGet32(directory.elements + static_cast<std::ptrdiff_t>(parent) * kRecord + 4) == 0) {
    st = Error("A parent map has no map component.");
  }
  if (st == STATUS_OK && component != 0) {
    bool exists = false;
    if (component > 0) GLOG_CHECK(GNodex_ComponentExists(file, ORBIS_SUBFILE_MAPS, component, &exists));
    if (!exists) st = Error(Format("A map component is missing. Map index = %d, Component = %d", i, component));
  }
  // Only a map of its own has a bounding rectangle: the records of regions drawn on a parent map
  // keep it zero.
  if (st == STATUS_OK && component != 0 &&
      (OrbisGet16(r + 10) <= OrbisGet16(r + 14) || OrbisGet16(r + 12) <= OrbisGet16(r + 8)))
    st = Error("The bounding rectangle for the map is invalid.");
  if (st == kStop && !mapCode.empty())
    GLOG_CHECK(Follow(Format("The item code for the previous error was \"%s\".", mapCode.c_str())));
  if (st != STATUS_OK) return st;
  // A record with neither a component nor a parent defines no map, which is only a warning.
  if (component == 0 && parent == 0xFFFF)
    VCHECK(Warning(Format("There is no map defined at position %ld", static_cast<long>(i))));
  return STATUS_OK;
}

Status Validator::CheckMapDirectory(const NodexComponent& directory, NodexHandle file) {
  for (std::int32_t i = 0; i < directory.dimension1; ++i) VCHECK(CheckMapRecord(directory, i, file, std::string()));
  return STATUS_OK;
}

// Checks, for each live item of dimension d, the map record with the same code in the map file's
// first dimension. Link field 0 uses the item code. Another field uses that field's text, or an
// empty text when the field does not exist or cannot be read.
Status Validator::CheckLinkedItems(std::int32_t d, TableContext* table, TableContext* mapFile,
                                   std::int32_t linkField) {
  NodexComponent directory;
  bool exists = false;
  GLOG_CHECK(GNodex_ComponentExists(mapFile->file, ORBIS_SUBFILE_MAPS, 0, &exists));
  if (exists) GLOG_CHECK(GNodex_ReadComponent(mapFile->file, ORBIS_SUBFILE_MAPS, 0, &directory));
  // A map directory of another shape counts as having no records, so every item then warns that it
  // has no map.
  const bool usable = exists && IsChar(directory) && directory.rank == 2 && directory.dimension2 == 16;
  const std::int32_t records = usable ? directory.dimension1 : 0;
  // kReferenced marks records reached by an item, and kParentOfReferenced marks the parents of
  // those records that were not reached themselves. A parent reached later by its own item is
  // raised to kReferenced.
  enum Mark : std::uint8_t { kUnreferenced, kReferenced, kParentOfReferenced };
  std::vector<std::uint8_t> marks(static_cast<std::size_t>(records), kUnreferenced);
  if (d >= table->dimensionCount) return STATUS_OK;
  const OrbisDimensionState& dim = table->dims[static_cast<std::size_t>(d)];
  const bool codesLink = linkField == 0;
  const bool fieldExists = linkField > 0 && static_cast<std::size_t>(linkField) < dim.fields.size();
  for (std::size_t slot = 0; slot < dim.itemFlags.size(); ++slot) {
    if ((dim.itemFlags[slot] & ORBIS_ITEM_IN_USE) == 0) continue;
    const auto item = static_cast<std::int32_t>(slot);
    std::string code;
    GLOG_CHECK(GOrbis_GetItemCodeTextCore(table, d, table->currentLanguage, item, &code, ORBIS_CODE_LENGTH));
    std::string text = code;
    if (!codesLink) {
      text.clear();
      std::vector<std::string> values;
      if (fieldExists &&
          GOrbis_GetItemFieldTexts(table, d, table->currentLanguage, table->periodicity, table->fiscalMonth, linkField,
                                   &item, 1, &values, ORBIS_TEXT_VALUE_MAX + 1) == STATUS_OK)
        text = values.front();
    }
    // The map code: the text as an item code; a text that is no code finds no map.
    std::string mapCode;
    std::int32_t map = -1;
    bool found = false;
    // A text that does not normalize as a code finds no map; up to kShownText characters of it are
    // shown in the warning instead. A map file whose first dimension is a time series has no codes
    // to search.
    if (GOrbis_NormalizeCode(text, &mapCode, ORBIS_CODE_LENGTH) != STATUS_OK) {
      mapCode = text.substr(0, kShownText);
    } else if (mapFile->dimensionCount > 0 && mapFile->dims[0].type != ORBIS_DIM_TIME_SERIES) {
      GLOG_CHECK(GOrbis_FindItemByCodeCore(mapFile, 0, mapCode, &map, &found));
    }
    if (found && map < records) {
      VCHECK(CheckMapRecord(directory, map, mapFile->file, mapCode));
      marks[static_cast<std::size_t>(map)] = kReferenced;
      const std::int32_t parent = OrbisGetU16(directory.elements + static_cast<std::ptrdiff_t>(map) * 16 + 2);
      if (parent < records && marks[static_cast<std::size_t>(parent)] == kUnreferenced)
        marks[static_cast<std::size_t>(parent)] = kParentOfReferenced;
    } else if (!codesLink) {
      VCHECK(Warning(Format("There is no map for code \"%s\" (Map code is \"%s\")", code.c_str(), mapCode.c_str())));
    } else {
      VCHECK(Warning(Format("There is no map for code \"%s\".", mapCode.c_str())));
    }
  }
  // Records still marked only as parents are maps whose regions are linked although no item links
  // the map itself. Each one warns, naming the parent's code from the map file, or an empty code
  // when that slot is not in use.
  for (std::int32_t i = 0; i < records; ++i) {
    if (marks[static_cast<std::size_t>(i)] != kParentOfReferenced) continue;
    std::string code;
    const std::vector<std::uint8_t>& flags = mapFile->dims[0].itemFlags;
    if (mapFile->dimensionCount > 0 && static_cast<std::size_t>(i) < flags.size() &&
        (flags[static_cast<std::size_t>(i)] & ORBIS_ITEM_IN_USE) != 0)
      GLOG_CHECK(GOrbis_GetItemCodeTextCore(mapFile, 0, mapFile->currentLanguage, i, &code, ORBIS_CODE_LENGTH));
    VCHECK(WithText(false, "Map code \"%s\" is not defined in the file but some of its regions are linked.", code));
  }
  return STATUS_OK;
}

Status Validator::CheckLinkedMap(std::int32_t d, const std::string& mapPath, std::int32_t linkField) {
  // Both files are read as tables; one that the engine cannot open as a table is not checked
  // further (a map file's own damage is its own validation's finding).
  TableHandle mapTable = ORBIS_NO_TABLE;
  TableHandle table = ORBIS_NO_TABLE;
  // If the table itself does not reopen, the check is skipped as well. The map file is closed
  // either way, and the first failure among checking and the two closes is what returns.
  if (GOrbis_OpenTable(mapPath, ORBIS_OPEN_READ_ONLY, &mapTable) != STATUS_OK) return STATUS_OK;
  Status st = GOrbis_OpenTable(path_, ORBIS_OPEN_READ_ONLY, &table);
  if (st == STATUS_OK) {
    TableContext* mapCtx = nullptr;
    TableContext* ctx = nullptr;
    st = GOrbis_GetContext(mapTable, &mapCtx);
    if (st == STATUS_OK) st = GOrbis_GetContext(table, &ctx);
    if (st == STATUS_OK) st = CheckLinkedItems(d, ctx, mapCtx, linkField);
    const Status closed = GOrbis_CloseTable(&table);
    if (st == STATUS_OK) st = closed;
  } else {
    st = STATUS_OK;
  }
  const Status closed = GOrbis_CloseTable(&mapTable);
  if (st == STATUS_OK) st = closed;
  // kStop from CheckLinkedItems passes through untraced, as with VCHECK.
  return st == STATUS_OK || st == kStop ? st : GLOG_TRACE(st);
}

Status Validator::CheckMaps() {
  bool embedded = false;
  for (std::int32_t d = 0; d < dimensionCount_; ++d) {
    std::string path;
    bool linked = false;
    std::int32_t linkField = 0;
    // The probe's embedded answer is the same for every dimension, so its last value serves after
    // the loop. With no dimensions the loop never probes, hence the separate probe below.
    GLOG_CHECK(ProbeMaps(d, &linked, &embedded));
    if (!linked) continue;
    GLOG_CHECK(MapLinkPath(d, &path, &linked, &linkField));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (std::strlen("The map file '%s' for dimension %d cannot be found.") + path.size() > kLineLimit)
        return GLOG_TRACE(STATUS_FAILURE);
      VCHECK(Warning(Format("The map file '%s' for dimension %d cannot be found.", path.c_str(), d)));
      continue;
    }
    VCHECK(CheckLinkedMap(d, path, linkField));
    // Linked and embedded maps together warn, unless the link points back at this very file.
    if (embedded) {
      bool same = false;
      GLOG_CHECK(GNodex_IsSameFile(file_, path, &same));
      if (!same) VCHECK(Warning("The file contains both linked and embedded maps."));
    }
  }
  if (dimensionCount_ == 0) {
    bool linked = false;
    GLOG_CHECK(ProbeMaps(0, &linked, &embedded));
  }
  // The embedded directory must be a character matrix of 16-byte records. Each record is then
  // checked without an item code to name.
  if (!embedded) return STATUS_OK;
  NodexComponent directory;
  GLOG_CHECK(Read(ORBIS_SUBFILE_MAPS, 0, &directory));
  if (!IsChar(directory)) return Error("The Map Directory is the wrong type.");
  if (directory.rank != 2) return Error("The Map Directory is not rank 2.");
  if (directory.dimension2 != 16) return Error("The Map Directory is not the correct width.");
  VCHECK(CheckMapDirectory(directory, file_));
  return STATUS_OK;
}

// --- Summary and the run -------------------------------------------------------------------

Status Validator::Summary(bool* valid) {
  *valid = errors_ == 0;
  // Structure-only files get no summary lines; *valid has already been set.
  if (fileType_ == ORBIS_FILE_STRUCTURE_ONLY) return STATUS_OK;
  if (errors_ > 0 || warnings_ > 0) {
    GLOG_CHECK(Line(""));
    GLOG_CHECK(Line(Format("%s - %ld error(s), %ld warning(s)", "Validation Summary", static_cast<long>(errors_),
                           static_cast<long>(warnings_))));
  }
  // The counts appear only when there were no errors. An error ends the checks, so CheckData may
  // not have run or may have stopped part way. Total Items is the number of used cells.
  if (errors_ == 0) {
    GLOG_CHECK(Line(std::string(52, '-')));
    GLOG_CHECK(Line(""));
    GLOG_CHECK(Line("Summary:"));
    GLOG_CHECK(Line(Format("Total Allocated Items: %ld", static_cast<long>(totalAllocation_))));
    GLOG_CHECK(Line(Format("Total Items: %ld", static_cast<long>(missing_ + zero_ + nonZero_))));
    GLOG_CHECK(Line(Format("Non-Zero Data: %ld", static_cast<long>(nonZero_))));
    GLOG_CHECK(Line(Format("Zero Data: %ld", static_cast<long>(zero_))));
    GLOG_CHECK(Line(Format("Missing Data: %ld", static_cast<long>(missing_))));
  }
  return STATUS_OK;
}

// The report is opened first, so that even a file that is not a record file gets its finding
// written.
Status Validator::Run(bool* valid) {
  *valid = false;
  GLOG_CHECK(OpenReport());
  GLOG_CHECK(Line("Validating " + path_));
  bool isRecordFile = false;
  // Failing to tell what the file is ends the run as a failure. The report gets what it has so
  // far, and its own write status is dropped so that the first status is returned.
  Status st = GNodex_IsRecordFile(path_, &isRecordFile);
  if (st != STATUS_OK) {
    (void)WriteReport();
    return GLOG_TRACE(st);
  }
  if (!isRecordFile) {
    // A file that is not a record file is an error finding: the report is written and the call
    // succeeds, with *valid still false.
    st = WithText(true, "%s is corrupted.", path_);
    if (st != kStop) return GLOG_TRACE(st);
    GLOG_CHECK(WriteReport());
    return STATUS_OK;
  }
  if (GNodex_Open(path_, NODEX_OPEN_READ_ONLY, &file_) != STATUS_OK) {
    // The handle is reset so that the destructor does not try to close it.
    file_ = NODEX_NO_FILE;
    st = WithText(true, "Unable to open %s. File may be corrupt.", path_);
    if (st != kStop) return GLOG_TRACE(st);
    GLOG_CHECK(WriteReport());
    return STATUS_OK;
  }
  // The order matters. The table information sets the file type, missing setting, periodicity and
  // dates; the directory sets dims_; CheckDimension fills the in-use maps that CheckData reads.
  // The first error returns kStop out of this lambda, which skips the remaining checks but not the
  // summary.
  st = [&]() -> Status {
    VCHECK(CheckTableInfo());
    VCHECK(CheckDimensionDirectory());
    VCHECK(CheckLanguages());
    VCHECK(CheckId(ORBIS_COMP_ID));
    VCHECK(CheckKeywords(ORBIS_COMP_KEYWORDS));
    for (std::int32_t d = 0; d < dimensionCount_; ++d) VCHECK(CheckDimension(d));
    if (fileType_ == ORBIS_FILE_TABLE) VCHECK(CheckData());
    VCHECK(CheckView());
    VCHECK(CheckMaps());
    return STATUS_OK;
  }();
  // Only a real failure skips the summary; kStop counts as a completed run.
  if (st != STATUS_OK && st != kStop) {
    (void)WriteReport();
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(Summary(valid));
  // The file is closed before the report is written, but a failed report write is returned in
  // preference to a failed close.
  const Status closed = GNodex_Close(&file_);
  file_ = NODEX_NO_FILE;
  GLOG_CHECK(WriteReport());
  GLOG_CHECK(closed);
  return STATUS_OK;
}

}  // namespace

// The status tells whether validation could run at all. Whether the file is valid comes only
// through *valid, which stays false until Summary sets it.
Status GOrbis_ValidateTableFile(const std::string& path, bool* valid, const std::string& reportPath) {
  if (valid == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *valid = false;
  try {
    // The validator's destructor closes the file and the report on every exit from this block, an
    // exception included.
    Validator validator(path, reportPath);
    GLOG_CHECK(validator.Run(valid));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
