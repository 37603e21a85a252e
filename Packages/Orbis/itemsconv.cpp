// Items seen through a view's time-series settings: the periods of a converted series stand for
// the items of the time-series dimension.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"

namespace {

// The converter of the settings when they show this dimension's series at another periodicity;
// null otherwise.
Status ConverterFor(TableContext* ctx, const GTsCalc* settings, std::int32_t dimension,
                    std::shared_ptr<const TimeSeriesConverter>* out) {
  // The output is reset first, so a null result always means the plain items apply.
  out->reset();
  // Only a time-series dimension viewed through settings can be converted.
  if (settings == nullptr || ctx->dims[static_cast<std::size_t>(dimension)].type != ORBIS_DIM_TIME_SERIES)
    return STATUS_OK;
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(GOrbis_GetConverter(ctx, settings, &converter));
  if (converter == nullptr) return STATUS_OK;
  bool converts = false;
  GLOG_CHECK(converter->IsConverted(ctx->periodicity, &converts));
  // A converter is returned only when it changes the table's own periodicity; otherwise the
  // dimension's own items are used.
  if (converts) *out = std::move(converter);
  return STATUS_OK;
}

// The first period whose date is exactly day; -1 when none.
Status FindPeriod(const TimeSeriesConverter& converter, std::int32_t day, std::int32_t* period) {
  *period = -1;
  // This is a linear scan that returns the first exact match. A day between two period dates finds
  // nothing.
  for (std::int32_t p = 0; p < converter.PeriodCount(); ++p) {
    std::int32_t date = 0;
    GLOG_CHECK(converter.GetPeriodDate(p, &date));
    if (date == day) {
      *period = p;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_CheckItemConverted(TableContext* ctx, const GTsCalc* settings, std::int32_t dimension, std::int32_t item,
                                 std::shared_ptr<const TimeSeriesConverter>* converter) {
  std::shared_ptr<const TimeSeriesConverter> own;
  // A caller that passes null still gets the check, done with a local converter.
  std::shared_ptr<const TimeSeriesConverter>* out = converter != nullptr ? converter : &own;
  GLOG_CHECK(ConverterFor(ctx, settings, dimension, out));
  if (*out != nullptr) {
    // Converted items are period indexes, 0 to PeriodCount() - 1. The in-use flags of the stored
    // items are not consulted.
    if (item < 0 || item >= (*out)->PeriodCount()) return GLOG_TRACE(ORBIS_BAD_ITEM);
    return STATUS_OK;
  }
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  return STATUS_OK;
}

Status GOrbis_GetItemCountConverted(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                    std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(ConverterFor(ctx, settings, dimension, &converter));
  *count = converter != nullptr ? converter->PeriodCount() : ctx->dims[static_cast<std::size_t>(dimension)].itemCount;
  return STATUS_OK;
}

Status GOrbis_FindItemByDateConverted(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                      std::int32_t day, std::int32_t* item, bool* found) {
  if (item == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *item = -1;
  *found = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(ConverterFor(ctx, settings, dimension, &converter));
  if (converter == nullptr) {
    // Without conversion the stored items are searched by date.
    GLOG_CHECK(GOrbis_FindItemByDate(handle, dimension, day, item, found));
    return STATUS_OK;
  }
  GLOG_CHECK(FindPeriod(*converter, day, item));
  *found = *item >= 0;
  return STATUS_OK;
}

Status GOrbis_HasDateItem(TableHandle handle, const GTsCalc* settings, std::int32_t dimension, std::int32_t day,
                          bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t item = -1;
  // Only the found flag is kept; the item found is discarded.
  GLOG_CHECK(GOrbis_FindItemByDateConverted(handle, settings, dimension, day, &item, has));
  return STATUS_OK;
}

Status GOrbis_GetItemDate(TableHandle handle, const GTsCalc* settings, std::int32_t dimension, std::int32_t item,
                          std::int32_t* day) {
  if (day == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(ConverterFor(ctx, settings, dimension, &converter));
  if (converter != nullptr) {
    // The item is not checked here; a converter period or the stored item decides.
    GLOG_CHECK(converter->GetPeriodDate(item, day));
    return STATUS_OK;
  }
  GLOG_CHECK(GOrbis_GetItemDateCore(ctx, dimension, item, day));
  return STATUS_OK;
}

Status GOrbis_ForEachItemDate(TableHandle handle, const GTsCalc* settings, std::int32_t dimension, std::int32_t field,
                              OrbisItemDateVisitor visitor, void* user, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(ConverterFor(ctx, settings, dimension, &converter));
  if (converter == nullptr) {
    // Without conversion the stored items are walked, with field passed on; the converted walk
    // below does not use field.
    GLOG_CHECK(GOrbis_ForEachItemDatePlain(handle, dimension, field, visitor, user, stop));
    return STATUS_OK;
  }
  // The converter is held here: a visitor that changes the series leaves this walk on its view.
  for (std::int32_t p = 0; p < converter->PeriodCount() && !*stop; ++p) {
    std::int32_t date = 0;
    GLOG_CHECK(converter->GetPeriodDate(p, &date));
    // The visitor gets the period index as its item, and it can end the walk by setting stop.
    GLOG_CHECK(visitor(p, date, user, stop));
  }
  return STATUS_OK;
}
