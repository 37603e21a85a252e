// The web page of a view: the rendering's filter, number format and options for the cells alone.
#include "Export/exphtml.h"

#include <ostream>
#include <streambuf>

#include "Export/expview_p.h"
#include "Khtml/khtml.h"
#include "Kvfilt/kvfilt.h"
#include "Log/log.h"
#include "Str/strclass.h"
#include "Trans/trans.h"

namespace {

// Hands the stream's bytes to the export file in large pieces; the writer's flushes after every
// element cost nothing here. The first failure of the file is kept and ends the stream.
class ExportFileBuf : public std::streambuf {
 public:
  // Takes the file without owning it, so the file must outlive the buffer. The put area starts as
  // the whole 64 KiB buffer.
  explicit ExportFileBuf(GExportFile* file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }
  // This is the only way bytes still in the buffer reach the file, because sync writes nothing and
  // the ostream's destruction does not flush. It must come before Commit. It returns the first
  // failure of the file, or STATUS_OK.
  Status Finish() {
    Drain();
    return status_;
  }

 protected:
  // Called when the put area is full. It drains the buffer, then places c at the start of the
  // emptied buffer. After a failure it returns eof, so the stream marks itself bad and stops
  // sending.
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize n) override {
    // A piece at least as large as the buffer goes straight to the file, after the bytes already
    // buffered, so the order is kept. Smaller pieces are copied in by the base class, which calls
    // overflow when the buffer fills. Returning 0 fails the stream.
    if (n >= static_cast<std::streamsize>(sizeof buffer_)) {
      if (!Drain()) return 0;
      const Status st = file_->Write(std::string_view(data, static_cast<std::size_t>(n)));
      if (st != STATUS_OK) {
        status_ = st;
        return 0;
      }
      return n;
    }
    return std::streambuf::xsputn(data, n);
  }
  // Only reports a kept failure; the bytes stay buffered until the buffer is full or Finish is
  // called.
  int sync() override { return status_ == STATUS_OK ? 0 : -1; }

 private:
  bool Drain() {
    // Once a failure is kept, nothing more is written.
    if (status_ != STATUS_OK) return false;
    const std::ptrdiff_t n = pptr() - pbase();
    if (n > 0) {
      const Status st = file_->Write(std::string_view(pbase(), static_cast<std::size_t>(n)));
      if (st != STATUS_OK) {
        status_ = st;
        return false;
      }
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }

  GExportFile* file_;
  Status status_ = STATUS_OK;
  char buffer_[65536];
};

}  // namespace

Status GExport_WriteHtmlPage(GViewModel* vm, const std::string& path, GJobStatusBase* job) {
  // A null view model fails before any file is opened.
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GHtmlRenderOptions renderer;
  GViewFilter filter;
  GHtmlOptions options;
  GNumberFormat format;

  // The table file alone, and of it the cell data with the cell table.
  GLOG_CHECK(filter.SetSupportedParts(2));
  GLOG_CHECK(filter.SelectParts(2));
  GLOG_CHECK(filter.SetOption(1));
  GTableFileFilter tableFile;
  GLOG_CHECK(filter.GetTableFileFilter(&tableFile));
  GLOG_CHECK(tableFile.SelectParts(1));
  GCellDataFilter cellData;
  GLOG_CHECK(tableFile.GetCellDataFilter(&cellData));
  GLOG_CHECK(cellData.SelectAttributes(2));
  GLOG_CHECK(cellData.SelectParts(0));
  GLOG_CHECK(tableFile.SetCellDataFilter(cellData));

  GLOG_CHECK(format.SetGroupThousands(true));
  GLOG_CHECK(format.SetShowZero(true));
  GLOG_CHECK(format.SetRegionalSeparators(true));
  GLOG_CHECK(options.SetNumberFormat(format));
  GLOG_CHECK(options.SetTitleLinked(false));
  GLOG_CHECK(options.SetWriteKeywords(true));
  GLOG_CHECK(options.SetShowEmpty(false));
  GLOG_CHECK(filter.SetTableFileFilter(tableFile));

  GExportJob progress(job);
  // The renderer's row counts go to the job as EXPORT_JOB_ROWS progress.
  renderer.progress = [&progress](std::int64_t done, std::int64_t total) {
    return progress.Count(EXPORT_JOB_ROWS, done, total);
  };
  GExportFile file;
  GLOG_CHECK(file.Open(path));
  try {
    ExportFileBuf buffer(&file);
    std::ostream out(&buffer);
    const Status rendered = renderer.GKhtml_Render(*vm, filter, options, out);
    // Finish runs even when rendering failed, so a failure of the file is still caught. Commit is
    // reached only when both succeed.
    const Status written = buffer.Finish();
    if (rendered != STATUS_OK) return GLOG_TRACE(rendered);
    if (written != STATUS_OK) return GLOG_TRACE(written);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}
