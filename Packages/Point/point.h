// Integer points and rectangles of map coordinates: x grows to the right, y grows upwards, so the
// top edge of a rectangle has the larger y.
#pragma once

#include <cstdint>

#include "Log/status.h"

class GPoint {
 public:
  GPoint() = default;
  GPoint(std::int32_t x, std::int32_t y) : x_(x), y_(y) {}

  Status Get(std::int32_t* x, std::int32_t* y) const {
    *x = x_;
    *y = y_;
    return STATUS_OK;
  }
  Status Set(std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
    return STATUS_OK;
  }
  Status Assign(const GPoint& other) {
    *this = other;
    return STATUS_OK;
  }
  std::int32_t GetX() const { return x_; }
  std::int32_t GetY() const { return y_; }
  Status SetX(std::int32_t x) {
    x_ = x;
    return STATUS_OK;
  }
  Status SetY(std::int32_t y) {
    y_ = y;
    return STATUS_OK;
  }
  bool operator==(const GPoint&) const = default;

 private:
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
};

// Corner 1 is (left, top), corner 2 is (right, bottom). The hit test is half-open: the left and
// bottom edges belong to the rectangle, the right and top edges do not.
class GRect {
 public:
  GRect() = default;
  GRect(const GPoint& corner1, const GPoint& corner2) : c1_(corner1), c2_(corner2) {}
  GRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : c1_(left, top), c2_(right, bottom) {}

  Status Contains(const GPoint& p, bool* inside) const {
    *inside = p.GetX() >= c1_.GetX() && p.GetY() < c1_.GetY() && p.GetX() < c2_.GetX() && p.GetY() >= c2_.GetY();
    return STATUS_OK;
  }
  Status SetCorner1(const GPoint& p) {
    c1_ = p;
    return STATUS_OK;
  }
  Status SetCorner2(const GPoint& p) {
    c2_ = p;
    return STATUS_OK;
  }
  Status GetCorner1(GPoint* p) const {
    *p = c1_;
    return STATUS_OK;
  }
  Status GetCorner2(GPoint* p) const {
    *p = c2_;
    return STATUS_OK;
  }
  std::int32_t Left() const { return c1_.GetX(); }
  std::int32_t Top() const { return c1_.GetY(); }
  std::int32_t Right() const { return c2_.GetX(); }
  std::int32_t Bottom() const { return c2_.GetY(); }
  bool operator==(const GRect&) const = default;

 private:
  GPoint c1_;
  GPoint c2_;
};
