// A polygon of map points that can lend its points as one contiguous block.
//
// The points live in a growable array (grow-by step 10). LockPoints hands out a copy of them as one
// block; every lock hands out the same block and adds one to the lock count, and the block is
// freed by the UnlockPoints that brings the count back to 0. While points are lent the polygon
// cannot change (8725). A polygon of 2 points or fewer has nothing worth lending (8728).
// Polygons are shared through std::shared_ptr; cloning one is not supported (5012).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Log/status.h"
#include "Point/point.h"

inline constexpr Status POLY_POINTS_LENT = 8725;
inline constexpr Status POLY_NOT_LOCKED = 8726;
inline constexpr Status POLY_WRONG_BLOCK = 8727;
inline constexpr Status POLY_TOO_FEW_POINTS = 8728;
inline constexpr std::int32_t POLY_GROW_BY = 10;

class GPoly {
 public:
  GPoly() = default;
  // A polygon of these points (the map objects use it to take an outline's points as read).
  explicit GPoly(std::vector<GPoint> points) : points_(std::move(points)) {}
  ~GPoly();
  GPoly(const GPoly&) = delete;
  GPoly& operator=(const GPoly&) = delete;
  GPoly(GPoly&&) noexcept = default;

  [[nodiscard]] Status AddPoint(const GPoint& point);
  // Copies the other polygon's points; copying a polygon onto itself does nothing.
  [[nodiscard]] Status CopyFrom(const GPoly& other);
  [[nodiscard]] Status GetPointCount(std::int32_t* count) const;
  // The points as one block of count points, valid until the matching UnlockPoints.
  [[nodiscard]] Status LockPoints(const GPoint** block);
  [[nodiscard]] Status UnlockPoints(const GPoint* block);
  [[nodiscard]] Status Clone(std::shared_ptr<GPoly>* out) const;

  // Read access for the hit tests and writers of this subsystem (no lending needed).
  const std::vector<GPoint>& Points() const { return points_; }

 private:
  std::vector<GPoint> points_;
  std::unique_ptr<GPoint[]> lent_;
  std::int32_t lockCount_ = 0;
};

// Makes a new empty polygon (5001 when out of memory).
[[nodiscard]] Status GPoly_New(std::shared_ptr<GPoly>* out);
