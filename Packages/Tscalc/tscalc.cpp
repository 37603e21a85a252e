// The time-series settings of a view.
#include "Tscalc/tscalc.h"

#include <new>

#include "Log/log.h"

// The settings record, in the order of its fields.
struct GTsCalcSettings {
  // All fields start at zero. The constructor then overwrites every field but the span through
  // SetDefaults.
  std::int32_t kind = 0;
  std::int32_t periodicity = 0;
  std::int32_t base = 0;
  std::uint32_t span = 0;  // meaningful only once the kind has been set to 1
  std::int32_t startMonth = 0;
};

GTsCalc::GTsCalc() noexcept {
  // With nothrow new, an allocation failure gives null instead of an exception, which keeps the
  // constructor noexcept. The null record is the state that every method answers with 5000.
  settings_.reset(new (std::nothrow) GTsCalcSettings);
  if (settings_ == nullptr) {
    (void)GLOG_TRACE(STATUS_NO_MEMORY);
    return;
  }
  // If SetDefaults fails, the record is dropped, so a record is never kept half filled.
  const Status st = SetDefaults();
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    settings_.reset();
  }
}

GTsCalc::~GTsCalc() = default;

// The defaulted move transfers the unique_ptr and leaves other with a null record.
GTsCalc::GTsCalc(GTsCalc&& other) noexcept = default;
GTsCalc& GTsCalc::operator=(GTsCalc&& other) noexcept = default;

Status GTsCalc::GetKind(std::int32_t* kind) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (kind == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *kind = settings_->kind;
  return STATUS_OK;
}

Status GTsCalc::SetKind(std::int32_t kind) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Any value is stored. The two resets below tie the base to kind 0 and the span to kind 1: for
  // example, SetSpan(9) under kind 1 followed by SetKind(1) again leaves the span at 2.
  settings_->kind = kind;
  if (kind == GTSCALC_KIND_PERIODICITY) settings_->base = GTSCALC_BASE_SUM;
  if (kind == GTSCALC_KIND_MOVING_AVERAGE) settings_->span = GTSCALC_MIN_SPAN;
  return STATUS_OK;
}

Status GTsCalc::GetPeriodicity(std::int32_t* periodicity) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (periodicity == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *periodicity = settings_->periodicity;
  return STATUS_OK;
}

Status GTsCalc::SetPeriodicity(std::int32_t periodicity) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  settings_->periodicity = periodicity;
  return STATUS_OK;
}

Status GTsCalc::GetBase(std::int32_t* base) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (base == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *base = settings_->base;
  return STATUS_OK;
}

Status GTsCalc::SetBase(std::int32_t base) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  settings_->base = base;
  return STATUS_OK;
}

Status GTsCalc::GetSpan(std::uint32_t* span) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (span == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // This check comes after the null checks and before the write, so a refused call leaves *span
  // unchanged.
  if (settings_->kind != GTSCALC_KIND_MOVING_AVERAGE) return GLOG_TRACE(GTSCALC_NOT_MOVING_AVERAGE);
  *span = settings_->span;
  return STATUS_OK;
}

Status GTsCalc::SetSpan(std::uint32_t span) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The null record is tested first, so an object without one answers 5000 even to a span of 0.
  // The range is tested before the kind, so a span of 20 under kind 0 gets 8436.
  if (span < GTSCALC_MIN_SPAN || span > GTSCALC_MAX_SPAN) return GLOG_TRACE(GTSCALC_BAD_SPAN);
  if (settings_->kind != GTSCALC_KIND_MOVING_AVERAGE) return GLOG_TRACE(GTSCALC_NOT_MOVING_AVERAGE);
  settings_->span = span;
  return STATUS_OK;
}

Status GTsCalc::GetStartMonth(std::int32_t* month) const {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (month == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *month = settings_->startMonth;
  return STATUS_OK;
}

Status GTsCalc::SetStartMonth(std::int32_t month) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  settings_->startMonth = month;
  return STATUS_OK;
}

Status GTsCalc::SetDefaults() {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The kind is set before the base because SetKind(0) resets the base. The span is not touched:
  // it stays unreadable until a later SetKind(1) resets it to 2.
  GLOG_CHECK(SetKind(GTSCALC_KIND_PERIODICITY));
  GLOG_CHECK(SetPeriodicity(12));
  GLOG_CHECK(SetBase(GTSCALC_BASE_SUM));
  GLOG_CHECK(SetStartMonth(1));
  return STATUS_OK;
}

Status GTsCalc::SetPlain(std::int32_t periodicity, std::int32_t base) {
  if (settings_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The start month and the span keep their values.
  GLOG_CHECK(SetKind(GTSCALC_KIND_PERIODICITY));
  GLOG_CHECK(SetPeriodicity(periodicity));
  GLOG_CHECK(SetBase(base));
  return STATUS_OK;
}

// All the source reads of kind, periodicity and month come before any target write, so a source
// without a record fails while the target is still unchanged.
Status GTscalc_Copy(const GTsCalc& source, GTsCalc* target) {
  if (target == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t kind = 0;
  std::int32_t periodicity = 0;
  std::int32_t month = 0;
  GLOG_CHECK(source.GetKind(&kind));
  GLOG_CHECK(source.GetPeriodicity(&periodicity));
  GLOG_CHECK(source.GetStartMonth(&month));
  // The kind goes first: for kind 0 it resets the target's base before SetBase, and for kind 1 it
  // makes the target accept SetSpan.
  GLOG_CHECK(target->SetKind(kind));
  GLOG_CHECK(target->SetPeriodicity(periodicity));
  GLOG_CHECK(target->SetStartMonth(month));
  if (kind == GTSCALC_KIND_PERIODICITY) {
    std::int32_t base = 0;
    GLOG_CHECK(source.GetBase(&base));
    GLOG_CHECK(target->SetBase(base));
  } else if (kind == GTSCALC_KIND_MOVING_AVERAGE) {
    std::uint32_t span = 0;
    GLOG_CHECK(source.GetSpan(&span));
    GLOG_CHECK(target->SetSpan(span));
  }
  return STATUS_OK;
}
