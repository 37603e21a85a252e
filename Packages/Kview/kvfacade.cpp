// The facade's operations: each checks that the view has its implementation and forwards, or does
// the small work itself.
#include <algorithm>

#include "Group/group.h"
#include "Jdate/jdate.h"
#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbismerge.h"
#include "Orbis/orbissort.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"

// Every operation answers 5000 without an implementation; a failure is traced again here.
#define KV_IMPL()                                          \
  do {                                                     \
    if (!impl_) return GLOG_TRACE(STATUS_FAILURE);         \
  } while (0)
// Like KV_IMPL, and also fails when the implementation holds no view state. Use it before any
// access to impl_->state.
#define KV_STATE()                                         \
  do {                                                     \
    KV_IMPL();                                             \
    if (!impl_->state) return GLOG_TRACE(STATUS_FAILURE);  \
  } while (0)
// Evaluates expr once and returns from the enclosing function. STATUS_OK is returned as is; any
// other status is traced, then returned.
#define KV_RET(expr)                                        \
  do {                                                      \
    const Status kv_st_ = (expr);                           \
    return kv_st_ == STATUS_OK ? STATUS_OK : GLOG_TRACE(kv_st_); \
  } while (0)
// Checks only the implementation, not the view state, and returns whatever the implementation's
// call returns. The call's arguments are evaluated after the check, so they may read impl_.
#define KV_FWD(call) \
  do {               \
    KV_IMPL();       \
    KV_RET(impl_->call); \
  } while (0)

namespace {
// Packs the three filter flags of the public calls into the KvFilter that the implementation's
// field queries take.
KvFilter Filter(bool hidden, bool notLabel, bool otherLanguages) { return KvFilter{hidden, notLabel, otherLanguages}; }

// The text of the dimension's n-th field (under the filter, in the view's language) for the item at
// a position of one of the view's item lists.
using KvItemAt = Status (GViewModelImpl::*)(std::int32_t, std::int32_t, std::int32_t*) const;
// The item list is passed as a member pointer, so visible and selected positions share one path:
// check the dimension, find the n-th filtered field in the current language, map the position to
// an item, then read the text. A missing n-th field fails.
Status NthFieldTextAt(const GViewModelImpl& impl, KvItemAt itemAt, std::int32_t dimension, std::int32_t n,
                      std::int32_t position, KvFilter filter, std::string* out) {
  GLOG_CHECK(impl.CheckDimension(dimension));
  std::int32_t field = 0;
  bool found = false;
  GLOG_CHECK(impl.GetNthFieldIndex(dimension, n, impl.currentLanguage, filter, &field, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t item = 0;
  GLOG_CHECK((impl.*itemAt)(dimension, position, &item));
  GLOG_CHECK(impl.GetItemFieldText(dimension, field, item, out));
  return STATUS_OK;
}
}  // namespace

// --- Life and attachment ---

Status GViewModel::AttachTable(TableHandle table) {
  // Needs view state, because the owner back-pointer is written into it after attaching. The view
  // starts in the language stored with the table's view.
  KV_STATE();
  LanguageNumber language = 0;
  GLOG_CHECK(GOrbis_GetViewLanguage(table, &language));
  GLOG_CHECK(impl_->AttachTable(table, language));
  impl_->state->owner = this;
  return STATUS_OK;
}

// state->owner is written after the layout read, so the read must leave a view state in place.
Status GViewModel::ReadTableLayout(TableHandle table) {
  KV_IMPL();
  GLOG_CHECK(impl_->ReadTableLayout(table));
  impl_->state->owner = this;
  return STATUS_OK;
}

Status GViewModel::ReloadView() {
  KV_IMPL();
  // The handle is saved before Close and Init, because the view reattaches to this same table
  // afterwards.
  const TableHandle table = impl_->table;
  GLOG_CHECK(impl_->Close());
  GLOG_CHECK(impl_->Init());
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  // Reattaches in the first language of the table's list, or in language 0 when the list is empty.
  GLOG_CHECK(impl_->AttachTable(table, languages.empty() ? 0 : languages.front()));
  // With no current dimension, the second-to-last dimension becomes current, clamped at 0: four
  // dimensions give 2, one dimension gives 0.
  if (impl_->currentDimension == -1 && impl_->dimensionCount > 0)
    GLOG_CHECK(impl_->SetCurrentDimension(std::max(0, impl_->dimensionCount - 2)));
  impl_->state->owner = this;
  return STATUS_OK;
}

Status GViewModel::MergeTableFile(const std::string& path) {
  KV_STATE();
  TableHandle table = impl_->table;
  const Status merged = GOrbis_MergeTable(&table, path, 1);
  // The merge reopens the table, under the lowest free handle: the view goes on with the handle it
  // names now, not the closed one (which another table may take next).
  impl_->table = table;
  // The merge status is checked only after the handle is stored, so even a failed merge leaves
  // impl_->table naming the handle the engine returned.
  GLOG_CHECK(merged);
  // Old table data is released before the view is rebuilt on the reopened handle. The commit comes
  // last, after owner is set.
  GLOG_CHECK(impl_->ReleaseTableData());
  GLOG_CHECK(impl_->OpenOnTable(table));
  impl_->state->owner = this;
  GLOG_CHECK(GOrbis_CommitTable(impl_->table));
  return STATUS_OK;
}

Status GViewModel::ReleaseTableData() { KV_FWD(ReleaseTableData()); }
Status GViewModel::RefreshAccessMode() { KV_FWD(RefreshAccessMode()); }

Status GViewModel::Close() { KV_FWD(Close()); }

// Returns a pointer into the implementation's view state. The state stays held by impl_->state,
// not by the caller.
Status GViewModel::GetViewState(ViewState** out) const {
  KV_STATE();
  *out = impl_->state.get();
  return STATUS_OK;
}

Status GViewModel::GetViewStateHandle(ViewStateHandle* out) const {
  KV_STATE();
  out->block = impl_->state.get();
  return STATUS_OK;
}

Status GViewModel::GetViewWindow(GKviewWindow** out) const {
  KV_IMPL();
  *out = impl_->viewWindow;
  return STATUS_OK;
}

Status GViewModel::SetViewWindow(GKviewWindow* window) {
  KV_IMPL();
  impl_->viewWindow = window;
  return STATUS_OK;
}

Status GViewModel::GetTableHandle(TableHandle* out) const {
  KV_IMPL();
  *out = impl_->table;
  return STATUS_OK;
}

Status GViewModel::GetTableStateFlag(std::uint8_t* out) const {
  KV_IMPL();
  *out = impl_->tableStateFlag;
  return STATUS_OK;
}

Status GViewModel::SetTableStateFlag(std::uint8_t flag) {
  KV_IMPL();
  impl_->tableStateFlag = flag;
  return STATUS_OK;
}

// --- Table information ---

Status GViewModel::GetTableSummary(std::uint32_t kinds, GMultiLangText* summary) const {
  KV_IMPL();
  KV_RET(GOrbisu_GetTableSummary(impl_->table, kinds, summary));
}

Status GViewModel::GetTablePath(std::string* out) const {
  KV_IMPL();
  KV_RET(KvEngine_GetTablePath(impl_->table, out));
}

Status GViewModel::GetTableTitle(std::string* out) const {
  KV_IMPL();
  // The title is read in the view's current language.
  KV_RET(GOrbis_GetTableTitle(impl_->table, impl_->currentLanguage, out, 255));
}

Status GViewModel::GetTableAuthor(std::string* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetTableAuthor(impl_->table, impl_->currentLanguage, out));
}

Status GViewModel::GetFormatVersion(std::int32_t* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetFormatVersion(impl_->table, out));
}

Status GViewModel::GetFileType(std::int32_t* out) const {
  // Answers from the view state, not from the engine.
  KV_STATE();
  *out = impl_->state->fileType;
  return STATUS_OK;
}

Status GViewModel::IsReadOnly(bool* out) const {
  // Read-only means the state's writable field is 0; any nonzero value counts as writable.
  KV_STATE();
  *out = impl_->state->writable == 0;
  return STATUS_OK;
}

Status GViewModel::HasNoData(bool* out) const { KV_IMPL(); KV_RET(GOrbis_HasNoData(impl_->table, out)); }
Status GViewModel::GetMissingCalcFlag(std::int32_t* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetMissingCalcFlag(impl_->table, out));
}
Status GViewModel::SetMissingCalcFlag(std::int32_t flag) {
  KV_IMPL();
  KV_RET(GOrbis_SetMissingCalcFlag(impl_->table, flag));
}

Status GViewModel::GetDefaultDecimals(std::int32_t* out) const {
  KV_IMPL();
  *out = impl_->defaultDecimals & 0xFF;
  return STATUS_OK;
}

Status GViewModel::GetItemDecimals(bool* has, std::int32_t* dimension, std::vector<std::uint8_t>* out) const {
  KV_IMPL();
  *has = impl_->decimalsDimension >= 0;
  if (!*has) return STATUS_OK;
  *dimension = impl_->decimalsDimension;
  // Any exception from copying the vector is handled by GLOG_CATCH_ALL instead of leaving through
  // the Status interface.
  try {
    *out = impl_->itemDecimals;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GViewModel::GetVisibleItemDecimals(bool* has, std::int32_t* dimension, std::vector<std::uint8_t>* append) const {
  KV_STATE();
  *has = impl_->decimalsDimension >= 0;
  if (!*has) return STATUS_OK;
  // Appends one decimals byte per visible item of the decimals dimension, in visible order,
  // without clearing append first: 3 visible items add 3 bytes.
  const std::int32_t d = impl_->decimalsDimension;
  *dimension = d;
  for (std::int32_t v = 0; v < impl_->state->display[KvAt(d)].visibleCount; ++v) {
    std::int32_t item = 0;
    std::uint8_t decimals = 0;
    // Each visible position is first mapped to an item number, because DecimalsOf takes an item.
    GLOG_CHECK(impl_->GetVisibleItemIndex(d, v, &item));
    GLOG_CHECK(impl_->DecimalsOf(item, &decimals));
    try {
      append->push_back(decimals);
    }
    GLOG_CATCH_ALL
  }
  return STATUS_OK;
}

Status GViewModel::HasMap(bool* out) const {
  KV_IMPL();
  *out = impl_->hasMap;
  return STATUS_OK;
}

Status GViewModel::GetMapField(std::int32_t dimension, std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(GOrbis_GetMapLinkField(impl_->table, dimension, out));
}

Status GViewModel::GetMapFilePath(std::int32_t dimension, std::string* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(GOrbis_GetMapFilePath(impl_->table, dimension, out, KVIEW_MAP_PATH_SIZE));
}

Status GViewModel::FindGeographicDimension(std::int32_t* out) const {
  KV_IMPL();
  bool found = false;
  GLOG_CHECK(impl_->FindGeographicDimension(out, &found));
  // A table without a geographic dimension is reported as the traced error KVIEW_NO_GEOGRAPHIC,
  // not as a false flag.
  if (!found) return GLOG_TRACE(KVIEW_NO_GEOGRAPHIC);
  return STATUS_OK;
}

// --- Languages ---

Status GViewModel::GetCurrentLanguage(LanguageNumber* out) const {
  KV_IMPL();
  *out = impl_->currentLanguage;
  return STATUS_OK;
}

Status GViewModel::SetLanguage(LanguageNumber language) { KV_FWD(SetLanguage(language)); }

Status GViewModel::SwitchLanguage(LanguageNumber language) {
  KV_IMPL();
  // Switching to the current language, or to one the table lacks, changes nothing and still
  // answers STATUS_OK.
  if (language == impl_->currentLanguage) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(HasLanguage(language, &has));
  if (!has) return STATUS_OK;
  GLOG_CHECK(SetLanguage(language));
  return STATUS_OK;
}

Status GViewModel::GetLanguageCount(std::int32_t* out) const {
  KV_IMPL();
  std::vector<LanguageNumber> languages;
  // Counted from the engine's list on each call, so language 0 is left out. HasLanguages reads the
  // cached languageCount instead.
  GLOG_CHECK(KvEngine_GetLanguages(impl_->table, &languages));
  *out = static_cast<std::int32_t>(languages.size());
  return STATUS_OK;
}

Status GViewModel::HasLanguage(LanguageNumber language, bool* out) const {
  KV_IMPL();
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(impl_->table, &languages));
  *out = std::find(languages.begin(), languages.end(), language) != languages.end();
  return STATUS_OK;
}

Status GViewModel::HasLanguages(bool* out) const {
  KV_IMPL();
  *out = impl_->languageCount > 0;
  return STATUS_OK;
}

Status GViewModel::GetNextLanguage(LanguageNumber* out) const { KV_FWD(GetNextLanguage(out)); }

Status GViewModel::AddLanguage(LanguageNumber language) {
  KV_IMPL();
  GLOG_CHECK(GOrbis_AddLanguage(impl_->table, language));
  // The cached count is refreshed from the engine after every add. A view with no current language
  // (0) takes the new language as current.
  GLOG_CHECK(GOrbis_GetLanguageCount(impl_->table, &impl_->languageCount));
  if (impl_->currentLanguage == 0) impl_->currentLanguage = language;
  return STATUS_OK;
}

Status GViewModel::DeleteLanguage(LanguageNumber language) {
  KV_IMPL();
  GLOG_CHECK(GOrbis_DeleteLanguage(impl_->table, language));
  GLOG_CHECK(GOrbis_GetLanguageCount(impl_->table, &impl_->languageCount));
  // If the current language was deleted, the view falls back to the engine's first language.
  if (impl_->currentLanguage == language) GLOG_CHECK(GOrbis_GetFirstLanguage(impl_->table, &impl_->currentLanguage));
  // The field lists of all dimensions are rebuilt after the deletion.
  for (std::int32_t d = 0; d < impl_->dimensionCount; ++d) GLOG_CHECK(impl_->RelistFields(d));
  return STATUS_OK;
}

// --- Dimension names and places ---

Status GViewModel::GetDimensionCount(std::int32_t* out) const {
  KV_IMPL();
  *out = impl_->dimensionCount;
  return STATUS_OK;
}

Status GViewModel::GetDimensionName(std::int32_t dimension, std::string* out) const {
  // Uses the view's current language; GetDimensionNameIn takes the language explicitly.
  KV_FWD(GetDimensionNameIn(dimension, impl_->currentLanguage, out));
}
Status GViewModel::GetDimensionNameIn(std::int32_t dimension, LanguageNumber language, std::string* out) const {
  KV_FWD(GetDimensionNameIn(dimension, language, out));
}
Status GViewModel::GetDimensionDescription(std::int32_t dimension, std::string* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetDimensionDescription(impl_->table, dimension, impl_->currentLanguage, out, 49));
}
Status GViewModel::GetDimensionDescriptionIn(std::int32_t dimension, LanguageNumber language,
                                             std::string* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetDimensionDescription(impl_->table, dimension, language, out, 49));
}
Status GViewModel::GetDimensionType(std::int32_t dimension, std::int32_t* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetDimensionType(impl_->table, dimension, out));
}
Status GViewModel::HasTimeSeriesDimension(bool* out) const {
  KV_IMPL();
  KV_RET(GOrbis_HasTimeSeries(impl_->table, out));
}
// The name is matched against the dimension names in every language of the table, not only the
// current one.
Status GViewModel::FindDimensionByName(std::string_view name, bool* found, std::int32_t* dimension) const {
  KV_IMPL();
  KV_RET(GOrbis_FindDimensionInAnyLanguage(impl_->table, name, found, dimension));
}
Status GViewModel::FindDimensionPlace(std::int32_t dimension, std::int32_t* axis, std::int32_t* position) const {
  KV_FWD(FindDimensionPlace(dimension, axis, position));
}

Status GViewModel::GetAxisDimension(std::int32_t axis, std::int32_t position, std::int32_t* out) const {
  // Dispatches on the axis, and an unknown axis fails. Page positions are served by
  // GetOtherDimension.
  switch (axis) {
    case KVIEW_AXIS_ROWS: return GetRowDimension(position, out);
    case KVIEW_AXIS_COLUMNS: return GetColumnDimension(position, out);
    case KVIEW_AXIS_PAGES: return GetOtherDimension(position, out);
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GViewModel::GetRowDimension(std::int32_t position, std::int32_t* out) const {
  KV_STATE();
  // position indexes the row axis, so 0 is the first row dimension, and it must stay below
  // rowCount.
  if (position < 0 || position >= impl_->state->rowCount) return GLOG_TRACE(STATUS_FAILURE);
  *out = impl_->state->rows[KvAt(position)];
  return STATUS_OK;
}

Status GViewModel::GetColumnDimension(std::int32_t position, std::int32_t* out) const {
  KV_STATE();
  if (position < 0 || position >= impl_->state->columnCount) return GLOG_TRACE(STATUS_FAILURE);
  *out = impl_->state->columns[KvAt(position)];
  return STATUS_OK;
}

Status GViewModel::GetOtherDimension(std::int32_t position, std::int32_t* out) const {
  KV_STATE();
  std::int32_t pages = 0;
  // The page count is derived rather than stored, so the bound follows dimensionCount minus the
  // row and column dimensions.
  GLOG_CHECK(GetOtherDimensionCount(&pages));
  if (position < 0 || position >= pages) return GLOG_TRACE(STATUS_FAILURE);
  *out = impl_->state->pages[KvAt(position)];
  return STATUS_OK;
}

Status GViewModel::GetRowDimensionCount(std::int32_t* out) const {
  KV_STATE();
  *out = impl_->state->rowCount;
  return STATUS_OK;
}

Status GViewModel::GetColumnDimensionCount(std::int32_t* out) const {
  KV_STATE();
  *out = impl_->state->columnCount;
  return STATUS_OK;
}

Status GViewModel::GetOtherDimensionCount(std::int32_t* out) const {
  KV_STATE();
  *out = impl_->dimensionCount - impl_->state->rowCount - impl_->state->columnCount;
  return STATUS_OK;
}

Status GViewModel::GetCurrentDimension(std::int32_t* out) const {
  KV_STATE();
  *out = impl_->currentDimension;
  return STATUS_OK;
}

Status GViewModel::GetCurrentDimensionIfAny(std::int32_t* out, bool* has) const {
  // A currentDimension of -1 means none, so has is false in that case.
  KV_STATE();
  *out = impl_->currentDimension;
  *has = impl_->currentDimension != -1;
  return STATUS_OK;
}

Status GViewModel::GetCurrentDimensionPlace(std::int32_t* axis, std::int32_t* position) const {
  // Needs only the implementation. The place comes from currentAxis and currentPosition, which
  // MoveCurrentDimension and MoveDimension keep up to date.
  KV_IMPL();
  *axis = impl_->currentAxis;
  *position = impl_->currentPosition;
  return STATUS_OK;
}

// --- Dimension changes and axes ---

Status GViewModel::AddDimension(std::int32_t axis, std::int32_t position, std::string_view name,
                                std::string_view description, std::int32_t type, std::int32_t flags,
                                std::int32_t periodicity) {
  KV_FWD(AddDimension(axis, position, name, description, type, flags, periodicity));
}

Status GViewModel::InsertDimension(std::int32_t position, std::string_view name, std::string_view description,
                                   std::int32_t type, std::int32_t flags, std::int32_t periodicity) {
  KV_STATE();
  GLOG_CHECK(impl_->InsertDimension(position, name, description, type, flags, periodicity));
  ViewState& vs = *impl_->state;
  // After the insert, the newest page slot is the last one: with 4 dimensions, 1 row and 1 column
  // it is slot 1, and it receives position as its dimension.
  const std::int32_t slot = impl_->dimensionCount - vs.rowCount - vs.columnCount - 1;
  // Slots outside 0..KVIEW_DIMENSIONS-1 are skipped, so pages is never written out of range.
  if (slot >= 0 && slot < KVIEW_DIMENSIONS) vs.pages[KvAt(slot)] = position;
  return STATUS_OK;
}

Status GViewModel::DeleteDimension(std::int32_t dimension) { KV_FWD(DeleteDimension(dimension)); }
Status GViewModel::SetDimensionType(std::int32_t dimension, std::int32_t type, std::int32_t periodicity) {
  KV_FWD(SetDimensionType(dimension, type, periodicity));
}
Status GViewModel::ResetDimensionDisplay(std::int32_t dimension) { KV_FWD(ResetDimensionDisplay(dimension)); }
Status GViewModel::AllocateItemLists(std::int32_t dimension) { KV_FWD(AllocateItemLists(dimension)); }
Status GViewModel::SetCurrentDimension(std::int32_t dimension) { KV_FWD(SetCurrentDimension(dimension)); }

Status GViewModel::MoveCurrentDimension(std::int32_t axis, std::int32_t position, bool insert) {
  KV_IMPL();
  // The current dimension's new place is simply the requested axis and position.
  GLOG_CHECK(impl_->MoveDimension(impl_->currentDimension, axis, position, insert));
  impl_->currentAxis = axis;
  impl_->currentPosition = position;
  return STATUS_OK;
}

Status GViewModel::MoveDimension(std::int32_t dimension, std::int32_t axis, std::int32_t position, bool insert) {
  KV_IMPL();
  GLOG_CHECK(impl_->MoveDimension(dimension, axis, position, insert));
  // Moving any dimension may shift the current one, so its place is looked up again afterwards.
  GLOG_CHECK(impl_->FindDimensionPlace(impl_->currentDimension, &impl_->currentAxis, &impl_->currentPosition));
  return STATUS_OK;
}

// --- Item order, visibility and current items ---

Status GViewModel::GetVisibleItemCount(std::int32_t dimension, std::int32_t* out) const {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->state->display[KvAt(dimension)].visibleCount;
  return STATUS_OK;
}

Status GViewModel::HasEmptyDimension(bool* out) const {
  *out = true;
  // out was set to true before this check, so a view without state reports true along with the
  // failure.
  KV_STATE();
  // No dimensions at all counts as empty; otherwise a single dimension with zero visible items is
  // enough.
  bool empty = impl_->dimensionCount == 0;
  for (std::int32_t d = 0; d < impl_->dimensionCount; ++d)
    empty = empty || impl_->state->display[KvAt(d)].visibleCount == 0;
  *out = empty;
  return STATUS_OK;
}

Status GViewModel::GetVisibleItemIndex(std::int32_t dimension, std::int32_t position, std::int32_t* out) const {
  KV_FWD(GetVisibleItemIndex(dimension, position, out));
}

Status GViewModel::GetCurrentItem(std::int32_t dimension, std::int32_t* out, bool* has) const {
  KV_STATE();
  // currentItem is a position in the visible list, and -1 when there is none.
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->state->display[KvAt(dimension)].currentItem;
  *has = *out != -1;
  return STATUS_OK;
}

Status GViewModel::GetCurrentItemChecked(std::int32_t dimension, std::int32_t* out) const {
  bool has = false;
  GLOG_CHECK(GetCurrentItem(dimension, out, &has));
  // Turns a missing current item into a failure for callers that need one.
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GViewModel::GetCurrentItemIndex(std::int32_t dimension, std::int32_t* out) const {
  std::int32_t position = 0;
  GLOG_CHECK(GetCurrentItemChecked(dimension, &position));
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  // The current visible position is mapped to an item number, and a negative number is refused.
  if (item < 0) return GLOG_TRACE(STATUS_FAILURE);
  *out = item;
  return STATUS_OK;
}

Status GViewModel::SetCurrentItem(std::int32_t dimension, std::int32_t position) {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // Only positions 0 to visibleCount-1 are accepted; -1 is refused here, unlike in
  // StoreCurrentItem.
  if (position < 0 || position >= impl_->state->display[KvAt(dimension)].visibleCount)
    return GLOG_TRACE(STATUS_FAILURE);
  KV_RET(impl_->SetCurrentItem(dimension, position));
}

// Both step the current item by one position, +1 forward and -1 back, through the implementation's
// StepItem.
Status GViewModel::NextItem(std::int32_t dimension) { KV_FWD(StepItem(dimension, 1)); }
Status GViewModel::PreviousItem(std::int32_t dimension) { KV_FWD(StepItem(dimension, -1)); }
Status GViewModel::ShowAllItems(std::int32_t dimension) { KV_FWD(ShowAllItems(dimension)); }
Status GViewModel::HideAllItems(std::int32_t dimension) { KV_FWD(HideAllItems(dimension)); }
// Both act on the whole range of dimensions, 0 to dimensionCount-1.
Status GViewModel::HideSelectedItems() { KV_FWD(HideSelectedItems(0, impl_->dimensionCount)); }
Status GViewModel::ShowSelectedOnly() { KV_FWD(ShowSelectedOnly(0, impl_->dimensionCount)); }

Status GViewModel::SwapHiddenItems(std::int32_t dimension) {
  KV_IMPL();
  const Status st = impl_->SwapHiddenItems(dimension);
  // A cancelled swap is returned untraced. Any other failure is traced by KV_RET.
  if (st == STATUS_CANCELLED) return st;
  KV_RET(st);
}

Status GViewModel::ShowItemByDate(std::int32_t dimension, std::int32_t date, bool* found) {
  KV_STATE();
  std::int32_t item = 0;
  // The date is mapped to an item number. When no item matches, found is false and the view is
  // unchanged.
  GLOG_CHECK(impl_->FindDateItem(dimension, date, &item, found));
  if (!*found) return STATUS_OK;
  KV_RET(impl_->ShowItem(dimension, item));
}

// --- Selection ---

Status GViewModel::ClearSelection(std::int32_t dimension) { KV_FWD(ClearSelection(dimension)); }
Status GViewModel::SelectAllItems(std::int32_t dimension) { KV_FWD(SelectAllItems(dimension)); }

Status GViewModel::IsSelected(std::int32_t dimension, std::int32_t position, bool* out) const {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // binary_search needs the selection list sorted ascending. Its entries are compared with
  // position directly.
  const std::vector<std::int32_t>& sel = impl_->state->selections[KvAt(dimension)];
  *out = std::binary_search(sel.begin(), sel.end(), position);
  return STATUS_OK;
}

Status GViewModel::IsSelectedOrNoSelection(std::int32_t dimension, std::int32_t position, bool* out) const {
  // IsSelected has already checked the state and the dimension, so the lookup below stays in
  // range. An empty selection counts as every position selected.
  GLOG_CHECK(IsSelected(dimension, position, out));
  *out = *out || impl_->state->selections[KvAt(dimension)].empty();
  return STATUS_OK;
}

Status GViewModel::GetSelectionCount(std::int32_t dimension, std::int32_t* out) const {
  KV_STATE();
  // Reads the stored count. GetSelectedItemCount below computes its answer through SelectedCount
  // instead.
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->state->selectionCounts[KvAt(dimension)];
  return STATUS_OK;
}

Status GViewModel::GetSelectedItemCount(std::int32_t dimension, std::int32_t* out) const {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->SelectedCount(dimension);
  return STATUS_OK;
}

Status GViewModel::GetSelectedRowCount(std::int64_t* out) const {
  KV_STATE();
  // The product of the selected-item counts over the row dimensions, kept in 64 bits: dimensions
  // with 3 and 4 selected give 12, and no row dimensions give 1.
  std::int64_t n = 1;
  for (std::int32_t p = 0; p < impl_->state->rowCount; ++p) n *= impl_->SelectedCount(impl_->state->rows[KvAt(p)]);
  *out = n;
  return STATUS_OK;
}

Status GViewModel::GetSelectedColumnCount(std::int64_t* out) const {
  KV_STATE();
  std::int64_t n = 1;
  for (std::int32_t p = 0; p < impl_->state->columnCount; ++p)
    n *= impl_->SelectedCount(impl_->state->columns[KvAt(p)]);
  *out = n;
  return STATUS_OK;
}

Status GViewModel::ForEachSelectedItem(std::int32_t dimension, KviewItemCallback callback, void* context, bool* stop) {
  KV_FWD(ForEachSelectedItem(dimension, callback, context, stop));
}

Status GViewModel::SelectItemByDate(std::int32_t dimension, std::int32_t date, bool* found) {
  KV_STATE();
  std::int32_t item = 0;
  GLOG_CHECK(impl_->FindDateItem(dimension, date, &item, found));
  if (!*found) return STATUS_OK;
  KV_RET(impl_->SelectItem(dimension, item));
}

Status GViewModel::AddSelectionRange(std::int32_t dimension, std::int32_t first, std::int32_t last) {
  KV_FWD(AddSelectionRange(dimension, first, last));
}
Status GViewModel::RemoveSelectionRange(std::int32_t dimension, std::int32_t a, std::int32_t b) {
  KV_FWD(RemoveSelectionRange(dimension, a, b));
}

// --- Item edits ---

Status GViewModel::InsertItem(std::int32_t dimension, std::string_view code, bool before) {
  KV_FWD(InsertItem(dimension, code, before));
}
Status GViewModel::DeleteSelectedItems(std::int32_t dimension) { KV_FWD(DeleteSelectedItems(dimension)); }
Status GViewModel::EditFieldValues(std::int32_t dimension, std::int32_t listedPosition, KviewTextEditCallback callback,
                                   void* context, bool* stop) {
  KV_FWD(EditFieldValues(dimension, listedPosition, callback, context, stop));
}

// Sorting: a copy of the item order is sorted by the engine and, when it sorted anything, replaces
// the order; the item that was current stays current.
Status GViewModel::SortItemsByValues(std::int32_t option) {
  KV_STATE();
  GViewModelImpl& vm = *impl_;
  const std::int32_t d = vm.currentDimension;
  // Sorts the current dimension, which must exist.
  if (d < 0 || d >= vm.dimensionCount) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t> at(KvAt(vm.dimensionCount));
  // For every dimension, collects the item number under its current position. These coordinates go
  // to the engine's data sort, and a dimension without a current item stops the sort.
  for (std::int32_t j = 0; j < vm.dimensionCount; ++j) {
    const std::int32_t current = vm.state->display[KvAt(j)].currentItem;
    if (current < 0) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(vm.GetVisibleItemIndex(j, current, &at[KvAt(j)]));
  }
  std::vector<std::int32_t>& order = vm.state->itemOrders[KvAt(d)];
  // Only the first itemCounts entries of the order are sorted; entries past them are left alone.
  std::vector<std::int32_t> copy(order.begin(), order.begin() + vm.state->itemCounts[KvAt(d)]);
  GLOG_CHECK(GOrbis_SortItemsByData(vm.table, d, at.data(), &vm.tsCalc, option != 0, &copy));
  // The sorted copy overwrites the head of the order in place.
  std::copy(copy.begin(), copy.end(), order.begin());
  // Visible positions change with the new order, so the selection is cleared and the visible list
  // rebuilt before the old current item is searched.
  GLOG_CHECK(vm.ClearSelection(d));
  vm.RebuildVisibleList(d);
  std::int32_t v = 0;
  bool found = false;
  // The item that was current is found at its new visible position: an item at position 2 before
  // may sit at 5 after, and 5 becomes current.
  GLOG_CHECK(vm.FindVisiblePosition(d, at[KvAt(d)], &v, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  KV_RET(vm.SetCurrentItem(d, v));
}

Status GViewModel::SortItems(std::int32_t field, std::int32_t option1, std::int32_t option2) {
  KV_STATE();
  GViewModelImpl& vm = *impl_;
  const std::int32_t d = vm.currentDimension;
  if (d < 0 || d >= vm.dimensionCount) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t>& order = vm.state->itemOrders[KvAt(d)];
  std::vector<std::int32_t> copy(order.begin(), order.begin() + vm.state->itemCounts[KvAt(d)]);
  const std::int32_t current = vm.state->display[KvAt(d)].currentItem;
  // -1 means no current item. The sort still runs in that case, and no current item is restored
  // afterwards.
  std::int32_t item = -1;
  if (current >= 0) GLOG_CHECK(vm.GetVisibleItemIndex(d, current, &item));
  GLOG_CHECK(GOrbis_SortItemsByField(vm.table, d, field, option1 != 0, option2 != 0, &copy));
  std::copy(copy.begin(), copy.end(), order.begin());
  // Unlike SortItemsByValues, the selection is kept; only the visible list is rebuilt.
  vm.RebuildVisibleList(d);
  if (item < 0) return STATUS_OK;
  std::int32_t v = 0;
  bool found = false;
  GLOG_CHECK(vm.FindVisiblePosition(d, item, &v, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm.SetCurrentItem(d, v));
  // The item window is also moved to the new position, so the window follows the current item.
  KV_RET(GKview_SetItemWindowCurrent(vm.state.get(), d, v));
}

Status GViewModel::DeleteItemAt(std::int32_t dimension, std::int32_t position) {
  KV_FWD(DeleteItemAt(dimension, position));
}
Status GViewModel::AddItem(std::int32_t dimension, std::string_view code, std::int32_t* item) {
  KV_STATE();
  KV_RET(impl_->AddItem(dimension, code, item));
}
Status GViewModel::AddPeriods(std::int32_t firstDate, std::int32_t lastDate) { KV_FWD(AddPeriods(firstDate, lastDate)); }
Status GViewModel::RestoreStoredItems(std::int32_t dimension) { KV_FWD(RestoreStoredItems(dimension)); }

Status GViewModel::StoreCurrentItem(std::int32_t dimension, std::int32_t position) {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // Accepts -1 for no current item. The position is written straight into the display record,
  // without calling the implementation.
  if (position < -1 || position >= impl_->state->display[KvAt(dimension)].visibleCount)
    return GLOG_TRACE(STATUS_FAILURE);
  impl_->state->display[KvAt(dimension)].currentItem = position;
  return STATUS_OK;
}

// --- Item codes, labels and fields for display ---

Status GViewModel::GetVisibleItemCode(std::int32_t dimension, std::int32_t position, std::string* out) const {
  KV_FWD(GetVisibleItemCode(dimension, position, out));
}

Status GViewModel::GetSelectedItemCode(std::int32_t dimension, std::int32_t position, std::string* out) const {
  KV_IMPL();
  std::int32_t item = 0;
  // Here position indexes the selected-item list, not the visible list.
  GLOG_CHECK(impl_->GetSelectedItemIndex(dimension, position, &item));
  KV_RET(impl_->GetItemCode(dimension, item, out));
}

Status GViewModel::FindVisibleItemByCode(std::int32_t dimension, std::string_view code, std::int32_t* position) const {
  KV_IMPL();
  bool found = false;
  GLOG_CHECK(impl_->FindVisibleItemByCode(dimension, code, position, &found));
  // An unknown code is a failure rather than a false flag.
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GViewModel::GetVisibleItemFieldText(std::int32_t dimension, std::int32_t n, std::int32_t position,
                                           std::string* out, bool hidden, bool notLabel, bool otherLanguages) const {
  KV_IMPL();
  KV_RET(NthFieldTextAt(*impl_, &GViewModelImpl::GetVisibleItemIndex, dimension, n, position, Filter(hidden, notLabel, otherLanguages),
                        out));
}

Status GViewModel::GetSelectedItemFieldText(std::int32_t dimension, std::int32_t n, std::int32_t position,
                                            std::string* out, bool hidden, bool notLabel, bool otherLanguages) const {
  KV_IMPL();
  KV_RET(NthFieldTextAt(*impl_, &GViewModelImpl::GetSelectedItemIndex, dimension, n, position, Filter(hidden, notLabel, otherLanguages),
                        out));
}

Status GViewModel::GetListedFieldText(std::int32_t dimension, std::int32_t listedPosition, std::int32_t position,
                                      std::string* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t field = 0;
  // No filter applies: listedPosition counts the dimension's listed fields directly.
  GLOG_CHECK(impl_->GetListedFieldNumber(dimension, listedPosition, &field));
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  KV_RET(impl_->GetItemFieldText(dimension, field, item, out));
}

Status GViewModel::SetVisibleItemFieldText(std::int32_t dimension, std::int32_t n, std::int32_t position,
                                           std::string_view text, bool hidden, bool notLabel, bool otherLanguages) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->SetVisibleItemFieldText(dimension, n, position, text, Filter(hidden, notLabel, otherLanguages)));
}

Status GViewModel::GetVisibleItemDate(std::int32_t dimension, std::int32_t position, std::int32_t* out) const {
  KV_IMPL();
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  // The date is computed through tsCalc, so it follows the view's time-series settings.
  KV_RET(GOrbis_GetItemDate(impl_->table, &impl_->tsCalc, dimension, item, out));
}

// --- Item fields ---

Status GViewModel::GetListedFieldCount(std::int32_t dimension, std::int32_t* out) const {
  KV_IMPL();
  // listedCounts holds how many fields each dimension lists.
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->listedCounts[KvAt(dimension)];
  return STATUS_OK;
}

Status GViewModel::CountItemFields(std::int32_t dimension, std::int32_t* out, bool hidden, bool notLabel,
                                   bool otherLanguages) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->CountItemFields(dimension, Filter(hidden, notLabel, otherLanguages), out));
}

Status GViewModel::GetNthItemField(std::int32_t dimension, std::int32_t n, GDimField* out, bool hidden, bool notLabel,
                                   bool otherLanguages) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t field = 0;
  // n is first turned into a field number under the filter, and then that field is copied out.
  GLOG_CHECK(impl_->GetNthItemField(dimension, n, Filter(hidden, notLabel, otherLanguages), &field));
  KV_RET(out->CopyFrom(*impl_->fields[KvAt(dimension)][KvAt(field)]));
}

Status GViewModel::GetListedField(std::int32_t dimension, std::int32_t listedPosition, GDimField* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t field = 0;
  GLOG_CHECK(impl_->GetListedFieldNumber(dimension, listedPosition, &field));
  KV_RET(out->CopyFrom(*impl_->fields[KvAt(dimension)][KvAt(field)]));
}

Status GViewModel::GetListedFieldIndex(std::int32_t dimension, std::int32_t listedPosition, std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // listedPosition must lie within 0..listedCounts-1; listedFields maps it to a field number.
  if (listedPosition < 0 || listedPosition >= impl_->listedCounts[KvAt(dimension)]) return GLOG_TRACE(STATUS_FAILURE);
  *out = impl_->listedFields[KvAt(dimension)][KvAt(listedPosition)];
  return STATUS_OK;
}

Status GViewModel::FindItemFieldByName(std::int32_t dimension, std::string_view name, GDimField* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // Names are compared exactly, and the first field whose name matches is copied out and returned.
  for (const auto& field : impl_->fields[KvAt(dimension)]) {
    std::string own;
    GLOG_CHECK(field->GetName(&own));
    if (own == name) KV_RET(out->CopyFrom(*field));
  }
  return STATUS_OK;
}

Status GViewModel::FindListedFieldByName(std::int32_t dimension, std::string_view name, std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  bool found = false;
  GLOG_CHECK(impl_->FindListedFieldByName(dimension, name, false, out, &found));
  // A name that is not among the listed fields fails with KVIEW_BAD_LISTED_FIELD.
  if (!found) return GLOG_TRACE(KVIEW_BAD_LISTED_FIELD);
  return STATUS_OK;
}

Status GViewModel::GetLabelField(std::int32_t dimension, std::int32_t* out) const {
  KV_IMPL();
  // labelPositions holds the label field of each dimension.
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->labelPositions[KvAt(dimension)];
  return STATUS_OK;
}

Status GViewModel::GetLabelFieldChecked(std::int32_t dimension, std::int32_t* out) const {
  KV_STATE();
  // The same as GetLabelField, with a view-state check first.
  return GetLabelField(dimension, out);
}

Status GViewModel::GetLabelFieldNameIn(std::int32_t dimension, LanguageNumber language, std::string* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t field = 0;
  // The label field is looked up for the language given, not for the current one.
  GLOG_CHECK(impl_->LabelFieldOf(dimension, language, &field));
  KV_RET(impl_->FieldName(dimension, field, out));
}

Status GViewModel::GetCurrentField(std::int32_t dimension, std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = impl_->currentFields[KvAt(dimension)];
  return STATUS_OK;
}

Status GViewModel::GetCurrentFieldName(std::int32_t dimension, std::string* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t field = 0;
  // currentFields holds a listed position. It is mapped to a field number, and a failed mapping or
  // a negative number fails.
  if (impl_->GetListedFieldNumber(dimension, impl_->currentFields[KvAt(dimension)], &field) != STATUS_OK || field < 0)
    return GLOG_TRACE(STATUS_FAILURE);
  KV_RET(GOrbis_GetFieldName(impl_->table, dimension, field, out, 16));
}

Status GViewModel::GetTextLabelField(std::int32_t dimension, std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->GetTextLabelField(dimension, out));
}

Status GViewModel::IsFirstListedFieldCode(std::int32_t dimension, std::int32_t listedPosition, bool* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  *out = false;
  // Only listed position 0 of a non-empty list can answer true; any other position answers false.
  if (listedPosition != 0 || impl_->listedCounts[KvAt(dimension)] == 0) return STATUS_OK;
  std::uint32_t type = 0;
  GLOG_CHECK(impl_->fields[KvAt(dimension)][KvAt(impl_->listedFields[KvAt(dimension)][0])]->GetType(&type));
  *out = type == 0x40 || type == 0x80;
  return STATUS_OK;
}

Status GViewModel::AddItemField(std::int32_t dimension, std::string_view name, std::uint32_t type,
                                LanguageNumber language, bool label, bool band, bool* listed) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->AddItemField(dimension, name, type, language, label, band, listed));
}

Status GViewModel::DeleteItemField(std::int32_t dimension, std::int32_t listedPosition) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->DeleteItemField(dimension, listedPosition));
}

Status GViewModel::ScanItemFields(std::int32_t dimension, KviewFieldCallback callback, void* context, bool* stop,
                                  bool hidden, bool notLabel, bool otherLanguages) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // The changed flag is not used here; EditItemFields acts on it.
  bool changed = false;
  KV_RET(impl_->ScanItemFields(dimension, callback, context, stop, Filter(hidden, notLabel, otherLanguages), &changed));
}

Status GViewModel::EditItemFields(std::int32_t dimension, KviewFieldCallback callback, void* context, bool* stop,
                                  bool hidden, bool notLabel, bool otherLanguages) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  bool changed = false;
  GLOG_CHECK(impl_->ScanItemFields(dimension, callback, context, stop, Filter(hidden, notLabel, otherLanguages),
                                   &changed));
  // Fields are relisted only when the callbacks changed something.
  if (changed) KV_RET(impl_->RelistFields(dimension));
  return STATUS_OK;
}

Status GViewModel::SetCurrentField(std::int32_t dimension, std::int32_t listedPosition) {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  // The current field is kept in two places, the implementation and the item window, and both are
  // written here.
  impl_->currentFields[KvAt(dimension)] = listedPosition;
  impl_->state->itemWindows[KvAt(dimension)].currentField = listedPosition;
  return STATUS_OK;
}

Status GViewModel::SetLabelFieldByName(std::int32_t dimension, LanguageNumber language, std::string_view name) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->SetLabelFieldByName(dimension, language, name));
}

Status GViewModel::FixHiddenLabelFields(std::int32_t dimension) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->FixHiddenLabelFields(dimension));
}

Status GViewModel::NextLabelField(std::int32_t dimension) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->NextLabelField(dimension));
}

Status GViewModel::LoadItemFields(std::int32_t dimension) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->LoadItemFields(dimension));
}

Status GViewModel::RebuildFieldList(std::int32_t dimension) {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->RebuildFieldList(dimension));
}

// --- Decimals ---

Status GViewModel::SetDecimals(std::int32_t dimension, std::int32_t decimals, bool selectedItems) {
  KV_FWD(SetDecimals(dimension, decimals, selectedItems));
}

// --- Items by code, groups and notes ---

Status GViewModel::SelectItemByCode(std::int32_t dimension, std::string_view code, bool* found) {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t item = 0;
  // The engine resolves the code to an item number, which is then selected. An unknown code leaves
  // found false and returns STATUS_OK.
  GLOG_CHECK(GOrbis_FindItemByCode(impl_->table, dimension, code, &item, found));
  if (!*found) return STATUS_OK;
  KV_RET(impl_->SelectItem(dimension, item));
}

Status GViewModel::ShowItemByCode(std::int32_t dimension, std::string_view code, bool* found) {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  std::int32_t item = 0;
  GLOG_CHECK(GOrbis_FindItemByCode(impl_->table, dimension, code, &item, found));
  if (!*found) return STATUS_OK;
  KV_RET(impl_->ShowItem(dimension, item));
}

Status GViewModel::UnhideItemByCode(std::int32_t dimension, std::string_view code) {
  KV_FWD(UnhideItemByCode(dimension, code));
}
Status GViewModel::IsItemVisibleByCode(std::int32_t dimension, std::string_view code, bool* out) const {
  KV_FWD(IsItemVisibleByCode(dimension, code, out));
}
Status GViewModel::HasItemWithCode(std::int32_t dimension, std::string_view text, bool* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->HasItemWithCode(dimension, text, out));
}

Status GViewModel::ForEachSelectedItemCode(std::int32_t dimension, KviewCodeCallback callback, void* context,
                                           bool* stop) const {
  KV_IMPL();
  // The selected items are gathered before the walk, and stop is reset so that only a callback can
  // end the loop early.
  std::vector<std::int32_t> items;
  GLOG_CHECK(impl_->SelectedItems(dimension, &items));
  *stop = false;
  // One string is reused for every code handed to the callback.
  std::string code;
  for (const std::int32_t item : items) {
    GLOG_CHECK(impl_->GetItemCode(dimension, item, &code));
    GLOG_CHECK(callback(code, context, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

Status GViewModel::ForEachSelectedItemDate(std::int32_t dimension, KviewDateCallback callback, void* context,
                                           bool* stop) const {
  KV_IMPL();
  std::vector<std::int32_t> items;
  GLOG_CHECK(impl_->SelectedItems(dimension, &items));
  *stop = false;
  for (const std::int32_t item : items) {
    std::int32_t day = 0;
    // Each date is computed through tsCalc, so it follows the view's time-series settings.
    GLOG_CHECK(GOrbis_GetItemDate(impl_->table, &impl_->tsCalc, dimension, item, &day));
    GLOG_CHECK(callback(day, context, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

Status GViewModel::UngroupItemAt(std::int32_t dimension, std::int32_t position) {
  KV_IMPL();
  std::int32_t item = 0;
  // position is a visible position; it is mapped to an item number before the engine deletes that
  // item's group.
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  KV_RET(GOrbis_DeleteGroup(impl_->table, dimension, item));
}

Status GViewModel::GetGroupStateAt(std::int32_t dimension, std::int32_t position, std::int32_t* type) const {
  KV_IMPL();
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  KV_RET(GOrbis_GetGroupType(impl_->table, dimension, item, type));
}

Status GViewModel::IsGroupAt(std::int32_t dimension, std::int32_t position, bool* out) const {
  KV_IMPL();
  *out = false;
  bool converted = false;
  // A converted dimension answers false without asking the engine. The group kind and member count
  // are read but discarded.
  GLOG_CHECK(impl_->IsDimensionConverted(dimension, &converted));
  if (converted) return STATUS_OK;
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  std::int32_t kind = 0;
  std::int32_t count = 0;
  KV_RET(GOrbis_GetGroupInfo(impl_->table, dimension, item, out, &kind, &count));
}

Status GViewModel::GetGroupFlagAt(std::int32_t dimension, std::int32_t position, bool* out) const {
  KV_IMPL();
  *out = false;
  bool converted = false;
  GLOG_CHECK(impl_->IsDimensionConverted(dimension, &converted));
  if (converted) return STATUS_OK;
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  // After the same converted-dimension check as IsGroupAt, the engine is asked whether the item is
  // a group member.
  KV_RET(GOrbis_IsGroupMember(impl_->table, dimension, item, out));
}

Status GViewModel::IsCurrentItemGroup(bool* out) const {
  KV_STATE();
  *out = false;
  const std::int32_t d = impl_->currentDimension;
  // With no current dimension or no current item, the answer is false with STATUS_OK;
  // SelectGroupMembers fails in the same case.
  if (d < 0 || d >= impl_->dimensionCount) return STATUS_OK;
  const std::int32_t current = impl_->state->display[KvAt(d)].currentItem;
  if (current < 0) return STATUS_OK;
  return IsGroupAt(d, current, out);
}

Status GViewModel::ShowGroupMembers(std::int32_t dimension, std::int32_t position) {
  KV_STATE();
  KV_RET(impl_->ShowGroupMembers(dimension, position));
}

Status GViewModel::ShowParentGroups(std::int32_t dimension, std::int32_t position) {
  KV_STATE();
  KV_RET(impl_->ShowParentGroups(dimension, position));
}

Status GViewModel::ExpandGroup(std::int32_t dimension, std::int32_t position) {
  KV_STATE();
  KV_RET(impl_->ShowParentGroups(dimension, position));
}

Status GViewModel::LoadGroupAt(std::int32_t dimension, std::int32_t position, GItemGroup* group) const {
  KV_IMPL();
  // A null group fails before anything is read.
  if (group == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  KV_RET(group->Load(impl_->table, dimension, item));
}

Status GViewModel::StoreGroup(std::int32_t dimension, std::int32_t position, GItemGroup* group) {
  KV_IMPL();
  if (group == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  KV_RET(group->Save());
}

Status GViewModel::SelectGroupMembers() {
  KV_STATE();
  // Acts on the current item of the current dimension, and fails when either is missing.
  const std::int32_t d = impl_->currentDimension;
  if (d < 0 || d >= impl_->dimensionCount) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t current = impl_->state->display[KvAt(d)].currentItem;
  if (current < 0) return GLOG_TRACE(STATUS_FAILURE);
  KV_RET(impl_->SelectGroupMembers(d, current));
}

Status GViewModel::GetDimensionNotes(std::int32_t dimension, std::string* out) const {
  KV_FWD(GetDimensionNotes(dimension, out));
}

Status GViewModel::GetItemNotes(std::int32_t dimension, std::int32_t position, std::string* out) const {
  // Notes are read in the view's current language.
  KV_FWD(GetItemNotes(dimension, impl_->currentLanguage, position, out));
}

Status GViewModel::HasDimensionNotes(std::int32_t dimension, bool* out) const {
  KV_IMPL();
  std::int32_t length = 0;
  // Any nonzero length means the dimension has notes in the current language.
  GLOG_CHECK(GOrbis_GetDimensionNotesLength(impl_->table, dimension, impl_->currentLanguage, &length));
  *out = length != 0;
  return STATUS_OK;
}

Status GViewModel::HasItemNotes(std::int32_t dimension, std::int32_t position, bool* out) const {
  KV_STATE();
  *out = false;
  bool converted = false;
  GLOG_CHECK(impl_->IsDimensionConverted(dimension, &converted));
  // A converted dimension answers false without asking the engine.
  if (converted) return STATUS_OK;
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  KV_RET(GOrbis_HasItemNote(impl_->table, dimension, impl_->currentLanguage, item, out));
}

Status GViewModel::SetDimensionNotes(std::int32_t dimension, std::string_view text) {
  KV_IMPL();
  KV_RET(GOrbis_SetDimensionNotes(impl_->table, dimension, impl_->currentLanguage, text));
}

Status GViewModel::SetItemNotes(std::int32_t dimension, std::int32_t position, std::string_view text) {
  KV_IMPL();
  std::int32_t item = 0;
  GLOG_CHECK(impl_->GetVisibleItemIndex(dimension, position, &item));
  GLOG_CHECK(GOrbis_SetItemNote(impl_->table, dimension, impl_->currentLanguage, item, text));
  // The dimension's fields are relisted after the note is written.
  KV_RET(impl_->RelistFields(dimension));
}

// --- Cells ---

Status GViewModel::ReadCells(const std::int32_t* const* positions, const std::int32_t* counts, double* values,
                             std::uint8_t* missing, std::uint8_t* decimals, std::int32_t capacity) const {
  KV_FWD(ReadCells(positions, counts, values, missing, decimals, capacity));
}

Status GViewModel::ReadCellBlock(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstColumn,
                                 std::int32_t columnCount, double* values, std::uint8_t* missing,
                                 std::uint8_t* decimals, std::int32_t* count, bool visibleOnly) const {
  KV_FWD(ReadCellBlock(firstRow, rowCount, firstColumn, columnCount, values, missing, decimals, count, visibleOnly));
}

Status GViewModel::ReadCellRange(double* values, std::uint8_t* missing, std::uint8_t* decimals,
                                 std::int32_t* count) const {
  KV_FWD(ReadCellRange(values, missing, decimals, count));
}

Status GViewModel::WriteCell(double value, std::uint8_t missing, const std::int32_t* positions) {
  KV_FWD(WriteCell(value, missing, positions));
}

Status GViewModel::ClearCurrentCell() { KV_FWD(ClearCurrentCell()); }

// --- Display sizes ---

Status GViewModel::GetCellWidth(std::int32_t* out) const {
  KV_IMPL();
  *out = impl_->dataColumnWidth;
  return STATUS_OK;
}

Status GViewModel::SetCellWidth(std::int32_t width) {
  KV_IMPL();
  impl_->dataColumnWidth = width;
  return STATUS_OK;
}

namespace {

// The display record of a dimension of an open view (5000 without a view, 7001 for a bad dimension).
Status Display(const GViewModelImpl* impl, std::int32_t dimension, KviewDisplay** out) {
  // Needs the implementation, its view state and a valid dimension before it hands out a pointer
  // to that dimension's display record.
  if (impl == nullptr || !impl->state) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl->CheckDimension(dimension));
  *out = &impl->state->display[KvAt(dimension)];
  return STATUS_OK;
}

}  // namespace

Status GViewModel::GetHeaderWidth(std::int32_t dimension, std::int32_t* out) const {
  KviewDisplay* r = nullptr;
  GLOG_CHECK(Display(impl_.get(), dimension, &r));
  *out = r->headerWidth;
  return STATUS_OK;
}

Status GViewModel::SetHeaderWidth(std::int32_t dimension, std::int32_t width) {
  KviewDisplay* r = nullptr;
  GLOG_CHECK(Display(impl_.get(), dimension, &r));
  r->headerWidth = width;
  // Setting a width clears headerFit, so NeedsHeaderFit answers false until something sets the
  // flag again.
  r->headerFit = 0;
  return STATUS_OK;
}

Status GViewModel::NeedsHeaderFit(std::int32_t dimension, bool* out) const {
  KviewDisplay* r = nullptr;
  // Only the low byte of headerFit is tested.
  GLOG_CHECK(Display(impl_.get(), dimension, &r));
  *out = (r->headerFit & 0xFF) != 0;
  return STATUS_OK;
}

Status GViewModel::GetPageBoxWidth(std::int32_t dimension, std::int32_t* out) const {
  KviewDisplay* r = nullptr;
  GLOG_CHECK(Display(impl_.get(), dimension, &r));
  *out = r->pageBoxWidth;
  return STATUS_OK;
}

Status GViewModel::SetPageBoxWidth(std::int32_t dimension, std::int32_t width) {
  KviewDisplay* r = nullptr;
  GLOG_CHECK(Display(impl_.get(), dimension, &r));
  r->pageBoxWidth = width;
  // As with the header width, setting the width clears its fit flag.
  r->pageBoxFit = 0;
  return STATUS_OK;
}

// --- Time series ---

Status GViewModel::GetItemCount(std::int32_t dimension, std::int32_t* out) const {
  KV_STATE();
  // The count is taken through tsCalc, so it is the item count after any time-series conversion.
  KV_RET(GOrbis_GetItemCountConverted(impl_->table, &impl_->tsCalc, dimension, out));
}

Status GViewModel::GetTimeSeriesKind(std::int32_t* out) const {
  KV_IMPL();
  // The time-series getters and setters first require a time-series dimension; the start-month
  // calls below skip that check.
  GLOG_CHECK(impl_->RequireTimeSeries());
  KV_RET(impl_->tsCalc.GetKind(out));
}

Status GViewModel::SetTimeSeriesKind(std::int32_t kind) { KV_FWD(SetTimeSeriesKind(kind)); }

Status GViewModel::GetTimeSeriesPeriodicity(std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->RequireTimeSeries());
  KV_RET(impl_->tsCalc.GetPeriodicity(out));
}

Status GViewModel::SetTimeSeriesPeriodicity(std::int32_t periodicity) { KV_FWD(SetTimeSeriesPeriodicity(periodicity)); }

Status GViewModel::GetTimeSeriesBase(std::int32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->RequireTimeSeries());
  KV_RET(impl_->tsCalc.GetBase(out));
}

Status GViewModel::SetTimeSeriesBase(std::int32_t base) {
  KV_IMPL();
  GLOG_CHECK(impl_->RequireTimeSeries());
  KV_RET(impl_->tsCalc.SetBase(base));
}

Status GViewModel::GetTimeSeriesSpan(std::uint32_t* out) const {
  KV_IMPL();
  GLOG_CHECK(impl_->RequireTimeSeries());
  KV_RET(impl_->tsCalc.GetSpan(out));
}

Status GViewModel::SetTimeSeriesSpan(std::uint32_t span) {
  KV_IMPL();
  GLOG_CHECK(impl_->RequireTimeSeries());
  KV_RET(impl_->tsCalc.SetSpan(span));
}

Status GViewModel::GetStartMonth(std::int32_t* out) const {
  // No time-series check here, so the start month can be read from any table.
  KV_IMPL();
  KV_RET(impl_->tsCalc.GetStartMonth(out));
}

Status GViewModel::SetStartMonth(std::int32_t month) { KV_FWD(SetStartMonth(month)); }
Status GViewModel::IsPeriodicityConverted(bool* out) const { KV_FWD(IsPeriodicityConverted(out)); }

Status GViewModel::CopyTimeSeriesSettingsTo(GTsCalc* target) const {
  KV_IMPL();
  const GTsCalc& ts = impl_->tsCalc;
  // Kind, periodicity and start month are always copied. Base is copied only for the periodicity
  // kind and span only for the moving-average kind, so the target keeps its own value of the
  // other.
  std::int32_t kind = 0, periodicity = 0, month = 1;
  GLOG_CHECK(ts.GetKind(&kind));
  GLOG_CHECK(ts.GetPeriodicity(&periodicity));
  GLOG_CHECK(ts.GetStartMonth(&month));
  GLOG_CHECK(target->SetKind(kind));
  GLOG_CHECK(target->SetPeriodicity(periodicity));
  GLOG_CHECK(target->SetStartMonth(month));
  if (kind == GTSCALC_KIND_PERIODICITY) {
    std::int32_t base = 0;
    GLOG_CHECK(ts.GetBase(&base));
    GLOG_CHECK(target->SetBase(base));
  } else if (kind == GTSCALC_KIND_MOVING_AVERAGE) {
    std::uint32_t span = 0;
    GLOG_CHECK(ts.GetSpan(&span));
    GLOG_CHECK(target->SetSpan(span));
  }
  return STATUS_OK;
}

Status GViewModel::GetFirstDate(std::int32_t* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetFirstDate(impl_->table, out));
}

Status GViewModel::GetLastDate(std::int32_t* out) const {
  KV_IMPL();
  KV_RET(GOrbis_GetLastDate(impl_->table, out));
}

// --- Stored view ---

Status GViewModel::ApplyViewIfFits(const GViewModel& source, bool* fits) {
  KV_STATE();
  if (!source.impl_) return GLOG_TRACE(STATUS_FAILURE);
  // When the source's view does not fit, fits is false and nothing is applied.
  GLOG_CHECK(impl_->CheckViewFits(*source.impl_, fits));
  if (!*fits) return STATUS_OK;
  KV_RET(impl_->ApplyView(*source.impl_));
}

Status GViewModel::ResetToTableView() {
  KV_STATE();
  try {
    // A temporary model attached to the same table reads the table's stored view, which is applied
    // to this view and then released. A thrown Status is traced and returned, and other exceptions
    // go to GLOG_CATCH_ALL.
    GViewModel stored;
    GLOG_CHECK(stored.AttachTable(impl_->table));
    GLOG_CHECK(impl_->ApplyView(*stored.impl_));
    GLOG_CHECK(stored.ReleaseTableData());
  } catch (const Status st) {
    return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GViewModel::CopyFieldHiddenFlags(std::int32_t dimension, TableHandle other, std::int32_t otherDimension) {
  KV_STATE();
  GLOG_CHECK(impl_->CheckDimension(dimension));
  KV_RET(impl_->CopyFieldHiddenFlags(dimension, other, otherDimension));
}

Status GViewModel::SaveAsTableView() {
  KV_STATE();
  KV_RET(impl_->SaveAsTableView());
}

// --- Clipboard ---

Status GViewModel::CopySelection(bool all) { KV_FWD(CopySelection(all)); }
Status GViewModel::CopyDimensionLabels(std::int32_t dimension, bool all) { KV_FWD(CopyDimensionLabels(dimension, all)); }
