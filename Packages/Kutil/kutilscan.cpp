// The distinct-code scan.
#include "Kutil/kutilscan.h"

#include <unordered_set>

#include "Bld/bld.h"
#include "Bld/blddata.h"
#include "Bld/bldread.h"
#include "Blddef/blddef.h"
#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"

namespace {

// This dimension type is given to a dated field's table, and the scan then adds items by date
// instead of by code.
constexpr std::int32_t kTimeSeries = 2;
// This is the status of GOrbis_AddItem that alone gets the scan's own error text naming the code.
constexpr std::int32_t kBadCode = 5604;
constexpr std::size_t kDimensionNameRoom = 16;

// It is read only on cannot-write failures in GKutil_BuildFieldCodeTable; the setter replaces it
// outright.
GKutilAskCodeTablePath g_asker = nullptr;

// Carries the state shared by the reader callbacks through their void* context. The last code or
// day seen lets runs of equal values in consecutive records skip every lookup.
struct Scan {
  GBuildDefinition* def = nullptr;
  const SourceFieldEntry* field = nullptr;
  TableHandle table = ORBIS_NO_TABLE;
  bool time = false;
  std::int32_t periodicity = 0;
  std::string dimensionName;
  // Holds the codes already added, so a code met again later is not added twice. Dated scans use
  // the table's own date lookup instead.
  std::unordered_set<std::string> seen;
  std::string lastCode;
  bool haveLast = false;
  JulianDay lastDay = 0;
};

// Runs when the data file opens. The reported record length must hold every field, and it is
// written into the definition, where it stays even if the scan fails later.
Status OnScanOpened(std::uint32_t count, std::uint32_t recordLength, void* context) {
  (void)count;
  auto* scan = static_cast<Scan*>(context);
  GLOG_CHECK(GBld_CheckFieldsFitRecord(*scan->def, false, static_cast<std::int32_t>(recordLength)));
  scan->def->recordLength = static_cast<std::int32_t>(recordLength);
  return STATUS_OK;
}

Status GBld_CollectCode(const char* record, std::uint32_t dataLength, void* context) {
  auto* scan = static_cast<Scan*>(context);
  const SourceFieldEntry& f = *scan->field;
  std::string raw;
  // A field starting past the data gives an empty raw text, and one running over the end is
  // clipped there.
  if (f.start >= 0 && static_cast<std::uint32_t>(f.start) < dataLength) {
    raw.assign(record + f.start, std::min<std::uint32_t>(static_cast<std::uint32_t>(f.length),
                                                         dataLength - static_cast<std::uint32_t>(f.start)));
  }
  std::string code;
  GLOG_CHECK(GBld_FieldCodeText(raw, f.dataType, f.decimals, false, scan->dimensionName, &code));
  if (scan->time) {
    JulianDay day = 0;
    GLOG_CHECK(GJdate_ParseDate(scan->periodicity, code, f.dateFormat, GLANG_ENGLISH, &day));
    // An earlier date seen again is found by GOrbis_FindItemByDate and not added twice. Dates are
    // added in data order and sorted after a successful read.
    if (scan->haveLast && day == scan->lastDay) return STATUS_OK;
    std::int32_t item = 0;
    bool found = false;
    GLOG_CHECK(GOrbis_FindItemByDate(scan->table, 0, day, &item, &found));
    if (!found) GLOG_CHECK(GOrbis_AddDateItem(scan->table, 0, day, &item));
    scan->lastDay = day;
    scan->haveLast = true;
    return STATUS_OK;
  }
  if (scan->haveLast && code == scan->lastCode) return STATUS_OK;
  if (scan->seen.find(code) == scan->seen.end()) {
    std::int32_t item = 0;
    const Status st = GOrbis_AddItem(scan->table, 0, code, &item);
    // For kBadCode, the pending error text names the offending code before the status is returned
    // from the callback.
    if (st == kBadCode) {
      (void)GLangm_SetErrorText(GKUTIL_TEXT_SCAN_BAD_CODE, st, code);
      return GLOG_TRACE(st);
    }
    GLOG_CHECK(st);
    // The code is recorded only after its item was added, so a failed add never marks it as
    // present.
    scan->seen.insert(code);
  }
  scan->lastCode = code;
  scan->haveLast = true;
  return STATUS_OK;
}

// The table's texts and its dimension: a time series for a dated field, named after the field.
Status GBld_SetUpScanTable(Scan* scan) {
  const SourceFieldEntry& f = *scan->field;
  std::int32_t languages = 0;
  if (f.texts != nullptr) GLOG_CHECK(f.texts->GetLanguageCount(&languages));
  if (languages > 0) GLOG_CHECK(GOrbisu_SetTableSummary(scan->table, 0xFFFFFFFFu, *f.texts));
  if (f.fieldKind == GBLDDEF_KIND_DATED || (f.fieldKind == GBLDDEF_KIND_NONE && f.dataType == GDT_DATE)) {
    GLOG_CHECK(GOrbis_SetDimensionType(scan->table, 0, kTimeSeries, f.periodicity));
    scan->time = true;
    scan->periodicity = f.periodicity;
  }
  // A 20-character stored name keeps its first 16, less trailing blanks. The same name also goes
  // to GBld_FieldCodeText for every record.
  std::string name = f.name.substr(0, kDimensionNameRoom);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  scan->dimensionName = name;
  if (!name.empty()) GLOG_CHECK(GOrbis_SetDimensionName(scan->table, 0, 0, name));
  return STATUS_OK;
}

// The new table becomes the field's code table: its work table when it has a code file, else its
// code file.
void SetCodeTablePath(SourceFieldEntry* field, const std::string& path) {
  // A field with a code file keeps it, and the scan table becomes its work file; a different older
  // work file is deleted first.
  if (field->hasCodeFile && !field->codeFile.empty()) {
    if (!field->workFile.empty() && field->workFile != path) (void)GNfile_Delete(field->workFile);
    field->workFile = path;
  } else {
    field->codeFile = path;
    field->hasCodeFile = true;
  }
}

}  // namespace

void GKutil_SetCodeTablePathAsker(GKutilAskCodeTablePath asker) { g_asker = asker; }

Status BuildDimensionItemsFromInput(GJobStatusBase* progress, GBuildDefinition* definition,
                                    const std::string& fieldName, const std::string& tablePath) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition->FindField(fieldName, &index, &kind, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  // A found entry that is not a source field gives OK without creating a file.
  if (kind != GBLDDEF_SOURCE_FIELD) return STATUS_OK;
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(definition->GetSourceField(index, &field));
  Scan scan;
  scan.def = definition;
  scan.field = field;
  Status st = GOrbis_CreateTableWithoutData(tablePath, &scan.table, ORBIS_FORMAT_LONG);
  if (st != STATUS_OK) {
    (void)GLangm_SetErrorText(GKUTIL_TEXT_SCAN_CANNOT_CREATE, STATUS_BLD_CANNOT_WRITE, tablePath);
    return GLOG_TRACE(STATUS_BLD_CANNOT_WRITE);
  }
  st = GBld_SetUpScanTable(&scan);
  if (st == STATUS_OK) {
    st = GBld_ReadDataRecords(definition->sourceDataPath, definition->readerName, definition->recordLengthMode,
                              definition->recordLength, OnScanOpened, GBld_CollectCode, definition, &scan, progress);
  }
  if (st == STATUS_OK && scan.time) st = GOrbisu_SortTimeSeriesItems(scan.table);
  if (st == STATUS_OK) {
    st = GOrbis_CloseTable(&scan.table);
    // The path is set only after a successful close, so a failed scan leaves the field's settings
    // untouched.
    if (st == STATUS_OK) SetCodeTablePath(field, tablePath);
  }
  if (st != STATUS_OK) {
    // A half-filled code list would pass for the field's codes: it goes.
    if (scan.table != ORBIS_NO_TABLE) (void)GOrbis_CloseAndDeleteTable(&scan.table);
    else (void)GNfile_Delete(tablePath);
  }
  return st;
}

Status GKutil_BuildFieldCodeTable(GBuildDefinition* definition, const std::string& fieldName, std::string* tablePath) {
  if (definition == nullptr || tablePath == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition->FindField(fieldName, &index, &kind, &found));
  if (!found || kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
  std::string path;
  // A folder that takes no new file is asked about as a table that cannot be created there.
  Status st = GBld_MakeWorkFileName(definition->sourceDataPath, fieldName, &path, false);
  for (;;) {
    if (st == STATUS_OK) {
      bool exists = false;
      // A leftover file at the path is deleted so the scan creates its table anew.
      GLOG_CHECK(GNfile_Exists(path, &exists));
      if (exists) GLOG_CHECK(GNfile_Delete(path));
      st = BuildDimensionItemsFromInput(nullptr, definition, fieldName, path);
    }
    // Only a cannot-write failure is retried, and only with an asker and a non-empty path. Every
    // other status, including a failure of GBld_MakeWorkFileName, is returned as is.
    if (st != STATUS_BLD_CANNOT_WRITE || g_asker == nullptr || path.empty()) {
      if (st == STATUS_OK) *tablePath = path;
      return st;
    }
    // The failure is answered by the question: its trail goes.
    (void)GLog_Clear();
    std::string chosen;
    const Status asked = g_asker(path, &chosen);
    // The asker's status comes back as given, such as Cancel. Otherwise the loop tries the chosen
    // path, repeating while the chosen paths keep failing to be written.
    if (asked != STATUS_OK) return asked;
    path = chosen;
    st = STATUS_OK;
  }
}
