// Field values through a view's time-series settings, and the item order of a dimension.
#include <algorithm>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisview_p.h"
#include "Orbis/orbisfld_p.h"
#include "Tscalc/tscalc.h"

namespace {

// The name of the field whose values rank a dimension's items. GOrbis_GetSortOrderCore orders by
// it when the dimension has such a field and no converted series applies.
constexpr char kSortField[] = "_Sort";

// Indexes the table's dimension list without a bounds check. Every caller in this file first
// checks the dimension, either through GOrbis_CheckDimension or through a context lookup.
const OrbisDimensionState& DimOf(const TableContext* ctx, std::int32_t dimension) {
  return ctx->dims[static_cast<std::size_t>(dimension)];
}

// A slot counts as in use only when it has a flag byte and that byte carries ORBIS_ITEM_IN_USE. A
// slot past the end of itemFlags reads as free, not as an error.
bool InUse(const OrbisDimensionState& dim, std::int32_t slot) {
  return static_cast<std::size_t>(slot) < dim.itemFlags.size() &&
         (dim.itemFlags[static_cast<std::size_t>(slot)] & ORBIS_ITEM_IN_USE) != 0;
}

// Whether the converter shows the table's series at another periodicity.
Status Converts(const TableContext* ctx, const TimeSeriesConverter* converter, bool* converts) {
  *converts = false;
  // Without a converter the dimension is shown at its own periodicity, so converts stays false.
  if (converter == nullptr) return STATUS_OK;
  GLOG_CHECK(converter->IsConverted(ctx->periodicity, converts));
  return STATUS_OK;
}

// The values of a short or long field, or the day numbers of a date field, for every slot (0 for
// slots not in use).
Status ReadKeyValues(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                     std::vector<std::int32_t>* ranks) {
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, index, &blocks));
  if (blocks.type != ORBIS_FIELD_SHORT && blocks.type != ORBIS_FIELD_LONG && blocks.type != ORBIS_FIELD_DATE)
    return GLOG_TRACE(STATUS_FAILURE);
  try {
    // There is one entry per slot, so callers can index the result by slot number. Slots that are
    // not in use, or that lie in no block, keep 0.
    ranks->assign(static_cast<std::size_t>(dim.itemSlots), 0);
  }
  GLOG_CATCH_ALL
  for (std::int32_t k = 0; k < blocks.count && (k << blocks.shift) < dim.itemSlots; ++k) {
    const std::int32_t first = k << blocks.shift;
    const std::int32_t entries = std::min(blocks.EntriesOf(k), dim.itemSlots - first);
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, blocks, k, &block));
    for (std::int32_t i = 0; i < entries; ++i) {
      if (!InUse(dim, first + i)) continue;
      // Date entries are stepped by the fixed date record size, and short and long entries by the
      // block's element size. A date slot yields the 32-bit value at the start of its record.
      const std::int32_t stride = blocks.type == ORBIS_FIELD_DATE ? ORBIS_DATE_RECORD
                                                                    : static_cast<std::int32_t>(block.elementSize);
      const std::uint8_t* p = block.elements + static_cast<std::ptrdiff_t>(i) * stride;
      (*ranks)[static_cast<std::size_t>(first + i)] =
          blocks.type == ORBIS_FIELD_SHORT ? OrbisGet16(p) : OrbisGet32(p);
    }
  }
  return STATUS_OK;
}

// The first and last day of the table's date range at a periodicity and start month.
Status DateRange(const TableContext* ctx, std::int32_t periodicity, std::int32_t startMonth, std::int32_t* low,
                 std::int32_t* high) {
  // low is the first day of the period holding the table's first date, and high is the last day of
  // the period holding its last date. A day is in range when low <= day <= high.
  GLOG_CHECK(GJdate_PeriodStart(ctx->firstDate, periodicity, startMonth, low));
  GLOG_CHECK(GJdate_PeriodEnd(ctx->lastDate, periodicity, startMonth, high));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_GetSortOrderCore(const TableContext* ctx, std::int32_t dimension, const TimeSeriesConverter* converter,
                               std::int32_t* count, std::vector<std::int32_t>* positions,
                               std::vector<std::int32_t>* order) {
  if (ctx == nullptr || count == nullptr || positions == nullptr || order == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = 0;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  // Only a time-series dimension can be converted. Other dimensions go straight to the "_Sort"
  // order or to slot order.
  const bool timeSeries = dim.type == ORBIS_DIM_TIME_SERIES;
  try {
    positions->clear();
    order->clear();

    // 1. The periods of a converted series, in time order.
    bool converts = false;
    if (timeSeries) GLOG_CHECK(Converts(ctx, converter, &converts));
    if (converts) {
      std::int32_t periodicity = 0;
      std::int32_t startMonth = 1;
      GLOG_CHECK(converter->Settings().GetPeriodicity(&periodicity));
      GLOG_CHECK(converter->GetStartMonth(&startMonth));
      const std::int32_t periods = converter->PeriodCount();
      std::int32_t low = 0;
      // The pair 0 and -1 is an empty range. It is left as it is when there are no periods,
      // because the loop below then does not run.
      std::int32_t high = -1;
      if (periods > 0) GLOG_CHECK(DateRange(ctx, periodicity, startMonth, &low, &high));
      for (std::int32_t p = 0; p < periods; ++p) {
        std::int32_t day = 0;
        GLOG_CHECK(converter->GetPeriodDate(p, &day));
        // A period is shown only if its date lies in the table's range at the view's periodicity
        // and start month, and its slot is not hidden.
        const bool shown = day >= low && day <= high && !GOrbis_IsSlotHidden(ctx, dimension, p);
        // There is one order entry per period, so an entry's index equals p. A shown period is
        // stored as p, and one not shown as -1 - p, so p 0 becomes -1 and p 3 becomes -4.
        order->push_back(shown ? p : -1 - p);
        if (shown) positions->push_back(p);
      }
      *count = static_cast<std::int32_t>(positions->size());
      return STATUS_OK;
    }

    // 2. The ranks of "_Sort". Items sharing a rank follow one another in slot order; items
    // without a rank come after all ranked ones, in slot order.
    std::int32_t sortIndex = -1;
    bool hasSort = false;
    GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, kSortField, &sortIndex, &hasSort));
    if (hasSort) {
      std::vector<std::int32_t> ranks;
      // The ranks are read as short, long or date values. A "_Sort" field of any other type makes
      // the whole call fail.
      GLOG_CHECK(ReadKeyValues(ctx, dimension, sortIndex, &ranks));
      // Ranked items by rank (a stable sort keeps slot order among equal ranks), then the rest.
      std::vector<std::int32_t> ranked;
      std::vector<std::int32_t> unranked;
      for (std::int32_t slot = 0; slot < dim.itemSlots; ++slot) {
        // Only ranks of 1 or more count. A rank of 0 or below, including the 0 of a slot with no
        // value, puts the item among the unranked.
        if (!InUse(dim, slot)) continue;
        (ranks[static_cast<std::size_t>(slot)] >= 1 ? ranked : unranked).push_back(slot);
      }
      std::stable_sort(ranked.begin(), ranked.end(), [&ranks](std::int32_t a, std::int32_t b) {
        return ranks[static_cast<std::size_t>(a)] < ranks[static_cast<std::size_t>(b)];
      });
      *order = std::move(ranked);
      order->insert(order->end(), unranked.begin(), unranked.end());
      const auto inUse = static_cast<std::int32_t>(order->size());
      // Every in-use item is shown in this order, so positions is simply 0 to n-1. Example: slots
      // 0, 2 and 5 with ranks 3, 0 and 1 give order 5, 0, 2 and positions 0, 1, 2.
      for (std::int32_t i = 0; i < inUse; ++i) positions->push_back(i);
      *count = inUse;
      return STATUS_OK;
    }

    // 3. Slot order; a time-series item outside the table's date range is listed but not shown.
    std::vector<std::int32_t> dates;
    std::int32_t low = 0;
    std::int32_t high = -1;
    // Field 0 of a time-series dimension holds the item dates. It is read only when the dimension
    // has items.
    if (timeSeries && dim.itemCount > 0) {
      GLOG_CHECK(ReadKeyValues(ctx, dimension, 0, &dates));
      // The range here uses the table's own periodicity and a start month of 1, not a view's
      // settings.
      GLOG_CHECK(DateRange(ctx, ctx->periodicity, 1, &low, &high));
    }
    for (std::int32_t slot = 0; slot < dim.itemSlots; ++slot) {
      if (!InUse(dim, slot)) continue;
      bool shown = true;
      if (timeSeries) {
        const std::int32_t day = dates[static_cast<std::size_t>(slot)];
        shown = day >= low && day <= high;
      }
      // The position is taken before the slot is appended, so it is the index the slot gets in
      // order.
      if (shown) positions->push_back(static_cast<std::int32_t>(order->size()));
      order->push_back(shown ? slot : -1 - slot);
    }
    *count = static_cast<std::int32_t>(positions->size());
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A converter is fetched only for a time-series dimension with settings. Otherwise the core
// receives null and orders by "_Sort" or by slot.
Status GOrbis_GetSortOrder(TableHandle handle, const GTsCalc* settings, std::int32_t dimension, std::int32_t* count,
                           std::vector<std::int32_t>* positions, std::vector<std::int32_t>* order) {
  if (count == nullptr || positions == nullptr || order == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  if (DimOf(ctx, dimension).type == ORBIS_DIM_TIME_SERIES && settings != nullptr)
    GLOG_CHECK(GOrbis_GetConverter(ctx, settings, &converter));
  GLOG_CHECK(GOrbis_GetSortOrderCore(ctx, dimension, converter.get(), count, positions, order));
  return STATUS_OK;
}

// Fills out with one entry per item number from first up to first + count - 1, clipped to
// itemSlots. Slots not in use stay nullopt. Time-series dimensions are refused.
Status GOrbis_GetItemFieldTextRange(TableHandle handle, const GTsCalc* settings, LanguageNumber language,
                                    std::int32_t dimension, std::int32_t field, std::int32_t first,
                                    std::int32_t count, std::vector<std::optional<std::string>>* out,
                                    std::int32_t size) {
  if (settings == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  if (dim.type == ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  if (first < 0 || count < 0) return GLOG_TRACE(ORBIS_BAD_ITEM);
  std::int32_t startMonth = 1;
  GLOG_CHECK(settings->GetStartMonth(&startMonth));
  try {
    // The sum is taken in 64 bits so first + count cannot overflow. Example: first 10, count 5 and
    // 12 slots give end 12, so out gets 2 entries.
    const std::int32_t end = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(first) + count, dim.itemSlots));
    std::vector<std::int32_t> items;
    for (std::int32_t item = first; item < end; ++item)
      if (InUse(dim, item)) items.push_back(item);
    std::vector<std::string> texts;
    GLOG_CHECK(GOrbis_GetItemFieldTexts(ctx, dimension, language, ctx->periodicity, startMonth, index, items.data(),
                                        static_cast<std::int32_t>(items.size()), &texts, size));
    // When first lies past itemSlots, end is smaller than first, and the max makes out empty
    // instead of negative in size.
    out->assign(static_cast<std::size_t>(std::max(0, end - first)), std::nullopt);
    // texts[n] belongs to items[n] and goes at that item's offset from first, leaving gaps for
    // free slots.
    for (std::size_t n = 0; n < items.size(); ++n)
      (*out)[static_cast<std::size_t>(items[n] - first)] = std::move(texts[n]);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_GetItemFieldText(TableHandle handle, const GTsCalc* settings, LanguageNumber language,
                               std::int32_t dimension, std::int32_t field, std::int32_t item, std::string* out,
                               std::int32_t size) {
  if (settings == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  std::int32_t startMonth = 1;
  GLOG_CHECK(settings->GetStartMonth(&startMonth));

  // A converted series: the item is a period, and every field reads as its label.
  std::shared_ptr<const TimeSeriesConverter> converter;
  // The converter comes back non-null only when the item is a period of a converted series.
  GLOG_CHECK(GOrbis_CheckItemConverted(ctx, settings, dimension, item, &converter));
  if (converter != nullptr) {
    std::int32_t day = 0;
    std::int32_t periodicity = 0;
    GLOG_CHECK(converter->GetPeriodDate(item, &day));
    GLOG_CHECK(settings->GetPeriodicity(&periodicity));
    // The label is formatted from the period's date at the view's periodicity and start month,
    // whatever field was asked for.
    GLOG_CHECK(GJdate_FormatPeriodLabel(day, periodicity, startMonth, language, out, size));
    return STATUS_OK;
  }

  std::vector<std::string> texts;
  // An unconverted item gets its text the same way as in the range call, for a single item at the
  // table's periodicity.
  GLOG_CHECK(GOrbis_GetItemFieldTexts(ctx, dimension, language, ctx->periodicity, startMonth, index, &item, 1, &texts,
                                      size));
  try {
    *out = std::move(texts[0]);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
