/*
 * Shared machinery for the exports. GExportJob passes progress to a job status that may be null,
 * scaling 64-bit counts and holding at most one pushed range. GExportView must have Read called
 * before ReadRows or ForEachBlock: Read fixes each axis's dimensions and item positions, then
 * ReadRows fills values, missing and decimals for a block of rows. GExportWidth collects the
 * values of a column to find its text width, and the formatting and quoting helpers build output
 * text. GExportFile writes into a private temporary file beside the target, and only Commit
 * renames that file over the target; Abandon or the destructor removes it otherwise.
 */
#include "Export/expview_p.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "Log/filemsg.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Posix/folders.h"
#include "Str/strclass.h"

// Pops a range that Part left pushed. A destructor cannot return a failure, so the failure is only
// traced.
GExportJob::~GExportJob() {
  const Status st = Whole();
  if (st != STATUS_OK) GLOG_TRACE(st);
}

namespace {
// A report's answer: 2 passes untraced.
Status Reported(Status st) {
  if (st == STATUS_CANCELLED || st == STATUS_OK) return st;
  return GLOG_TRACE(st);
}
}  // namespace

// Halves both counts until the total fits 32 bits. A total of 6e9 with 3e9 done becomes 1.5e9 with
// 7.5e8, still half. A total of 0 is reported as 1.
Status GExportJob::Count(std::int32_t kind, std::int64_t done, std::int64_t total) {
  if (job_ == nullptr) return STATUS_OK;
  // The counts of the status text are 32-bit; the gauge keeps the proportion.
  while (total > 0x7FFFFFFF) {
    total /= 2;
    done /= 2;
  }
  return Reported(job_->ReportCount(kind, static_cast<std::int32_t>(done),
                                    static_cast<std::uint32_t>(std::max<std::int64_t>(total, 1))));
}

Status GExportJob::StepText(std::int32_t kind, const std::string& text, std::int32_t percent) {
  if (job_ == nullptr) return STATUS_OK;
  return Reported(job_->ReportStepText(kind, text, percent));
}

Status GExportJob::Step(std::int32_t kind, std::int32_t percent) {
  if (job_ == nullptr) return STATUS_OK;
  return Reported(job_->ReportStep(kind, percent));
}

// The step to 100 comes first, so that a cancel already confirmed ends the job before cancelling
// is turned off.
Status GExportJob::Uncancellable(std::int32_t kind) {
  if (job_ == nullptr) return STATUS_OK;
  // A Cancel confirmed before still counts: the last report tells.
  if (const Status st = Step(kind, 100); st != STATUS_OK) return st;
  GLOG_CHECK(job_->DisableCancel(true));
  return STATUS_OK;
}

// Any earlier range is popped before the new one is pushed, so at most one is pushed at a time.
// ranged_ is set only once the push has succeeded.
Status GExportJob::Part(std::uint32_t low, std::uint32_t high) {
  if (job_ == nullptr) return STATUS_OK;
  GLOG_CHECK(Whole());
  GLOG_CHECK(job_->PushRange(low, high));
  ranged_ = true;
  return STATUS_OK;
}

Status GExportJob::Whole() {
  if (!ranged_) return STATUS_OK;
  ranged_ = false;
  GLOG_CHECK(job_->PopRange());
  return STATUS_OK;
}

// The last dimension varies fastest, and a size below 1 counts as 1. With sizes {2, 3}, index 4
// gives items {1, 1}.
void GExportAxis::Split(std::int64_t index, std::int32_t* items) const {
  for (std::size_t d = dims.size(); d-- > 0;) {
    const std::int64_t size = std::max<std::int32_t>(1, sizes[d]);
    items[d] = static_cast<std::int32_t>(index % size);
    index /= size;
  }
}

// The label field's text for the item at that position, cut to 253 bytes.
Status GExport_ReadLabel(GViewModel* vm, std::int32_t dimension, std::int32_t position, std::string* out) {
  std::int32_t label = 0;
  GLOG_CHECK(vm->GetLabelFieldChecked(dimension, &label));
  GLOG_CHECK(vm->GetListedFieldText(dimension, label, position, out));
  if (out->size() > 253) out->resize(253);
  return STATUS_OK;
}

namespace {

// Takes each dimension's positions from its selection when it has one, else every visible position
// 0..n-1. count starts at 1 and is the product of the sizes, so an axis with no dimensions has 1
// cell position and an empty dimension gives 0.
Status ReadAxis(GViewModel* vm, const ViewState& vs, bool isRows, bool withLabels, GExportAxis* axis) {
  const std::int32_t n = isRows ? vs.rowCount : vs.columnCount;
  axis->count = 1;
  for (std::int32_t p = 0; p < n; ++p) {
    const std::int32_t d = isRows ? vs.rows[static_cast<std::size_t>(p)] : vs.columns[static_cast<std::size_t>(p)];
    const auto i = static_cast<std::size_t>(d);
    std::vector<std::int32_t> positions;
    if (vs.selectionCounts[i] > 0 && !vs.selections[i].empty()) {
      positions = vs.selections[i];
    } else {
      positions.resize(static_cast<std::size_t>(std::max(0, vs.display[i].visibleCount)));
      for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = static_cast<std::int32_t>(k);
    }
    std::string name;
    GLOG_CHECK(vm->GetDimensionName(d, &name));
    std::vector<std::string> labels;
    if (withLabels) {
      labels.resize(positions.size());
      for (std::size_t k = 0; k < positions.size(); ++k) GLOG_CHECK(GExport_ReadLabel(vm, d, positions[k], &labels[k]));
    }
    axis->dims.push_back(d);
    axis->sizes.push_back(static_cast<std::int32_t>(positions.size()));
    axis->count *= static_cast<std::int64_t>(positions.size());
    axis->positions.push_back(std::move(positions));
    axis->names.push_back(std::move(name));
    axis->labels.push_back(std::move(labels));
  }
  return STATUS_OK;
}

}  // namespace

// The axes and page lists are reset first, so a second Read replaces what the first stored. The
// page list ends at its first negative entry, and a page label is read only for a current item of
// 0 or more.
Status GExportView::Read(GViewModel* model, bool withLabels) {
  if (model == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  vm = model;
  ViewState* vs = nullptr;
  GLOG_CHECK(vm->GetViewState(&vs));
  GLOG_CHECK(vm->GetTableHandle(&table));
  try {
    rows = GExportAxis{};
    columns = GExportAxis{};
    pages.clear();
    pageNames.clear();
    pageLabels.clear();
    GLOG_CHECK(ReadAxis(vm, *vs, true, withLabels, &rows));
    GLOG_CHECK(ReadAxis(vm, *vs, false, withLabels, &columns));
    for (std::size_t p = 0; p < vs->pages.size() && vs->pages[p] >= 0; ++p) {
      const std::int32_t d = vs->pages[p];
      std::string name;
      std::string label;
      GLOG_CHECK(vm->GetDimensionName(d, &name));
      const std::int32_t current = vs->display[static_cast<std::size_t>(d)].currentItem;
      if (withLabels && current >= 0) GLOG_CHECK(GExport_ReadLabel(vm, d, current, &label));
      pages.push_back(d);
      pageNames.push_back(std::move(name));
      pageLabels.push_back(std::move(label));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A budget of 100000 cells with 300 columns gives 333 rows per block. The result is kept between 1
// and the row count.
std::int32_t GExportView::RowsPerBlock(std::int64_t cellBudget) const {
  const std::int64_t perRow = std::max<std::int64_t>(1, columns.count);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(cellBudget / perRow, 1, std::max<std::int64_t>(1, rows.count)));
}

// Writes each row dimension's label at the start of its column and moves on by that column's
// width. Replacing exactly the label's length keeps the record's length as long as the label fits
// within the blanks already there. Returns the offset after the last column.
std::size_t GExport_PlaceRowLabels(std::string* record, std::size_t at,
                                   const std::vector<std::vector<std::string>>& labels,
                                   const std::vector<std::size_t>& widths, const std::int32_t* items) {
  for (std::size_t d = 0; d < widths.size(); ++d) {
    const std::string& l = labels[d][static_cast<std::size_t>(items[d])];
    record->replace(at, l.size(), l);
    at += widths[d];
  }
  return at;
}

// Progress is reported before each block is read. A read failure shows refuseText unless it is 0.
// A non-OK status from each, such as a cancel, is returned as it is.
Status GExportView::ForEachBlock(std::int32_t perBlock, std::int32_t refuseText,
                                 const std::function<Status(std::int64_t first, std::int32_t count)>& each) {
  for (std::int64_t first = 0; first < rows.count; first += perBlock) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(perBlock, rows.count - first));
    if (job != nullptr) {
      if (const Status st = job->Count(progressKind, first, rows.count); st != STATUS_OK) return st;
    }
    if (const Status st = ReadRows(first, count); st != STATUS_OK) {
      if (refuseText != 0) (void)GExport_Refuse(refuseText);
      return GLOG_TRACE(st);
    }
    if (const Status st = each(first, count); st != STATUS_OK) return st;
  }
  return STATUS_OK;
}

// Sizes the three arrays to count × columns. With no cells the model is not read. first is
// narrowed to 32 bits for the model.
Status GExportView::ReadRows(std::int64_t first, std::int32_t count) {
  const std::int64_t cells = count * columns.count;
  try {
    values.resize(static_cast<std::size_t>(cells));
    missing.resize(static_cast<std::size_t>(cells));
    decimals.resize(static_cast<std::size_t>(cells));
  }
  GLOG_CATCH_ALL
  if (cells == 0) return STATUS_OK;
  std::int32_t read = 0;
  GLOG_CHECK(vm->ReadCellBlock(static_cast<std::int32_t>(first), count, 0, static_cast<std::int32_t>(columns.count),
                               values.data(), missing.data(), decimals.data(), &read, false));
  return STATUS_OK;
}

// 0 means formatting failed, and Width treats it that way.
std::size_t GExport_ValueLength(double value, std::uint8_t decimals) {
  char buf[GSTR_NUMBER_TEXT_MAX];
  std::size_t length = 0;
  if (GStr_WriteNumber(buf, value, decimals, false, false, &length) != STATUS_OK) return 0;
  return length;
}

void GExportWidth::Add(double value, std::uint8_t decimals) {
  static const double kLimits[10] = {1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7};
  if (!started_) {
    positive_.fill(-1.0);
    negative_.fill(-1.0);
    started_ = true;
  }
  const int n = std::min<int>(decimals, 9);
  const double size = std::fabs(value);
  if (!(size < kLimits[n])) {
    const std::size_t length = GExport_ValueLength(value, decimals);
    failed_ = failed_ || length == 0;
    large_ = std::max(large_, length);
    return;
  }
  // signbit puts -0.0 among the negatives.
  double& largest = std::signbit(value) ? negative_[static_cast<std::size_t>(n)] : positive_[static_cast<std::size_t>(n)];
  if (size > largest) largest = size;
}

// 0 when any formatting failed. Otherwise the result is the largest of minimum, the values
// formatted at once, and each kept maximum formatted with its sign and decimals.
std::size_t GExportWidth::Width(std::size_t minimum) const {
  if (failed_) return 0;
  std::size_t width = std::max(minimum, large_);
  if (!started_) return width;
  for (std::size_t n = 0; n < positive_.size(); ++n) {
    const auto decimals = static_cast<std::uint8_t>(n);
    for (const bool sign : {false, true}) {
      const double largest = sign ? negative_[n] : positive_[n];
      if (largest < 0) continue;
      const std::size_t length = GExport_ValueLength(sign ? -largest : largest, decimals);
      if (length == 0) return 0;
      width = std::max(width, length);
    }
  }
  return width;
}

Status GExport_FormatValue(double value, std::uint8_t decimals, char decimal, std::string* out) {
  out->clear();
  return GExport_AppendValue(value, decimals, decimal, out);
}

// With ',' as the decimal character, 3.5 with 2 decimals appends "3,50".
Status GExport_AppendValue(double value, std::uint8_t decimals, char decimal, std::string* out) {
  char buf[GSTR_NUMBER_TEXT_MAX];
  std::size_t length = 0;
  GLOG_CHECK(GStr_WriteNumber(buf, value, decimals, false, false, &length));
  if (decimal != '.') std::replace(buf, buf + length, '.', decimal);
  out->append(buf, length);
  return STATUS_OK;
}

// Quotes a field that holds the separator, a quote, CR or LF, or that starts with '[' when
// leadingBracket is set. Quotes inside are doubled, so a"b;c with ';' becomes "a""b;c".
void GExport_QuoteField(std::string* text, char separator, bool leadingBracket) {
  const bool needs = text->find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string::npos ||
                     (leadingBracket && !text->empty() && (*text)[0] == '[');
  if (!needs) return;
  std::string quoted;
  quoted.reserve(text->size() + 2);
  quoted.push_back('"');
  for (const char c : *text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  *text = std::move(quoted);
}

// --- The output file ---

namespace {
// Write hands the buffer to the file once it holds this many bytes. Open reserves 4096 bytes
// beyond it.
constexpr std::size_t kFlushAt = 1 << 18;

// "a.txt" gives ".", "/a" gives "/", and "/x/y" gives "/x".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The status of a failed system call on the output file, with the pending message naming the
// target and the system's reason (after the status, whose own text it replaces).
Status FileFailure(const std::string& target, int error) {
  const Status st = GNfile_ErrnoToStatus(error);
  GLog_SetFileMessage(target, error);
  return st;
}

}  // namespace

GExportFile::~GExportFile() { Abandon(); }

// Commit clears temp_ after its rename, so after a successful commit nothing is removed. Open
// calls this first, which discards a file opened earlier.
void GExportFile::Abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::remove(temp_.c_str());
    temp_.clear();
  }
}

Status GExportFile::Open(const std::string& target) {
  Abandon();
  const std::string folder = FolderOf(target);
  if (const Status checked = GExport_CheckTarget(target); checked != STATUS_OK) {
    GNfile_NoteTargetFailure(target, checked);
    return GLOG_TRACE(checked);
  }
  target_ = target;
  // What an export stopped part-way left in the folder goes first.
  GNfile_RemoveStaleTemps(folder, [](std::string_view name) { return GNfile_IsTempName(name, "~mx", "tmp"); });
  std::string temp;
  int fd = -1;
  if (const Status made = GNfile_MakeTempFile(&temp, GNFILE_MAX_PATH, folder, "~mx", "tmp", &fd); made != STATUS_OK) {
    GNfile_NoteTargetFailure(target, made);
    return GLOG_TRACE(made);
  }
  temp_ = temp;
  // The temporary name is made private; the finished file gets the usual permissions. The file is
  // written through the descriptor it was made with, never opened again by name.
  GPosix_GiveUsualPermissionsFd(fd);
  // If fdopen fails, the descriptor still belongs to this code and is closed here. errno is saved
  // first, because close may change it.
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    Abandon();
    return GLOG_TRACE(FileFailure(target, error));
  }
  try {
    buffer_.reserve(kFlushAt + 4096);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GExportFile::Flush() {
  if (file_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    return GLOG_TRACE(FileFailure(target_, errno));
  buffer_.clear();
  return STATUS_OK;
}

Status GExportFile::Write(std::string_view bytes) {
  if (file_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    buffer_.append(bytes);
  }
  GLOG_CATCH_ALL
  if (buffer_.size() >= kFlushAt) GLOG_CHECK(Flush());
  return STATUS_OK;
}

// file_ is cleared first, so later Writes fail and Abandon does not close the stream again. After
// a failed sync or rename, temp_ stays set, and Abandon removes the partial file.
Status GExportFile::Commit() {
  GLOG_CHECK(Flush());
  std::FILE* f = file_;
  file_ = nullptr;
  // The bytes reach the disk before the name does, and the name with its folder.
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) {
    const int error = errno;
    std::fclose(f);
    return GLOG_TRACE(FileFailure(target_, error));
  }
  if (std::fclose(f) != 0) return GLOG_TRACE(FileFailure(target_, errno));
  if (const Status renamed = GNfile_Rename(temp_, target_); renamed != STATUS_OK) {
    GNfile_NoteTargetFailure(target_, renamed);
    return GLOG_TRACE(renamed);
  }
  temp_.clear();
  GLOG_CHECK(GNfile_SyncFolderOf(target_));
  return STATUS_OK;
}

Status GExport_CheckTarget(const std::string& target) {
  // A name longer than a table file may have could be written but never opened again.
  if (target.empty() || target.size() >= GNFILE_MAX_PATH) return GLOG_TRACE(STATUS_NFILE_PATH_TOO_LONG);
  return STATUS_OK;
}
