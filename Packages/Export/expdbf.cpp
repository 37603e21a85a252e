// dBASE III: a character field per row dimension, a numeric field per output column.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Dbf/dbf.h"
#include "Export/export.h"
#include "Export/expview_p.h"
#include "Log/log.h"
#include "Str/strclass.h"

namespace {

// Writes the low 16 bits little-endian: 0x1234 puts 0x34 at at and 0x12 at at + 1.
void Put16(std::string* s, std::size_t at, std::uint32_t v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Low half first: 0x00010002 becomes the bytes 02 00 01 00.
void Put32(std::string* s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// A valid field name not yet used; the first change of a name in a file is told once.
Status UniqueName(const std::string& label, std::set<std::string>* used, bool* told, std::string* out) {
  // The label is first made into a valid dBASE field name.
  std::string base;
  GLOG_CHECK(GDbf_MakeFieldName(label, &base));
  std::string name = base;
  // Tries suffixes 1, 2, … on the same base until the name is unused.
  for (std::uint32_t n = 1; used->count(name) != 0; ++n) {
    name = base;
    GLOG_CHECK(GDbf_MakeUniqueName(n, &name));
    // The told flag limits the notice to the first renamed field of a file.
    if (!*told) {
      *told = true;
      GLOG_CHECK(GLangm_MessageBox(1, TextId{EXPORT_TEXT_NAME_CHANGED}));
    }
  }
  used->insert(name);
  *out = name;
  return STATUS_OK;
}

// Builds a 32-byte field descriptor: name at 0 (up to 10 bytes, byte 10 left zero), type at 11,
// width at 16, decimals at 17, and the rest zero.
std::string Descriptor(const std::string& name, char type, std::size_t width, std::uint32_t decimals) {
  std::string d(32, '\0');
  std::memcpy(d.data(), name.data(), std::min<std::size_t>(name.size(), 10));
  d[11] = type;
  d[16] = static_cast<char>(width);
  d[17] = static_cast<char>(decimals);
  return d;
}

// Makes two passes over the view's blocks: the first measures widths (the first half of progress),
// the second writes the records (the second half).
Status WriteDbf(GViewModel* vm, const std::string& path, GExportCharset charset, GExportJob* progress) {
  GExportView view;
  GLOG_CHECK(view.Read(vm, true));
  view.job = progress;
  // Each output column becomes one numeric field named by its label, so there must be exactly one
  // column dimension.
  if (view.columns.dims.size() != 1) return GExport_Refuse(EXPORT_TEXT_ONE_COLUMN_DIMENSION);
  if (view.columns.count == 0) return GExport_Refuse(EXPORT_TEXT_NO_COLUMN);
  if (view.columns.count >= EXPORT_MAX_COLUMNS) return GExport_Refuse(EXPORT_TEXT_TOO_MANY_COLUMNS);
  const std::size_t rowDims = view.rows.dims.size();
  const auto columns = static_cast<std::int32_t>(view.columns.count);
  // Every row dimension and every column counts toward the file's field limit.
  if (rowDims + static_cast<std::size_t>(columns) > static_cast<std::size_t>(EXPORT_DBF_MAX_FIELDS))
    return GExport_Refuse(EXPORT_TEXT_TOO_MANY_FIELDS);

  // Measuring: the widest value and the most decimals of the cells, the widest label per row
  // dimension. A character field holds at most 254 bytes, a numeric field is one byte wide.
  const std::int32_t perBlock = view.RowsPerBlock();
  // The measuring pass reports into the first half of the progress range.
  GLOG_CHECK(progress->Part(0, 50));
  view.progressKind = EXPORT_JOB_MEASURING;
  GExportWidth measured;
  std::uint32_t maxDecimals = 0;
  const Status walked = view.ForEachBlock(
      perBlock, EXPORT_TEXT_READ_MEASURING, [&](std::int64_t /*first*/, std::int32_t /*count*/) -> Status {
    for (std::size_t i = 0; i < view.values.size(); ++i) {
      if (view.missing[i] != 0) continue;
      measured.Add(view.values[i], view.decimals[i]);
      // Decimals are capped at 9 for the field's decimal count.
      maxDecimals = std::max<std::uint32_t>(maxDecimals, std::min<std::uint32_t>(view.decimals[i], 9));
    }
    return STATUS_OK;
  });
  if (walked != STATUS_OK) return walked;
  const std::size_t valueWidth = measured.Width(1);
  // A zero width would give numeric fields that hold nothing.
  if (valueWidth == 0) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::vector<std::string>> labels(rowDims);
  // Widths start at 1, so a character field is never zero wide even when all its labels are empty.
  std::vector<std::size_t> widths(rowDims, 1);
  try {
    for (std::size_t d = 0; d < rowDims; ++d)
      for (std::string l : view.rows.labels[d]) {
        GExport_Encode(&l, charset);
        // The label is cut after encoding, so the 254-byte cap applies to the bytes actually
        // written.
        if (l.size() > 254) l.resize(254);
        widths[d] = std::max(widths[d], l.size());
        labels[d].push_back(std::move(l));
      }
  }
  GLOG_CATCH_ALL
  std::size_t recordLength = 1 + valueWidth * static_cast<std::size_t>(columns);
  // One byte of deletion flag plus the fields: two row dimensions 6 and 3 wide and four columns 8
  // wide give 1 + 9 + 32 = 42.
  for (const std::size_t w : widths) recordLength += w;
  if (recordLength > static_cast<std::size_t>(EXPORT_MAX_LINE)) return GExport_Refuse(EXPORT_TEXT_RECORD_TOO_LONG);
  // The record count must fit the header's 32-bit field.
  if (view.rows.count > 0xFFFFFFFFLL) return GExport_Refuse(EXPORT_TEXT_RECORD_TOO_LONG);

  // Header and descriptors.
  const std::size_t fields = rowDims + static_cast<std::size_t>(columns);
  // Header byte 0 is 3, dBASE III without memo. The header also holds the record count at offset
  // 4, the header length at 8 and the record length at 10.
  std::string header(32, '\0');
  header[0] = 3;
  header[29] = static_cast<char>(GExport_DbfLanguageDriver(charset));
  Put32(&header, 4, static_cast<std::uint32_t>(view.rows.count));
  // The length is 32 header bytes, 32 per field and one terminator: three fields give 129.
  Put16(&header, 8, static_cast<std::uint32_t>(fields * 32 + 33));
  Put16(&header, 10, static_cast<std::uint32_t>(recordLength));
  std::set<std::string> used;
  bool told = false;
  std::string name;
  try {
    for (std::size_t d = 0; d < rowDims; ++d) {
      std::string label = view.rows.names[d];
      GExport_Encode(&label, charset);
      GLOG_CHECK(UniqueName(label, &used, &told, &name));
      header += Descriptor(name, 'C', widths[d], 0);
    }
    for (std::int32_t c = 0; c < columns; ++c) {
      std::string label = view.columns.labels[0][static_cast<std::size_t>(c)];
      GExport_Encode(&label, charset);
      GLOG_CHECK(UniqueName(label, &used, &told, &name));
      header += Descriptor(name, 'N', valueWidth, maxDecimals);
    }
    // The 0x0D byte ends the field descriptors.
    header.push_back('\x0D');
  }
  GLOG_CATCH_ALL

  GLOG_CHECK(progress->Part(50, 100));
  // The records pass reports into the second half of the progress range.
  view.progressKind = EXPORT_JOB_ROWS;
  GExportFile file;
  // The file is opened only after measuring, so a refusal up to here leaves no file behind.
  if (file.Open(path) != STATUS_OK) return GExport_Refuse(EXPORT_TEXT_CANNOT_CREATE, path);
  GLOG_CHECK(file.Write(header));
  // The records of a block are made side by side in one buffer, blank first, and written at once.
  std::string records;
  std::vector<std::int32_t> items(rowDims + 1);
  try {
    const Status walked = view.ForEachBlock(
        perBlock, EXPORT_TEXT_READ_WRITING, [&](std::int64_t first, std::int32_t count) -> Status {
      // Blank fill gives each record a blank deletion flag (not deleted) and leaves missing cells
      // empty.
      records.assign(recordLength * static_cast<std::size_t>(count), ' ');
      for (std::int32_t r = 0; r < count; ++r) {
        const std::size_t start = recordLength * static_cast<std::size_t>(r);
        view.rows.Split(first + r, items.data());
        // Labels start one byte in, after the deletion flag; the return value is the offset where
        // the numeric fields begin.
        std::size_t at = GExport_PlaceRowLabels(&records, start + 1, labels, widths, items.data());
        char* const record = records.data();
        const std::size_t base = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        for (std::int32_t c = 0; c < columns; ++c) {
          const std::size_t i = base + static_cast<std::size_t>(c);
          // A missing cell stays blank: readers take a blank numeric field for no value. Numbers
          // sit at the right of their field, as dBASE stores them.
          if (view.missing[i] == 0) {
            char text[GSTR_NUMBER_TEXT_MAX];
            std::size_t length = 0;
            GLOG_CHECK(GStr_WriteNumber(text, view.values[i], view.decimals[i], false, false, &length));
            // A number wider than measured would spill into the next field.
            if (length > valueWidth) return GLOG_TRACE(STATUS_FAILURE);
            // Right-aligned: "12.5" in a field 8 wide lands at offsets 4 to 7.
            std::memcpy(record + at + valueWidth - length, text, length);
          }
          at += valueWidth;
        }
      }
      // The block's records go out in one write.
      GLOG_CHECK(file.Write(records));
      return STATUS_OK;
    });
    if (walked != STATUS_OK) return walked;
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}

}  // namespace

Status GExport_WriteDbf(GViewModel* vm, const std::string& path, GJobStatusBase* job) {
  return GExport_WriteDbfAs(vm, path, GExport_PreferredCharset(), job);
}

// Wraps the caller's job in the export's progress reporter.
Status GExport_WriteDbfAs(GViewModel* vm, const std::string& path, GExportCharset charset, GJobStatusBase* job) {
  GExportJob progress(job);
  return WriteDbf(vm, path, charset, &progress);
}
