// What the writers share: the view's output axes and labels, blocks of cells, number text and the
// output file that replaces its target only when complete.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Kview/kview.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

#include "Orbis/orbisjob.h"

// Report kinds of the writers' jobs.
inline constexpr std::int32_t EXPORT_JOB_MEASURING = 2; // "Working: %d of %d" rows measured
inline constexpr std::int32_t EXPORT_JOB_SAVING = 16;   // "Saving..." what an import stores
inline constexpr std::int32_t EXPORT_JOB_CHECKING = 21; // "Checking..." items of a new table
inline constexpr std::int32_t EXPORT_JOB_ROWS = 35;     // "Row %d of %d" rows written
inline constexpr std::int32_t EXPORT_JOB_WRITING = 36;  // "Writing %s..." cells of a new table

// The progress of one write in the job its caller began. Without a job nothing is reported and
// every report answers 0; with one, a report answers 2 once the user cancelled. A range of the
// gauge taken with Part is left when the object goes.
class GExportJob {
 public:
  explicit GExportJob(GJobStatusBase* job) : job_(job) {}
  ~GExportJob();
  GExportJob(const GExportJob&) = delete;
  GExportJob& operator=(const GExportJob&) = delete;

  [[nodiscard]] Status Count(std::int32_t kind, std::int64_t done, std::int64_t total);
  [[nodiscard]] Status StepText(std::int32_t kind, const std::string& text, std::int32_t percent);
  [[nodiscard]] Status Step(std::int32_t kind, std::int32_t percent);
  // The following reports fill low..high percent of the gauge, until Whole.
  [[nodiscard]] Status Part(std::uint32_t low, std::uint32_t high);
  [[nodiscard]] Status Whole();
  // From here on the job cannot be cancelled (shown with the kind's text); 2 when the user
  // cancelled before.
  [[nodiscard]] Status Uncancellable(std::int32_t kind);

 private:
  GJobStatusBase* job_;
  bool ranged_ = false;
};

// The output items of the dimensions of one axis.
struct GExportAxis {
  std::vector<std::int32_t> dims;                    // outermost first
  std::vector<std::vector<std::int32_t>> positions;  // per dimension its visible positions, in order
  std::vector<std::int32_t> sizes;                   // per dimension its output item count
  std::vector<std::string> names;                    // per dimension its name
  std::vector<std::vector<std::string>> labels;      // per dimension the label of each output item
  std::int64_t count = 1;                            // the product of sizes (1 without dimensions)

  // The output item of every dimension of the axis at an output row (column).
  void Split(std::int64_t index, std::int32_t* items) const;
};

class GExportView {
 public:
  // Reads the axes from the view; labels only when asked (they cost a read per item).
  [[nodiscard]] Status Read(GViewModel* vm, bool withLabels);
  // The cells of rows first .. first + count - 1, every output column, into the vectors (sized here).
  [[nodiscard]] Status ReadRows(std::int64_t first, std::int32_t count);
  // Reads the rows block by block (perBlock rows each) and calls each(first, count) once a block's
  // cells are in the vectors. Before each block the job (when set) is told the rows done with
  // progressKind. A failed read shows the warning text (none for 0) and gives its status; a
  // status other than 0 from each or from the job (2: cancelled) ends the walk with it.
  [[nodiscard]] Status ForEachBlock(std::int32_t perBlock, std::int32_t refuseText,
                                    const std::function<Status(std::int64_t first, std::int32_t count)>& each);
  // Rows of one block: enough to hold about cellBudget cells, at least 1.
  std::int32_t RowsPerBlock(std::int64_t cellBudget = 65536) const;

  GViewModel* vm = nullptr;
  GExportJob* job = nullptr;
  std::int32_t progressKind = EXPORT_JOB_ROWS;
  TableHandle table = ORBIS_NO_TABLE;
  GExportAxis rows;
  GExportAxis columns;
  std::vector<std::int32_t> pages;              // page dimensions in page order
  std::vector<std::string> pageNames;
  std::vector<std::string> pageLabels;          // the label of each page dimension's current item
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  std::vector<std::uint8_t> decimals;
};

// The label of the visible item at the position, as the view shows it (label field, language and
// time-series settings of the view).
[[nodiscard]] Status GExport_ReadLabel(GViewModel* vm, std::int32_t dimension, std::int32_t position,
                                       std::string* out);

// Writes the row labels of a fixed-width record from offset at, each label in its dimension's
// slot (widths), for the output items of the row; gives the offset after the last slot.
std::size_t GExport_PlaceRowLabels(std::string* record, std::size_t at,
                                   const std::vector<std::vector<std::string>>& labels,
                                   const std::vector<std::size_t>& widths, const std::int32_t* items);

// A cell's number: decimals as the cell has them, no grouping, the given decimal symbol. The
// Append form adds it to the end of out.
[[nodiscard]] Status GExport_FormatValue(double value, std::uint8_t decimals, char decimal, std::string* out);
[[nodiscard]] Status GExport_AppendValue(double value, std::uint8_t decimals, char decimal, std::string* out);
// The length of that text (0 when it cannot be made).
std::size_t GExport_ValueLength(double value, std::uint8_t decimals);

// The widest text of many values: the length of a value's text grows with its size for each
// number of decimals, so only the largest value of each sign and number of decimals is measured
// (values too large for the plain fixed form are measured one by one).
class GExportWidth {
 public:
  void Add(double value, std::uint8_t decimals);
  // The widest text (at least minimum); 0 when a text cannot be made.
  std::size_t Width(std::size_t minimum) const;

 private:
  std::array<double, 10> positive_{};  // per number of decimals the largest value; -1 for none
  std::array<double, 10> negative_{};  // the largest size of a value with a sign; -1 for none
  std::size_t large_ = 0;              // the widest of the large values
  bool failed_ = false;
  bool started_ = false;
};

// Encloses the text in double quotes, inner quotes doubled, when it holds the separator, a double
// quote, a carriage return or a line feed (or, with leadingBracket, when it begins with "[").
void GExport_QuoteField(std::string* text, char separator, bool leadingBracket = false);

// Shows a warning box with the text and the arguments and gives 2.
template <class... A>
[[nodiscard]] Status GExport_Refuse(std::int32_t text, const A&... args);

// 5015 (traced) for a target path no file of the program may have: empty, or 260 bytes or more.
[[nodiscard]] Status GExport_CheckTarget(const std::string& target);

// The output file. Open makes a new temporary file beside the target; Commit writes what is
// buffered, closes it and renames it over the target. Destroyed without Commit, the temporary
// file is removed and the target is untouched. Every failure of the file leaves the pending
// message naming the target and the system's reason ("path: No space left on device").
class GExportFile {
 public:
  GExportFile() = default;
  ~GExportFile();
  GExportFile(const GExportFile&) = delete;
  GExportFile& operator=(const GExportFile&) = delete;

  [[nodiscard]] Status Open(const std::string& target);
  [[nodiscard]] Status Write(std::string_view bytes);
  [[nodiscard]] Status Write(const void* data, std::size_t length) {
    return Write(std::string_view(static_cast<const char*>(data), length));
  }
  [[nodiscard]] Status Commit();
  // Removes the temporary file now.
  void Abandon();

 private:
  [[nodiscard]] Status Flush();

  std::FILE* file_ = nullptr;
  std::string temp_;
  std::string target_;
  std::string buffer_;
};

#include "Langm/langm.h"

template <class... A>
Status GExport_Refuse(std::int32_t text, const A&... args) {
  const Status st = GLangm_MessageBoxCancel(2, TextId{text}, args...);
  return st;
}
