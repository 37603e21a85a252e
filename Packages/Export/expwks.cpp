// Worksheets in the first Lotus formats (.wks and .wk1).

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Export/export.h"
#include "Export/expview_p.h"
#include "Log/log.h"

namespace {

void Put16(std::string* s, std::uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Alignment: -1 left, 0 centred, other values right.
// Labels are in code page 437, the one the readers of these formats take them in.
void Label(std::string* out, std::string_view label, std::int32_t row, std::int32_t column, int alignment) {
  // A label holds at most 240 characters in these formats.
  std::string text(label.substr(0, 240));
  GExport_Encode(&text, GExportCharset::Oem);
  Put16(out, 0x0F);
  Put16(out, static_cast<std::uint32_t>(text.size() + 7));
  out->push_back(static_cast<char>(0xFF));
  Put16(out, static_cast<std::uint32_t>(column));
  Put16(out, static_cast<std::uint32_t>(row));
  out->push_back(alignment < 0 ? '\'' : alignment == 0 ? '^' : '"');
  out->append(text);
  out->push_back('\0');
}

// The cells of a row are made in place, each record a fixed size: a number 17 bytes, a missing
// cell (the label "-" on the right) 12.
constexpr std::size_t kNumberRecord = 17;

char* PutCellAddress(char* at, std::int32_t row, std::int32_t column) {
  at[0] = static_cast<char>(0xFF);
  at[1] = static_cast<char>(column & 0xFF);
  at[2] = static_cast<char>((column >> 8) & 0xFF);
  at[3] = static_cast<char>(row & 0xFF);
  at[4] = static_cast<char>((row >> 8) & 0xFF);
  return at + 5;
}

char* PutNumber(char* at, double value, std::int32_t row, std::int32_t column) {
  at[0] = 0x0E;
  at[1] = 0x00;
  at[2] = 0x0D;
  at[3] = 0x00;
  at = PutCellAddress(at + 4, row, column);
  std::memcpy(at, &value, 8);  // little-endian on every machine the program runs on
  return at + 8;
}

char* PutMissing(char* at, std::int32_t row, std::int32_t column) {
  at[0] = 0x0F;
  at[1] = 0x00;
  at[2] = 0x08;
  at[3] = 0x00;
  at = PutCellAddress(at + 4, row, column);
  at[0] = '"';
  at[1] = '-';
  at[2] = '\0';
  return at + 3;
}

bool EndsWithWk1(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".wk1";
}

}  // namespace

namespace {

Status WriteWorksheet(GViewModel* vm, const std::string& path, GExportJob* progress) {
  GExportView view;
  GLOG_CHECK(view.Read(vm, true));
  const bool wk1 = EndsWithWk1(path);
  const std::int64_t rowLimit = wk1 ? EXPORT_WK1_ROWS : EXPORT_WKS_ROWS;
  const auto P = static_cast<std::int32_t>(view.pages.size());
  const auto C = static_cast<std::int32_t>(view.columns.dims.size());
  const auto R = static_cast<std::int32_t>(view.rows.dims.size());
  const std::int32_t top = P + C + 2;  // the sheet row of the first output row
  // The last sheet row used must exist in the format, and so must the last column.
  if (top + view.rows.count > rowLimit || R + view.columns.count > EXPORT_SHEET_COLUMNS)
    return GExport_Refuse(EXPORT_TEXT_SHEET_LIMITS, std::string(wk1 ? "WK1" : "WKS"), EXPORT_SHEET_COLUMNS,
                          static_cast<std::int32_t>(rowLimit));
  const auto columns = static_cast<std::int32_t>(view.columns.count);

  GExportFile file;
  if (file.Open(path) != STATUS_OK) return GExport_Refuse(EXPORT_TEXT_CANNOT_CREATE, path);
  std::string out;
  try {
    out.reserve(1 << 16);
    Put16(&out, 0x00);
    Put16(&out, 2);
    Put16(&out, wk1 ? 0x0406 : 0x0404);
    Put16(&out, 0x06);
    Put16(&out, 8);
    out.append(8, '\0');
    for (std::int32_t p = 0; p < P; ++p) {
      Label(&out, view.pageNames[static_cast<std::size_t>(p)], p, 0, -1);
      Label(&out, view.pageLabels[static_cast<std::size_t>(p)], p, 1, -1);
    }
    // Column headings: the dimension's name left of the data, each item once over its span.
    for (std::int32_t i = 0; i < C; ++i) {
      const std::size_t d = static_cast<std::size_t>(i);
      const std::int32_t row = P + 1 + i;
      if (R > 0) Label(&out, view.columns.names[d], row, R - 1, 1);
      std::int64_t span = 1;
      for (std::size_t after = d + 1; after < view.columns.dims.size(); ++after) span *= view.columns.sizes[after];
      std::vector<std::int32_t> items(view.columns.dims.size() + 1);
      for (std::int64_t c = 0; c < columns; c += span) {
        view.columns.Split(c, items.data());
        Label(&out, view.columns.labels[d][static_cast<std::size_t>(items[d])], row, R + static_cast<std::int32_t>(c), 0);
      }
      if (out.size() > (1 << 15)) {
        GLOG_CHECK(file.Write(out));
        out.clear();
      }
    }
    for (std::int32_t i = 0; i < R; ++i) Label(&out, view.rows.names[static_cast<std::size_t>(i)], P + C + 1, i, -1);
    GLOG_CHECK(file.Write(out));
    out.clear();
    // Rows: a row label only where its item begins a span; then the cells, made in place.
    std::vector<std::int32_t> items(view.rows.dims.size() + 1);
    std::vector<std::int32_t> previous(view.rows.dims.size() + 1, -1);
    std::vector<char> cells(static_cast<std::size_t>(columns) * kNumberRecord);
    view.job = progress;
    const Status walked =
        view.ForEachBlock(view.RowsPerBlock(), 0, [&](std::int64_t first, std::int32_t count) -> Status {
          for (std::int32_t r = 0; r < count; ++r) {
            const auto row = static_cast<std::int32_t>(first + r);
            const std::int32_t sheetRow = top + row;
            view.rows.Split(row, items.data());
            out.clear();
            bool changed = false;
            for (std::int32_t i = 0; i < R; ++i) {
              const std::size_t d = static_cast<std::size_t>(i);
              changed = changed || items[d] != previous[d];
              if (changed) Label(&out, view.rows.labels[d][static_cast<std::size_t>(items[d])], sheetRow, i, -1);
              previous[d] = items[d];
            }
            if (!out.empty()) GLOG_CHECK(file.Write(out));
            const std::size_t base = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
            char* at = cells.data();
            for (std::int32_t c = 0; c < columns; ++c) {
              const std::size_t k = base + static_cast<std::size_t>(c);
              at = view.missing[k] != 0 ? PutMissing(at, sheetRow, R + c)
                                        : PutNumber(at, view.values[k], sheetRow, R + c);
            }
            GLOG_CHECK(file.Write(cells.data(), static_cast<std::size_t>(at - cells.data())));
          }
          return STATUS_OK;
        });
    if (walked != STATUS_OK) return walked;
    out.clear();
    Put16(&out, 0x01);
    Put16(&out, 0);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(file.Write(out));
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}

}  // namespace

Status GExport_WriteWorksheet(GViewModel* vm, const std::string& path, GJobStatusBase* job) {
  GExportJob progress(job);
  return WriteWorksheet(vm, path, &progress);
}
