// Saved views: writing the view into the table's stored view, reading stored item orders back,
// and carrying a view over from another table.
#include <algorithm>

#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"

namespace {
// The two filters differ only in their first flag. kAllFields drives the hidden-flag copies and
// kFitFields the field check in CheckViewFits.
constexpr KvFilter kAllFields{true, true, true};
constexpr KvFilter kFitFields{false, true, true};

// Splits a first visible row (column) into positions over the axis' visible counts, 0 counted as 1.
void SplitFirst(const ViewState& vs, const std::int32_t* dims, std::int32_t n, std::int32_t first,
                std::vector<std::int32_t>* positions) {
  // Visible counts of 0 are taken as 1, so an empty dimension still has a size for the split.
  std::vector<std::int32_t> sizes;
  for (std::int32_t p = 0; p < n; ++p) sizes.push_back(std::max(1, vs.display[KvAt(dims[p])].visibleCount));
  // Positions are zero-filled first and the split's status is ignored, so a failed split leaves
  // every position at 0.
  positions->assign(KvAt(n), 0);
  (void)GKview_SplitLinearIndex(first, sizes.data(), n, positions->data());
}
}  // namespace

Status GViewModelImpl::LoadStoredItemOrder(std::int32_t d) {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  const std::size_t i = KvAt(d);
  std::int32_t length = 0;
  std::vector<std::int32_t> positions;
  std::vector<std::int32_t> order;
  // The stored sort order gives the item entries in order. The positions, cut to length, give the
  // stored visible list as indices into that order.
  GLOG_CHECK(GOrbis_GetSortOrder(table, &tsCalc, d, &length, &positions, &order));
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetItemCountConverted(table, &tsCalc, d, &count));
  const std::int32_t entries = static_cast<std::int32_t>(order.size());
  try {
    // Both buffers get one slot more than the larger of the converted item count and the stored
    // entries, zero-filled, so the stored order always fits. An allocation exception is handled by
    // GLOG_CATCH_ALL.
    const std::size_t room = KvAt(std::max(count, entries)) + 1;
    vs.itemOrders[i].assign(room, 0);
    vs.visibleLists[i].assign(room, 0);
  }
  GLOG_CATCH_ALL
  std::copy(order.begin(), order.end(), vs.itemOrders[i].begin());
  // Only as many positions are copied as both the stored length and the positions read allow.
  const std::int32_t shown = std::min(length, static_cast<std::int32_t>(positions.size()));
  std::copy_n(positions.begin(), shown, vs.visibleLists[i].begin());
  // The item count is the number of stored entries, not the converted item count.
  vs.itemCounts[i] = entries;
  KviewDisplay& r = vs.display[i];
  KviewItemWindow& w = vs.itemWindows[i];
  bool converted = false;
  GLOG_CHECK(IsDimensionConverted(d, &converted));
  // For unconverted dimensions, each entry in the stored visible list that the table's view marks
  // not shown is complemented. For example, item 4 becomes -5, the same negative-means-hidden form
  // ApplyView writes. Entries already negative are left.
  if (!converted) {
    for (std::int32_t v = 0; v < shown; ++v) {
      std::int32_t& entry = vs.itemOrders[i][KvAt(vs.visibleLists[i][KvAt(v)])];
      if (entry < 0) continue;
      bool isShown = true;
      GLOG_CHECK(GOrbis_IsViewItemShown(table, d, entry, &isShown));
      if (!isShown) entry = ~entry;
    }
    // The shown count is taken from visibleCount after RebuildVisibleList, and an empty result
    // clears the current item to -1.
    RebuildVisibleList(d);
    w.shownCount = r.visibleCount;
    if (r.visibleCount == 0) {
      r.currentItem = -1;
      w.firstShownLine = 0;
    }
  } else {
    // A converted dimension takes the stored visible list as it is, with the current item on the
    // first entry, or -1 when empty.
    r.visibleCount = shown;
    w.shownCount = shown;
    w.firstShownLine = 0;
    r.currentItem = shown > 0 ? 0 : -1;
  }
  // Keeps the current item inside the visible list; with nothing visible it ends at -1.
  if (r.currentItem >= r.visibleCount) r.currentItem = r.visibleCount - 1;
  return STATUS_OK;
}

Status GViewModelImpl::RestoreStoredItems(std::int32_t d) {
  GLOG_CHECK(CheckDimension(d));
  GLOG_CHECK(LoadStoredItemOrder(d));
  // Dimensions with no items or nothing visible keep the current item LoadStoredItemOrder left.
  if (state->itemCounts[KvAt(d)] == 0 || state->display[KvAt(d)].visibleCount == 0) return STATUS_OK;
  std::int32_t current = 0;
  GLOG_CHECK(GOrbis_GetViewCurrentItem(table, d, &current));
  // The stored current item is clamped into the visible range, e.g. 9 with 4 visible gives 3. It
  // is then set both on the view and in its item window.
  current = std::clamp(current, 0, state->display[KvAt(d)].visibleCount - 1);
  GLOG_CHECK(SetCurrentItem(d, current));
  GLOG_CHECK(GKview_SetItemWindowCurrent(state.get(), d, current));
  return STATUS_OK;
}

// Hidden flags of this view's fields that pass kAllFields are written to same-named fields of the
// other table's dimension, only where the stored flag differs.
Status GViewModelImpl::CopyFieldHiddenFlags(std::int32_t d, TableHandle other, std::int32_t otherDimension) {
  const std::size_t i = KvAt(d);
  for (const auto& field : fields[i]) {
    bool passes = false;
    GLOG_CHECK(PassesFilter(*field, currentLanguage, kAllFields, &passes));
    if (!passes) continue;
    std::string name;
    GLOG_CHECK(field->GetName(&name));
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(other, otherDimension, name, &has));
    if (!has) continue;
    std::int32_t number = 0;
    if (GOrbis_FindFieldByName(other, otherDimension, name, &number) != STATUS_OK) continue;  // a system field
    LanguageNumber mine = 0;
    LanguageNumber theirs = 0;
    GLOG_CHECK(field->GetLanguage(&mine));
    GLOG_CHECK(GOrbis_GetFieldLanguage(other, otherDimension, number, &theirs));
    // A language mismatch fails the whole copy, with the flags of earlier fields already written.
    if (mine != theirs) return GLOG_TRACE(STATUS_FAILURE);
    bool hidden = false;
    GLOG_CHECK(field->IsHidden(&hidden));
    bool stored = false;
    GLOG_CHECK(GOrbis_IsFieldHidden(other, otherDimension, number, &stored));
    if (stored != hidden) GLOG_CHECK(GOrbis_SetFieldHidden(other, otherDimension, number, hidden));
  }
  return STATUS_OK;
}

// Writes the view into the table's stored view in a fixed sequence. It stops at the first failure,
// and the earlier writes are kept.
Status GViewModelImpl::SaveAsTableView() {
  GLOG_CHECK(RequireState());
  ViewState& vs = *state;
  bool series = false;
  if (dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(table, &series));
  if (series) {
    KvStoredTs ts;
    GLOG_CHECK(tsCalc.GetKind(&ts.kind));
    GLOG_CHECK(tsCalc.GetBase(&ts.base));
    GLOG_CHECK(tsCalc.GetPeriodicity(&ts.periodicity));
    // A span is written only for a moving average; any other kind writes back the span already
    // stored.
    if (ts.kind == GTSCALC_KIND_MOVING_AVERAGE) {
      std::uint32_t span = 0;
      GLOG_CHECK(tsCalc.GetSpan(&span));
      ts.span = static_cast<std::int32_t>(span);
    } else {
      KvStoredTs stored;
      GLOG_CHECK(KvEngine_GetViewTs(table, &stored));
      ts.span = stored.span;
    }
    GLOG_CHECK(tsCalc.GetStartMonth(&ts.startMonth));
    GLOG_CHECK(KvEngine_SetViewTs(table, ts));
  }
  for (std::int32_t d = 0; d < dimensionCount; ++d) GLOG_CHECK(StoreItemOrder(d));
  GLOG_CHECK(GOrbis_SetViewLanguage(table, currentLanguage));
  GLOG_CHECK(SaveDecimals());
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  // A table with no languages is saved as language 0 only. Each language's label field is written
  // only where it differs from the stored one.
  if (languages.empty()) languages.push_back(0);
  for (const LanguageNumber l : languages)
    for (std::int32_t d = 0; d < dimensionCount; ++d) {
      const std::int32_t label = labelFields[KvLanguageSlot(l)][KvAt(d)];
      std::int32_t stored = 0;
      GLOG_CHECK(GOrbis_GetLabelField(table, d, l, &stored));
      if (stored != label) GLOG_CHECK(GOrbis_SetLabelField(table, d, l, label));
    }
  // This view's own hidden flags go into its own table, dimension by dimension.
  for (std::int32_t d = 0; d < dimensionCount; ++d) GLOG_CHECK(CopyFieldHiddenFlags(d, table, d));
  // The first visible row and column are split back into one current item per axis dimension.
  // Dimensions with nothing visible are not written.
  for (const bool isRow : {true, false}) {
    const std::int32_t n = isRow ? vs.rowCount : vs.columnCount;
    const std::int32_t* dims = isRow ? vs.rows.data() : vs.columns.data();
    std::vector<std::int32_t> positions;
    SplitFirst(vs, dims, n, isRow ? vs.firstVisibleRow : vs.firstVisibleColumn, &positions);
    for (std::int32_t p = 0; p < n; ++p)
      if (vs.display[KvAt(dims[p])].visibleCount > 0)
        GLOG_CHECK(GOrbis_SetViewCurrentItem(table, dims[p], positions[KvAt(p)]));
  }
  // Dimensions on neither rows nor columns are pages, and their current item is stored as it is.
  const std::int32_t pages = dimensionCount - vs.rowCount - vs.columnCount;
  for (std::int32_t p = 0; p < pages; ++p) {
    const std::int32_t d = vs.pages[KvAt(p)];
    if (vs.display[KvAt(d)].visibleCount > 0)
      GLOG_CHECK(GOrbis_SetViewCurrentItem(table, d, vs.display[KvAt(d)].currentItem));
  }
  for (std::int32_t d = 0; d < dimensionCount; ++d) {
    // All items are first marked not shown, and then only the visible ones are shown, so items
    // hidden since the last save end up cleared.
    GLOG_CHECK(GOrbis_SetViewAllItemsShown(table, d, false));
    for (std::int32_t v = 0; v < vs.display[KvAt(d)].visibleCount; ++v) {
      std::int32_t item = 0;
      GLOG_CHECK(GetVisibleItemIndex(d, v, &item));
      GLOG_CHECK(GOrbis_SetViewItemShown(table, d, item, true));
    }
  }
  GLOG_CHECK(GOrbis_SetViewCellWidth(table, dataColumnWidth));
  for (std::int32_t d = 0; d < dimensionCount; ++d) {
    const KviewDisplay& r = vs.display[KvAt(d)];
    // Widths are stored only for a header or page box whose fit flag is 0.
    if (r.headerFit == 0) GLOG_CHECK(GOrbis_SetViewDimSetting(table, d, 0, r.headerWidth));
    if (r.pageBoxFit == 0) GLOG_CHECK(GOrbis_SetViewDimSetting(table, d, 2, r.pageBoxWidth));
  }
  // Axes are written as columns, rows and pages, each cut to its count; a negative page count
  // gives no pages.
  GLOG_CHECK(GOrbis_SetViewAxes(table, std::vector<std::int32_t>(vs.columns.begin(), vs.columns.begin() + vs.columnCount),
                                  std::vector<std::int32_t>(vs.rows.begin(), vs.rows.begin() + vs.rowCount),
                                  std::vector<std::int32_t>(vs.pages.begin(), vs.pages.begin() + std::max(0, pages))));
  return STATUS_OK;
}

// Time-series items are matched by date, each side converted through its own view's tsCalc. Other
// items are matched by their code text in the source's language, scanned in this table. *found
// stays false when there is no match.
Status GViewModelImpl::MapItemToTable(const GViewModelImpl& source, std::int32_t sd, std::int32_t item,
                                      std::int32_t td, std::int32_t* out, bool* found) const {
  *found = false;
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(source.table, sd, &type));
  if (type == ORBIS_DIM_TIME_SERIES) {
    std::int32_t day = 0;
    GLOG_CHECK(GOrbis_GetItemDate(source.table, &source.tsCalc, sd, item, &day));
    GLOG_CHECK(GOrbis_FindItemByDateConverted(table, &tsCalc, td, day, out, found));
  } else {
    std::string code;
    GLOG_CHECK(GOrbis_GetItemCodeText(source.table, sd, source.currentLanguage, item, &code, 16));
    GLOG_CHECK(GOrbis_ScanItemByCode(table, td, code, out, found));
  }
  return STATUS_OK;
}

namespace {

// The dimension of this table named like the source dimension (names read in the given languages).
Status MapDimension(const GViewModelImpl& target, const GViewModelImpl& source, std::int32_t sd,
                    LanguageNumber targetLanguage, std::int32_t* td, bool* found) {
  // The first target dimension whose name equals the source's wins; *td is left untouched when
  // none matches.
  std::string name;
  GLOG_CHECK(GOrbis_GetDimensionName(source.table, sd, source.currentLanguage, &name, 16));
  *found = false;
  for (std::int32_t d = 0; d < target.dimensionCount; ++d) {
    std::string own;
    GLOG_CHECK(GOrbis_GetDimensionName(target.table, d, targetLanguage, &own, 16));
    if (own == name) {
      *td = d;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

}  // namespace

// Each check that fails ends with *fits false and STATUS_OK, not an error. The checks run in
// order: language, dimension count, names, types, fields, periodicity, then items.
Status GViewModelImpl::CheckViewFits(const GViewModelImpl& source, bool* fits) const {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(source.RequireState());
  *fits = false;
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  // A table without languages accepts only a source in language 0.
  const bool hasLanguage = languages.empty() ? source.currentLanguage == 0
                                             : std::find(languages.begin(), languages.end(),
                                                         source.currentLanguage) != languages.end();
  if (!hasLanguage) return STATUS_OK;
  if (source.dimensionCount != dimensionCount) return STATUS_OK;
  std::vector<std::int32_t> map(KvAt(dimensionCount), -1);
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    bool found = false;
    GLOG_CHECK(MapDimension(*this, source, sd, source.currentLanguage, &map[KvAt(sd)], &found));
    if (!found) return STATUS_OK;
  }
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(source.table, sd, &a));
    GLOG_CHECK(GOrbis_GetDimensionType(table, map[KvAt(sd)], &b));
    if (a != b) return STATUS_OK;
  }
  // Every source field passing kFitFields needs a same-named field in the matched dimension.
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd)
    for (const auto& field : source.fields[KvAt(sd)]) {
      bool passes = false;
      GLOG_CHECK(source.PassesFilter(*field, source.currentLanguage, kFitFields, &passes));
      if (!passes) continue;
      std::string name;
      GLOG_CHECK(field->GetName(&name));
      bool matched = false;
      for (const auto& own : fields[KvAt(map[KvAt(sd)])]) {
        std::string ownName;
        GLOG_CHECK(own->GetName(&ownName));
        // The scan goes on after a match, so GetName runs on every target field.
        matched = matched || ownName == name;
      }
      if (!matched) return STATUS_OK;
    }
  bool series = false;
  if (source.dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(source.table, &series));
  if (series) {
    std::int32_t periodicity = 0;
    GLOG_CHECK(source.tsCalc.GetPeriodicity(&periodicity));
    // A source periodicity numerically above this table's periodicity fails the check.
    if (periodicity > tablePeriodicity) return STATUS_OK;
  }
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    const std::int32_t td = map[KvAt(sd)];
    // A target dimension with neither visible nor stored items is skipped. Any other needs at
    // least one of the source's selected items to map into it.
    if (state->display[KvAt(td)].visibleCount == 0 && state->itemCounts[KvAt(td)] == 0) continue;
    std::vector<std::int32_t> items;
    GLOG_CHECK(source.SelectedItems(sd, &items));
    bool any = false;
    for (const std::int32_t item : items) {
      std::int32_t out = 0;
      bool found = false;
      GLOG_CHECK(MapItemToTable(source, sd, item, td, &out, &found));
      if (found) {
        any = true;
        break;
      }
    }
    if (!any) return STATUS_OK;
  }
  *fits = true;
  return STATUS_OK;
}

// The language is set first so MapDimension reads dimension names in it. A dimension that cannot
// be matched fails after language, decimals and cell width are already changed.
Status GViewModelImpl::ApplyView(const GViewModelImpl& source) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(source.RequireState());
  ViewState& vs = *state;
  const ViewState& svs = *source.state;
  if (source.currentLanguage != 0) GLOG_CHECK(SetLanguage(source.currentLanguage));
  GLOG_CHECK(ApplyDecimals(source));
  dataColumnWidth = source.dataColumnWidth;
  std::vector<std::int32_t> map(KvAt(source.dimensionCount), -1);
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    bool found = false;
    GLOG_CHECK(MapDimension(*this, source, sd, currentLanguage, &map[KvAt(sd)], &found));
    if (!found) return GLOG_TRACE(STATUS_FAILURE);
  }
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &languages));
  if (languages.empty()) languages.push_back(0);
  // Label fields are carried by name for every language of this table, where no languages means
  // language 0.
  for (const LanguageNumber l : languages)
    for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
      const std::int32_t label = source.labelFields[KvLanguageSlot(l)][KvAt(sd)];
      std::string name;
      GLOG_CHECK(source.FieldName(sd, label, &name));
      std::int32_t field = 0;
      GLOG_CHECK(GOrbis_FindFieldByName(table, map[KvAt(sd)], name, &field));
      labelFields[KvLanguageSlot(l)][KvAt(map[KvAt(sd)])] = field;
    }
  GLOG_CHECK(FindLabelFieldPositions(currentLanguage));
  for (std::int32_t p = 0; p < KVIEW_DIMENSIONS; ++p) {
    // Axis entries outside the source's dimension range are copied unchanged; valid ones are
    // translated through the name map.
    const auto mapped = [&](std::int32_t sd) {
      return sd >= 0 && sd < source.dimensionCount ? map[KvAt(sd)] : sd;
    };
    vs.columns[KvAt(p)] = mapped(svs.columns[KvAt(p)]);
    vs.rows[KvAt(p)] = mapped(svs.rows[KvAt(p)]);
    vs.pages[KvAt(p)] = mapped(svs.pages[KvAt(p)]);
  }
  vs.rowCount = svs.rowCount;
  vs.columnCount = svs.columnCount;
  bool series = false;
  if (dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(table, &series));
  if (series) {
    std::int32_t kind = 0, base = 0, periodicity = 0, month = 1;
    GLOG_CHECK(source.tsCalc.GetKind(&kind));
    GLOG_CHECK(source.tsCalc.GetBase(&base));
    GLOG_CHECK(source.tsCalc.GetPeriodicity(&periodicity));
    GLOG_CHECK(source.tsCalc.GetStartMonth(&month));
    GLOG_CHECK(SetTimeSeriesKind(kind));
    if (kind == GTSCALC_KIND_PERIODICITY) GLOG_CHECK(tsCalc.SetBase(base));
    // The periodicity is applied only when it does not exceed the table's. The base is set only
    // for the periodicity kind, and the span only for a moving average.
    if (periodicity <= tablePeriodicity) GLOG_CHECK(SetTimeSeriesPeriodicity(periodicity));
    if (kind == GTSCALC_KIND_MOVING_AVERAGE) {
      std::uint32_t span = 0;
      GLOG_CHECK(source.tsCalc.GetSpan(&span));
      GLOG_CHECK(tsCalc.SetSpan(span));
    }
    GLOG_CHECK(SetStartMonth(month));
  }
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    const KviewDisplay& from = svs.display[KvAt(sd)];
    KviewDisplay& to = vs.display[KvAt(map[KvAt(sd)])];
    to.headerWidth = from.headerWidth;
    to.headerFit = from.headerFit;
    to.pageBoxWidth = from.pageBoxWidth;
    to.pageBoxFit = from.pageBoxFit;
  }
  // Item orders: the source's items that this table has, in the source's order, then this table's
  // other items, hidden.
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    const std::int32_t td = map[KvAt(sd)];
    const std::size_t t = KvAt(td);
    std::int32_t allocated = 0;
    GLOG_CHECK(GOrbis_GetItemCountConverted(table, &tsCalc, td, &allocated));
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, td, &slots));
    // The larger of the converted count and the allocated slots bounds every item index kept.
    allocated = std::max(allocated, slots);
    std::vector<std::int32_t> order;
    // placed stops two source items that map to one target item from both entering the order, and
    // the sign is kept, so a hidden source entry stays hidden. Example: source [2, ~5, 7] with 2
    // to 0, 5 to 3 and 7 unmatched gives [0, ~3]. This table's unplaced old items, such as 1 and
    // 2, are then added as ~1, ~2.
    std::vector<bool> placed(KvAt(allocated), false);
    for (std::int32_t k = 0; k < svs.itemCounts[KvAt(sd)]; ++k) {
      const std::int32_t entry = svs.itemOrders[KvAt(sd)][KvAt(k)];
      std::int32_t item = 0;
      bool found = false;
      GLOG_CHECK(MapItemToTable(source, sd, entry < 0 ? ~entry : entry, td, &item, &found));
      if (!found || item < 0 || item >= allocated || placed[KvAt(item)]) continue;
      placed[KvAt(item)] = true;
      order.push_back(entry < 0 ? ~item : item);
    }
    for (std::int32_t k = 0; k < vs.itemCounts[t]; ++k) {
      const std::int32_t entry = vs.itemOrders[t][KvAt(k)];
      const std::int32_t item = entry < 0 ? ~entry : entry;
      if (item < allocated && !placed[KvAt(item)]) order.push_back(~item);
    }
    // The count excludes the trailing 0, matching the extra slot LoadStoredItemOrder also leaves.
    vs.itemCounts[t] = static_cast<std::int32_t>(order.size());
    order.push_back(0);
    vs.itemOrders[t] = std::move(order);
    vs.selections[t].clear();
    vs.selectionCounts[t] = 0;
    RebuildVisibleList(td);
    vs.itemWindows[t].shownCount = vs.display[t].visibleCount;
  }
  // Current items and the first visible row and column.
  for (const bool isRow : {true, false}) {
    const std::int32_t n = isRow ? svs.rowCount : svs.columnCount;
    const std::int32_t* sdims = isRow ? svs.rows.data() : svs.columns.data();
    std::vector<std::int32_t> positions;
    // The source's first visible row or column is split into per-dimension positions. Each
    // position's item is mapped and found in this view's visible list, or 0 when it is not, and
    // the positions are joined again with this view's visible counts.
    SplitFirst(svs, sdims, n, isRow ? svs.firstVisibleRow : svs.firstVisibleColumn, &positions);
    std::vector<std::int32_t> targetPositions(KvAt(n), 0), sizes(KvAt(n), 0);
    for (std::int32_t p = 0; p < n; ++p) {
      const std::int32_t sd = sdims[p];
      const std::int32_t td = map[KvAt(sd)];
      KviewDisplay& r = vs.display[KvAt(td)];
      sizes[KvAt(p)] = r.visibleCount;
      // A dimension with nothing visible gets current item -1 and position 0.
      if (r.visibleCount == 0) {
        r.currentItem = -1;
        continue;
      }
      std::int32_t v = 0;
      std::int32_t item = 0;
      bool found = false;
      if (source.GetVisibleItemIndex(sd, positions[KvAt(p)], &item) == STATUS_OK) {
        std::int32_t mapped = 0;
        GLOG_CHECK(MapItemToTable(source, sd, item, td, &mapped, &found));
        if (found) GLOG_CHECK(FindVisiblePosition(td, mapped, &v, &found));
      }
      r.currentItem = found ? v : 0;
      targetPositions[KvAt(p)] = r.currentItem;
    }
    const auto first = static_cast<std::int32_t>(GKview_ComputeLinearIndex(targetPositions.data(), sizes.data(), n));
    (isRow ? vs.firstVisibleRow : vs.firstVisibleColumn) = first;
  }
  // Page dimensions carry their current item the same way, falling back to 0.
  const std::int32_t pages = source.dimensionCount - svs.rowCount - svs.columnCount;
  for (std::int32_t p = 0; p < pages; ++p) {
    const std::int32_t sd = svs.pages[KvAt(p)];
    const std::int32_t td = map[KvAt(sd)];
    KviewDisplay& r = vs.display[KvAt(td)];
    if (r.visibleCount == 0) {
      r.currentItem = -1;
      continue;
    }
    std::int32_t item = 0;
    std::int32_t v = 0;
    bool found = false;
    if (source.GetVisibleItemIndex(sd, svs.display[KvAt(sd)].currentItem, &item) == STATUS_OK) {
      std::int32_t mapped = 0;
      GLOG_CHECK(MapItemToTable(source, sd, item, td, &mapped, &found));
      if (found) GLOG_CHECK(FindVisiblePosition(td, mapped, &v, &found));
    }
    r.currentItem = found ? v : 0;
  }
  // Field hidden flags, field by field in order.
  for (std::int32_t sd = 0; sd < source.dimensionCount; ++sd) {
    const std::int32_t td = map[KvAt(sd)];
    // Fields are paired by order, not by name: the j-th source field passing kAllFields sets the
    // j-th such field of the target, and a language mismatch fails.
    std::int32_t j = 0;
    for (std::int32_t f = 0; f < source.fieldCounts[KvAt(sd)]; ++f) {
      const GDimField& from = *source.fields[KvAt(sd)][KvAt(f)];
      bool passes = false;
      GLOG_CHECK(source.PassesFilter(from, source.currentLanguage, kAllFields, &passes));
      if (!passes) continue;
      std::int32_t target = 0;
      GLOG_CHECK(GetNthItemField(td, j++, kAllFields, &target));
      GDimField& to = *fields[KvAt(td)][KvAt(target)];
      LanguageNumber a = 0;
      LanguageNumber b = 0;
      GLOG_CHECK(from.GetLanguage(&a));
      GLOG_CHECK(to.GetLanguage(&b));
      if (a != b) return GLOG_TRACE(STATUS_FAILURE);
      bool hidden = false;
      GLOG_CHECK(from.IsHidden(&hidden));
      GLOG_CHECK(to.SetHidden(hidden, false));
    }
    // The field list is rebuilt once the dimension's flags are set.
    GLOG_CHECK(BuildFieldList(td));
  }
  // The current cell is recomputed from the new current items.
  GKview_ComputeCurrentCell(&vs);
  return STATUS_OK;
}
