// GTsCalc: the time-series settings of a view, that is how the time-series dimension of a table is
// shown when it is not shown as stored.
//
// The settings are a kind (0: the series at another periodicity, each period aggregated by the
// base method; 1: a moving average over the last span periods; 2: the percent change on the
// previous period), a periodicity, a base method (0 sum, 1 average, 2 minimum, 3 maximum, 4 first
// value not missing, 5 last value not missing), a span (2 to 16, kind 1 only) and the month (1 to
// 12) that begins the year of periods coarser than a month. The object only stores and checks
// them; the engine computes the values (Orbis/orbiscell.h takes a GTsCalc with every request for
// time-series cells).
//
// Nothing is checked but the span: any kind, periodicity, base and start month is stored and given
// back unchanged. Because SetKind resets the base (kind 0) or the span (kind 1), and SetSpan is
// refused unless the kind is already 1, whoever fills a GTsCalc sets the kind first and the base or
// the span after it; GTscalc_Copy copies in that order.
//
// The object holds its settings in a record it allocates when it is made. An object without one
// (its allocation failed, or it was moved from) answers 5000 to every operation and can still be
// destroyed. One thread.
#pragma once

#include <cstdint>
#include <memory>

#include "Log/status.h"

// The span is read or set while the kind is not 1.
inline constexpr Status GTSCALC_NOT_MOVING_AVERAGE = 8435;
// A span outside 2 to 16.
inline constexpr Status GTSCALC_BAD_SPAN = 8436;

inline constexpr std::int32_t GTSCALC_KIND_PERIODICITY = 0;
inline constexpr std::int32_t GTSCALC_KIND_MOVING_AVERAGE = 1;
inline constexpr std::int32_t GTSCALC_KIND_PERCENT_CHANGE = 2;

inline constexpr std::int32_t GTSCALC_BASE_SUM = 0;
inline constexpr std::int32_t GTSCALC_BASE_AVERAGE = 1;
inline constexpr std::int32_t GTSCALC_BASE_MINIMUM = 2;
inline constexpr std::int32_t GTSCALC_BASE_MAXIMUM = 3;
inline constexpr std::int32_t GTSCALC_BASE_FIRST = 4;
inline constexpr std::int32_t GTSCALC_BASE_LAST = 5;

inline constexpr std::uint32_t GTSCALC_MIN_SPAN = 2;
inline constexpr std::uint32_t GTSCALC_MAX_SPAN = 16;

struct GTsCalcSettings;

class GTsCalc {
 public:
  // Allocates the settings record with the defaults: kind 0, periodicity 12, base 0, start month
  // 1, no span. Never throws: a failure is traced and leaves the object without a record.
  GTsCalc() noexcept;
  ~GTsCalc();
  GTsCalc(const GTsCalc&) = delete;
  GTsCalc& operator=(const GTsCalc&) = delete;
  // The source is left without a record.
  GTsCalc(GTsCalc&& other) noexcept;
  GTsCalc& operator=(GTsCalc&& other) noexcept;

  [[nodiscard]] Status GetKind(std::int32_t* kind) const;
  // Kind 0 also sets the base to 0; kind 1 sets the span to 2; other kinds change nothing else.
  [[nodiscard]] Status SetKind(std::int32_t kind);
  [[nodiscard]] Status GetPeriodicity(std::int32_t* periodicity) const;
  [[nodiscard]] Status SetPeriodicity(std::int32_t periodicity);
  [[nodiscard]] Status GetBase(std::int32_t* base) const;
  [[nodiscard]] Status SetBase(std::int32_t base);
  // 8435 when the kind is not 1 (the out value is left untouched).
  [[nodiscard]] Status GetSpan(std::uint32_t* span) const;
  // 8436 outside 2 to 16, then 8435 when the kind is not 1; a refused span changes nothing.
  [[nodiscard]] Status SetSpan(std::uint32_t span);
  [[nodiscard]] Status GetStartMonth(std::int32_t* month) const;
  [[nodiscard]] Status SetStartMonth(std::int32_t month);
  // Kind 0, periodicity 12, base 0, start month 1, in that order through the setters.
  [[nodiscard]] Status SetDefaults();
  // Kind 0, then the periodicity, then the base.
  [[nodiscard]] Status SetPlain(std::int32_t periodicity, std::int32_t base);

 private:
  std::unique_ptr<GTsCalcSettings> settings_;
};

// Copies the settings in the order kind, periodicity, start month, then the base (kind 0) or the
// span (kind 1); a kind-2 copy carries kind, periodicity and start month only. The first failure
// is returned (the target then holds the steps done before it).
[[nodiscard]] Status GTscalc_Copy(const GTsCalc& source, GTsCalc* target);
