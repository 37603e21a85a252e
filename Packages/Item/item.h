// Item sets: a set of item indexes of one dimension, bit i set when item i belongs to the set.
//
// GItemSet is reference-counted (RefObject) behind the abstract GItemSetBase, so sets are shared
// through Ptr and walked with a Callback<int> visitor (VisitEntry) without the user seeing the bit
// vector. The bit count runs from 0 to the highest item ever added; removing or clearing never
// shortens it.
#pragma once

#include <cstdint>

#include "Log/status.h"
#include "bitvec.h"
#include "callbk.h"
#include "ptr.h"

class GItemSetBase : public RefObject {
 public:
  ~GItemSetBase() override = default;
  [[nodiscard]] virtual Status Add(const int& item) = 0;
  [[nodiscard]] virtual Status Remove(const int& item) = 0;
  [[nodiscard]] virtual Status Clone(GItemSetBase** out) const = 0;
  [[nodiscard]] virtual Status Clear() = 0;
  [[nodiscard]] virtual Status ForEach(Callback<int>* visitor, bool* stop) = 0;
  [[nodiscard]] virtual Status Count(int* out) = 0;
};

class GItemSet : public GItemSetBase {
 public:
  GItemSet() = default;
  ~GItemSet() override = default;

  // Sets the item's bit, first growing the set to hold it. 5029 for a negative item.
  [[nodiscard]] Status Add(const int& item) override;
  // Clears the item's bit; 5029 at or past the bit count.
  [[nodiscard]] Status Remove(const int& item) override;
  // A new independent set with the same bits (5001 when it cannot be made); *out stays null on
  // failure.
  [[nodiscard]] Status Clone(GItemSetBase** out) const override;
  // Clears every bit; the bit count stays.
  [[nodiscard]] Status Clear() override;
  // Calls visitor->VisitEntry with each item of the set, ascending, until it sets *stop or fails.
  [[nodiscard]] Status ForEach(Callback<int>* visitor, bool* stop) override;
  [[nodiscard]] Status Count(int* out) override;

 private:
  bool grown_ = false;
  BitVector bits_;
};
