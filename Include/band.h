// Bands: intervals of numbers whose two ends are each closed, open or absent.
//
// Bands classify numeric values: the builder turns a numeric source field into coded items by
// bands, numeric query constraints hold tables of bands (bndtbl.h), and printing keeps page and
// row ranges as bands of unsigned numbers.
//
//   BandRange<V>     the bounds-only band over a value type; BandRangeDouble and BandRangeULong
//   Band             a band of doubles with a label and a 32-bit value for its user
//
// Shape rules for a band whose two ends are both present: lower <= upper, and lower = upper only
// when both ends are closed (a one-value band). Every setter refuses a pair that breaks them
// (6810) and leaves the band as it was. No setter makes an end absent (6811): a band has an
// absent end from its construction or by copying a band that has one.
//
// The missing-values band has equal bounds and both ends open. Only SetMissing makes it (and
// copying keeps it); it contains no value. The code that classifies values tests for missing
// values itself and uses this band as their class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Log/log.h"

// Bound kinds, one per end.
inline constexpr std::int32_t BAND_CLOSED = 0;  // the bound value belongs to the band
inline constexpr std::int32_t BAND_OPEN = 1;    // the bound value does not belong to the band
inline constexpr std::int32_t BAND_NONE = 2;    // unbounded on this side; the value is unused

inline constexpr Status BAND_BAD_SHAPE = 6810;  // out of order, or equal with an open end
inline constexpr Status BAND_UNBOUNDED = 6811;  // an absent bound read, or kind 2 given to a setter

template <class V>
class BandRange {
 public:
  BandRange() = default;
  BandRange(const BandRange& other) { CopyBounds(other); }
  BandRange& operator=(const BandRange& other) {
    if (this != &other) CopyBounds(other);
    return *this;
  }
  virtual ~BandRange() = default;

  std::int32_t GetLowerKind() const { return lowerKind_; }
  std::int32_t GetUpperKind() const { return upperKind_; }
  bool HasLower() const { return lowerKind_ != BAND_NONE; }
  bool HasUpper() const { return upperKind_ != BAND_NONE; }
  // Equal bounds with both ends open.
  bool IsMissing() const {
    return lowerKind_ == BAND_OPEN && upperKind_ == BAND_OPEN && lower_ == upper_;
  }

  // 6811 when the end is absent.
  [[nodiscard]] Status GetLower(V* out) const;
  [[nodiscard]] Status GetUpper(V* out) const;
  // 6811 for kind 2; 6810 when the new end breaks the shape rules against the other end.
  [[nodiscard]] Status SetLower(std::int32_t kind, V value);
  [[nodiscard]] Status SetUpper(std::int32_t kind, V value);
  // Both ends at once: 6811 when either kind is 2 (the lower tested first); 6810 for a bad shape.
  [[nodiscard]] Status SetBounds(std::int32_t lowerKind, V lower, std::int32_t upperKind, V upper);
  // Makes the missing-values band at value. Always 0.
  Status SetMissing(V value);
  // Whether the band holds value; 5000 for a kind outside 0..2.
  [[nodiscard]] Status Contains(V value, bool* out) const;

 private:
  static bool ShapeOk(std::int32_t lowerKind, V lower, std::int32_t upperKind, V upper) {
    if (lowerKind == BAND_NONE || upperKind == BAND_NONE) return true;
    if (lower > upper) return false;
    if (lower == upper && (lowerKind == BAND_OPEN || upperKind == BAND_OPEN)) return false;
    return true;
  }
  void CopyBounds(const BandRange& other) {
    lowerKind_ = other.lowerKind_;
    upperKind_ = other.upperKind_;
    if (other.lowerKind_ != BAND_NONE) lower_ = other.lower_;
    if (other.upperKind_ != BAND_NONE) upper_ = other.upper_;
  }

  std::int32_t lowerKind_ = BAND_NONE;
  std::int32_t upperKind_ = BAND_NONE;
  V lower_ = V();
  V upper_ = V();
};

using BandRangeDouble = BandRange<double>;
using BandRangeULong = BandRange<std::uint32_t>;

template <class V>
Status BandRange<V>::GetLower(V* out) const {
  if (lowerKind_ == BAND_NONE) return GLOG_TRACE(BAND_UNBOUNDED);
  *out = lower_;
  return STATUS_OK;
}

template <class V>
Status BandRange<V>::GetUpper(V* out) const {
  if (upperKind_ == BAND_NONE) return GLOG_TRACE(BAND_UNBOUNDED);
  *out = upper_;
  return STATUS_OK;
}

template <class V>
Status BandRange<V>::SetLower(std::int32_t kind, V value) {
  if (kind == BAND_NONE) return GLOG_TRACE(BAND_UNBOUNDED);
  if (!ShapeOk(kind, value, upperKind_, upper_)) return GLOG_TRACE(BAND_BAD_SHAPE);
  lowerKind_ = kind;
  lower_ = value;
  return STATUS_OK;
}

template <class V>
Status BandRange<V>::SetUpper(std::int32_t kind, V value) {
  if (kind == BAND_NONE) return GLOG_TRACE(BAND_UNBOUNDED);
  if (!ShapeOk(lowerKind_, lower_, kind, value)) return GLOG_TRACE(BAND_BAD_SHAPE);
  upperKind_ = kind;
  upper_ = value;
  return STATUS_OK;
}

template <class V>
Status BandRange<V>::SetBounds(std::int32_t lowerKind, V lower, std::int32_t upperKind, V upper) {
  if (lowerKind == BAND_NONE || upperKind == BAND_NONE) return GLOG_TRACE(BAND_UNBOUNDED);
  if (!ShapeOk(lowerKind, lower, upperKind, upper)) return GLOG_TRACE(BAND_BAD_SHAPE);
  lowerKind_ = lowerKind;
  lower_ = lower;
  upperKind_ = upperKind;
  upper_ = upper;
  return STATUS_OK;
}

template <class V>
Status BandRange<V>::SetMissing(V value) {
  lowerKind_ = BAND_OPEN;
  upperKind_ = BAND_OPEN;
  lower_ = value;
  upper_ = value;
  return STATUS_OK;
}

template <class V>
Status BandRange<V>::Contains(V value, bool* out) const {
  bool upperPasses = false;
  switch (upperKind_) {
    case BAND_NONE: upperPasses = true; break;
    case BAND_CLOSED: upperPasses = value <= upper_; break;
    case BAND_OPEN: upperPasses = value < upper_; break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  if (!upperPasses) {
    *out = false;
    return STATUS_OK;
  }
  switch (lowerKind_) {
    case BAND_NONE: *out = true; break;
    case BAND_CLOSED: *out = value >= lower_; break;
    case BAND_OPEN: *out = value > lower_; break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

// A band of doubles with a label and a value that its user assigns (the builder keeps there the
// index of the output item made for the band; a new band has 0).
class Band : public BandRangeDouble {
 public:
  Band() = default;
  Band(const Band& other) : BandRangeDouble() { (void)CopyTo(other, *this); }
  // Band::CopyTo; a failure is recorded, not returned.
  Band& operator=(const Band& other) {
    if (this != &other) (void)CopyTo(other, *this);
    return *this;
  }
  ~Band() override = default;

  // Copies bounds, label and value; the missing-values band stays the missing-values band.
  // The first failure is returned and the later steps are not done.
  [[nodiscard]] static Status CopyTo(const Band& source, Band& destination);

  [[nodiscard]] Status GetLabel(std::string* out) const;
  [[nodiscard]] Status SetLabel(std::string_view label);
  std::int32_t GetValue() const { return value_; }
  void SetValue(std::int32_t value) { value_ = value; }

 private:
  std::string label_;
  std::int32_t value_ = 0;
};

inline Status Band::CopyTo(const Band& source, Band& destination) {
  if (&source == &destination) return STATUS_OK;
  // Both ends absent first, so that no old bound gets in the way of the new ones.
  static_cast<BandRangeDouble&>(destination) = BandRangeDouble();
  double bound = 0;
  if (source.IsMissing()) {
    GLOG_CHECK(source.GetLower(&bound));
    (void)destination.SetMissing(bound);
  } else {
    if (source.HasLower()) {
      GLOG_CHECK(source.GetLower(&bound));
      GLOG_CHECK(destination.SetLower(source.GetLowerKind(), bound));
    }
    if (source.HasUpper()) {
      GLOG_CHECK(source.GetUpper(&bound));
      GLOG_CHECK(destination.SetUpper(source.GetUpperKind(), bound));
    }
  }
  try {
    destination.label_ = source.label_;
  }
  GLOG_CATCH_ALL
  destination.value_ = source.value_;
  return STATUS_OK;
}

inline Status Band::GetLabel(std::string* out) const {
  try {
    *out = label_;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

inline Status Band::SetLabel(std::string_view label) {
  try {
    label_.assign(label);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
