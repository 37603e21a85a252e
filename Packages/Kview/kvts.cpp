// The time-series view of a table: the view's settings and the series' item lists that follow them.
#include <algorithm>

#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"

// Fails unless the table has at least one dimension and a time series.
Status GViewModelImpl::RequireTimeSeries() const {
  bool has = false;
  if (dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(table, &has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// True only when the series calculation converts periodicity and its periodicity differs from the
// table's recorded one.
Status GViewModelImpl::IsSeriesConverted(bool* out) const {
  std::int32_t kind = 0;
  std::int32_t periodicity = 0;
  GLOG_CHECK(tsCalc.GetKind(&kind));
  GLOG_CHECK(tsCalc.GetPeriodicity(&periodicity));
  *out = kind == GTSCALC_KIND_PERIODICITY && periodicity != tablePeriodicity;
  return STATUS_OK;
}

// Compares the periodicity read from the table with the calculation's, whatever the calculation's
// kind. A table with no dimensions or no time series answers false.
Status GViewModelImpl::IsPeriodicityConverted(bool* out) const {
  *out = false;
  bool has = false;
  if (dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(table, &has));
  if (!has) return STATUS_OK;
  std::int32_t own = 0;
  std::int32_t periodicity = 0;
  GLOG_CHECK(GOrbis_GetPeriodicity(table, &own));
  GLOG_CHECK(tsCalc.GetPeriodicity(&periodicity));
  *out = own != periodicity;
  return STATUS_OK;
}

// Whether the dimension is a time series whose items the view's settings replace by periods.
Status GViewModelImpl::IsDimensionConverted(std::int32_t d, bool* out) const {
  *out = false;
  // Only the last dimension can hold the series, and a table periodicity of zero means nothing is
  // converted.
  if (d != dimensionCount - 1 || tablePeriodicity == 0) return STATUS_OK;
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  if (type != ORBIS_DIM_TIME_SERIES) return STATUS_OK;
  GLOG_CHECK(IsSeriesConverted(out));
  return STATUS_OK;
}

// Changes the series calculation's kind. If that switches the series between converted and not
// converted, the last dimension's item count is taken again from the converted series, the lists
// are resized, and the stored item order is reloaded. Otherwise only the kind changes.
Status GViewModelImpl::SetTimeSeriesKind(std::int32_t kind) {
  bool has = false;
  if (dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(table, &has));
  bool before = false;
  if (has) GLOG_CHECK(IsSeriesConverted(&before));
  std::int32_t old = 0;
  GLOG_CHECK(tsCalc.GetKind(&old));
  if (kind != old) GLOG_CHECK(tsCalc.SetKind(kind));
  if (!has) return STATUS_OK;
  bool after = before;
  const Status st = IsSeriesConverted(&after);
  // A failure in the second check is logged but not returned. after then keeps the value of
  // before, so nothing is rebuilt.
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  if (after == before) return STATUS_OK;
  const std::int32_t d = dimensionCount - 1;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetItemCountConverted(table, &tsCalc, d, &count));
  GLOG_CHECK(GKview_ResizeItemLists(state.get(), d, state->itemCounts[KvAt(d)], count));
  state->itemCounts[KvAt(d)] = count;
  GLOG_CHECK(LoadStoredItemOrder(d));
  return STATUS_OK;
}

namespace {

// Collects (date, item) pairs from the table's walk over the items so they can be sorted by date.
struct DatedItems {
  std::vector<std::pair<std::int32_t, std::int32_t>> items;  // (date, item)
};

// Never sets stop, so the walk visits every item.
Status CollectDate(std::int32_t item, std::int32_t day, void* user, bool* stop) {
  (void)stop;
  static_cast<DatedItems*>(user)->items.emplace_back(day, item);
  return STATUS_OK;
}

}  // namespace

// Sets the series calculation's periodicity and rebuilds the last dimension's lists from scratch.
// Every converted item becomes visible, in date order; the first one is current, or none when
// there are no items; and the window starts at its top. A value above the table's periodicity
// fails, and the current value is a no-op.
Status GViewModelImpl::SetTimeSeriesPeriodicity(std::int32_t periodicity) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(RequireTimeSeries());
  if (periodicity > tablePeriodicity) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t current = 0;
  GLOG_CHECK(tsCalc.GetPeriodicity(&current));
  if (periodicity == current) return STATUS_OK;
  GLOG_CHECK(tsCalc.SetPeriodicity(periodicity));
  ViewState& vs = *state;
  const std::int32_t d = dimensionCount - 1;
  const std::size_t i = KvAt(d);
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetItemCountConverted(table, &tsCalc, d, &count));
  GLOG_CHECK(GKview_ResizeItemLists(&vs, d, vs.itemCounts[i], count));
  vs.itemCounts[i] = count;
  vs.display[i].visibleCount = count;
  vs.itemWindows[i].shownCount = count;
  vs.display[i].currentItem = count > 0 ? 0 : -1;
  vs.itemWindows[i].firstShownLine = 0;
  DatedItems dated;
  try {
    dated.items.reserve(KvAt(count));
  }
  GLOG_CATCH_ALL
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachItemDate(table, &tsCalc, d, 0, CollectDate, &dated, &stop));
  // stable_sort keeps items with equal dates in the order the walk reported them.
  std::stable_sort(dated.items.begin(), dated.items.end(), [](auto a, auto b) { return a.first < b.first; });
  // n guards against the walk returning a different number of items than the converted count.
  const std::int32_t n = std::min(count, static_cast<std::int32_t>(dated.items.size()));
  for (std::int32_t k = 0; k < n; ++k) {
    vs.itemOrders[i][KvAt(k)] = dated.items[KvAt(k)].second;
    vs.visibleLists[i][KvAt(k)] = k;
  }
  // The old selection names positions in the previous lists, so it is dropped; the current cell is
  // then recomputed.
  vs.selections[i].clear();
  vs.selectionCounts[i] = 0;
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}

// Sets the calculation's start month. The last dimension's stored order is reloaded only when the
// table has a time series.
Status GViewModelImpl::SetStartMonth(std::int32_t month) {
  GLOG_CHECK(tsCalc.SetStartMonth(month));
  if (dimensionCount > 0) {
    bool has = false;
    GLOG_CHECK(GOrbis_HasTimeSeries(table, &has));
    if (has) GLOG_CHECK(LoadStoredItemOrder(dimensionCount - 1));
  }
  return STATUS_OK;
}
