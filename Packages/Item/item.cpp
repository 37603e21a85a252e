// Item sets over a bit vector.
#include "Item/item.h"

#include <new>

#include "Log/log.h"

// An index below the bit count only sets its bit, so adding a member twice keeps one member. A
// higher index first pads with zero bits and then appends the set bit: with 3 bits, Add(6) appends
// zeros at 3 to 5 and a one at 6, making 7 bits.
Status GItemSet::Add(const int& item) {
  if (item < 0) return GLOG_TRACE(STATUS_INDEX_RANGE);
  grown_ = true;
  std::uint32_t n = 0;
  GLOG_CHECK(bits_.GetCount(&n));
  const auto index = static_cast<std::uint32_t>(item);
  const std::uint8_t one = 1;
  if (index < n) {
    GLOG_CHECK(bits_.Set(index, &one));
    return STATUS_OK;
  }
  const std::uint8_t zero = 0;
  if (index > n) GLOG_CHECK(bits_.AppendCopies(index - n, &zero));
  GLOG_CHECK(bits_.Append(&one));
  return STATUS_OK;
}

Status GItemSet::Remove(const int& item) {
  std::uint32_t n = 0;
  GLOG_CHECK(bits_.GetCount(&n));
  // The negative test comes first, so the cast never turns a negative item into a huge index;
  // clearing a bit that is already clear still succeeds.
  if (item < 0 || static_cast<std::uint32_t>(item) >= n) return GLOG_TRACE(STATUS_INDEX_RANGE);
  const std::uint8_t zero = 0;
  GLOG_CHECK(bits_.Set(static_cast<std::uint32_t>(item), &zero));
  return STATUS_OK;
}

Status GItemSet::Clone(GItemSetBase** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  // The nothrow new reports allocation failure as a status; a copy whose bits cannot be assigned
  // is deleted before returning.
  auto* copy = new (std::nothrow) GItemSet;
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  const Status st = copy->bits_.Assign(bits_);
  if (st != STATUS_OK) {
    delete copy;
    return GLOG_TRACE(st);
  }
  copy->grown_ = grown_;
  *out = copy;
  return STATUS_OK;
}

Status GItemSet::Clear() {
  std::uint32_t n = 0;
  GLOG_CHECK(bits_.GetCount(&n));
  const std::uint8_t zero = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint8_t bit = 0;
    GLOG_CHECK(bits_.Get(i, &bit));
    if (bit != 0) GLOG_CHECK(bits_.Set(i, &zero));
  }
  return STATUS_OK;
}

Status GItemSet::ForEach(Callback<int>* visitor, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  std::uint32_t n = 0;
  GLOG_CHECK(bits_.GetCount(&n));
  // The stop flag is tested before each bit, so the visitor gets no call after it sets it; the
  // visitor gets a copy of the index, so changing it does not change the set.
  for (std::uint32_t i = 0; i < n && !*stop; ++i) {
    std::uint8_t bit = 0;
    GLOG_CHECK(bits_.Get(i, &bit));
    if (bit == 0) continue;
    int item = static_cast<int>(i);
    GLOG_CHECK(visitor->VisitEntry(&item, stop));
  }
  return STATUS_OK;
}

Status GItemSet::Count(int* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t n = 0;
  // The count is of set bits only, never the bit count, which Remove and Clear keep.
  GLOG_CHECK(bits_.CountSet(&n));
  *out = static_cast<int>(n);
  return STATUS_OK;
}
