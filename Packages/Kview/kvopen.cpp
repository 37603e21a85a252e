// Opening a view on its table, re-reading it, releasing it, and the view's languages.
#include <algorithm>

#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Nfile/nfile.h"
#include "Orbis/orbiscell.h"

// The table member is switched before opening because DetectMap and ReadStoredTimeSeriesSettings,
// reached from OpenOnTable, read the member rather than the handle argument. If opening or reading
// decimals fails, only the table is put back; the new language and whatever OpenOnTable already
// changed stay.
Status GViewModelImpl::AttachTable(TableHandle handle, LanguageNumber language) {
  const TableHandle previous = table;
  currentLanguage = language;
  table = handle;
  Status st = OpenOnTable(handle);
  if (st == STATUS_OK) st = ReadDecimals();
  if (st != STATUS_OK) {
    table = previous;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// The view has a map when the table links or embeds maps, it has a geographic dimension, and that
// dimension's map file exists and holds a map for it.
Status GViewModelImpl::DetectMap(bool* has) const {
  *has = false;
  // Each missing step ends with *has false and STATUS_OK: no maps in the table, no geographic
  // dimension, an empty path, or a map file that is absent or whose existence check fails.
  bool linked = false;
  bool embedded = false;
  GLOG_CHECK(GOrbis_HasMaps(table, &linked, &embedded));
  if (!linked && !embedded) return STATUS_OK;
  std::int32_t dimension = -1;
  bool found = false;
  GLOG_CHECK(FindGeographicDimension(&dimension, &found));
  if (!found) return STATUS_OK;
  std::string path;
  GLOG_CHECK(GOrbis_GetMapFilePath(table, dimension, &path, KVIEW_MAP_PATH_SIZE));
  bool exists = false;
  if (path.empty() || GNfile_Exists(path, &exists) != STATUS_OK || !exists) return STATUS_OK;
  TableHandle map = ORBIS_NO_TABLE;
  // The map file is closed even when the dimension query fails. The query's failure is reported
  // ahead of the close's, and only the embedded flag decides the answer.
  Status st = GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &map);
  if (st == STATUS_OK) {
    st = GOrbis_HasDimensionMaps(map, dimension, &linked, &embedded);
    if (st == STATUS_OK) *has = embedded;
    const Status closed = GOrbis_CloseTable(&map);
    if (st == STATUS_OK) st = closed;
  }
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

Status GViewModelImpl::OpenOnTable(TableHandle handle) {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(handle, &count));
  // A count outside 0..KVIEW_DIMENSIONS is refused before anything is stored. Map detection and
  // time-series settings look only at the last dimension's type, and with no dimensions neither
  // runs.
  if (count < 0 || count > KVIEW_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  dimensionCount = count;
  std::int32_t lastType = ORBIS_DIM_CODE;
  if (count > 0) {
    GLOG_CHECK(GOrbis_GetDimensionType(handle, count - 1, &lastType));
    GLOG_CHECK(DetectMap(&hasMap));
  }
  if (lastType == ORBIS_DIM_TIME_SERIES) GLOG_CHECK(ReadStoredTimeSeriesSettings());
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(handle, &languages));
  languageCount = static_cast<std::int32_t>(languages.size());
  std::int32_t fileType = 0;
  std::int32_t access = 0;
  GLOG_CHECK(KvEngine_GetFileType(handle, &fileType));
  GLOG_CHECK(GOrbis_GetAccessMode(handle, &access));
  vs.editing = 1;
  vs.fileType = fileType;
  // Only access mode 2 makes the view read-only; any other mode leaves it writable.
  vs.writable = access == 2 ? 0 : 1;
  vs.firstVisibleRow = 0;
  vs.firstVisibleColumn = 0;
  vs.rowsPainted = vs.fullRowsShown = vs.columnsPainted = vs.fullColumnsShown = 0;
  // Every dimension's layout is read even after one fails. The first failure is returned once the
  // loop ends, skipping everything after it.
  Status first = STATUS_OK;
  for (std::int32_t d = 0; d < count; ++d) {
    const Status st = ReadDimensionLayout(d);
    if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
  }
  if (first != STATUS_OK) return first;
  GLOG_CHECK(ReadStoredAxes());
  GLOG_CHECK(GOrbis_GetViewCellWidth(handle, &dataColumnWidth));
  vs.itemWindowTimer = 0;
  vs.mapMenu = nullptr;
  vs.mapBlocks.fill(nullptr);
  vs.mapWindows.fill(nullptr);
  vs.refreshPending = 0;
  // Label positions need the field lists read above and the language that AttachTable stored
  // beforehand.
  GLOG_CHECK(FindLabelFieldPositions(currentLanguage));
  return STATUS_OK;
}

// Kind and periodicity are set before the base or span. The base is applied only for the
// periodicity kind, and the span only for a moving average.
Status GViewModelImpl::ReadStoredTimeSeriesSettings() {
  GLOG_CHECK(GOrbis_GetPeriodicity(table, &tablePeriodicity));
  KvStoredTs ts;
  GLOG_CHECK(KvEngine_GetViewTs(table, &ts));
  GLOG_CHECK(tsCalc.SetKind(ts.kind));
  GLOG_CHECK(tsCalc.SetPeriodicity(ts.periodicity));
  if (ts.kind == GTSCALC_KIND_PERIODICITY) GLOG_CHECK(tsCalc.SetBase(ts.base));
  if (ts.kind == GTSCALC_KIND_MOVING_AVERAGE) GLOG_CHECK(tsCalc.SetSpan(static_cast<std::uint32_t>(ts.span)));
  GLOG_CHECK(tsCalc.SetStartMonth(ts.startMonth));
  return STATUS_OK;
}

Status GViewModelImpl::FindLabelFieldPositions(LanguageNumber language) {
  for (std::int32_t d = 0; d < dimensionCount; ++d) GLOG_CHECK(FindLabelFieldPosition(d, language));
  return STATUS_OK;
}

Status GViewModelImpl::FindLabelFieldPosition(std::int32_t d, LanguageNumber language) {
  const std::size_t i = KvAt(d);
  const std::int32_t label = labelFields[KvLanguageSlot(language)][i];
  // Reset first so every early return leaves 0: a negative label, a label past the field list, or
  // a label field tied to another language.
  labelPositions[i] = 0;
  if (label < 0 || KvAt(label) >= fields[i].size()) return STATUS_OK;
  LanguageNumber tied = 0;
  GLOG_CHECK(fields[i][KvAt(label)]->GetLanguage(&tied));
  if (tied != 0 && tied != language) return STATUS_OK;
  // The position counts the listable fields before the label. Example: label 3 with field 1
  // unlistable gives 2 if the label itself is listable, otherwise 0.
  std::int32_t before = 0;
  for (std::int32_t f = 0; f < label; ++f) {
    bool listable = false;
    GLOG_CHECK(IsFieldListable(d, f, language, &listable));
    if (listable) ++before;
  }
  bool listable = false;
  GLOG_CHECK(IsFieldListable(d, label, language, &listable));
  labelPositions[i] = listable ? before : 0;
  return STATUS_OK;
}

Status GViewModelImpl::ReadTableLayout(TableHandle handle) {
  GLOG_CHECK(RequireState());
  // Writable is set before opening. OpenOnTable then sets it from the handle, and
  // RefreshAccessMode reads it again from the table member.
  state->writable = 1;
  GLOG_CHECK(OpenOnTable(handle));
  GLOG_CHECK(RefreshAccessMode());
  return STATUS_OK;
}

Status GViewModelImpl::RefreshAccessMode() {
  GLOG_CHECK(RequireState());
  std::int32_t access = 0;
  GLOG_CHECK(GOrbis_GetAccessMode(table, &access));
  state->writable = access == 2 ? 0 : 1;
  return STATUS_OK;
}

Status GViewModelImpl::ReleaseTableData() {
  bool open = false;
  GLOG_CHECK(KvEngine_IsHandleOpen(table, &open));
  // Nothing is freed without view state or while the table handle is closed, and both cases still
  // return STATUS_OK.
  if (state) {
    if (open) {
      for (std::int32_t d = 0; d < dimensionCount; ++d) {
        GKview_FreeItemLists(state.get(), d);
        // Swapping with an empty vector gives the memory back, which clear would not.
        std::vector<std::int32_t>().swap(state->itemWindows[KvAt(d)].fieldOrder);
        std::vector<std::int32_t>().swap(state->itemWindows[KvAt(d)].shownFields);
      }
    }
  }
  return STATUS_OK;
}

Status GViewModelImpl::SetLanguage(LanguageNumber language) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(GOrbis_SetViewLanguage(table, language));
  // The language is read back, so currentLanguage holds what the table kept. Label positions and
  // each dimension's field list are then rebuilt for it.
  GLOG_CHECK(GOrbis_GetViewLanguage(table, &currentLanguage));
  GLOG_CHECK(FindLabelFieldPositions(currentLanguage));
  for (std::int32_t d = 0; d < dimensionCount; ++d) GLOG_CHECK(BuildFieldList(d));
  return STATUS_OK;
}

Status GViewModelImpl::GetNextLanguage(LanguageNumber* out) const {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  // A table with no languages counts as having language 0 only. The next language wraps: with
  // {1,3,5}, 3 gives 5 and 5 gives 1. A current language missing from the list fails.
  if (languages.empty()) languages.push_back(0);
  const auto it = std::find(languages.begin(), languages.end(), currentLanguage);
  if (it == languages.end()) return GLOG_TRACE(STATUS_FAILURE);
  *out = std::next(it) == languages.end() ? languages.front() : *std::next(it);
  return STATUS_OK;
}
