/*
 * Computes the start, step and count of equal-width bands over a numeric range, then appends those
 * bands to a band table. The append function calls the range function first and builds every band
 * from its three results.
 */
#include "Bndtbl/bndtbl.h"

#include <cmath>
#include <string>

#include "Log/log.h"

Status GBndtbl_ComputeRange(bool fractionalSteps, std::uint32_t valueCount, double minimum, double maximum,
                            double* start, double* step, std::uint32_t* bandCount) {
  if (start == nullptr || step == nullptr || bandCount == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The target band count is trunc(2 ln n / ln 3), or 1 for at most one value; 100 values give
  // trunc(8.38) = 8.
  const double target =
      valueCount <= 1 ? 1.0 : std::trunc(2.0 * std::log(static_cast<double>(valueCount)) / std::log(3.0));
  if (maximum == minimum) {
    *start = minimum;
    *step = 0.0;
    *bandCount = 1;
    return STATUS_OK;
  }
  const double width = (maximum - minimum) / target;
  // Also refuses a range that is not a number (no values at all: +inf and -inf).
  if (!(width > 0.0) || !std::isfinite(width)) return GLOG_TRACE(STATUS_FAILURE);
  double power = 0.0;
  // For a width up to 1, one is taken off the logarithm because trunc goes toward zero: 0.25 gives
  // trunc(-1.6) = -1, so the unit is 0.1. From 2 up, 1 is taken off the width first, so an exact
  // power of ten keeps a unit below it: width 10 gives unit 1 and step 10, not 15.
  if (width <= 1.0)
    power = std::log10(width) - 1.0;
  else if (width < 2.0)
    power = std::log10(width);
  else
    power = std::log10(width - 1.0);
  const double unit = std::pow(10.0, std::trunc(power));
  double s = unit * 10.0;
  // With 100 values from 5 to 99 the width is 94/8 = 11.75 and the unit is 10. The first factor
  // reaching the width is 1.5, so the step is 15, the count is trunc(94/15 + 1) = 7 and the start
  // is 0.
  for (const double factor : {1.5, 2.0, 2.5, 5.0, 7.5, 10.0}) {
    if (unit * factor >= width) {
      s = unit * factor;
      break;
    }
  }
  if (!fractionalSteps && s < 1.0) s = 1.0;
  const double count = std::trunc((maximum - minimum) / s + 1.0);
  if (!(count >= 1.0) || count > 4294967295.0) return GLOG_TRACE(STATUS_FAILURE);
  *start = std::floor(minimum / s) * s;
  *step = s;
  *bandCount = static_cast<std::uint32_t>(count);
  return STATUS_OK;
}

Status GBndtbl_AddAutomaticBands(BandTable<Band>* table, bool fractionalSteps, std::uint32_t valueCount,
                                 double minimum, double maximum) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  double start = 0.0, step = 0.0;
  std::uint32_t count = 0;
  GLOG_CHECK(GBndtbl_ComputeRange(fractionalSteps, valueCount, minimum, maximum, &start, &step, &count));
  try {
    for (std::uint32_t i = 0; i < count; ++i) {
      Band band;
      GLOG_CHECK(band.SetLower(BAND_CLOSED, start + static_cast<double>(i) * step));
      // Each bound is computed from the index, so rounding does not build up. Because the last
      // band gets no upper bound, it holds the maximum.
      if (i + 1 < count) GLOG_CHECK(band.SetUpper(BAND_OPEN, start + static_cast<double>(i + 1) * step));
      GLOG_CHECK(band.SetLabel(std::to_string(i)));
      std::uint32_t key = 0;
      GLOG_CHECK(table->AddBand(band, &key));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
