/*
 * Stores a polygon's points and lends them as one block. Points can be added or copied only while
 * nothing is lent. The first LockPoints builds a copy that later locks share, and the last
 * UnlockPoints frees it. Failed allocations are caught and reported as STATUS_NO_MEMORY.
 */
#include "Poly/poly.h"

#include <algorithm>
#include <new>

#include "Log/log.h"

GPoly::~GPoly() {
  // Destroying a polygon while its points are lent is only traced.
  if (lockCount_ > 0) (void)GLOG_TRACE(POLY_POINTS_LENT);
}

Status GPoly::AddPoint(const GPoint& point) {
  if (lockCount_ > 0) return GLOG_TRACE(POLY_POINTS_LENT);
  try {
    // Capacity grows in steps of 10: a full vector of 10 points reserves 20.
    if (points_.size() == points_.capacity()) points_.reserve(points_.size() + POLY_GROW_BY);
    points_.push_back(point);
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

Status GPoly::CopyFrom(const GPoly& other) {
  if (&other == this) return STATUS_OK;
  if (lockCount_ > 0) return GLOG_TRACE(POLY_POINTS_LENT);
  try {
    // The capacity is rounded up to a multiple of 10: 23 points make 3 steps and 30 places.
    // Building the copy first leaves points_ unchanged if allocation fails.
    const std::size_t steps = (other.points_.size() + POLY_GROW_BY - 1) / POLY_GROW_BY;
    std::vector<GPoint> copy;
    copy.reserve(steps * POLY_GROW_BY);
    copy.assign(other.points_.begin(), other.points_.end());
    points_ = std::move(copy);
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

Status GPoly::GetPointCount(std::int32_t* count) const {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = static_cast<std::int32_t>(points_.size());
  return STATUS_OK;
}

Status GPoly::LockPoints(const GPoint** block) {
  if (block == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *block = nullptr;
  // At least 3 points are needed; block has already been set to null.
  if (points_.size() <= 2) return POLY_TOO_FEW_POINTS;  // an expected answer: not traced
  // Only the first lock copies; later locks receive the same block, which stays current because
  // the points cannot change while lent.
  if (lockCount_ == 0) {
    try {
      lent_ = std::make_unique<GPoint[]>(points_.size());
    } catch (const std::bad_alloc&) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    std::copy(points_.begin(), points_.end(), lent_.get());
  }
  ++lockCount_;
  *block = lent_.get();
  return STATUS_OK;
}

Status GPoly::UnlockPoints(const GPoint* block) {
  if (lockCount_ == 0) return GLOG_TRACE(POLY_NOT_LOCKED);
  // The exact lent pointer must come back; a failed unlock leaves the count unchanged.
  if (block != lent_.get()) return GLOG_TRACE(POLY_WRONG_BLOCK);
  if (--lockCount_ == 0) lent_.reset();
  return STATUS_OK;
}

Status GPoly::Clone(std::shared_ptr<GPoly>*) const { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

Status GPoly_New(std::shared_ptr<GPoly>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = std::make_shared<GPoly>();
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}
