// Selection ranges, adding and deleting items, items by code, groups and cell reads by lists.
#include <algorithm>

#include "Blddef/blddef.h"
#include "Jdate/jdate.h"
#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbissort.h"

// Empties the selection of dimension d and sets its count to zero. Swapping with a temporary gives
// back the vector's storage, which clear() would keep. When there is no view state or d is out of
// range, the call fails and the selection stays as it was.
Status GViewModelImpl::ClearSelection(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  std::vector<std::int32_t>().swap(state->selections[KvAt(d)]);
  state->selectionCounts[KvAt(d)] = 0;
  return STATUS_OK;
}

// Adds visible positions first..last to the dimension's selection, which is kept sorted and
// without duplicates. The loop is a merge: for each v in the range it first copies the stored
// positions below v, skips a stored position equal to v, then appends v; stored positions above
// last are appended at the end. Example: stored {1,4,9} with range 3..5 gives 1,3, then 4 (the
// stored 4 is skipped), then 5, then 9, so {1,3,4,5,9}.
Status GViewModelImpl::AddSelectionRange(std::int32_t d, std::int32_t first, std::int32_t last) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  // The range must lie inside 0..visibleCount-1. A reversed or negative range, or one that runs
  // past the last visible position, fails and leaves the selection unchanged.
  if (first < 0 || last < first) return GLOG_TRACE(STATUS_FAILURE);
  if (last >= state->display[KvAt(d)].visibleCount) return GLOG_TRACE(STATUS_FAILURE);
  const std::vector<std::int32_t>& old = state->selections[KvAt(d)];
  std::vector<std::int32_t> merged;
  // The reserve and the pushes can allocate. They build a local vector inside the try, so an
  // allocation failure leaves the stored selection untouched.
  try {
    merged.reserve(old.size() + KvAt(last - first + 1));
    std::size_t j = 0;
    for (std::int32_t v = first; v <= last; ++v) {
      while (j < old.size() && old[j] < v) merged.push_back(old[j++]);
      if (j < old.size() && old[j] == v) ++j;
      merged.push_back(v);
    }
    merged.insert(merged.end(), old.begin() + static_cast<std::ptrdiff_t>(j), old.end());
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(ClearSelection(d));
  // old is a reference to the stored list, so the stored list is cleared and replaced only once
  // merged is complete. The count is taken from merged so it stays in step with the list.
  state->selectionCounts[KvAt(d)] = static_cast<std::int32_t>(merged.size());
  state->selections[KvAt(d)] = std::move(merged);
  return STATUS_OK;
}

// Removes from the selection every position from min(a,b) to max(a,b), so the two ends may come in
// either order. Positions outside the visible range match nothing and are not an error.
Status GViewModelImpl::RemoveSelectionRange(std::int32_t d, std::int32_t a, std::int32_t b) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  const std::int32_t low = std::min(a, b);
  const std::int32_t high = std::max(a, b);
  std::vector<std::int32_t>& sel = state->selections[KvAt(d)];
  std::erase_if(sel, [&](std::int32_t v) { return v >= low && v <= high; });
  // An emptied selection gives back its storage, just as ClearSelection does.
  if (sel.empty()) std::vector<std::int32_t>().swap(sel);
  state->selectionCounts[KvAt(d)] = static_cast<std::int32_t>(sel.size());
  return STATUS_OK;
}

// Adds an item with the code to the table, appends it to the dimension's item order and visible
// list, and makes it current. The engine then re-sorts the order. At the end the selection is
// cleared, because visible positions may have shifted.
Status GViewModelImpl::AddItem(std::int32_t d, std::string_view code, std::int32_t* item) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  GLOG_CHECK(GOrbis_AddItem(table, d, code, item));
  // Nothing was recorded for the new item (a new group's or an imported code's): its cells read
  // missing, as an inserted item's do, until they are calculated or stored.
  GLOG_CHECK(GKview_MarkItemsMissing(table, dimensionCount, d, {*item}));
  // n is the item count before the add. The new item takes order slot n, and its visible-list
  // entry is that order position, because the visible list holds positions in the item order
  // rather than item indices.
  const std::int32_t n = vs.itemCounts[i];
  GLOG_CHECK(GKview_ResizeItemLists(&vs, d, n, n + 1));
  vs.itemCounts[i] = n + 1;
  vs.itemOrders[i][KvAt(n)] = *item;
  KviewDisplay& r = vs.display[i];
  vs.visibleLists[i][KvAt(r.visibleCount)] = n;
  // The new visible position becomes current before visibleCount is raised, so it indexes the last
  // visible row.
  r.currentItem = r.visibleCount;
  ++r.visibleCount;
  vs.itemWindows[i].shownCount = r.visibleCount;
  // Copies the order as it stood before sorting. If the engine moves items, this copy shows where
  // each item's decimals came from.
  const std::vector<std::int32_t> before(vs.itemOrders[i].begin(), vs.itemOrders[i].begin() + vs.itemCounts[i]);
  bool reordered = false;
  GLOG_CHECK(KvEngine_SetItemOrder(table, d, &vs.itemOrders[i], vs.itemCounts[i], true, &reordered));
  if (reordered) {
    // The items moved to the slots of their order positions: the new item is the last one, and
    // per-item decimals move with their items.
    *item = vs.itemCounts[i] - 1;
    if (d == decimalsDimension) {
      std::vector<std::uint8_t> moved(itemDecimals.size(), static_cast<std::uint8_t>(defaultDecimals));
      for (std::size_t h = 0; h < before.size(); ++h) {
        // A negative order entry is a hidden item stored as its bitwise complement (~3 is -4), so
        // ~ recovers the item index for hidden and visible entries alike.
        const std::int32_t old = before[h] < 0 ? ~before[h] : before[h];
        // Slot h takes the decimals of the item that stood at order position h. Slots with no
        // source keep defaultDecimals.
        if (KvAt(old) < itemDecimals.size() && h < moved.size()) moved[h] = itemDecimals[KvAt(old)];
      }
      itemDecimals.swap(moved);
    }
  }
  GLOG_CHECK(SetNewItemDecimals(d, *item));
  GLOG_CHECK(RelistFields(d));
  // currentItem is -1 when nothing is current; the clamp keeps the call at position 0.
  const std::int32_t current = std::max(0, r.currentItem);
  GLOG_CHECK(SetCurrentItem(d, current));
  GLOG_CHECK(GKview_SetItemWindowCurrent(&vs, d, current));
  GLOG_CHECK(ClearSelection(d));
  return STATUS_OK;
}

// Adds an item to the time-series dimension (the last one) for each period from firstDate to
// lastDate that the table lacks. Either every missing period is added or none is: a failure
// part-way deletes the items already added and restores the item count.
Status GViewModelImpl::AddPeriods(std::int32_t firstDate, std::int32_t lastDate) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(RequireTimeSeries());
  const std::int32_t d = dimensionCount - 1;
  const std::size_t i = KvAt(d);
  ViewState& vs = *state;
  std::vector<std::int32_t> missing;
  // Each step finds the period that holds day, checks whether the table has an item for its start,
  // and jumps to the day after the period's end. Each period is therefore visited once, whichever
  // of its days firstDate falls on.
  for (JulianDay day = firstDate; day <= lastDate;) {
    JulianDay start = 0;
    JulianDay end = 0;
    GLOG_CHECK(GJdate_PeriodStart(day, tablePeriodicity, 1, &start));
    GLOG_CHECK(GJdate_PeriodEnd(day, tablePeriodicity, 1, &end));
    std::int32_t item = 0;
    bool found = false;
    GLOG_CHECK(GOrbis_FindItemByDate(table, d, start, &item, &found));
    if (!found) missing.push_back(start);
    // The limit is checked inside the loop, so a very long range stops early instead of collecting
    // starts that could never be added.
    if (missing.size() > 65534) return GLOG_TRACE(STATUS_FAILURE);
    day = end + 1;
  }
  // A range whose periods all exist already returns its own status, so the caller can tell it
  // apart from a failure.
  if (missing.empty()) return GLOG_TRACE(KVIEW_NO_MISSING_PERIOD);
  const std::int32_t n = vs.itemCounts[i];
  // The sum is formed in 64 bits so that an item count near the int32 limit cannot overflow before
  // the comparison.
  if (n + static_cast<std::int64_t>(missing.size()) > 65534) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t total = n + static_cast<std::int32_t>(missing.size());
  GLOG_CHECK(GKview_ResizeItemLists(&vs, d, n, total));
  std::int32_t count = n;
  std::vector<std::int32_t> added;
  try {
    added.reserve(missing.size());
  }
  GLOG_CATCH_ALL
  for (const std::int32_t start : missing) {
    std::int32_t item = 0;
    const Status st = GOrbis_AddDateItem(table, d, start, &item);
    if (st != STATUS_OK) {
      // A range the table cannot take whole (a date outside the engine's window around the series,
      // no free slot) adds nothing: the periods added before the failure go again, so the file
      // keeps the periods the view shows. The engine's pending message says why.
      for (auto it = added.rbegin(); it != added.rend(); ++it) {
        const Status undone = GOrbis_DeleteItem(table, d, *it);
        if (undone != STATUS_OK) GLOG_TRACE(undone);
      }
      // The count and the lists go back to their size before the call. The shrink passes total as
      // the current size because the lists were grown to it.
      vs.itemCounts[i] = n;
      GLOG_CHECK(GKview_ResizeItemLists(&vs, d, total, n));
      return GLOG_TRACE(st);
    }
    // New items are appended after the existing n entries, in order of their start dates.
    vs.itemOrders[i][KvAt(count++)] = item;
    vs.itemCounts[i] = count;
    added.push_back(item);
  }
  // The cells of the added items read as missing until values are calculated or stored.
  GLOG_CHECK(GKview_MarkItemsMissing(table, dimensionCount, d, added));
  // A data-file definition behind the view now has periods to save with it; an extract's is made
  // from its own series.
  if (definition && definition->GetKind() != GBLDDEF_EXTRACT) definition->SetModified();
  // The visible list is rebuilt from the grown order, and the window's shown count is set to match
  // it.
  RebuildVisibleList(d);
  vs.itemWindows[i].shownCount = vs.display[i].visibleCount;
  const std::int32_t current = std::max(0, vs.display[i].currentItem);
  GLOG_CHECK(SetCurrentItem(d, current));
  GLOG_CHECK(GKview_SetItemWindowCurrent(&vs, d, current));
  GLOG_CHECK(ClearSelection(d));
  return STATUS_OK;
}

// Deletes the item shown at a visible position. The selection is cleared first because every
// position after the deleted row shifts down by one.
Status GViewModelImpl::DeleteItemAt(std::int32_t d, std::int32_t position) {
  GLOG_CHECK(ClearSelection(d));
  std::int32_t item = 0;
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  GLOG_CHECK(GOrbis_DeleteItem(table, d, item));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  // k is the item's slot in the order list. It must be read from the visible list before
  // RebuildVisibleList replaces that list.
  const std::int32_t k = vs.visibleLists[i][KvAt(position)];
  std::vector<std::int32_t>& order = vs.itemOrders[i];
  // Moves the order entries after slot k down one place, over slot k. Example: order {5,2,7,1}
  // with k = 1 reads {5,7,1} once the count drops from 4 to 3.
  std::copy(order.begin() + k + 1, order.begin() + vs.itemCounts[i], order.begin() + k);
  --vs.itemCounts[i];
  RebuildVisibleList(d);
  vs.itemWindows[i].shownCount = vs.display[i].visibleCount;
  return STATUS_OK;
}

// Searches the dimension's order list linearly for item, matching it whether it is visible (stored
// as is) or hidden (stored as ~item). Fails when the item has no entry.
Status GViewModelImpl::FindOrderEntry(std::int32_t d, std::int32_t item, std::int32_t* position) const {
  const std::size_t i = KvAt(d);
  for (std::int32_t k = 0; k < state->itemCounts[i]; ++k) {
    const std::int32_t entry = state->itemOrders[i][KvAt(k)];
    if (entry == item || entry == ~item) {
      *position = k;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// Reports whether the item with the code is visible, from the sign of its order entry. An unknown
// code returns ORBIS_NOT_FOUND; a known item with no order entry fails.
Status GViewModelImpl::IsItemVisibleByCode(std::int32_t d, std::string_view code, bool* out) const {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  std::int32_t item = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_ScanItemByCode(table, d, code, &item, &found));
  if (!found) return GLOG_TRACE(ORBIS_NOT_FOUND);
  std::int32_t k = 0;
  GLOG_CHECK(FindOrderEntry(d, item, &k));
  *out = state->itemOrders[KvAt(d)][KvAt(k)] >= 0;
  return STATUS_OK;
}

// Does nothing when the item is already visible. An unknown code has already failed in
// IsItemVisibleByCode, so the second lookup finds the item.
Status GViewModelImpl::UnhideItemByCode(std::int32_t d, std::string_view code) {
  bool visible = false;
  GLOG_CHECK(IsItemVisibleByCode(d, code, &visible));
  if (visible) return STATUS_OK;
  std::int32_t item = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_ScanItemByCode(table, d, code, &item, &found));
  GLOG_CHECK(ShowItem(d, item));
  return STATUS_OK;
}

// Tells whether dimension d has an item for text. On a time series, text is read as a date and
// must carry the periodicity that the view's series calculation uses now, which may differ from
// the table's; otherwise KVIEW_OTHER_PERIODICITY is returned.
Status GViewModelImpl::HasItemWithCode(std::int32_t d, std::string_view text, bool* out) const {
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  std::int32_t item = 0;
  if (type == ORBIS_DIM_TIME_SERIES) {
    Periodicity guessed = 0;
    GLOG_CHECK(GJdate_GuessPeriodicity(text, currentLanguage, &guessed));
    std::int32_t periodicity = 0;
    GLOG_CHECK(tsCalc.GetPeriodicity(&periodicity));
    if (guessed != periodicity) return GLOG_TRACE(KVIEW_OTHER_PERIODICITY);
    JulianDay day = 0;
    GLOG_CHECK(GJdate_ParseDateAuto(text, currentLanguage, &day));
    GLOG_CHECK(GOrbis_HasDateItem(table, &tsCalc, d, day, out));
    return STATUS_OK;
  }
  // Codes are compared as stored: blanks around the text do not count.
  const std::size_t b = text.find_first_not_of(' ');
  const std::size_t e = text.find_last_not_of(' ');
  // When text is all blanks, b is npos and the code is empty. Otherwise e is found as well; for
  // example, "  A1 " gives "A1".
  const std::string_view code = b == std::string_view::npos ? std::string_view() : text.substr(b, e - b + 1);
  // An empty code, or one longer than 16 characters, cannot be an item's code, so the answer is
  // false without a lookup.
  if (code.empty() || code.size() > 16) {
    *out = false;
    return STATUS_OK;
  }
  GLOG_CHECK(GOrbis_ScanItemByCode(table, d, code, &item, out));
  return STATUS_OK;
}

// Shows only the members of the group at the visible position. An item that is not a group returns
// OK and leaves the view unchanged.
Status GViewModelImpl::ShowGroupMembers(std::int32_t d, std::int32_t position) {
  GLOG_CHECK(RequireState());
  std::int32_t item = 0;
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  bool isGroup = false;
  std::int32_t kind = 0;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetGroupInfo(table, d, item, &isGroup, &kind, &count));
  if (!isGroup) return STATUS_OK;
  std::vector<std::int32_t> members;
  // count is overwritten with the number of members actually returned, and ShowOnlyItems uses that
  // count.
  GLOG_CHECK(GOrbis_GetGroupMembers(table, d, item, &members, &count));
  GLOG_CHECK(ClearSelection(d));
  GLOG_CHECK(ShowOnlyItems(d, members.data(), count));
  return STATUS_OK;
}

// Shows the groups that contain the item at the visible position. Everything is hidden first. A
// group that belongs to no other group is shown itself. A group that does belong to others is
// shown through its parents: every member of each parent is shown, so the group appears alongside
// its siblings. The first group found becomes current. An item in no group returns
// ORBIS_NOT_A_GROUP.
Status GViewModelImpl::ShowParentGroups(std::int32_t d, std::int32_t position) {
  std::int32_t item = 0;
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_CountGroupsOfItem(table, d, item, &count));
  if (count == 0) return GLOG_TRACE(ORBIS_NOT_A_GROUP);
  std::vector<std::int32_t> groups;
  GLOG_CHECK(GOrbis_GetGroupsOfItem(table, d, item, count, &groups, &count));
  GLOG_CHECK(HideAllItems(d));
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t group = groups[KvAt(j)];
    std::int32_t above = 0;
    GLOG_CHECK(GOrbis_CountGroupsOfItem(table, d, group, &above));
    if (above == 0) {
      GLOG_CHECK(ShowItem(d, group));
      continue;
    }
    std::vector<std::int32_t> parents;
    GLOG_CHECK(GOrbis_GetGroupsOfItem(table, d, group, above, &parents, &above));
    for (std::int32_t k = 0; k < above; ++k) {
      std::vector<std::int32_t> members;
      std::int32_t n = 0;
      GLOG_CHECK(GOrbis_GetGroupMembers(table, d, parents[KvAt(k)], &members, &n));
      for (std::int32_t m = 0; m < n; ++m) GLOG_CHECK(ShowItem(d, members[KvAt(m)]));
    }
  }
  // The visible list is rebuilt once, after all the ShowItem calls, and the window's shown count
  // is set to match it.
  RebuildVisibleList(d);
  state->itemWindows[KvAt(d)].shownCount = state->display[KvAt(d)].visibleCount;
  GLOG_CHECK(MakeItemCurrent(d, groups.front()));
  GLOG_CHECK(ClearSelection(d));
  return STATUS_OK;
}

// Selects the members of the group at the visible position. All items are made visible first, so
// an order position equals a visible position; each member's order slot can then be stored
// directly as a selection position.
Status GViewModelImpl::SelectGroupMembers(std::int32_t d, std::int32_t position) {
  GLOG_CHECK(ClearSelection(d));
  std::int32_t item = 0;
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  bool isGroup = false;
  std::int32_t kind = 0;
  std::int32_t count = 0;
  // A failed lookup, or a count of zero or less (a plain item or an empty group), fails. The
  // selection has already been cleared by then.
  if (GOrbis_GetGroupInfo(table, d, item, &isGroup, &kind, &count) != STATUS_OK || count <= 0)
    return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t> members;
  GLOG_CHECK(GOrbis_GetGroupMembers(table, d, item, &members, &count));
  GLOG_CHECK(ShowAllItems(d));
  std::vector<std::int32_t> marked;
  for (std::int32_t j = 0; j < count; ++j) {
    std::int32_t k = 0;
    GLOG_CHECK(FindOrderEntry(d, members[KvAt(j)], &k));
    marked.push_back(k);  // every item is shown: order positions are visible positions
  }
  // Sorting and removing repeats keeps the selection in the sorted, duplicate-free form that
  // AddSelectionRange relies on. marked is not empty here, because count is positive and every
  // member was found.
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  state->selectionCounts[KvAt(d)] = static_cast<std::int32_t>(marked.size());
  state->selections[KvAt(d)] = marked;
  GLOG_CHECK(SetCurrentItem(d, marked.front()));
  GLOG_CHECK(GKview_SetItemWindowCurrent(state.get(), d, marked.front()));
  return STATUS_OK;
}

// Reads a block of cells. positions[d] lists counts[d] visible positions of dimension d, and the
// block holds every combination of them. Positions are turned into item indices before the table
// read. The table fills values and missing; decimals is optional and is filled here, one byte per
// cell.
Status GViewModelImpl::ReadCells(const std::int32_t* const* positions, const std::int32_t* counts, double* values,
                                 std::uint8_t* missing, std::uint8_t* decimals, std::int32_t capacity) const {
  GLOG_CHECK(RequireState());
  std::vector<std::vector<std::int32_t>> items(KvAt(dimensionCount));
  std::vector<const std::int32_t*> lists(KvAt(dimensionCount));
  std::int64_t cells = 1;
  for (std::int32_t d = 0; d < dimensionCount; ++d) {
    // Every dimension needs at least one position. cells ends up as the product of the counts.
    if (counts[d] <= 0) return GLOG_TRACE(STATUS_FAILURE);
    items[KvAt(d)].resize(KvAt(counts[d]));
    for (std::int32_t j = 0; j < counts[d]; ++j)
      GLOG_CHECK(GetVisibleItemIndex(d, positions[d][j], &items[KvAt(d)][KvAt(j)]));
    lists[KvAt(d)] = items[KvAt(d)].data();
    cells *= counts[d];
  }
  GLOG_CHECK(GOrbis_ReadCells(table, &tsCalc, lists.data(), counts, values, missing, capacity));
  if (decimals == nullptr) return STATUS_OK;
  // When no dimension carries decimals, every cell gets defaultDecimals.
  if (decimalsDimension < 0 || decimalsDimension >= dimensionCount) {
    std::fill_n(decimals, cells, static_cast<std::uint8_t>(defaultDecimals));
    RaiseChangeDecimals(decimals, cells);
    return STATUS_OK;
  }
  // In the layout this indexing assumes, the last dimension varies fastest. A cell's position
  // along the decimals dimension is (c / run) % count, where run is the product of the counts of
  // the dimensions after it. Example: counts {2,3,4} with decimals dimension 1 give run 4; cell 9
  // gives 9/4 = 2 and 2 % 3 = 2, the third listed item of dimension 1.
  std::int64_t run = 1;
  for (std::int32_t d = decimalsDimension + 1; d < dimensionCount; ++d) run *= counts[d];
  const std::vector<std::int32_t>& dec = items[KvAt(decimalsDimension)];
  for (std::int64_t c = 0; c < cells; ++c)
    GLOG_CHECK(DecimalsOf(dec[KvAt(static_cast<std::int32_t>((c / run) % counts[decimalsDimension]))], &decimals[c]));
  RaiseChangeDecimals(decimals, cells);
  return STATUS_OK;
}
