// Delimited text: the view's cells with their headings, and one dimension's item list.

#include <string>
#include <vector>

#include "Dimf/dimf.h"
#include "Export/export.h"
#include "Export/expview_p.h"
#include "Log/log.h"

// Uses the settings' separator and decimal symbol with the preferred code page; a bad setting
// fails before any file is opened.
Status GExport_WriteDelimitedText(GViewModel* vm, const std::string& path, GJobStatusBase* job) {
  char separator = ',';
  char decimal = '.';
  GLOG_CHECK(GExport_ListSeparator(&separator));
  GLOG_CHECK(GExport_DecimalSymbol(&decimal));
  return GExport_WriteDelimitedTextAs(vm, path, separator, decimal, GExport_PreferredCharset(), job);
}

namespace {

// Reads the view, refuses empty or too many columns, and prepares every label once. It then writes
// one heading line per column dimension, followed by one line per row, block by block.
Status WriteDelimited(GViewModel* vm, const std::string& path, char separator, char decimal, GExportCharset charset,
                      GExportJob* progress) {
  GExportView view;
  GLOG_CHECK(view.Read(vm, true));
  view.job = progress;
  for (const std::int32_t size : view.columns.sizes)
    if (size == 0) return GExport_Refuse(EXPORT_TEXT_NO_ITEMS);
  if (view.columns.count > EXPORT_MAX_COLUMNS) return GExport_Refuse(EXPORT_TEXT_TOO_MANY_COLUMNS);

  const std::size_t rowDims = view.rows.dims.size();
  const std::size_t colDims = view.columns.dims.size();
  const auto columns = static_cast<std::int32_t>(view.columns.count);
  // Every text of the file quoted and in the file's code page once.
  auto prepare = [&](std::string text) {
    GExport_Encode(&text, charset);
    // Encoding comes first, so the quoting sees the bytes as they will be written.
    GExport_QuoteField(&text, separator);
    return text;
  };
  // Indexed as [dimension][item], so the item numbers that Split gives pick a prepared label
  // directly.
  std::vector<std::vector<std::string>> rowLabels(rowDims);
  std::vector<std::vector<std::string>> colLabels(colDims);
  try {
    for (std::size_t d = 0; d < rowDims; ++d)
      for (const std::string& l : view.rows.labels[d]) rowLabels[d].push_back(prepare(l));
    for (std::size_t d = 0; d < colDims; ++d)
      for (const std::string& l : view.columns.labels[d]) colLabels[d].push_back(prepare(l));
  }
  GLOG_CATCH_ALL

  GExportFile file;
  // A file that cannot be created is refused with its path.
  if (file.Open(path) != STATUS_OK) return GExport_Refuse(EXPORT_TEXT_CANNOT_CREATE, path);
  std::string line;
  // Both row and column Splits write into this buffer, so it is sized for whichever side has more
  // dimensions.
  std::vector<std::int32_t> items(std::max(rowDims, colDims) + 1);
  try {
    for (std::size_t level = 0; level < colDims; ++level) {
      line.clear();
      for (std::size_t r = 0; r < rowDims; ++r) {
        if (level + 1 == colDims) line += prepare(view.rows.names[r]);
        line.push_back(separator);
      }
      for (std::int32_t c = 0; c < columns; ++c) {
        // Splits the column number into one item per column dimension.
        view.columns.Split(c, items.data());
        if (c > 0) line.push_back(separator);
        line += colLabels[level][static_cast<std::size_t>(items[level])];
      }
      line += "\r\n";
      GLOG_CHECK(file.Write(line));
    }
    const std::int32_t perBlock = view.RowsPerBlock();
    // A number holds no quote or line end; only a decimal symbol like the separator needs quotes.
    const bool quoteNumbers = decimal == separator;
    std::string number;
    const Status walked = view.ForEachBlock(
        perBlock, EXPORT_TEXT_READ_WRITING, [&](std::int64_t first, std::int32_t count) -> Status {
      for (std::int32_t r = 0; r < count; ++r) {
        line.clear();
        view.rows.Split(first + r, items.data());
        for (std::size_t d = 0; d < rowDims; ++d) {
          line += rowLabels[d][static_cast<std::size_t>(items[d])];
          line.push_back(separator);
        }
        const std::size_t base = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (std::int32_t c = 0; c < columns; ++c) {
          if (c > 0) line.push_back(separator);
          const std::size_t i = base + static_cast<std::size_t>(c);
          if (view.missing[i] != 0) {
            // A missing cell is written as '-'.
            line.push_back('-');
            continue;
          }
          if (!quoteNumbers) {
            // When quoting is never needed, the number is appended straight onto the line.
            GLOG_CHECK(GExport_AppendValue(view.values[i], view.decimals[i], decimal, &line));
            continue;
          }
          GLOG_CHECK(GExport_FormatValue(view.values[i], view.decimals[i], decimal, &number));
          // Only a number that holds the separator is quoted; with ',' for both, 1.5 becomes "1,5"
          // in quotes, while 12 stays bare.
          if (number.find(separator) != std::string::npos) GExport_QuoteField(&number, separator);
          line += number;
        }
        line += "\r\n";
        GLOG_CHECK(file.Write(line));
      }
      return STATUS_OK;
    });
    // An error from the walk is returned as it came, without the commit.
    if (walked != STATUS_OK) return walked;
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}

}  // namespace

Status GExport_WriteDelimitedTextAs(GViewModel* vm, const std::string& path, char separator, char decimal,
                                    GExportCharset charset, GJobStatusBase* job) {
  // Wraps the caller's job so progress goes through the export's own reporter.
  GExportJob progress(job);
  return WriteDelimited(vm, path, separator, decimal, charset, &progress);
}

// --- The item list of one dimension ---

Status GExport_WriteItemList(GViewModel* vm, std::int32_t dimension, const std::string& path,
                             GExportCharset charset) {
  // The ',' default is overwritten by the setting, and a bad setting fails.
  char separator = ',';
  GLOG_CHECK(GExport_ListSeparator(&separator));
  return GExport_WriteItemListAs(vm, dimension, path, separator, charset);
}

Status GExport_WriteItemListAs(GViewModel* vm, std::int32_t dimension, const std::string& path, char separator,
                               GExportCharset charset) {
  // A null view model is a failure.
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The fields as the item window lists them: no hidden fields, none of other languages; fields
  // that cannot be labels are written too.
  constexpr bool kHidden = false;
  constexpr bool kNotLabel = true;
  constexpr bool kOtherLanguages = false;
  std::int32_t fields = 0;
  // The field count uses the same flags as the later per-field calls, so field n means the same
  // field everywhere.
  GLOG_CHECK(vm->CountItemFields(dimension, &fields, kHidden, kNotLabel, kOtherLanguages));
  std::int32_t items = 0;
  GLOG_CHECK(vm->GetSelectedItemCount(dimension, &items));
  GExportFile file;
  GLOG_CHECK(file.Open(path));
  std::string line;
  std::string text;
  try {
    // With no fields nothing is written, but the empty file is still committed.
    if (fields > 0) {
      for (std::int32_t n = 0; n < fields; ++n) {
        GDimField field;
        GLOG_CHECK(vm->GetNthItemField(dimension, n, &field, kHidden, kNotLabel, kOtherLanguages));
        GLOG_CHECK(field.GetName(&text));
        GExport_Encode(&text, charset);
        GExport_QuoteField(&text, separator);
        line += text;
        // A separator goes between fields and CRLF after the last one.
        line += n + 1 < fields ? std::string(1, separator) : std::string("\r\n");
      }
      GLOG_CHECK(file.Write(line));
      for (std::int32_t p = 0; p < items; ++p) {
        line.clear();
        for (std::int32_t n = 0; n < fields; ++n) {
          GLOG_CHECK(vm->GetSelectedItemFieldText(dimension, n, p, &text, kHidden, kNotLabel, kOtherLanguages));
          // Texts are cut to 253 bytes before encoding and quoting.
          if (text.size() > 253) text.resize(253);
          GExport_Encode(&text, charset);
          // A first field that begins with "[" is quoted too: readers of item lists take such a
          // line for a section heading.
          GExport_QuoteField(&text, separator, n == 0);
          // When the separator is not a comma, a text with a comma that the first quoting left
          // bare is quoted again as if comma were the separator.
          if (separator != ',' && text.find(',') != std::string::npos && text.front() != '"')
            GExport_QuoteField(&text, ',');
          line += text;
          line += n + 1 < fields ? std::string(1, separator) : std::string("\r\n");
        }
        GLOG_CHECK(file.Write(line));
      }
    }
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}
