// Fixed-width text: labels flush left, values flush right, every line of one length, a blank
// between neighbouring fields.

#include <algorithm>
#include <string>
#include <vector>

#include "Export/export.h"
#include "Export/expview_p.h"
#include "Log/log.h"

Status GExport_WriteFixedWidthText(GViewModel* vm, const std::string& path, GJobStatusBase* job) {
  char decimal = '.';
  GLOG_CHECK(GExport_DecimalSymbol(&decimal));
  return GExport_WriteFixedWidthTextAs(vm, path, decimal, GExport_PreferredCharset(), job);
}

namespace {

Status WriteFixedWidth(GViewModel* vm, const std::string& path, char decimal, GExportCharset charset,
                       GExportJob* progress) {
  GExportView view;
  GLOG_CHECK(view.Read(vm, true));
  view.job = progress;
  if (view.columns.count >= EXPORT_MAX_COLUMNS) return GExport_Refuse(EXPORT_TEXT_TOO_MANY_COLUMNS);
  if (view.columns.count == 0 || view.rows.count == 0) return GExport_Refuse(EXPORT_TEXT_NO_ITEMS);
  const auto columns = static_cast<std::int32_t>(view.columns.count);
  const std::size_t rowDims = view.rows.dims.size();

  // Measuring: the widest label of each row dimension and the widest cell.
  std::vector<std::vector<std::string>> labels(rowDims);
  std::vector<std::size_t> widths(rowDims, 1);
  try {
    for (std::size_t d = 0; d < rowDims; ++d)
      for (std::string l : view.rows.labels[d]) {
        GExport_Encode(&l, charset);
        widths[d] = std::max(widths[d], l.size());
        labels[d].push_back(std::move(l));
      }
  }
  GLOG_CATCH_ALL
  const std::int32_t perBlock = view.RowsPerBlock();
  GLOG_CHECK(progress->Part(0, 40));
  view.progressKind = EXPORT_JOB_MEASURING;
  GExportWidth measured;
  std::string number;
  const Status walked = view.ForEachBlock(
      perBlock, EXPORT_TEXT_READ_MEASURING, [&](std::int64_t /*first*/, std::int32_t /*count*/) -> Status {
    for (std::size_t i = 0; i < view.values.size(); ++i) {
      if (view.missing[i] != 0) continue;
      measured.Add(view.values[i], view.decimals[i]);
    }
    return STATUS_OK;
  });
  if (walked != STATUS_OK) return walked;
  // Every field is kept apart from the next by at least one blank, so that the widest values of
  // neighbouring columns (or a label of full width and the first value) never run together: a blank
  // after each row label but the last, and one before each value.
  const std::size_t widest = measured.Width(1);
  if (widest == 0) return GLOG_TRACE(STATUS_FAILURE);
  const std::size_t valueWidth = widest + 1;
  for (std::size_t d = 0; d + 1 < rowDims; ++d) ++widths[d];
  std::size_t length = 2 + valueWidth * static_cast<std::size_t>(columns);
  for (const std::size_t w : widths) length += w;
  // A line as long as that is more than the readers of such files take: refused before any file.
  if (length > static_cast<std::size_t>(EXPORT_MAX_LINE)) return GExport_Refuse(EXPORT_TEXT_LINE_TOO_LONG);

  GLOG_CHECK(progress->Part(40, 100));
  view.progressKind = EXPORT_JOB_ROWS;
  GExportFile file;
  if (file.Open(path) != STATUS_OK) return GExport_Refuse(EXPORT_TEXT_CANNOT_CREATE, path);
  std::string line;
  std::vector<std::int32_t> items(rowDims + 1);
  try {
    const Status walked = view.ForEachBlock(
        perBlock, EXPORT_TEXT_READ_WRITING, [&](std::int64_t first, std::int32_t count) -> Status {
      for (std::int32_t r = 0; r < count; ++r) {
        line.assign(length, ' ');
        view.rows.Split(first + r, items.data());
        std::size_t at = GExport_PlaceRowLabels(&line, 0, labels, widths, items.data());
        const std::size_t base = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (std::int32_t c = 0; c < columns; ++c) {
          const std::size_t i = base + static_cast<std::size_t>(c);
          if (view.missing[i] != 0) {
            number = "-";
          } else {
            GLOG_CHECK(GExport_FormatValue(view.values[i], view.decimals[i], decimal, &number));
          }
          at += valueWidth;
          line.replace(at - number.size(), number.size(), number);
        }
        line[length - 2] = '\r';
        line[length - 1] = '\n';
        GLOG_CHECK(file.Write(line));
      }
      return STATUS_OK;
    });
    if (walked != STATUS_OK) return walked;
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}

}  // namespace

Status GExport_WriteFixedWidthTextAs(GViewModel* vm, const std::string& path, char decimal, GExportCharset charset,
                                     GJobStatusBase* job) {
  GExportJob progress(job);
  return WriteFixedWidth(vm, path, decimal, charset, &progress);
}
