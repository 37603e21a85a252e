// Item edits through the view: inserting and deleting items, editing field values, storing the order.
#include <algorithm>

#include "Jdate/jdate.h"
#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"

// The cells of items just added start missing: nothing was ever recorded for them. Only a table
// that marks missing values needs them written; where zero is missing they read missing already,
// and a table without missing values cannot say it.
Status GKview_MarkItemsMissing(TableHandle table, std::int32_t dims, std::int32_t d,
                               const std::vector<std::int32_t>& added) {
  std::int32_t enabled = 0, zeroIsMissing = 0;
  GLOG_CHECK(GOrbis_GetMissingMode(table, &enabled, &zeroIsMissing));
  if (enabled == 0 || zeroIsMissing != 0 || added.empty() || dims <= 0) return STATUS_OK;
  try {
    // For each dimension, the slot numbers in use. For d only the added items are listed, so only
    // cells that include a new item are written.
    std::vector<std::vector<std::int32_t>> inUse(KvAt(dims));
    for (std::int32_t e = 0; e < dims; ++e) {
      if (e == d) {
        inUse[KvAt(e)] = added;
        continue;
      }
      std::int32_t slots = 0;
      GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, e, &slots));
      for (std::int32_t slot = 0; slot < slots; ++slot) {
        std::uint8_t used = 0;
        GLOG_CHECK(GOrbis_IsItemInUse(table, e, slot, &used));
        if (used != 0) inUse[KvAt(e)].push_back(slot);
      }
      // If any other dimension has no item in use, the cross product is empty and nothing is
      // written.
      if (inUse[KvAt(e)].empty()) return STATUS_OK;
    }
    // The cross product, last dimension fastest, written a chunk at a time.
    constexpr std::int32_t kChunk = 8192;
    // Holds one chunk of coordinates per dimension. lists points into these columns for the write
    // call.
    std::vector<std::vector<std::int32_t>> items(KvAt(dims), std::vector<std::int32_t>(KvAt(kChunk)));
    std::vector<const std::int32_t*> lists(KvAt(dims));
    for (std::int32_t e = 0; e < dims; ++e) lists[KvAt(e)] = items[KvAt(e)].data();
    const std::vector<double> zeros(KvAt(kChunk), 0.0);
    const std::vector<std::uint8_t> missing(KvAt(kChunk), 1);
    // Counts like an odometer, the last dimension turning fastest. With 2 and 3 slots in use, at
    // runs (0,0),(0,1),(0,2),(1,0),... for 6 cells. done is set when the carry passes dimension 0.
    std::vector<std::size_t> at(KvAt(dims), 0);
    bool done = false;
    while (!done) {
      std::int32_t n = 0;
      for (; n < kChunk && !done; ++n) {
        for (std::int32_t e = 0; e < dims; ++e) items[KvAt(e)][KvAt(n)] = inUse[KvAt(e)][at[KvAt(e)]];
        std::int32_t e = dims - 1;
        for (; e >= 0; --e) {
          if (++at[KvAt(e)] < inUse[KvAt(e)].size()) break;
          at[KvAt(e)] = 0;
        }
        // done is set after the last combination is stored in the chunk, so the final partial
        // chunk still includes it in n.
        done = e < 0;
      }
      // Each write sends n cells with value 0 and the missing flag 1. Example: 20000 combinations
      // go out as 8192, 8192 and 3616.
      GLOG_CHECK(GOrbis_WriteCellsAt(table, n, lists.data(), zeros.data(), missing.data()));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Adds an item with a new code to d. A code that already exists fails. Each text field from number
// 1 up gets the code as its text. The cells of the new item are marked missing. If nothing is
// current or d had no items, the item is appended to the order and made current. Otherwise it goes
// into the order before the current item, or after it when before is false.
Status GViewModelImpl::InsertItem(std::int32_t d, std::string_view code, bool before) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  const std::int32_t n = vs.itemCounts[i];
  std::int32_t existing = 0;
  bool exists = false;
  GLOG_CHECK(GOrbis_FindItemByCode(table, d, code, &existing, &exists));
  if (exists) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GKview_ResizeItemLists(&vs, d, n, n + 1));
  std::int32_t item = 0;
  GLOG_CHECK(GOrbis_AddItem(table, d, code, &item));
  std::int32_t fieldCount = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(table, d, &fieldCount));
  for (std::int32_t f = 1; f < fieldCount; ++f) {
    std::int32_t fieldType = 0;
    GLOG_CHECK(GOrbis_GetFieldType(table, d, f, &fieldType));
    if (fieldType == ORBIS_FIELD_TEXT) GLOG_CHECK(GOrbis_SetItemFieldText(table, d, f, item, code));
  }
  // A new region has no place on the dimension's map yet.
  if (type == ORBIS_DIM_GEOGRAPHIC) GLOG_CHECK(GOrbis_SetItemMapIndex(table, d, item, -1));
  GLOG_CHECK(GKview_MarkItemsMissing(table, dimensionCount, d, {item}));
  vs.itemCounts[i] = n + 1;
  KviewDisplay& r = vs.display[i];
  KviewItemWindow& w = vs.itemWindows[i];
  ++r.visibleCount;
  ++w.shownCount;
  std::vector<std::int32_t>& order = vs.itemOrders[i];
  if (n == 0 || r.visibleCount == 1 || r.currentItem < 0) {
    order[KvAt(n)] = item;
    r.currentItem = 0;
    w.firstShownLine = 0;
    RebuildVisibleList(d);
    // Makes the new item current by finding its order position n among the visible entries.
    r.currentItem = std::max(0, static_cast<std::int32_t>(std::find(vs.visibleLists[i].begin(),
                                                                     vs.visibleLists[i].begin() + r.visibleCount,
                                                                     n) -
                                                           vs.visibleLists[i].begin()));
  } else {
    // The visible list maps a visible position to an order position.
    std::int32_t p = vs.visibleLists[i][KvAt(r.currentItem)];
    if (!before) {
      ++r.currentItem;
      ++p;
      // Keeps the new current item inside the shown window. Example: firstShownLine 0 with 10
      // lines per page and a current item of 10 gives firstShownLine 1.
      if (r.currentItem - w.firstShownLine >= w.linesPerPage) w.firstShownLine = r.currentItem - w.linesPerPage + 1;
      if (r.currentItem < w.firstShownLine) w.firstShownLine = r.currentItem;
    }
    // Opens order position p by shifting entries p..n-1 up one.
    for (std::int32_t k = n; k > p; --k) order[KvAt(k)] = order[KvAt(k - 1)];
    order[KvAt(p)] = item;
    const std::int32_t current = r.currentItem;
    RebuildVisibleList(d);
    r.currentItem = current;
  }
  // The order is stored in the table only once there are at least two items.
  if (n + 1 > 1) {
    bool reordered = false;
    GLOG_CHECK(KvEngine_SetItemOrder(table, d, &order, n + 1, false, &reordered));
  }
  GLOG_CHECK(SetNewItemDecimals(d, item));
  GLOG_CHECK(RelistFields(d));
  GLOG_CHECK(ClearSelection(d));
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}

// Deletes the selected items of d. The selected visible positions are mapped to order positions,
// and one pass over the order removes and compacts them. An item whose delete fails stays in the
// order. The first failure is returned after all other items are handled.
Status GViewModelImpl::DeleteSelectedItems(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  Status first = STATUS_OK;
  const std::vector<std::int32_t>& sel = vs.selections[i];
  if (!sel.empty()) {
    // The order positions of the selected items, ascending like the selection.
    std::vector<std::int32_t> doomed;
    for (const std::int32_t v : sel)
      if (v >= 0 && v < vs.display[i].visibleCount) doomed.push_back(vs.visibleLists[i][KvAt(v)]);
    std::vector<std::int32_t>& order = vs.itemOrders[i];
    std::size_t next = 0;
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < vs.itemCounts[i]; ++k) {
      const std::int32_t entry = order[KvAt(k)];
      // doomed is ascending and k only grows, so a single cursor matches them. Example: doomed
      // [1,3] on order [7,4,9,2,5] deletes 4 and 2 and leaves [7,9,5] with kept 3.
      if (next < doomed.size() && doomed[next] == k) {
        ++next;
        const Status st = GOrbis_DeleteItem(table, d, entry);
        if (st == STATUS_OK) continue;
        if (first == STATUS_OK) first = GLOG_TRACE(st);
      }
      order[KvAt(kept++)] = entry;
    }
    vs.itemCounts[i] = kept;
  }
  RebuildVisibleList(d);
  vs.itemWindows[i].shownCount = vs.display[i].visibleCount;
  // The selection is cleared even after failed deletes. Its error is reported only if no delete
  // failed.
  const Status st = ClearSelection(d);
  if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
  GKview_ComputeCurrentCell(&vs);
  return first;
}

namespace {

// Context for EditOne. places turns a table item into its index in the selection sequence. stop is
// the caller's flag.
struct EditWalk {
  const std::vector<std::int32_t>* places;  // per item slot: place in the sequence, or -1
  KviewTextEditCallback callback;
  void* context;
  bool* stop;
  TableHandle table;
  std::int32_t dimension;
  std::int32_t field;
};

// Skips items that are not selected. The callback gets a copy of the text and the item's place in
// the selection. Only changed text is written back. The caller's stop flag is then passed into the
// table walk so the callback can end it.
Status EditOne(std::int32_t item, const std::string& text, void* user, bool* stop) {
  EditWalk& walk = *static_cast<EditWalk*>(user);
  if (item < 0 || KvAt(item) >= walk.places->size()) return STATUS_OK;
  const std::int32_t place = (*walk.places)[KvAt(item)];
  if (place < 0) return STATUS_OK;
  std::string edited = text;
  GLOG_CHECK(walk.callback(place, &edited, walk.context, walk.stop));
  if (edited != text) GLOG_CHECK(GOrbis_SetItemFieldText(walk.table, walk.dimension, walk.field, item, edited));
  *stop = *walk.stop;
  return STATUS_OK;
}

}  // namespace

// Lets callback read and change the field at listedPosition for each selected item. For a time
// series, the callback sees period labels formatted from the item dates, and any change returns
// STATUS_NOT_SUPPORTED. Other dimensions are walked in table order, not selection order, while the
// callback still receives the selection index.
Status GViewModelImpl::EditFieldValues(std::int32_t d, std::int32_t listedPosition, KviewTextEditCallback callback,
                                       void* context, bool* stop) {
  GLOG_CHECK(RequireState());
  *stop = false;
  std::int32_t field = 0;
  GLOG_CHECK(GetListedFieldNumber(d, listedPosition, &field));
  std::vector<std::int32_t> sequence;
  GLOG_CHECK(SelectedItems(d, &sequence));
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  if (type == ORBIS_DIM_TIME_SERIES) {
    std::int32_t periodicity = 0;
    std::int32_t month = 1;
    GLOG_CHECK(tsCalc.GetPeriodicity(&periodicity));
    GLOG_CHECK(tsCalc.GetStartMonth(&month));
    for (std::size_t j = 0; j < sequence.size() && !*stop; ++j) {
      std::int32_t day = 0;
      GLOG_CHECK(GOrbis_GetItemDate(table, &tsCalc, d, sequence[j], &day));
      std::string label;
      GLOG_CHECK(GJdate_FormatPeriodLabel(day, periodicity, month, currentLanguage, &label, 254));
      std::string edited = label;
      GLOG_CHECK(callback(static_cast<std::int32_t>(j), &edited, context, stop));
      if (edited != label) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    }
    return STATUS_OK;
  }
  std::int32_t allocated = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, d, &allocated));
  std::vector<std::int32_t> places(KvAt(allocated), -1);
  for (std::size_t j = 0; j < sequence.size(); ++j)
    if (sequence[j] >= 0 && sequence[j] < allocated) places[KvAt(sequence[j])] = static_cast<std::int32_t>(j);
  EditWalk walk{&places, callback, context, stop, table, d, field};
  bool walkStop = false;
  GLOG_CHECK(GOrbis_ForEachFieldValue(table, d, field, EditOne, &walk, &walkStop));
  return STATUS_OK;
}

// Stores the view's item order in the table. When the table reorders, the current item is found
// again by its code, or by its date for a time series. That item and the item window are then set
// current again. Nothing happens when d has no items or is converted.
Status GViewModelImpl::StoreItemOrder(std::int32_t d) {
  GLOG_CHECK(RequireState());
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetItemCount(table, d, &count));
  if (count == 0) return STATUS_OK;
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  const KviewDisplay& r = state->display[KvAt(d)];
  const bool hasCurrent = r.currentItem >= 0 && r.currentItem < r.visibleCount;
  std::int32_t day = 0;
  std::string code;
  if (hasCurrent) {
    std::int32_t item = 0;
    GLOG_CHECK(GetVisibleItemIndex(d, r.currentItem, &item));
    if (type == ORBIS_DIM_TIME_SERIES) {
      GLOG_CHECK(GOrbis_GetItemDatePlain(table, d, item, &day));
    } else {
      GLOG_CHECK(GOrbis_GetItemCodeText(table, d, currentLanguage, item, &code, 16));
    }
  }
  // The items of a series seen at another periodicity are periods: the table's order stays.
  bool converted = false;
  GLOG_CHECK(IsDimensionConverted(d, &converted));
  if (converted) return STATUS_OK;
  bool reordered = false;
  GLOG_CHECK(KvEngine_SetItemOrder(table, d, &state->itemOrders[KvAt(d)], state->itemCounts[KvAt(d)], false,
                                   &reordered));
  // If the table order did not change, or no item was current, there is nothing to restore.
  if (!reordered || !hasCurrent) return STATUS_OK;
  std::int32_t item = 0;
  if (type == ORBIS_DIM_TIME_SERIES) {
    GLOG_CHECK(GOrbis_GetItemByDate(table, d, day, &item));
  } else {
    GLOG_CHECK(GOrbis_GetItemByCode(table, d, code, &item));
  }
  std::int32_t v = 0;
  bool found = false;
  GLOG_CHECK(FindVisiblePosition(d, item, &v, &found));
  // If the remembered item is no longer visible, the current item stays unchanged.
  if (!found) return STATUS_OK;
  GLOG_CHECK(SetCurrentItem(d, v));
  GLOG_CHECK(GKview_SetItemWindowCurrent(state.get(), d, v));
  return STATUS_OK;
}
