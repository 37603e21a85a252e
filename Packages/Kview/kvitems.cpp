// Item order, hidden items, selection and current items of the view's dimensions.
#include <algorithm>

#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"

namespace {

// The order position of a visible position, or -1.
std::int32_t OrderPositionOf(const ViewState& vs, std::size_t d, std::int32_t visible) {
  // The position is checked against both visibleCount and the list's actual size, so a count
  // larger than the list still yields -1 instead of a read past its end.
  if (visible < 0 || visible >= vs.display[d].visibleCount || KvAt(visible) >= vs.visibleLists[d].size()) return -1;
  return vs.visibleLists[d][KvAt(visible)];
}

}  // namespace

// Stores the visible position as given, with -1 meaning no current item. GKview_ComputeCurrentCell
// then derives currentRow and currentColumn from the current items, and the first visible row and
// column scroll only as far as needed to keep that cell on screen.
Status GViewModelImpl::SetCurrentItem(std::int32_t d, std::int32_t position) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  vs.display[KvAt(d)].currentItem = position;
  GKview_ComputeCurrentCell(&vs);
  // A current row above the window becomes its top row. Otherwise, with rowsThatFit 10,
  // firstVisibleRow 5 and currentRow 17, 17 >= 15 holds, so firstVisibleRow becomes 17 - 10 + 1 =
  // 8 and the current row sits on the last line that fits.
  if (vs.currentRow < vs.firstVisibleRow) {
    vs.firstVisibleRow = vs.currentRow;
  } else if (vs.currentRow >= vs.firstVisibleRow + vs.rowsThatFit) {
    // std::max keeps the first row at 0 or above when more rows fit than the current row number
    // plus one.
    vs.firstVisibleRow = std::max(0, vs.currentRow - vs.rowsThatFit + 1);
  }
  if (vs.currentColumn < vs.firstVisibleColumn) {
    vs.firstVisibleColumn = vs.currentColumn;
  } else if (vs.currentColumn >= vs.firstVisibleColumn + vs.columnsThatFit) {
    // This is the same rule as for rows, applied to columns and columnsThatFit.
    vs.firstVisibleColumn = std::max(0, vs.currentColumn - vs.columnsThatFit + 1);
  }
  return STATUS_OK;
}

// Next (step 1) or previous (step -1) visible item, wrapping. Without visible items the dimension
// has no current item.
Status GViewModelImpl::StepItem(std::int32_t d, std::int32_t step) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  KviewDisplay& r = state->display[KvAt(d)];
  const std::int32_t n = r.visibleCount;
  // With nothing visible there is no position to step to, so the current item is cleared and the
  // window is left alone.
  if (n <= 0) {
    r.currentItem = -1;
    return STATUS_OK;
  }
  std::int32_t next = r.currentItem + step;
  // Wrapping: with n = 5, current 4 and step 1 the result is 5, which wraps to 0. With no current
  // item (-1), stepping forward starts at 0 and stepping back starts at n - 1 = 4.
  if (next >= n || r.currentItem < 0) next = step > 0 ? 0 : n - 1;
  // Stepping back from position 0 gives -1, which wraps to the last visible position.
  if (next < 0) next = n - 1;
  // The model's current cell is set first and the item window's current line follows, so both name
  // the same visible position.
  GLOG_CHECK(SetCurrentItem(d, next));
  GLOG_CHECK(GKview_SetItemWindowCurrent(state.get(), d, next));
  return STATUS_OK;
}

// Scans the visible positions in order and maps each one to an order position through
// visibleLists, then to an item through itemOrders. Hidden entries are stored complemented and so
// are negative; they never match a non-negative item. When the item is not found, *position is
// left untouched and the result is still STATUS_OK.
Status GViewModelImpl::FindVisiblePosition(std::int32_t d, std::int32_t item, std::int32_t* position,
                                           bool* found) const {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  const ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  *found = false;
  for (std::int32_t v = 0; v < vs.display[i].visibleCount; ++v) {
    const std::int32_t k = OrderPositionOf(vs, i, v);
    if (k >= 0 && KvAt(k) < vs.itemOrders[i].size() && vs.itemOrders[i][KvAt(k)] == item) {
      *position = v;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// An item that is hidden or not in the dimension is ignored and STATUS_OK is returned, with the
// current item unchanged.
Status GViewModelImpl::MakeItemCurrent(std::int32_t d, std::int32_t item) {
  std::int32_t v = 0;
  bool found = false;
  GLOG_CHECK(FindVisiblePosition(d, item, &v, &found));
  if (!found) return STATUS_OK;
  GLOG_CHECK(SetCurrentItem(d, v));
  GLOG_CHECK(GKview_SetItemWindowCurrent(state.get(), d, v));
  return STATUS_OK;
}

// Makes a two-step lookup: visible position to order position, then order position to the stored
// item. A position outside 0..visibleCount-1 fails instead of returning an item.
Status GViewModelImpl::GetVisibleItemIndex(std::int32_t d, std::int32_t position, std::int32_t* item) const {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  const std::size_t i = KvAt(d);
  const std::int32_t k = OrderPositionOf(*state, i, position);
  if (k < 0 || KvAt(k) >= state->itemOrders[i].size()) return GLOG_TRACE(STATUS_FAILURE);
  *item = state->itemOrders[i][KvAt(k)];
  return STATUS_OK;
}

Status GViewModelImpl::GetSelectedItemIndex(std::int32_t d, std::int32_t position, std::int32_t* item) const {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  const std::vector<std::int32_t>& sel = state->selections[KvAt(d)];
  // An empty selection stands for every visible item, so position is then read directly as a
  // visible position.
  if (sel.empty()) return GetVisibleItemIndex(d, position, item);
  if (position < 0 || KvAt(position) >= sel.size()) return GLOG_TRACE(STATUS_FAILURE);
  // Selection entries are visible positions. With sel {2, 5} and position 1, the item shown at
  // visible position 5 is returned.
  return GetVisibleItemIndex(d, sel[KvAt(position)], item);
}

// Collects, in order, the order positions whose entry is non-negative (shown). For example,
// itemOrders {3, ~1, 0, ~2} gives the visible list {0, 2} and a count of 2. Afterwards the current
// item is clamped into the new count.
void GViewModelImpl::RebuildVisibleList(std::int32_t d) {
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  const std::int32_t n = vs.itemCounts[i];
  std::vector<std::int32_t>& visible = vs.visibleLists[i];
  // The list only grows, and it keeps at least n + 1 slots so that every order position can be
  // listed.
  if (visible.size() < KvAt(n) + 1) visible.resize(KvAt(n) + 1, 0);
  std::int32_t count = 0;
  for (std::int32_t k = 0; k < n && KvAt(k) < vs.itemOrders[i].size(); ++k)
    if (vs.itemOrders[i][KvAt(k)] >= 0) visible[KvAt(count++)] = k;
  KviewDisplay& r = vs.display[i];
  r.visibleCount = count;
  // A current item always names a visible item; nothing visible means no current item.
  if (count == 0) {
    r.currentItem = -1;
  } else if (r.currentItem < 0) {
    r.currentItem = 0;
  } else if (r.currentItem >= count) {
    // For example, a current position of 4 with only 3 visible items becomes 2, the last one.
    r.currentItem = count - 1;
  }
}

Status GViewModelImpl::ShowAllItems(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  std::vector<std::int32_t>& order = vs.itemOrders[i];
  const std::int32_t n = vs.itemCounts[i];
  // Renumber the selection: each selected visible position moves past the hidden entries before it.
  std::vector<std::int32_t>& sel = vs.selections[i];
  if (!sel.empty()) {
    std::int32_t hidden = 0;
    std::int32_t visible = 0;
    std::size_t next = 0;
    // For order {a, ~b, c, ~d, e} the visible positions are a=0, c=1, e=2. With sel {1, 2}, c has
    // one hidden entry before it and becomes 2, and e has two and becomes 4. This relies on the
    // selection being in ascending order, which SelectItem and SelectAllItems keep.
    for (std::int32_t k = 0; k < n && next < sel.size(); ++k) {
      if (order[KvAt(k)] < 0) {
        ++hidden;
        continue;
      }
      if (visible == sel[next]) sel[next++] += hidden;
      ++visible;
    }
  }
  KviewDisplay& r = vs.display[i];
  // Once every item is shown, the visible list is the identity, so the old current item's order
  // position becomes its new visible position. When nothing was visible or the position is
  // invalid, 0 is used.
  const std::int32_t noted = r.visibleCount > 0 ? std::max(0, OrderPositionOf(vs, i, r.currentItem)) : 0;
  if (vs.visibleLists[i].size() < KvAt(n) + 1) vs.visibleLists[i].resize(KvAt(n) + 1, 0);
  for (std::int32_t k = 0; k < n; ++k) {
    // Complementing again restores the stored item, since ~~x == x.
    if (order[KvAt(k)] < 0) order[KvAt(k)] = ~order[KvAt(k)];
    vs.visibleLists[i][KvAt(k)] = k;
  }
  r.visibleCount = n;
  // The item window's shown count follows the visible count in every method that changes
  // visibility.
  vs.itemWindows[i].shownCount = n;
  r.currentItem = n > 0 ? noted : -1;
  GLOG_CHECK(SetCurrentItem(d, r.currentItem));
  GLOG_CHECK(GKview_SetItemWindowCurrent(&vs, d, r.currentItem));
  return STATUS_OK;
}

Status GViewModelImpl::HideAllItems(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  // The visible count and current item are cleared before the empty check, so a dimension without
  // an order array still ends with nothing visible, although the call reports failure.
  vs.display[i].visibleCount = 0;
  vs.display[i].currentItem = -1;
  if (vs.itemOrders[i].empty()) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t k = 0; k < vs.itemCounts[i]; ++k)
    if (vs.itemOrders[i][KvAt(k)] >= 0) vs.itemOrders[i][KvAt(k)] = ~vs.itemOrders[i][KvAt(k)];
  vs.itemWindows[i].shownCount = 0;
  return STATUS_OK;
}

Status GViewModelImpl::HideSelectedItems(std::int32_t first, std::int32_t end) {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  // Dimensions run from first up to, but not including, end, capped at dimensionCount. Dimensions
  // with no explicit selection are skipped, so an empty selection hides nothing.
  for (std::int32_t d = first; d < end && d < dimensionCount; ++d) {
    const std::size_t i = KvAt(d);
    if (vs.selections[i].empty()) continue;
    KviewDisplay& r = vs.display[i];
    // This keeps the current item's order position, which stays valid after the visible positions
    // are renumbered. It is -1 when there is no current item, and then the first remaining item
    // becomes current.
    const std::int32_t noted = OrderPositionOf(vs, i, r.currentItem);
    r.currentItem = -1;
    vs.itemWindows[i].firstShownLine = 0;
    vs.firstVisibleRow = 0;
    // All selected entries are hidden before the visible list is rebuilt. Rebuilding first would
    // renumber the visible positions that the selection still refers to.
    for (const std::int32_t v : vs.selections[i]) {
      const std::int32_t k = OrderPositionOf(vs, i, v);
      if (k < 0) return GLOG_TRACE(STATUS_FAILURE);
      std::int32_t& entry = vs.itemOrders[i][KvAt(k)];
      if (entry >= 0) entry = ~entry;
    }
    RebuildVisibleList(d);
    std::int32_t current = -1;
    // The new current item is the first remaining one at or after the old order position. For
    // example, visible order positions {0..4} with current 2, after hiding 2 and 3, leave {0, 1,
    // 4}, and position 2 (order position 4) becomes current.
    for (std::int32_t v = 0; v < r.visibleCount; ++v)
      if (vs.visibleLists[i][KvAt(v)] >= noted) {
        current = v;
        break;
      }
    // For any count this gives visibleCount - 1: the last item when the hidden ones were at the
    // tail, and -1 when nothing is left.
    if (current < 0) current = r.visibleCount >= 2 ? r.visibleCount - 1 : (r.visibleCount == 1 ? 0 : -1);
    r.currentItem = current;
    vs.itemWindows[i].shownCount = r.visibleCount;
    GLOG_CHECK(SetCurrentItem(d, current));
    GLOG_CHECK(GKview_SetItemWindowCurrent(&vs, d, current));
    // The selection is cleared because its visible positions now name other items or none at all.
    GLOG_CHECK(ClearSelection(d));
  }
  return STATUS_OK;
}

Status GViewModelImpl::ShowSelectedOnly(std::int32_t first, std::int32_t end) {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  Status result = STATUS_OK;
  for (std::int32_t d = first; d < end && d < dimensionCount; ++d) {
    const std::size_t i = KvAt(d);
    // The selection is copied because ClearSelection below changes the stored one while it would
    // still be in use.
    const std::vector<std::int32_t> sel = vs.selections[i];
    const std::int32_t n = static_cast<std::int32_t>(sel.size());
    if (n == 0) continue;
    KviewDisplay& r = vs.display[i];
    const std::int32_t k0 = OrderPositionOf(vs, i, r.currentItem);
    // The current item is kept as the stored item rather than as a position, because every entry
    // is rewritten below and is compared to it once shown again.
    const std::int32_t noted = k0 >= 0 ? vs.itemOrders[i][KvAt(k0)] : -1;
    std::vector<std::int32_t> positions;
    for (const std::int32_t v : sel) {
      const std::int32_t k = OrderPositionOf(vs, i, v);
      // A selection entry that no longer maps to an item records the first failure and is skipped.
      // From then on this and every later dimension still gets its visible list rewritten, but not
      // its current cell, item window or selection clearing.
      if (k < 0) {
        if (result == STATUS_OK) result = GLOG_TRACE(STATUS_FAILURE);
        continue;
      }
      positions.push_back(k);
    }
    // Every item is hidden first, then only the selected ones are complemented back. They were
    // shown before, so the second complement restores their original items.
    for (std::int32_t k = 0; k < vs.itemCounts[i]; ++k)
      if (vs.itemOrders[i][KvAt(k)] >= 0) vs.itemOrders[i][KvAt(k)] = ~vs.itemOrders[i][KvAt(k)];
    // If the old current item was not selected, the first shown item becomes current.
    std::int32_t current = 0;
    for (std::size_t j = 0; j < positions.size(); ++j) {
      std::int32_t& entry = vs.itemOrders[i][KvAt(positions[j])];
      entry = ~entry;
      // Visible positions are written in selection order, which is ascending, so the visible list
      // stays in order-position order.
      vs.visibleLists[i][j] = positions[j];
      if (entry == noted) current = static_cast<std::int32_t>(j);
    }
    r.visibleCount = static_cast<std::int32_t>(positions.size());
    vs.itemWindows[i].shownCount = r.visibleCount;
    vs.itemWindows[i].firstShownLine = 0;
    vs.firstVisibleRow = 0;
    r.currentItem = r.visibleCount > 0 ? current : -1;
    if (result != STATUS_OK) continue;
    Status st = SetCurrentItem(d, r.currentItem);
    if (st == STATUS_OK) st = GKview_SetItemWindowCurrent(&vs, d, r.currentItem);
    if (st == STATUS_OK) st = ClearSelection(d);
    if (st != STATUS_OK) result = GLOG_TRACE(st);
  }
  return result;
}

Status GViewModelImpl::SwapHiddenItems(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  const std::int32_t n = vs.itemCounts[i];
  // STATUS_CANCELLED means nothing is hidden, so swapping would hide everything. The call then
  // leaves the state unchanged.
  if (n == vs.display[i].visibleCount) return STATUS_CANCELLED;
  std::int32_t count = 0;
  // Each entry is flipped, and entries that were hidden before the flip form the new visible list.
  // For example, {3, ~1, 0, ~2} becomes {~3, 1, ~0, 2} with visible list {1, 3}.
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t& entry = vs.itemOrders[i][KvAt(k)];
    if (entry < 0) vs.visibleLists[i][KvAt(count++)] = k;
    entry = ~entry;
  }
  vs.display[i].visibleCount = count;
  vs.itemWindows[i].shownCount = count;
  // The selected items are hidden now: the selection cannot name them.
  GLOG_CHECK(ClearSelection(d));
  vs.display[i].currentItem = count > 0 ? 0 : -1;
  GLOG_CHECK(SetCurrentItem(d, vs.display[i].currentItem));
  // The first shown line is reset only when an item window exists.
  if (vs.itemWindows[i].window != nullptr && vs.itemWindows[i].firstShownLine > 0)
    vs.itemWindows[i].firstShownLine = 0;
  return STATUS_OK;
}

Status GViewModelImpl::ShowOnlyItems(std::int32_t d, const std::int32_t* items, std::int32_t count) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  std::int32_t allocated = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, d, &allocated));
  std::vector<bool> wanted(KvAt(allocated), false);
  // Every requested item is range-checked before any state changes, so a bad item leaves
  // visibility untouched. Duplicates are harmless, and a count of 0 hides every item.
  for (std::int32_t j = 0; j < count; ++j) {
    if (items[j] < 0 || items[j] >= allocated) return GLOG_TRACE(STATUS_FAILURE);
    wanted[KvAt(items[j])] = true;
  }
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  for (std::int32_t k = 0; k < vs.itemCounts[i]; ++k) {
    std::int32_t& entry = vs.itemOrders[i][KvAt(k)];
    // The item is recovered whether its entry is currently shown or hidden.
    const std::int32_t item = entry < 0 ? ~entry : entry;
    const bool want = item < allocated && wanted[KvAt(item)];
    // An entry is flipped only when its current visibility differs from the wanted one, so items
    // already in the right state keep their entries.
    if ((entry >= 0) != want) entry = ~entry;
  }
  RebuildVisibleList(d);
  vs.itemWindows[i].shownCount = vs.display[i].visibleCount;
  // After the change the first visible item becomes current, or none when nothing is shown.
  const std::int32_t current = vs.display[i].visibleCount > 0 ? 0 : -1;
  GLOG_CHECK(SetCurrentItem(d, current));
  GLOG_CHECK(GKview_SetItemWindowCurrent(&vs, d, current));
  return STATUS_OK;
}

Status GViewModelImpl::ShowItem(std::int32_t d, std::int32_t item) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  if (vs.itemOrders[i].empty()) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t k = 0; k < vs.itemCounts[i]; ++k) {
    std::int32_t& entry = vs.itemOrders[i][KvAt(k)];
    // An item that is already shown is left as it is. A hidden one is unhidden and the visible
    // list rebuilt. An item absent from the order array fails.
    if (entry == item) return STATUS_OK;
    if (entry == ~item) {
      entry = item;
      RebuildVisibleList(d);
      vs.itemWindows[i].shownCount = vs.display[i].visibleCount;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

Status GViewModelImpl::SelectItem(std::int32_t d, std::int32_t item) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  std::vector<std::int32_t>& sel = state->selections[KvAt(d)];
  // Selecting an item that is already selected is a no-op. Each check maps a selected visible
  // position back to its item.
  for (const std::int32_t v : sel) {
    std::int32_t selected = 0;
    GLOG_CHECK(GetVisibleItemIndex(d, v, &selected));
    if (selected == item) return STATUS_OK;
  }
  std::int32_t v = 0;
  bool found = false;
  GLOG_CHECK(FindVisiblePosition(d, item, &v, &found));
  // A hidden item fails differently depending on the selection: KVIEW_ITEM_NOT_VISIBLE while the
  // selection is empty, STATUS_FAILURE once it has entries.
  if (!found) return sel.empty() ? GLOG_TRACE(KVIEW_ITEM_NOT_VISIBLE) : GLOG_TRACE(STATUS_FAILURE);
  try {
    // upper_bound inserts the visible position in ascending order, which ShowAllItems' renumbering
    // and ShowSelectedOnly's ordering depend on.
    sel.insert(std::upper_bound(sel.begin(), sel.end(), v), v);
  }
  GLOG_CATCH_ALL
  state->selectionCounts[KvAt(d)] = static_cast<std::int32_t>(sel.size());
  return STATUS_OK;
}

Status GViewModelImpl::SelectAllItems(std::int32_t d) {
  // The selection becomes the explicit list 0..n-1. Unlike an empty selection, which
  // HideSelectedItems and ShowSelectedOnly skip, this makes those methods act on every visible
  // item.
  GLOG_CHECK(ClearSelection(d));
  const std::size_t i = KvAt(d);
  const std::int32_t n = state->display[i].visibleCount;
  try {
    // std::max keeps a negative visible count from turning into a huge resize.
    state->selections[i].resize(KvAt(std::max(0, n)));
  }
  GLOG_CATCH_ALL
  for (std::int32_t v = 0; v < n; ++v) state->selections[i][KvAt(v)] = v;
  state->selectionCounts[i] = std::max(0, n);
  return STATUS_OK;
}

std::int32_t GViewModelImpl::SelectedCount(std::int32_t d) const {
  const std::size_t i = KvAt(d);
  // An empty selection counts as all visible items. There is no state or dimension check here, so
  // callers must have both valid.
  return state->selections[i].empty() ? state->display[i].visibleCount
                                      : static_cast<std::int32_t>(state->selections[i].size());
}

Status GViewModelImpl::SelectedItems(std::int32_t d, std::vector<std::int32_t>* items) const {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  const std::int32_t n = SelectedCount(d);
  try {
    items->resize(KvAt(n));
  }
  GLOG_CATCH_ALL
  for (std::int32_t j = 0; j < n; ++j) GLOG_CHECK(GetSelectedItemIndex(d, j, &(*items)[KvAt(j)]));
  return STATUS_OK;
}

Status GViewModelImpl::ForEachSelectedItem(std::int32_t d, KviewItemCallback callback, void* context, bool* stop) {
  GLOG_CHECK(RequireState());
  std::vector<std::int32_t> items;  // copied first: the callback may change the lists
  GLOG_CHECK(SelectedItems(d, &items));
  *stop = false;
  for (const std::int32_t item : items) {
    GLOG_CHECK(callback(item, context, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

Status GViewModelImpl::FindDateItem(std::int32_t d, std::int32_t date, std::int32_t* item, bool* found) const {
  bool has = false;
  // An absent date returns STATUS_OK with found false. A date that is reported present but then
  // cannot be located is a failure.
  GLOG_CHECK(GOrbis_HasDateItem(table, &tsCalc, d, date, &has));
  *found = false;
  if (!has) return STATUS_OK;
  bool located = false;
  GLOG_CHECK(GOrbis_FindItemByDateConverted(table, &tsCalc, d, date, item, &located));
  if (!located) return GLOG_TRACE(STATUS_FAILURE);
  *found = true;
  return STATUS_OK;
}
