// The sections that describe a data source rather than its cells: its summary, its statistics,
// the footnotes and, for an extract, the summary and statistics of each source field.
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "Blddef/blddef.h"
#include "Fnutil/fnutil.h"
#include "Str/str.h"
#include "Jdate/jdate.h"
#include "Khtml/khtml.h"
#include "Kvfilt/kvfilt.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisview.h"
#include "Trans/trans.h"

namespace {

constexpr TextId kTextSummary{9230};
constexpr TextId kTextNotes{9236};
constexpr TextId kTextStatistics{9237};
constexpr TextId kTextYes{9259};
constexpr TextId kTextNo{9260};
constexpr TextId kTextNoFileName{9253};
constexpr TextId kTextFileSize{9261};
constexpr TextId kTextYearStart{9252};
constexpr TextId kTextNone{10500};
constexpr TextId kTextFileNotFound{10501};
// GKhtml_FindSourceFile returns this, together with error text kTextFileNotFound, when the source
// file cannot be found.
constexpr Status kStatusFileNotFound = 5026;

// A path as the page's text. The file system names a file in UTF-8 and the page is text of code
// page 1252: each character becomes its byte there ('?' for one the code page lacks), so a folder
// named "\xC3\xA9" shows one letter, not two. A path that is no UTF-8 is the code page's already.
std::string PathText(std::string_view path) {
  std::string out;
  return GStr_Utf8ToCp1252(path, &out) ? out : std::string(path);
}

// One optional row of the summary table. bit selects it in the filter's attribute mask, and kind
// is what GKhtml_GetSummaryText is asked for; the two are equal in every row here.
struct SummaryRow {
  std::uint32_t bit;
  std::uint32_t kind;
  TextId label;
};
constexpr SummaryRow kSummaryTexts[] = {
    {0x01, 1, TextId{9235}}, {0x02, 2, TextId{9234}}, {0x04, 4, TextId{9262}}, {0x08, 8, TextId{9263}}};

// The render modes a statistic exists in; ModeBit maps the context's mode onto one of these.
enum ModeMask : std::uint32_t { kTable = 1, kExtract = 2, kField = 4, kAll = 7 };
// bit selects the row in the statistics mask and also picks the branch in GKhtml_StatisticText;
// modes lists where the row applies.
struct StatisticRow {
  std::uint32_t bit;
  TextId label;
  std::uint32_t modes;
};
// In the order the rows appear.
constexpr StatisticRow kStatistics[] = {
    {0x0010, TextId{9238}, kAll},           {0x0800, TextId{9239}, kAll},
    {0x0004, TextId{9277}, kExtract},       {0x0200, TextId{9273}, kExtract | kField},
    {0x0001, TextId{9240}, kTable},         {0x0020, TextId{9255}, kAll},
    {0x2000, TextId{9241}, kTable | kField}, {0x0040, TextId{9242}, kAll},
    {0x0100, TextId{9246}, kTable},         {0x0008, TextId{9274}, kField},
    {0x0002, TextId{9275}, kField},         {0x1000, TextId{9276}, kField},
    {0x0400, TextId{9272}, kExtract | kField}, {0x0080, TextId{9271}, kExtract | kField},
};

// Any other mode value gives 0, which matches no row's modes, so GKhtml_StatisticText refuses
// every bit.
std::uint32_t ModeBit(HtmlRenderMode mode) {
  switch (mode) {
    case RenderTableFile:
      return kTable;
    case RenderExtract:
      return kExtract;
    case RenderSourceField:
      return kField;
  }
  return 0;
}

Status Text(HtmlRenderContext& ctx, TextId id, std::string* out) {
  GLOG_CHECK(GLangm_FormatTextIn(id, GKhtml_TextLanguage(ctx), out));
  return STATUS_OK;
}

// Uses the options' number format; every count reaches it as a double.
Status Number(HtmlRenderContext& ctx, double value, std::string* out) {
  GLOG_CHECK(ctx.numberFormat.FormatValue(value, 0, out));
  return STATUS_OK;
}

// A table opened read-only for one value and closed again, also after a failure.
class OpenedTable {
 public:
  OpenedTable() = default;
  // Closes a handle that is still open and discards the status. Callers use Close on success, so a
  // close failure becomes their status; on an early return the destructor closes instead.
  ~OpenedTable() {
    if (handle != ORBIS_NO_TABLE) (void)GOrbis_CloseTable(&handle);
  }
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;
  [[nodiscard]] Status Open(const std::string& path) {
    GLOG_CHECK(GOrbis_OpenTable(path, 2, &handle));
    return STATUS_OK;
  }
  [[nodiscard]] Status Close() {
    if (handle == ORBIS_NO_TABLE) return STATUS_OK;
    GLOG_CHECK(GOrbis_CloseTable(&handle));
    return STATUS_OK;
  }
  TableHandle handle = ORBIS_NO_TABLE;
};

// The directory entry of the data source file, by its exact path: exists false when the source has
// no file of its own (a temporary table).
struct SourceFileStatus {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
};

// A path that stat cannot read, or that is not a regular file such as a directory, counts as
// missing: error text naming the path is set and 5026 is returned. A table with no file of its own
// returns OK with exists false and no disk access.
Status GKhtml_FindSourceFile(HtmlRenderContext& ctx, SourceFileStatus* out) {
  *out = SourceFileStatus{};
  std::string path;
  GLOG_CHECK(GKhtml_GetSourcePath(ctx, &path, &out->exists));
  if (!out->exists) return STATUS_OK;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    (void)GLangm_SetErrorText(kTextFileNotFound, kStatusFileNotFound, path);
    return GLOG_TRACE(kStatusFileNotFound);
  }
  out->size = static_cast<std::int64_t>(info.st_size);
  out->modified = static_cast<std::int64_t>(info.st_mtime);
  return STATUS_OK;
}

// Shown in local time as year/month/day hh:mm:ss. tm_year counts from 1900 and tm_mon from 0,
// hence the added 1900 and 1. A source with no file of its own shows kTextNone.
Status GKhtml_StatFileDate(HtmlRenderContext& ctx, std::string* out) {
  SourceFileStatus status;
  GLOG_CHECK(GKhtml_FindSourceFile(ctx, &status));
  if (!status.exists) {
    GLOG_CHECK(Text(ctx, kTextNone, out));
    return STATUS_OK;
  }
  const auto modified = static_cast<std::time_t>(status.modified);
  std::tm local{};
  if (::localtime_r(&modified, &local) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  *out = text;
  return STATUS_OK;
}

// The formatted byte count is inserted into the kTextFileSize text.
Status GKhtml_StatFileSize(HtmlRenderContext& ctx, std::string* out) {
  SourceFileStatus status;
  GLOG_CHECK(GKhtml_FindSourceFile(ctx, &status));
  if (!status.exists) {
    GLOG_CHECK(Text(ctx, kTextNone, out));
    return STATUS_OK;
  }
  std::string size;
  GLOG_CHECK(Number(ctx, static_cast<double>(status.size), &size));
  GLOG_CHECK(GLangm_FormatTextIn(kTextFileSize, GKhtml_TextLanguage(ctx), out, size));
  return STATUS_OK;
}

// Takes the record count from the extract info of the first source field's code file; an extract
// with no fields shows 0. Needs the build definition from BeginExtract. The table is closed
// explicitly so that a close failure is reported.
Status GKhtml_StatRecordCount(HtmlRenderContext& ctx, std::string* out) {
  if (ctx.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t records = 0;
  if (ctx.buildDefinition->GetSourceFieldCount() > 0) {
    SourceFieldEntry* first = nullptr;
    GLOG_CHECK(ctx.buildDefinition->GetSourceField(0, &first));
    OpenedTable table;
    GLOG_CHECK(table.Open(first->codeFile));
    ExtractInfo info;
    GLOG_CHECK(GOrbis_GetExtractInfo(table.handle, &info));
    records = static_cast<std::uint32_t>(info.recordCount);
    GLOG_CHECK(table.Close());
  }
  GLOG_CHECK(Number(ctx, records, out));
  return STATUS_OK;
}

// Relies on GKhtml_StatisticText having checked viewModel. Example: three dimensions of 10, 20 and
// 5 items give 1000. A negative count counts as 0, and a table with no dimensions gives 0.
Status GKhtml_StatCellCount(HtmlRenderContext& ctx, std::string* out) {
  std::int32_t dimensions = 0;
  GLOG_CHECK(ctx.viewModel->GetDimensionCount(&dimensions));
  // 64 bits: a large table's count does not wrap.
  std::uint64_t cells = dimensions > 0 ? 1 : 0;
  for (std::int32_t d = 0; d < dimensions; ++d) {
    std::int32_t items = 0;
    GLOG_CHECK(ctx.viewModel->GetItemCount(d, &items));
    cells *= static_cast<std::uint64_t>(items < 0 ? 0 : items);
  }
  GLOG_CHECK(Number(ctx, static_cast<double>(cells), out));
  return STATUS_OK;
}

// The map file of dimension 0 of the table at path, when it has maps.
Status TableMapFile(const std::string& path, std::string* map, bool* found) {
  OpenedTable table;
  GLOG_CHECK(table.Open(path));
  bool linked = false;
  bool embedded = false;
  GLOG_CHECK(GOrbis_HasMaps(table.handle, &linked, &embedded));
  *found = linked || embedded;
  if (*found) GLOG_CHECK(GOrbis_GetMapFilePath(table.handle, 0, map, 260));
  GLOG_CHECK(table.Close());
  return STATUS_OK;
}

// Table mode shows the map path of the geographic dimension. Extract mode checks fields in order
// and stops at the first whose table has maps. Source field mode checks the selected field's own
// table. With no map found, out is set to kTextNo.
Status GKhtml_StatMapFile(HtmlRenderContext& ctx, std::string* out) {
  bool found = false;
  switch (ctx.mode) {
    case RenderTableFile: {
      GLOG_CHECK(ctx.viewModel->HasMap(&found));
      if (found) {
        std::int32_t d = 0;
        GLOG_CHECK(ctx.viewModel->FindGeographicDimension(&d));
        GLOG_CHECK(ctx.viewModel->GetMapFilePath(d, out));
      }
      break;
    }
    case RenderExtract:
      if (ctx.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      for (std::int32_t i = 0; i < ctx.buildDefinition->GetSourceFieldCount() && !found; ++i) {
        SourceFieldEntry* field = nullptr;
        GLOG_CHECK(ctx.buildDefinition->GetSourceField(i, &field));
        GLOG_CHECK(TableMapFile(field->codeFile, out, &found));
      }
      break;
    case RenderSourceField:
      if (ctx.sourceField == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      GLOG_CHECK(TableMapFile(ctx.sourceField->codeFile, out, &found));
      break;
  }
  if (!found) GLOG_CHECK(Text(ctx, kTextNo, out));
  return STATUS_OK;
}

// Table mode treats the last dimension as the time series for its item count and reads dates only
// when there are items. Source field mode needs dimension 0 of type 2. Extract mode fails. The
// result is the periodicity name, then ", from-to" when there are items, and with periodicity 1
// also the start month text.
Status GKhtml_StatTimeSeries(HtmlRenderContext& ctx, std::string* out) {
  std::int32_t periodicity = 0;
  std::int32_t items = 0;
  std::int32_t startMonth = 1;
  std::int32_t first = 0;
  std::int32_t last = 0;
  if (ctx.mode == RenderTableFile) {
    bool has = false;
    GLOG_CHECK(ctx.viewModel->HasTimeSeriesDimension(&has));
    if (!has) return Text(ctx, kTextNo, out);
    std::int32_t dimensions = 0;
    GLOG_CHECK(ctx.viewModel->GetTimeSeriesPeriodicity(&periodicity));
    GLOG_CHECK(ctx.viewModel->GetDimensionCount(&dimensions));
    GLOG_CHECK(ctx.viewModel->GetItemCount(dimensions - 1, &items));
    GLOG_CHECK(ctx.viewModel->GetStartMonth(&startMonth));
    if (items != 0) {
      GLOG_CHECK(ctx.viewModel->GetFirstDate(&first));
      GLOG_CHECK(ctx.viewModel->GetLastDate(&last));
    }
  } else if (ctx.mode == RenderSourceField) {
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(ctx.sourceTable, 0, &type));
    if (type != 2) return Text(ctx, kTextNo, out);
    GLOG_CHECK(GOrbis_GetItemCount(ctx.sourceTable, 0, &items));
    GLOG_CHECK(GOrbis_GetTimeSeriesPeriodicity(ctx.sourceTable, &periodicity));
    GLOG_CHECK(GOrbis_GetViewTsStartMonth(ctx.sourceTable, &startMonth));
    GLOG_CHECK(GOrbis_GetFirstDate(ctx.sourceTable, &first));
    GLOG_CHECK(GOrbis_GetLastDate(ctx.sourceTable, &last));
  } else {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  std::string text;
  GLOG_CHECK(GJdate_GetPeriodicityName(periodicity, &text, GKhtml_TextLanguage(ctx)));
  if (items != 0) {
    std::string from;
    std::string to;
    // Period labels use ctx.language, while the periodicity and month names use
    // GKhtml_TextLanguage.
    GLOG_CHECK(GJdate_FormatPeriodLabel(first, periodicity, startMonth, ctx.language, &from, 256));
    GLOG_CHECK(GJdate_FormatPeriodLabel(last, periodicity, startMonth, ctx.language, &to, 256));
    text += ", " + from + "-" + to;
    if (periodicity == 1) {
      std::string month;
      std::string start;
      GLOG_CHECK(GJdate_GetMonthName(startMonth, GKhtml_TextLanguage(ctx), &month, 256));
      GLOG_CHECK(GLangm_FormatTextIn(kTextYearStart, GKhtml_TextLanguage(ctx), &start, month));
      text += " " + start;
    }
  }
  *out = std::move(text);
  return STATUS_OK;
}

Status GKhtml_StatMissingValues(HtmlRenderContext& ctx, std::string* out) {
  switch (ctx.mode) {
    // Three answers: 9243 when the missing mode is off, 9244 when it is on with the second flag
    // set, and 9245 otherwise.
    case RenderTableFile: {
      TableHandle table = ORBIS_NO_TABLE;
      GLOG_CHECK(ctx.viewModel->GetTableHandle(&table));
      std::int32_t enabled = 0;
      std::int32_t second = 0;
      GLOG_CHECK(GOrbis_GetMissingMode(table, &enabled, &second));
      return Text(ctx, enabled == 0 ? TextId{9243} : second != 0 ? TextId{9244} : TextId{9245}, out);
    }
    case RenderExtract: {
      if (ctx.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      std::int32_t enabled = 0;
      std::int32_t zero = 0;
      GLOG_CHECK(ctx.buildDefinition->GetMissingMode(&enabled, &zero));
      return Text(ctx, enabled != 0 ? kTextYes : kTextNo, out);
    }
    case RenderSourceField: {
      if (ctx.sourceField == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
      // Texts that mean a missing value in a data file, or a field data file that stores missing
      // values (every numeric field of an extract made with them).
      std::int32_t enabled = 0;
      std::int32_t zero = 0;
      // With no open source table, only the field's missing texts decide.
      if (ctx.sourceTable != ORBIS_NO_TABLE) GLOG_CHECK(GOrbis_GetMissingMode(ctx.sourceTable, &enabled, &zero));
      return Text(ctx, !ctx.sourceField->missingTexts.empty() || enabled != 0 ? kTextYes : kTextNo, out);
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// serial picks the serial id or stamp0, otherwise the process id or stamp1. Outside extract mode
// this reads the source table's extract info, so SelectSourceField must have opened that table.
Status Identifier(HtmlRenderContext& ctx, bool serial, std::string* out) {
  std::int32_t value = 0;
  if (ctx.mode == RenderExtract) {
    if (ctx.buildDefinition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    value = serial ? ctx.buildDefinition->GetSerialId() : ctx.buildDefinition->GetProcessId();
  } else {
    ExtractInfo info;
    GLOG_CHECK(GOrbis_GetExtractInfo(ctx.sourceTable, &info));
    value = serial ? info.stamp0 : info.stamp1;
  }
  *out = std::to_string(value);
  return STATUS_OK;
}

}  // namespace

// A bit absent from kStatistics, or whose row does not list the current mode, fails, so the
// caller's mask must fit the mode. Rows that read ctx.sourceTable need SelectSourceField to have
// run.
Status GKhtml_StatisticText(HtmlRenderContext& ctx, std::uint32_t bit, std::string* out) {
  if (ctx.viewModel == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const StatisticRow* row = nullptr;
  for (const StatisticRow& r : kStatistics) {
    if (r.bit == bit) row = &r;
  }
  if (row == nullptr || (row->modes & ModeBit(ctx.mode)) == 0) return GLOG_TRACE(STATUS_FAILURE);
  switch (bit) {
    case 0x0010:
      return GKhtml_StatFileDate(ctx, out);
    case 0x0800:
      return GKhtml_StatFileSize(ctx, out);
    case 0x0004:
      // Without a build definition the count shown is 0.
      return Number(ctx, ctx.buildDefinition == nullptr ? 0 : ctx.buildDefinition->GetSourceFieldCount(), out);
    case 0x0200:
      return GKhtml_StatRecordCount(ctx, out);
    case 0x0001:
      return GKhtml_StatCellCount(ctx, out);
    case 0x0020:
      return GKhtml_StatMapFile(ctx, out);
    case 0x2000:
      return GKhtml_StatTimeSeries(ctx, out);
    case 0x0040:
      return GKhtml_StatMissingValues(ctx, out);
    case 0x0100: {
      bool readOnly = false;
      GLOG_CHECK(ctx.viewModel->IsReadOnly(&readOnly));
      return Text(ctx, readOnly ? kTextYes : kTextNo, out);
    }
    case 0x0008: {
      std::int32_t items = 0;
      GLOG_CHECK(GOrbis_GetItemCount(ctx.sourceTable, 0, &items));
      return Number(ctx, static_cast<std::uint32_t>(items), out);
    }
    case 0x0002: {
      std::int32_t type = 0;
      GLOG_CHECK(GOrbis_GetDimensionType(ctx.sourceTable, 0, &type));
      GLOG_CHECK(GOrbis_FormatDimensionTypeText(type, GKhtml_TextLanguage(ctx), out));
      return STATUS_OK;
    }
    case 0x1000: {
      std::int32_t kind = 0;
      GLOG_CHECK(GOrbis_GetExtractKind(ctx.sourceTable, &kind));
      // Kinds 1 and 2 have their own texts; every other value shares the third.
      return Text(ctx, kind == 1 ? TextId{9279} : kind == 2 ? TextId{9280} : TextId{9281}, out);
    }
    case 0x0400:
      return Identifier(ctx, true, out);
    case 0x0080:
      return Identifier(ctx, false, out);
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// Bit 0x10 is the notes; every other bit belongs to the summary table. Example: 0x10 alone gives
// notes and no table, while 0x30 gives a table with a title row followed by the notes. The notes
// section appears when the notes are non-empty or showEmpty is set, and it then asks for a
// break-and-rule separator.
Status GKhtml_RenderSummary(HtmlRenderContext& ctx, GSummaryFilter& filter) {
  if (ctx.options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool showEmpty = false;
  GLOG_CHECK(ctx.options->GetShowEmpty(&showEmpty));
  std::uint32_t bits = 0;
  GLOG_CHECK(filter.GetSelectedAttributes(&bits));
  if (bits != 0 && bits != 0x10) {
    GLOG_CHECK(GKhtml_AddSeparator(ctx));
    GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextSummary));
    GLOG_CHECK(GKhtml_AddSummaryTable(ctx, showEmpty, bits));
  }
  if ((bits & 0x10) != 0) {
    std::string notes;
    GLOG_CHECK(GKhtml_GetSummaryText(ctx, 16, &notes));
    if (!notes.empty() || showEmpty) {
      GLOG_CHECK(GKhtml_AddSeparator(ctx));
      GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextNotes));
      if (!notes.empty()) GLOG_CHECK(GKhtml_NotesToBody(notes, ctx.body));
      ctx.separator = SeparatorBreakRule;
    }
  }
  return STATUS_OK;
}

// A plain two-column table, so each labelled row fills one row. Rows come in this order: title
// (0x20), folder (0x2000), file name (0x1000), then kSummaryTexts. Each added row asks for a rule
// separator; the title bit asks for one even when its row is skipped. The table is appended even
// if it has no rows.
Status GKhtml_AddSummaryTable(HtmlRenderContext& ctx, bool showEmpty, std::uint32_t bits) {
  if (ctx.options == nullptr || ctx.viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  HtmlTableRowPair table(&ctx);
  GLOG_CHECK(table.BeginTable(true));
  GLOG_CHECK(table.SetColumns(2));
  std::string text;
  if ((bits & 0x20) != 0) {
    // Table file mode takes the view's title; other modes use summary kind 32.
    if (ctx.mode == RenderTableFile) {
      GLOG_CHECK(ctx.viewModel->GetTableTitle(&text));
    } else {
      GLOG_CHECK(GKhtml_GetSummaryText(ctx, 32, &text));
    }
    if (!text.empty() || showEmpty) {
      bool linked = false;
      GLOG_CHECK(ctx.options->GetTitleLinked(&linked));
      if (linked) {
        std::string link;
        GLOG_CHECK(ctx.options->GetTitleLink(&link));
        GLOG_CHECK(table.AddLabelledLinkRow(TextId{9231}, text, link));
      } else {
        GLOG_CHECK(table.AddLabelledRow(TextId{9231}, text));
      }
    }
    ctx.separator = SeparatorRule;
  }
  // The source path is split once and serves both rows.
  if ((bits & (0x2000 | 0x1000)) != 0) {
    std::string folder;
    std::string name;
    GLOG_CHECK(GKhtml_GetSourceFileParts(ctx, &folder, &name));
    if ((bits & 0x2000) != 0 && (!folder.empty() || showEmpty)) {
      GLOG_CHECK(table.AddLabelledRow(TextId{9232}, folder));
      ctx.separator = SeparatorRule;
    }
    if ((bits & 0x1000) != 0 && (!name.empty() || showEmpty)) {
      GLOG_CHECK(table.AddLabelledRow(TextId{9233}, name));
      ctx.separator = SeparatorRule;
    }
  }
  for (const SummaryRow& row : kSummaryTexts) {
    if ((bits & row.bit) == 0) continue;
    GLOG_CHECK(GKhtml_GetSummaryText(ctx, row.kind, &text));
    if (text.empty() && !showEmpty) continue;
    GLOG_CHECK(table.AddLabelledRow(row.label, text));
    ctx.separator = SeparatorRule;
  }
  GLOG_CHECK(table.AppendToBody(ctx.body));
  return STATUS_OK;
}

// With no file of its own, folder is empty and the file name is the kTextNoFileName text.
// Otherwise the path is split first, and both parts go through PathText.
Status GKhtml_GetSourceFileParts(HtmlRenderContext& ctx, std::string* folder, std::string* fileName) {
  if (folder == nullptr || fileName == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string path;
  bool exists = false;
  GLOG_CHECK(GKhtml_GetSourcePath(ctx, &path, &exists));
  if (!exists) {
    folder->clear();
    GLOG_CHECK(Text(ctx, kTextNoFileName, fileName));
    return STATUS_OK;
  }
  GLOG_CHECK(GFnutil_GetFileName(path, fileName));
  GLOG_CHECK(GFnutil_GetFolder(path, folder));
  *fileName = PathText(*fileName);
  *folder = PathText(*folder);
  return STATUS_OK;
}

// An empty mask adds nothing, not even a separator. Afterwards the section asks for a rule before
// whatever follows.
Status GKhtml_RenderStatistics(HtmlRenderContext& ctx, GStatisticsFilter& filter) {
  std::uint32_t bits = 0;
  GLOG_CHECK(filter.GetSelectedAttributes(&bits));
  if (bits == 0) return STATUS_OK;
  GLOG_CHECK(GKhtml_AddSeparator(ctx));
  GLOG_CHECK(GKhtml_AddHeadingById(ctx, kTextStatistics));
  GLOG_CHECK(GKhtml_AddStatisticsTable(ctx, bits));
  ctx.separator = SeparatorRule;
  return STATUS_OK;
}

// Rows follow kStatistics order, not bit order. A failing GKhtml_StatisticText, including one for
// a bit not valid in this mode, ends the call before the table is appended.
Status GKhtml_AddStatisticsTable(HtmlRenderContext& ctx, std::uint32_t bits) {
  HtmlTableRowPair table(&ctx);
  GLOG_CHECK(table.BeginTable(true));
  GLOG_CHECK(table.SetColumns(2));
  std::string value;
  for (const StatisticRow& row : kStatistics) {
    if ((bits & row.bit) == 0) continue;
    GLOG_CHECK(GKhtml_StatisticText(ctx, row.bit, &value));
    GLOG_CHECK(table.AddLabelledRow(row.label, value));
  }
  GLOG_CHECK(table.AppendToBody(ctx.body));
  return STATUS_OK;
}

Status GKhtml_RenderFootnotes(HtmlRenderContext& ctx, GTableFileFilter& filter) {
  GFootnoteFilter footnotes;
  GLOG_CHECK(filter.GetFootnoteFilter(&footnotes));
  std::uint32_t bits = 0;
  GLOG_CHECK(footnotes.GetSelectedAttributes(&bits));
  if (bits == 0) return STATUS_OK;
  GLOG_CHECK(GKhtml_AddSeparator(ctx));
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

// The mode is set first, because BeginExtract, SelectSourceField and the statistic rows all check
// it. In parts, 4 selects the summary, 2 the statistics and 1 a single named field; 0 renders
// nothing.
Status GKhtml_RenderSourceFields(HtmlRenderContext& ctx, GExtractFilter& filter) {
  ctx.mode = RenderSourceField;
  GSourceFieldFilter fields;
  GLOG_CHECK(filter.GetSourceFieldFilter(&fields));
  std::uint32_t parts = 0;
  GLOG_CHECK(fields.GetSelectedParts(&parts));
  if (parts == 0) return STATUS_OK;
  GSummaryFilter summary;
  GStatisticsFilter statistics;
  if ((parts & 4) != 0) GLOG_CHECK(fields.GetSummaryFilter(&summary));
  if ((parts & 2) != 0) GLOG_CHECK(fields.GetStatisticsFilter(&statistics));
  // A single field skips BeginExtract; SelectSourceField obtains the build definition itself.
  if ((parts & 1) != 0) {
    std::string name;
    GLOG_CHECK(fields.GetFieldName(&name));
    GLOG_CHECK(GKhtml_RenderSourceField(ctx, name, parts, statistics, summary));
    return STATUS_OK;
  }
  // All field names are copied out first, then each field is selected and rendered in that order.
  GLOG_CHECK(ctx.BeginExtract());
  std::vector<std::string> names;
  try {
    for (std::int32_t i = 0; i < ctx.buildDefinition->GetSourceFieldCount(); ++i) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(ctx.buildDefinition->GetSourceField(i, &field));
      names.push_back(field->name);
    }
  }
  GLOG_CATCH_ALL
  for (const std::string& name : names) GLOG_CHECK(GKhtml_RenderSourceField(ctx, name, parts, statistics, summary));
  return STATUS_OK;
}

// Selecting the field closes the previous table and keeps the build definition. The summary comes
// before the statistics, and the field's table is closed at the end, while the build definition
// stays until EndExtract.
Status GKhtml_RenderSourceField(HtmlRenderContext& ctx, const std::string& name, std::uint32_t parts,
                                GStatisticsFilter& statistics, GSummaryFilter& summary) {
  GLOG_CHECK(ctx.SelectSourceField(name));
  if ((parts & 4) != 0) GLOG_CHECK(GKhtml_RenderSummary(ctx, summary));
  if ((parts & 2) != 0) GLOG_CHECK(GKhtml_RenderStatistics(ctx, statistics));
  GLOG_CHECK(ctx.CloseSourceTable());
  return STATUS_OK;
}
