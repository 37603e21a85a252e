// The sorter: sorts any Collection in place, in ascending order of a comparator object.
//
// The sorter reaches the elements only through the collection's count field and its virtual Get
// and Set (one swap is two Get and two Set calls, one comparison two Get calls and one
// comparator call), so it sorts any implementation without knowing its storage. The algorithm is
// a quicksort with the middle element as pivot, a selection pass for ranges of 7 elements or
// fewer, and an explicit stack of pending ranges (the smaller part is always sorted first, so 30
// places suffice): no recursion, no storage of its own, elements copied only into two
// temporaries. The sort is not stable.
//
// The comparator is a reference-counted object held by a Ptr; Compare sets *order to SORT_BEFORE
// (0), SORT_AFTER (1) or SORT_EQUAL (2). Any failing Get, Set or Compare ends the sort at once with
// that status, recorded at each level it crosses; the collection keeps the order it had reached.
// A thrown status from the comparator's smart pointer (locked by another holder, 5017) is caught
// by the sort and returned like any other failure.
#pragma once

#include <cstdint>

#include "Log/log.h"
#include "collect.h"
#include "ptr.h"

// Sort: the sorter holds no comparator.
inline constexpr Status STATUS_SORT_NO_COMPARATOR = 9820;

inline constexpr int SORT_BEFORE = 0;
inline constexpr int SORT_AFTER = 1;
inline constexpr int SORT_EQUAL = 2;

template <class T>
class SortComparator : public RefObject {
 public:
  ~SortComparator() override = default;
  // A copy, for a comparator that is not shareable; may answer 5012.
  [[nodiscard]] virtual Status Clone(SortComparator<T>** out) const = 0;
  // *order := SORT_BEFORE when a sorts before b, SORT_AFTER when after, SORT_EQUAL when equal.
  [[nodiscard]] virtual Status Compare(const T* a, const T* b, int* order) = 0;
};

// The abstract sorting interface.
template <class T>
class SorterBase {
 public:
  virtual ~SorterBase() = default;
  [[nodiscard]] virtual Status Sort(Collection<T>* items) = 0;
};

template <class T>
class Sorter : public SorterBase<T> {
 public:
  Sorter() = default;
  ~Sorter() override = default;
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;

  // Holds (a counted reference to) the comparator that the given pointer holds; 5008 when it
  // is empty.
  [[nodiscard]] Status SetComparator(const Ptr<SortComparator<T>>& comparator);
  // Sorts elements 0 .. count - 1 in place. 9820 without a comparator (even when empty).
  [[nodiscard]] Status Sort(Collection<T>* items) override;
  // Exchanges elements a and b (nothing when a = b).
  [[nodiscard]] Status Swap(Collection<T>* items, std::uint32_t a, std::uint32_t b);

 private:
  static constexpr int kStackPlaces = 30;

  // Compares elements i and j through the two temporaries (equal without any call when i = j).
  Status Compare(Collection<T>* items, std::uint32_t i, std::uint32_t j, T& first, T& second,
                 int* order);
  Status SortRanges(Collection<T>* items);

  Ptr<SortComparator<T>> comparator_;
};

template <class T>
Status Sorter<T>::SetComparator(const Ptr<SortComparator<T>>& comparator) {
  if (comparator.IsEmpty()) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = comparator_.Assign(comparator);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status Sorter<T>::Swap(Collection<T>* items, std::uint32_t a, std::uint32_t b) {
  if (a == b) return STATUS_OK;
  try {
    T va{};
    T vb{};
    GLOG_CHECK(items->Get(a, &va));
    GLOG_CHECK(items->Get(b, &vb));
    GLOG_CHECK(items->Set(a, &vb));
    GLOG_CHECK(items->Set(b, &va));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status Sorter<T>::Compare(Collection<T>* items, std::uint32_t i, std::uint32_t j, T& first,
                          T& second, int* order) {
  if (i == j) {
    *order = SORT_EQUAL;
    return STATUS_OK;
  }
  GLOG_CHECK(items->Get(i, &first));
  GLOG_CHECK(items->Get(j, &second));
  GLOG_CHECK(comparator_.Pointee()->Compare(&first, &second, order));
  return STATUS_OK;
}

template <class T>
Status Sorter<T>::Sort(Collection<T>* items) {
  if (comparator_.IsEmpty()) return GLOG_TRACE(STATUS_SORT_NO_COMPARATOR);
  if (items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    return SortRanges(items);
  }
  GLOG_CATCH_ALL
}

template <class T>
Status Sorter<T>::SortRanges(Collection<T>* items) {
  const std::uint32_t n = items->GetCount();
  if (n < 2) return STATUS_OK;

  std::uint32_t stackLo[kStackPlaces];
  std::uint32_t stackHi[kStackPlaces];
  int depth = 0;
  std::uint32_t lo = 0;
  std::uint32_t hi = n - 1;
  int order = SORT_EQUAL;
  T first{};
  T second{};

  for (;;) {
    if (hi - lo + 1 <= 7) {
      // Selection pass: move the largest element of lo .. hi to hi, then shorten the range.
      while (hi > lo) {
        std::uint32_t max = lo;
        for (std::uint32_t p = lo + 1; p <= hi; ++p) {
          GLOG_CHECK(Compare(items, p, max, first, second, &order));
          if (order == SORT_AFTER) max = p;
        }
        GLOG_CHECK(Swap(items, max, hi));
        --hi;
      }
    } else {
      // Partition around the middle element, moved to lo.
      const std::uint32_t mid = lo + (hi - lo + 1) / 2;
      GLOG_CHECK(Swap(items, mid, lo));
      std::uint32_t up = lo;
      std::uint32_t down = hi + 1;
      for (;;) {
        for (;;) {
          ++up;
          if (up > hi) break;
          GLOG_CHECK(Compare(items, up, lo, first, second, &order));
          if (order == SORT_AFTER) break;
        }
        for (;;) {
          --down;
          if (down <= lo) break;
          GLOG_CHECK(Compare(items, down, lo, first, second, &order));
          if (order == SORT_BEFORE) break;
        }
        if (down < up) break;
        GLOG_CHECK(Swap(items, up, down));
      }
      GLOG_CHECK(Swap(items, lo, down));

      // Lower part lo .. down - 1, upper part up .. hi.
      const std::uint32_t lowerSize = down - lo;
      const std::uint32_t upperSize = hi + 1 - up;
      bool goOn = false;
      if (lowerSize >= upperSize) {
        if (lowerSize >= 2) {
          if (depth == kStackPlaces) return GLOG_TRACE(STATUS_FAILURE);
          stackLo[depth] = lo;
          stackHi[depth] = down - 1;
          ++depth;
        }
        if (upperSize >= 2) {
          lo = up;
          goOn = true;
        }
      } else {
        if (upperSize >= 2) {
          if (depth == kStackPlaces) return GLOG_TRACE(STATUS_FAILURE);
          stackLo[depth] = up;
          stackHi[depth] = hi;
          ++depth;
        }
        if (lowerSize >= 2) {
          hi = down - 1;
          goOn = true;
        }
      }
      if (goOn) continue;
    }
    if (depth == 0) return STATUS_OK;
    --depth;
    lo = stackLo[depth];
    hi = stackHi[depth];
  }
}
