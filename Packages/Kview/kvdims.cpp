// Dimensions, axes and item order in the view.
#include <algorithm>

#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"

namespace {

// Sets the current item to 0 when the dimension has items and to -1 otherwise, and puts the other
// display words back to their starting values.
void ResetDisplay(KviewDisplay* r, bool hasItems) {
  r->currentItem = hasItems ? 0 : -1;
  r->pageBoxFit = 0;     // the third word
  r->pageBoxWidth = 16;  // the fourth
  r->headerFit = 25;     // the fifth
  r->words[3] = 0;       // the tenth
}

}  // namespace

// Replaces the item order and visible list of d with zeros, sized one entry beyond the allocated
// slot count. An allocation failure becomes STATUS_HEAP_EXHAUSTED.
Status GViewModelImpl::AllocateItemLists(std::int32_t d) {
  GLOG_CHECK(RequireState());
  std::int32_t allocated = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, d, &allocated));
  try {
    state->itemOrders[KvAt(d)].assign(KvAt(allocated) + 1, 0);
    state->visibleLists[KvAt(d)].assign(KvAt(allocated) + 1, 0);
  } catch (...) {
    return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  }
  return STATUS_OK;
}

Status GViewModelImpl::ReadDimensionLayout(std::int32_t d) {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetItemCount(table, d, &count));
  vs.itemCounts[i] = count;
  GLOG_CHECK(LoadItemFields(d));
  KviewDisplay& r = vs.display[i];
  // Reset before the stored settings are read. The widths and fit flags below overwrite the reset
  // values, while currentItem keeps its reset value until ReadStoredAxes.
  ResetDisplay(&r, count > 0);
  std::int32_t width = 0;
  bool fit = false;
  GLOG_CHECK(GOrbis_GetViewDimSetting(table, d, 0, &width, &fit));
  if (width < 0 || width >= 2147483647) return GLOG_TRACE(STATUS_FAILURE);
  r.headerWidth = width;
  r.headerFit = fit ? 1 : 0;
  GLOG_CHECK(GOrbis_GetViewDimSetting(table, d, 2, &width, &fit));
  if (width < 0 || width >= 2147483647) return GLOG_TRACE(STATUS_FAILURE);
  r.pageBoxWidth = width;
  r.pageBoxFit = fit ? 1 : 0;
  GLOG_CHECK(AllocateItemLists(d));
  GLOG_CHECK(LoadStoredItemOrder(d));
  GLOG_CHECK(LoadItemFields(d));
  return STATUS_OK;
}

// Restores the stored current item of each dimension, then the axis lists, then the first visible
// row and column derived from those current items.
Status GViewModelImpl::ReadStoredAxes() {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  for (std::int32_t d = 0; d < dimensionCount; ++d) {
    KviewDisplay& r = vs.display[KvAt(d)];
    if (vs.itemCounts[KvAt(d)] == 0 || r.visibleCount == 0) {
      r.currentItem = -1;
      continue;
    }
    std::int32_t current = 0;
    GLOG_CHECK(GOrbis_GetViewCurrentItem(table, d, &current));
    // Keeps the stored item inside the visible range. Example: with visibleCount 10, a stored 12
    // becomes 9 and a stored -3 becomes 0.
    r.currentItem = std::clamp(current, 0, r.visibleCount - 1);
  }
  std::vector<std::int32_t> columns, rows, others;
  GLOG_CHECK(GOrbis_GetViewAxes(table, &columns, &rows, &others));
  // Only the total is checked: together the three axes must list dimensionCount entries.
  if (columns.size() + rows.size() + others.size() != KvAt(dimensionCount)) return GLOG_TRACE(STATUS_FAILURE);
  vs.columns.fill(0);
  vs.rows.fill(0);
  // Unused row and column slots hold 0 and unused page slots hold -1. DeleteDimension and
  // MoveDimension keep the same convention.
  vs.pages.fill(-1);
  std::copy(columns.begin(), columns.end(), vs.columns.begin());
  std::copy(rows.begin(), rows.end(), vs.rows.begin());
  std::copy(others.begin(), others.end(), vs.pages.begin());
  vs.columnCount = static_cast<std::int32_t>(columns.size());
  vs.rowCount = static_cast<std::int32_t>(rows.size());
  // For rows and then columns, the current items of the axis's dimensions combine into one linear
  // index. If any of those dimensions has no current item, that axis keeps its previous first
  // visible value.
  for (const bool isRow : {true, false}) {
    const std::vector<std::int32_t>& dims = isRow ? rows : columns;
    std::vector<std::int32_t> positions, sizes;
    bool all = true;
    for (const std::int32_t d : dims) {
      const KviewDisplay& r = vs.display[KvAt(d)];
      all = all && r.currentItem >= 0;
      positions.push_back(r.currentItem);
      sizes.push_back(r.visibleCount);
    }
    if (!all) continue;
    const auto index = static_cast<std::int32_t>(
        GKview_ComputeLinearIndex(positions.data(), sizes.data(), static_cast<std::int32_t>(dims.size())));
    (isRow ? vs.firstVisibleRow : vs.firstVisibleColumn) = index;
  }
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}

// Resets every per-dimension entry at index d, in the view state and in the model's field arrays.
// The table is not touched.
void GViewModelImpl::ClearDimensionSlot(std::int32_t d) {
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  vs.itemCounts[i] = 0;
  vs.itemOrders[i].clear();
  vs.visibleLists[i].clear();
  vs.selections[i].clear();
  vs.selectionCounts[i] = 0;
  vs.display[i] = KviewDisplay{};
  vs.itemWindows[i] = KviewItemWindow{};
  vs.shownItems[i] = -1;
  FreeFields(d);
  labelPositions[i] = 0;
  currentFields[i] = 0;
  for (auto& slot : labelFields) slot[i] = 0;
}

// Moves every per-dimension entry from one index to another, overwriting the destination, then
// clears the source. Callers walk so that no unmoved slot is overwritten: InsertDimension walks
// downward and DeleteDimension walks upward.
void GViewModelImpl::MoveDimensionSlot(std::int32_t from, std::int32_t to) {
  ViewState& vs = *state;
  const std::size_t f = KvAt(from), t = KvAt(to);
  vs.itemCounts[t] = vs.itemCounts[f];
  vs.itemOrders[t] = std::move(vs.itemOrders[f]);
  vs.visibleLists[t] = std::move(vs.visibleLists[f]);
  vs.selections[t] = std::move(vs.selections[f]);
  vs.selectionCounts[t] = vs.selectionCounts[f];
  vs.display[t] = vs.display[f];
  vs.itemWindows[t] = std::move(vs.itemWindows[f]);
  vs.shownItems[t] = vs.shownItems[f];
  fieldCounts[t] = fieldCounts[f];
  listedCounts[t] = listedCounts[f];
  listedFields[t] = std::move(listedFields[f]);
  fields[t] = std::move(fields[f]);
  labelPositions[t] = labelPositions[f];
  currentFields[t] = currentFields[f];
  for (auto& slot : labelFields) slot[t] = slot[f];
  ClearDimensionSlot(from);
}

// Applies type, flags, name and description to a new dimension. The name and description are
// written for each language the table reports, or for language number 0 when it reports none.
Status GViewModelImpl::DefineDimension(std::int32_t d, std::string_view name, std::string_view description,
                                       std::int32_t type, std::int32_t flags, std::int32_t periodicity) {
  GLOG_CHECK(GOrbis_SetDimensionType(table, d, type, periodicity));
  GLOG_CHECK(GOrbis_SetDimensionFlags(table, d, flags));
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  if (languages.empty()) languages.push_back(0);
  for (const LanguageNumber l : languages) {
    GLOG_CHECK(GOrbis_SetDimensionName(table, d, l, name));
    GLOG_CHECK(GOrbis_SetDimensionDescription(table, d, l, description));
  }
  if (type == ORBIS_DIM_TIME_SERIES) GLOG_CHECK(ReadStoredTimeSeriesSettings());
  return STATUS_OK;
}

// Inserts the dimension into the table, then opens a slot at position. Slots above are shifted up,
// and every axis entry, decimalsDimension and currentDimension at or above position gains one.
// Example: inserting at 1 turns rows [3,1] into [4,2]. The new dimension is not placed on any axis
// here.
Status GViewModelImpl::InsertDimension(std::int32_t position, std::string_view name, std::string_view description,
                                       std::int32_t type, std::int32_t flags, std::int32_t periodicity) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(GOrbis_InsertDimension(table, name, position));
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &dimensionCount));
  GLOG_CHECK(DefineDimension(position, name, description, type, flags, periodicity));
  if (decimalsDimension >= 0 && position <= decimalsDimension) ++decimalsDimension;
  for (std::int32_t d = dimensionCount - 1; d > position; --d) MoveDimensionSlot(d - 1, d);
  ClearDimensionSlot(position);
  ViewState& vs = *state;
  for (std::int32_t p = 0; p < vs.rowCount; ++p)
    if (vs.rows[KvAt(p)] >= position) ++vs.rows[KvAt(p)];
  for (std::int32_t p = 0; p < vs.columnCount; ++p)
    if (vs.columns[KvAt(p)] >= position) ++vs.columns[KvAt(p)];
  // Unused page slots hold -1, which is below any position from 0 up, so they stay as they are.
  for (std::int32_t& page : vs.pages)
    if (page >= position) ++page;
  if (currentDimension >= position) ++currentDimension;
  GLOG_CHECK(ReadDimensionLayout(position));
  return STATUS_OK;
}

// Creates a dimension and places it at position on the given axis. position may equal the axis
// count, which appends. When GetNewDimensionNumber reports hasSeries, a requested time series
// becomes a code dimension with periodicity 0.
Status GViewModelImpl::AddDimension(std::int32_t axis, std::int32_t position, std::string_view name,
                                    std::string_view description, std::int32_t type, std::int32_t flags,
                                    std::int32_t periodicity) {
  GLOG_CHECK(RequireState());
  if (axis < KVIEW_AXIS_ROWS || axis > KVIEW_AXIS_PAGES) return GLOG_TRACE(STATUS_FAILURE);
  ViewState& vs = *state;
  const std::int32_t axisCount = axis == KVIEW_AXIS_ROWS      ? vs.rowCount
                                 : axis == KVIEW_AXIS_COLUMNS ? vs.columnCount
                                                              : dimensionCount - vs.rowCount - vs.columnCount;
  if (position < 0 || position > axisCount) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t number = 0;
  bool hasSeries = false;
  GLOG_CHECK(GetNewDimensionNumber(axis, position, type, &number, &hasSeries));
  if (hasSeries && type == ORBIS_DIM_TIME_SERIES) {
    type = ORBIS_DIM_CODE;
    periodicity = 0;
  }
  // Counted before the insert, because InsertDimension raises dimensionCount while the new
  // dimension is on no axis yet.
  const std::int32_t pagesBefore = dimensionCount - vs.rowCount - vs.columnCount;
  GLOG_CHECK(InsertDimension(number, name, description, type, flags, periodicity));
  // Shifts entries from position up by one (the top index is capped at the last slot) and writes
  // the new number at position. Example: rows [0,2] with count 2, position 1 and number 3 give
  // [0,3,2].
  auto insert = [&](std::array<std::int32_t, KVIEW_DIMENSIONS>& list, std::int32_t count) {
    for (std::int32_t p = std::min(count, KVIEW_DIMENSIONS - 1); p > position; --p) list[KvAt(p)] = list[KvAt(p - 1)];
    list[KvAt(position)] = number;
  };
  if (axis == KVIEW_AXIS_ROWS) {
    // Post-increment hands the lambda the count from before the insert.
    insert(vs.rows, vs.rowCount++);
  } else if (axis == KVIEW_AXIS_COLUMNS) {
    insert(vs.columns, vs.columnCount++);
  } else {
    insert(vs.pages, pagesBefore);
  }
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}

// Deletes dimension d. If d has more than one item, the table must hold no data. Per-dimension
// slots above d move down. d is removed from every axis, and higher numbers drop by one. Example:
// rows [3,1,4] without dimension 1 become [2,3] with rowCount 2. Freed slots get 0 on rows and
// columns and -1 on pages.
Status GViewModelImpl::DeleteDimension(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  std::int32_t items = 0;
  GLOG_CHECK(GOrbis_GetItemCount(table, d, &items));
  if (items > 1) {
    bool noData = false;
    GLOG_CHECK(GOrbis_HasNoData(table, &noData));
    if (!noData) return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CHECK(GOrbis_ClearDimension(table, d));
  GLOG_CHECK(GOrbis_DeleteDimension(table, d));
  --dimensionCount;
  GKview_FreeItemLists(&vs, d);
  for (std::int32_t j = d; j < dimensionCount; ++j) MoveDimensionSlot(j + 1, j);
  ClearDimensionSlot(dimensionCount);
  auto remove = [&](std::array<std::int32_t, KVIEW_DIMENSIONS>& list, std::int32_t* count, std::int32_t n) {
    std::int32_t out = 0;
    for (std::int32_t p = 0; p < n; ++p) {
      const std::int32_t x = list[KvAt(p)];
      if (x == d) continue;
      list[KvAt(out++)] = x > d ? x - 1 : x;
    }
    for (std::int32_t p = out; p < KVIEW_DIMENSIONS; ++p) list[KvAt(p)] = count == nullptr ? -1 : 0;
    if (count != nullptr) *count = out;
  };
  // dimensionCount was already decremented and the row and column counts are not yet reduced.
  // Adding one back gives the page count from before the delete.
  const std::int32_t pages = dimensionCount + 1 - vs.rowCount - vs.columnCount;
  remove(vs.rows, &vs.rowCount, vs.rowCount);
  remove(vs.columns, &vs.columnCount, vs.columnCount);
  remove(vs.pages, nullptr, pages);
  // Per-item decimals follow their dimension; those of the deleted one go with it.
  if (decimalsDimension == d) {
    decimalsDimension = -1;
    itemDecimals.clear();
  } else if (decimalsDimension > d) {
    --decimalsDimension;
  }
  // Keeps currentDimension inside the new range. With no dimensions left it becomes -1.
  if (currentDimension >= dimensionCount) currentDimension = dimensionCount - 1;
  GLOG_CHECK(DetectMap(&hasMap));
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}

// Removes all of d's items in the table, clears its selection and display counts, and reallocates
// its item lists from the new allocated count.
Status GViewModelImpl::ClearDimension(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(GOrbis_ClearDimension(table, d));
  GLOG_CHECK(ClearSelection(d));
  ViewState& vs = *state;
  vs.itemCounts[KvAt(d)] = 0;
  KviewDisplay& r = vs.display[KvAt(d)];
  ResetDisplay(&r, false);
  r.visibleCount = 0;
  GLOG_CHECK(AllocateItemLists(d));
  GLOG_CHECK(LoadItemFields(d));
  return STATUS_OK;
}

Status GViewModelImpl::SetDimensionType(std::int32_t d, std::int32_t type, std::int32_t periodicity) {
  GLOG_CHECK(RequireState());
  std::int32_t before = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &before));
  GLOG_CHECK(GOrbis_SetDimensionType(table, d, type, periodicity));
  // On a switch to a time series, the table's periodicity and tsCalc follow the new periodicity.
  // The start month is reset to 1 only when the dimension was not already a series, so a
  // periodicity change on a series keeps its start month.
  if (type == ORBIS_DIM_TIME_SERIES) {
    tablePeriodicity = periodicity;
    GLOG_CHECK(tsCalc.SetPeriodicity(periodicity));
    if (before != ORBIS_DIM_TIME_SERIES) GLOG_CHECK(tsCalc.SetStartMonth(1));
  }
  GLOG_CHECK(ResetDimensionDisplay(d));
  GLOG_CHECK(DetectMap(&hasMap));
  return STATUS_OK;
}

// Scrolls d's item window back to its first line and makes the first visible item current, or -1
// when nothing is visible.
Status GViewModelImpl::ResetDimensionDisplay(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  vs.itemWindows[KvAt(d)].firstShownLine = 0;
  vs.display[KvAt(d)].currentItem = vs.display[KvAt(d)].visibleCount > 0 ? 0 : -1;
  GLOG_CHECK(LoadItemFields(d));
  return STATUS_OK;
}

// Moves dimension d to position on axis. Without insert, d trades places with the dimension
// already at that position, so axis counts stay the same when the axes differ. With insert, d is
// taken out of its list and inserted before the entry at position.
Status GViewModelImpl::MoveDimension(std::int32_t d, std::int32_t axis, std::int32_t position, bool insert) {
  GLOG_CHECK(RequireState());
  if (axis < KVIEW_AXIS_ROWS || axis > KVIEW_AXIS_PAGES) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t fromAxis = 0;
  std::int32_t fromPosition = 0;
  GLOG_CHECK(FindDimensionPlace(d, &fromAxis, &fromPosition));
  ViewState& vs = *state;
  auto list = [&](std::int32_t a) -> std::array<std::int32_t, KVIEW_DIMENSIONS>& {
    return a == KVIEW_AXIS_ROWS ? vs.rows : a == KVIEW_AXIS_COLUMNS ? vs.columns : vs.pages;
  };
  auto count = [&](std::int32_t a) {
    return a == KVIEW_AXIS_ROWS      ? vs.rowCount
           : a == KVIEW_AXIS_COLUMNS ? vs.columnCount
                                     : dimensionCount - vs.rowCount - vs.columnCount;
  };
  // An insertion may go before any dimension of the axis or after its last one, on its own axis too.
  const std::int32_t targetCount = count(axis) + (insert ? 1 : 0);
  // max(1, targetCount) lets position 0 through even when the axis has no dimensions.
  if (position < 0 || position >= std::max(1, targetCount) || position >= KVIEW_DIMENSIONS)
    return GLOG_TRACE(STATUS_FAILURE);
  // A dimension leaving the page axis with a selection has that selection cleared.
  if (fromAxis == KVIEW_AXIS_PAGES && !vs.selections[KvAt(d)].empty()) GLOG_CHECK(ClearSelection(d));
  if (!insert) {
    // A swap needs an occupied slot at position.
    if (position >= count(axis)) return GLOG_TRACE(STATUS_FAILURE);
    std::swap(list(fromAxis)[KvAt(fromPosition)], list(axis)[KvAt(position)]);
  } else {
    const std::int32_t fromCount = count(fromAxis);
    auto& from = list(fromAxis);
    // Closes the gap left by d. The freed last slot is filled on the next line with the axis's
    // empty value.
    for (std::int32_t p = fromPosition; p + 1 < KVIEW_DIMENSIONS; ++p) from[KvAt(p)] = from[KvAt(p + 1)];
    from[KVIEW_DIMENSIONS - 1] = fromAxis == KVIEW_AXIS_PAGES ? -1 : 0;
    // On the same axis, removing d first shifts later positions down by one. Example: rows
    // [5,6,7], moving 5 with insert at 2 ends as [6,5,7].
    if (fromAxis == axis && position > fromPosition) --position;
    if (fromAxis == KVIEW_AXIS_ROWS) --vs.rowCount;
    if (fromAxis == KVIEW_AXIS_COLUMNS) --vs.columnCount;
    (void)fromCount;
    auto& to = list(axis);
    for (std::int32_t p = KVIEW_DIMENSIONS - 1; p > position; --p) to[KvAt(p)] = to[KvAt(p - 1)];
    to[KvAt(position)] = d;
    if (axis == KVIEW_AXIS_ROWS) ++vs.rowCount;
    if (axis == KVIEW_AXIS_COLUMNS) ++vs.columnCount;
    // Page slots after the last page dimension hold -1.
    const std::int32_t pages = dimensionCount - vs.rowCount - vs.columnCount;
    for (std::int32_t p = std::max(0, pages); p < KVIEW_DIMENSIONS; ++p) vs.pages[KvAt(p)] = -1;
  }
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}

Status GViewModelImpl::SetCurrentDimension(std::int32_t d) {
  currentDimension = d;
  // -1 means no current dimension, so the axis lookup is skipped.
  if (d == -1) return STATUS_OK;
  GLOG_CHECK(RequireState());
  GLOG_CHECK(FindDimensionPlace(d, &currentAxis, &currentPosition));
  return STATUS_OK;
}
