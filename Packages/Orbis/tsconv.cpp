// The time series of a table: its facts (periodicity, dates, fiscal start month) and the converters
// that keep the periods of the series at another periodicity.
#include <algorithm>

#include "Log/log.h"
#include "Orbis/orbiscell_p.h"

namespace {

// Accepts only the periodicities the converters can lay out as periods of a year: 1, 2, 4 and 12
// through whole months, 52 through seven-day weeks and 365 through single days. Zero and every
// other value fail.
bool IsPeriodicity(std::int32_t p) { return p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365; }

// Integer division rounded toward negative infinity, where C++ division truncates toward zero.
// FloorDiv(-7, 2) first gets q = -3; the remainder is non-zero and the signs differ, so it returns
// -4. FloorDiv(7, 2) stays 3. Build relies on this so that a value just before a period boundary
// falls into the earlier period rather than being pulled up to it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The series' first and last dates, or false while it has none.
bool DateRange(const TableContext* ctx, std::int32_t* first, std::int32_t* last) {
  // These all count as no range: a first date of zero or less, the no-first-date marker, a last
  // date of zero or less, or a last date before the first. On false the outputs are left
  // untouched, which Build relies on when it starts from its own zeros.
  if (ctx->firstDate <= 0 || ctx->firstDate == ORBIS_NO_FIRST_DATE || ctx->lastDate <= 0 ||
      ctx->lastDate < ctx->firstDate)
    return false;
  *first = ctx->firstDate;
  *last = ctx->lastDate;
  return true;
}

// Resolves the handle and refuses, with ORBIS_DATE_NOT_TIME_SERIES, a table whose last dimension
// is not a time series. The periodicity and date accessors go through here. The fiscal month
// accessors use the plain context instead, so they work on any table.
Status SeriesContext(TableHandle handle, TableContext** out) {
  GLOG_CHECK(GOrbis_GetContext(handle, out));
  if (!GOrbis_IsSeriesTable(*out)) return GLOG_TRACE(ORBIS_DATE_NOT_TIME_SERIES);
  return STATUS_OK;
}

}  // namespace

// --- Facts of the series -------------------------------------------------------------------------

bool GOrbis_IsSeriesTable(const TableContext* ctx) {
  // Only the last dimension can be the time series one. The count is range-checked before it
  // indexes dims.
  return ctx != nullptr && ctx->dimensionCount > 0 && ctx->dimensionCount <= ORBIS_MAX_DIMENSIONS &&
         ctx->dims[static_cast<std::size_t>(ctx->dimensionCount - 1)].type == ORBIS_DIM_TIME_SERIES;
}

// Reads field 0 of the time series dimension, block by block, into one day number per item slot.
// Each block must be a byte matrix of ORBIS_DATE_RECORD-wide records whose first 32 bits are the
// day. The result is sized to itemSlots: slots that no block reaches stay 0, and rows past
// itemSlots are not read.
Status GOrbis_ReadSeriesDates(const TableContext* ctx, std::vector<std::int32_t>* dates) {
  if (ctx == nullptr || dates == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!GOrbis_IsSeriesTable(ctx)) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t d = ctx->dimensionCount - 1;
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
  NodexComponent directory;
  std::uint8_t type = 0;
  std::int32_t shift = 0;
  std::int32_t blocks = 0;
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, d, 0, &directory, &type, &shift, &blocks));
  if (type != ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
  try {
    // Sized and zero-filled before any block is read. std::max turns a negative slot count into an
    // empty vector.
    dates->assign(static_cast<std::size_t>(std::max(dim.itemSlots, 0)), 0);
    std::int32_t slot = 0;
    for (std::int32_t k = 0; k < blocks && slot < dim.itemSlots; ++k) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, d, k, directory, &block));
      if (block.elementSize != 1 || block.rank != 2 || block.dimension2 != ORBIS_DATE_RECORD)
        return GLOG_TRACE(STATUS_FAILURE);
      for (std::int32_t i = 0; i < block.dimension1 && slot < dim.itemSlots; ++i, ++slot)
        (*dates)[static_cast<std::size_t>(slot)] =
            OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_DATE_RECORD);
    }
  }
  // Closes the try block: the vector's assign can throw, and the exception is handled by this
  // macro instead of leaving the function.
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_HasTimeSeries(TableHandle handle, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = false;
  // *has is already false here, so a failing context lookup below still leaves a defined answer.
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *has = GOrbis_IsSeriesTable(ctx);
  return STATUS_OK;
}

Status GOrbis_GetPeriodicity(TableHandle handle, std::int32_t* periodicity) {
  if (periodicity == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(SeriesContext(handle, &ctx));
  // A stored periodicity outside the accepted set, such as 0, is returned as a failure rather than
  // handed back as a value.
  if (!IsPeriodicity(ctx->periodicity)) return GLOG_TRACE(STATUS_FAILURE);
  *periodicity = ctx->periodicity;
  return STATUS_OK;
}

// Behaves exactly as GOrbis_GetPeriodicity, failures included.
Status GOrbis_GetTimeSeriesPeriodicity(TableHandle handle, std::int32_t* periodicity) {
  GLOG_CHECK(GOrbis_GetPeriodicity(handle, periodicity));
  return STATUS_OK;
}

Status GOrbis_SetPeriodicity(TableHandle handle, std::int32_t periodicity) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(SeriesContext(handle, &ctx));
  // The writable check runs before the value is checked, so a read-only table fails as such even
  // when the periodicity is also bad.
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (!IsPeriodicity(periodicity)) return GLOG_TRACE(ORBIS_BAD_PERIODICITY);
  // Cached converters are dropped only on a real change. Their fingerprint already records the
  // periodicity, so GetConverter would skip them as stale anyway; resetting releases the cache's
  // hold on their period tables at once.
  if (ctx->periodicity != periodicity) GOrbis_InvalidateConverters(ctx);
  ctx->periodicity = periodicity;
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

namespace {

// The first (or last) day of the table's time series.
Status GetSeriesEnd(TableHandle handle, bool wantLast, std::int32_t* day) {
  // Shared by GetFirstDate and GetLastDate; fails whenever DateRange finds no valid range.
  if (day == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(SeriesContext(handle, &ctx));
  std::int32_t first = 0;
  std::int32_t last = 0;
  if (!DateRange(ctx, &first, &last)) return GLOG_TRACE(STATUS_FAILURE);
  *day = wantLast ? last : first;
  return STATUS_OK;
}

}  // namespace

Status GOrbis_GetFirstDate(TableHandle handle, std::int32_t* day) {
  GLOG_CHECK(GetSeriesEnd(handle, false, day));
  return STATUS_OK;
}

Status GOrbis_GetLastDate(TableHandle handle, std::int32_t* day) {
  GLOG_CHECK(GetSeriesEnd(handle, true, day));
  return STATUS_OK;
}

Status GOrbis_GetFiscalStartMonth(TableHandle handle, std::int32_t* month) {
  if (month == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *month = ctx->fiscalMonth;
  return STATUS_OK;
}

Status GOrbis_SetFiscalStartMonth(TableHandle handle, std::int32_t month) {
  TableContext* ctx = nullptr;
  // Unlike the periodicity setter, this needs only a context, not a time series table, and stores
  // the month as given.
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  ctx->fiscalMonth = month;
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

// --- Converters -----------------------------------------------------------------------------------

TimeSeriesConverter::Fingerprint TimeSeriesConverter::Take(const TableContext* ctx) {
  // Snapshot of everything a built converter depends on. The item figures are taken only when the
  // dimension count is in range; otherwise they keep the Fingerprint's own initial values.
  Fingerprint f;
  f.dimensionCount = ctx->dimensionCount;
  if (ctx->dimensionCount > 0 && ctx->dimensionCount <= ORBIS_MAX_DIMENSIONS) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(ctx->dimensionCount - 1)];
    f.itemCount = dim.itemCount;
    f.deletedCount = dim.deletedCount;
    f.itemSlots = dim.itemSlots;
  }
  f.firstDate = ctx->firstDate;
  f.lastDate = ctx->lastDate;
  f.periodicity = ctx->periodicity;
  return f;
}

bool TimeSeriesConverter::IsCurrent(const TableContext* ctx) const {
  if (ctx == nullptr) return false;
  // A null context is never current. Any change in the dimension count, in the time dimension's
  // item, deleted or slot counts, in the stored date range or in the periodicity makes a converter
  // stale, and GetConverter then passes it over.
  const Fingerprint now = Take(ctx);
  return now.dimensionCount == fingerprint_.dimensionCount && now.itemCount == fingerprint_.itemCount &&
         now.deletedCount == fingerprint_.deletedCount && now.itemSlots == fingerprint_.itemSlots &&
         now.firstDate == fingerprint_.firstDate && now.lastDate == fingerprint_.lastDate &&
         now.periodicity == fingerprint_.periodicity;
}

Status TimeSeriesConverter::Reset() {
  // Periods are removed first; if that fails, the members, offsets and built flag are left as they
  // were.
  GLOG_CHECK(periods_.RemoveAll());
  members_.clear();
  offsets_.clear();
  built_ = false;
  return STATUS_OK;
}

Status TimeSeriesConverter::SetUp(const GTsCalc& settings) {
  // Used for moving-average and percent-change settings, which need no period table. The converter
  // is emptied and keeps only a copy of the settings, with built_ left false.
  GLOG_CHECK(Reset());
  GLOG_CHECK(GTscalc_Copy(settings, &settings_));
  return STATUS_OK;
}

// True only for periodicity settings whose periodicity differs from tablePeriodicity; settings of
// any other kind never count as converted.
Status TimeSeriesConverter::IsConverted(std::int32_t tablePeriodicity, bool* flag) const {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t kind = 0;
  std::int32_t periodicity = 0;
  GLOG_CHECK(settings_.GetKind(&kind));
  GLOG_CHECK(settings_.GetPeriodicity(&periodicity));
  *flag = kind == GTSCALC_KIND_PERIODICITY && periodicity != tablePeriodicity;
  return STATUS_OK;
}

Status TimeSeriesConverter::Matches(const GTsCalc& settings, bool* flag) const {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *flag = false;
  // An unbuilt converter never matches. Built ones were filled by Build, which stores only the
  // periodicity kind, so just the periodicity, start month and base are compared. Quarterly
  // settings with start month 4 match a stored quarterly converter with start month 4 and the same
  // base, but not one with start month 1.
  if (!built_) return STATUS_OK;
  std::int32_t kind = 0;
  GLOG_CHECK(settings.GetKind(&kind));
  if (kind != GTSCALC_KIND_PERIODICITY) return STATUS_OK;
  std::int32_t a[3] = {};
  std::int32_t b[3] = {};
  GLOG_CHECK(settings.GetPeriodicity(&a[0]));
  GLOG_CHECK(settings.GetStartMonth(&a[1]));
  GLOG_CHECK(settings.GetBase(&a[2]));
  GLOG_CHECK(settings_.GetPeriodicity(&b[0]));
  GLOG_CHECK(settings_.GetStartMonth(&b[1]));
  GLOG_CHECK(settings_.GetBase(&b[2]));
  *flag = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  return STATUS_OK;
}

Status TimeSeriesConverter::GetStartMonth(std::int32_t* month) const {
  GLOG_CHECK(settings_.GetStartMonth(month));
  return STATUS_OK;
}

Status TimeSeriesConverter::GetPeriodDate(std::int32_t period, std::int32_t* day) const {
  if (day == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The period must be one of those PeriodCount() reports. The day returned is the first day Build
  // stored for that period.
  if (period < 0 || period >= PeriodCount()) return GLOG_TRACE(ORBIS_BAD_ITEM);
  GLOG_CHECK(periods_.Get(static_cast<std::uint32_t>(period), day));
  return STATUS_OK;
}

Status TimeSeriesConverter::GetMembers(std::int32_t period, const std::int32_t** members, std::int32_t* count) const {
  if (members == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The offsets hold one more entry than there are periods, so both offsets_[period] and
  // offsets_[period + 1] must exist. The returned pointer points into members_ and is usable only
  // until the converter is reset or rebuilt.
  if (!built_ || period < 0 || period >= PeriodCount() || static_cast<std::size_t>(period) + 1 >= offsets_.size())
    return GLOG_TRACE(ORBIS_BAD_ITEM);
  // The members of period p run from members_[offsets_[p]] up to, but not including,
  // members_[offsets_[p + 1]]. With offsets {0, 2, 2, 5}, period 1 has count 0 and period 2 has
  // the three slots at positions 2 to 4.
  const std::int32_t begin = offsets_[static_cast<std::size_t>(period)];
  *members = members_.data() + begin;
  *count = offsets_[static_cast<std::size_t>(period) + 1] - begin;
  return STATUS_OK;
}

Status TimeSeriesConverter::Build(const TableContext* ctx, const GTsCalc& settings) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t kind = 0;
  std::int32_t periodicity = 0;
  std::int32_t month = 0;
  std::int32_t base = 0;
  GLOG_CHECK(settings.GetKind(&kind));
  GLOG_CHECK(settings.GetPeriodicity(&periodicity));
  GLOG_CHECK(settings.GetStartMonth(&month));
  GLOG_CHECK(settings.GetBase(&base));
  // Settings are read and checked before Reset. Refused settings (another kind, the table's own
  // periodicity, or an unknown periodicity) therefore leave a previously built converter intact.
  if (kind != GTSCALC_KIND_PERIODICITY || periodicity == ctx->periodicity) return GLOG_TRACE(STATUS_FAILURE);
  if (!IsPeriodicity(periodicity)) return GLOG_TRACE(STATUS_FAILURE);

  GLOG_CHECK(Reset());
  // The stored settings are rebuilt from just these four values, which are the ones IsConverted
  // and Matches read back.
  GLOG_CHECK(settings_.SetKind(GTSCALC_KIND_PERIODICITY));
  GLOG_CHECK(settings_.SetPeriodicity(periodicity));
  GLOG_CHECK(settings_.SetBase(base));
  GLOG_CHECK(settings_.SetStartMonth(month));

  try {
    std::vector<std::int32_t> dates;
    GLOG_CHECK(GOrbis_ReadSeriesDates(ctx, &dates));
    // The range of the series: the table's dates, widened to any item outside them, so that every
    // item falls in a period even when the recorded range is behind.
    std::int32_t first = 0;
    std::int32_t last = 0;
    // any starts as whether the recorded range is valid. When it is not, the first dated slot
    // seeds both ends.
    bool any = DateRange(ctx, &first, &last);
    for (const std::int32_t day : dates) {
      if (day <= 0) continue;
      if (!any) {
        first = last = day;
        any = true;
      }
      first = std::min(first, day);
      last = std::max(last, day);
    }
    // With neither a recorded range nor a dated slot, the converter is built with zero periods (a
    // single offset of 0), so GetMembers rejects every period.
    if (!any) {
      offsets_.assign(1, 0);
      built_ = true;
      fingerprint_ = Take(ctx);
      return STATUS_OK;
    }

    // The bound of the period count.
    std::int32_t yearF = 0, monthF = 0, dayF = 0, yearL = 0, monthL = 0, dayL = 0;
    GLOG_CHECK(GJdate_DayNumberToDate(first, &yearF, &monthF, &dayF));
    GLOG_CHECK(GJdate_DayNumberToDate(last, &yearL, &monthL, &dayL));
    // An upper bound on the number of periods the range can span. Weekly, with first 1000 and last
    // 1013: (1013 - 1000 - 1) / 7 + 3 = 4. Otherwise it is whole years plus one spare, times the
    // periodicity: a monthly range within one year gives (0 + 2) * 12 = 24, which leaves room for
    // a start month that shifts periods across year ends.
    const std::int64_t bound = periodicity == 52 ? (static_cast<std::int64_t>(last) - first - 1) / 7 + 3
                                                 : (static_cast<std::int64_t>(yearL) - yearF + 2) * periodicity;
    // The bound must lie between 1 and ORBIS_MAX_PERIODS, which also keeps the narrowing to 32
    // bits below exact.
    if (bound > ORBIS_MAX_PERIODS || bound < 1) return GLOG_TRACE(STATUS_FAILURE);
    const auto n = static_cast<std::int32_t>(bound);

    // The first day of every period; periods after the one holding the last date are past the end.
    std::vector<std::int32_t> starts(static_cast<std::size_t>(n), ORBIS_PERIOD_PAST_END);
    JulianDay start = 0;
    JulianDay lastEnd = 0;
    // The walk starts at the period holding the first date and follows period ends, each start
    // being the previous end plus one. It stops once past the period holding the last date, or
    // after n periods.
    GLOG_CHECK(GJdate_PeriodStart(first, periodicity, month, &start));
    GLOG_CHECK(GJdate_PeriodEnd(last, periodicity, month, &lastEnd));
    for (std::int32_t p = 0; p < n && start <= lastEnd; ++p) {
      starts[static_cast<std::size_t>(p)] = start;
      JulianDay end = 0;
      GLOG_CHECK(GJdate_PeriodEnd(start, periodicity, month, &end));
      start = end + 1;
    }

    // The period of every dated slot. Weeks are those of the date services (Saturday to Friday), so
    // that the days aggregated into a week are the days of the week its date names; a daily view
    // has one period a day.
    std::vector<std::int32_t> index(dates.size(), -1);
    std::int32_t highest = -1;
    // Months per period: 12 for annual, 6, 3 and 1 for the others up to monthly. 0 marks weekly
    // and daily, which use day arithmetic instead.
    const std::int64_t monthsPer = periodicity <= 12 ? 12 / periodicity : 0;
    // The month index (12 * year + month - 1) at which the period holding the first date begins,
    // aligned to the start month. Example: year 10, first month 5, start month 1, quarterly. Then
    // 12 * 10 + 5 - 1 = 124, FloorDiv(124, 3) = 41, and 3 * 41 + 0 = 123, which is month 4 of year
    // 10.
    const std::int64_t firstMonthIndex =
        monthsPer > 0 ? monthsPer * FloorDiv(12 * static_cast<std::int64_t>(yearF) + monthF - month, monthsPer) + month - 1
                      : 0;
    for (std::size_t slot = 0; slot < dates.size(); ++slot) {
      const std::int32_t day = dates[slot];
      if (day <= 0) continue;
      std::int64_t p = 0;
      if (periodicity == 52) {
        // Weeks change number where day + 3 is a multiple of 7; the period is the distance in
        // weeks from the first date's week. With first 11 and day 18: FloorDiv(21, 7) -
        // FloorDiv(14, 7) = 3 - 2 = 1.
        p = FloorDiv(static_cast<std::int64_t>(day) + 3, 7) - FloorDiv(static_cast<std::int64_t>(first) + 3, 7);
      } else if (periodicity == 365) {
        p = static_cast<std::int64_t>(day) - first;
      } else {
        std::int32_t y = 0, m = 0, dd = 0;
        GLOG_CHECK(GJdate_DayNumberToDate(day, &y, &m, &dd));
        // Continuing the example above, a day in month 8 of year 10 gives 12 * 10 + 7 - 123 = 4,
        // and FloorDiv(4, 3) = 1, the series' second quarter. A day in month 5 gives 1, and so
        // period 0.
        p = FloorDiv(12 * static_cast<std::int64_t>(y) + (m - 1) - firstMonthIndex, monthsPer);
      }
      // A slot outside the bound fails the whole build rather than being dropped.
      if (p < 0 || p >= n) return GLOG_TRACE(STATUS_FAILURE);
      const auto pi = static_cast<std::int32_t>(p);
      index[slot] = pi;
      highest = std::max(highest, pi);
      // A member earlier than the stored period date replaces it, so a period's date is never
      // later than its earliest member.
      if (day < starts[static_cast<std::size_t>(pi)]) starts[static_cast<std::size_t>(pi)] = day;
    }

    // Members grouped by period, ascending slots within a period.
    const auto periods = static_cast<std::size_t>(highest + 1);
    offsets_.assign(periods + 1, 0);
    // A counting sort. Each period's member count goes one place up, at offsets_[p + 1], and the
    // running sum then turns the counts into start offsets. With slot periods {0, -1, 1, 0}, the
    // counts become {0, 2, 1} and the offsets {0, 2, 3}.
    for (const std::int32_t p : index)
      if (p >= 0) ++offsets_[static_cast<std::size_t>(p) + 1];
    for (std::size_t p = 0; p < periods; ++p) offsets_[p + 1] += offsets_[p];
    members_.assign(static_cast<std::size_t>(offsets_[periods]), 0);
    // fill holds each period's next free position. Walking the slots in ascending order keeps them
    // ascending within a period: the example above gives members {0, 3, 2}.
    std::vector<std::int32_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (std::size_t slot = 0; slot < index.size(); ++slot) {
      const std::int32_t p = index[slot];
      if (p >= 0) members_[static_cast<std::size_t>(fill[static_cast<std::size_t>(p)]++)] = static_cast<std::int32_t>(slot);
    }
    // Only the kept periods' first days are stored, so the period count agrees with the offsets.
    GLOG_CHECK(periods_.AppendArray(static_cast<std::uint32_t>(periods), starts.data()));
  }
  GLOG_CATCH_ALL
  built_ = true;
  // The built flag and fingerprint are set only after every step has succeeded; any earlier
  // failure leaves built_ false from Reset.
  fingerprint_ = Take(ctx);
  return STATUS_OK;
}

Status GOrbis_GetConverter(TableContext* ctx, const GTsCalc* settings,
                           std::shared_ptr<const TimeSeriesConverter>* out) {
  if (ctx == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // out is emptied first. Every return without a converter therefore hands back none with
  // STATUS_OK: no settings, no time series, the table's own periodicity, or another kind.
  out->reset();
  if (settings == nullptr || !GOrbis_IsSeriesTable(ctx)) return STATUS_OK;
  std::int32_t kind = 0;
  GLOG_CHECK(settings->GetKind(&kind));
  try {
    if (kind == GTSCALC_KIND_PERIODICITY) {
      std::int32_t periodicity = 0;
      GLOG_CHECK(settings->GetPeriodicity(&periodicity));
      if (periodicity == ctx->periodicity) return STATUS_OK;
      // A cached converter is reused only while it is current for this table and was built for the
      // same periodicity, start month and base.
      for (const auto& slot : ctx->converters) {
        bool matches = false;
        if (slot == nullptr || !slot->IsCurrent(ctx)) continue;
        GLOG_CHECK(slot->Matches(*settings, &matches));
        if (matches) {
          *out = slot;
          return STATUS_OK;
        }
      }
      auto built = std::make_shared<TimeSeriesConverter>();
      GLOG_CHECK(built->Build(ctx, *settings));
      // A slot that holds nothing worth keeping, else slot 0.
      std::size_t target = 0;
      // The new converter goes into the first slot that is empty, unbuilt or stale; when every
      // slot holds a current converter, slot 0 is replaced. A caller still holding the replaced
      // converter keeps it alive through its shared_ptr.
      for (std::size_t i = 0; i < ctx->converters.size(); ++i) {
        const auto& slot = ctx->converters[i];
        if (slot == nullptr || !slot->IsBuilt() || !slot->IsCurrent(ctx)) {
          target = i;
          break;
        }
      }
      ctx->converters[target] = built;
      *out = built;
      return STATUS_OK;
    }
    // Moving averages and percent changes always get a fresh converter holding only the settings,
    // never a cached one, and it always takes slot 0.
    if (kind == GTSCALC_KIND_MOVING_AVERAGE || kind == GTSCALC_KIND_PERCENT_CHANGE) {
      auto setUp = std::make_shared<TimeSeriesConverter>();
      GLOG_CHECK(setUp->SetUp(*settings));
      ctx->converters[0] = setUp;
      *out = setUp;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

void GOrbis_InvalidateConverters(TableContext* ctx) {
  if (ctx == nullptr) return;
  // Empties every cache slot. Converters that callers still hold through shared_ptr stay valid for
  // them.
  for (auto& slot : ctx->converters) slot.reset();
}
