/*
 * Keeps a vector of bits in a byte array held by a heap Body: bit i is bit i % 8 of byte i / 8,
 * low bits first. Each public method first needs the body and fails with STATUS_FAILURE when
 * construction could not allocate it. setCount caches the number of set bits. SetBit keeps it
 * current while countValid holds; RemoveAt, Truncate and SetBytes invalidate it, and CountSet
 * recounts on demand. Bytes past the bit count may still hold stale bits, and the counting rule
 * allows for them. AppendArray, AssignFrom and CopyOut are refused as not supported.
 */
#include "bitvec.h"

#include <new>

#include "Bitvec/bitvec_p.h"

namespace {
bool g_failBodyForTest = false;
}  // namespace

void BitVector_FailBodyForTest(bool fail) { g_failBodyForTest = fail; }

struct BitVector::Body {
  bool countValid = true;
  MemArray<std::uint8_t> bytes;
  std::uint32_t bitCount = 0;
  std::uint32_t setCount = 0;

  std::uint8_t* Bytes() { return bytes.GetItems(); }
  // Bit 10, for example, is bit 2 of byte 1.
  bool Bit(std::uint32_t i) const { return (bytes.GetItems()[i / 8] >> (i % 8)) & 1; }

  // Sets bit i to value with the counting rule: a 1 written over a 0, or at or past the bit count
  // while the vector grows, adds one; a 1 cleared below the bit count takes one away.
  void SetBit(std::uint32_t i, bool value) {
    std::uint8_t& byte = Bytes()[i / 8];
    const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
    const bool wasSet = (byte & mask) != 0;
    if (value) {
      // A bit at or past bitCount can be a stale 1 left by Truncate or RemoveAt, never counted
      // before, so writing a 1 there counts even though it was already set.
      if (countValid && (!wasSet || i >= bitCount)) ++setCount;
      byte = static_cast<std::uint8_t>(byte | mask);
    } else {
      // A stale bit past the end was never counted, so clearing it takes nothing away.
      if (countValid && wasSet && i < bitCount) --setCount;
      byte = static_cast<std::uint8_t>(byte & ~mask);
    }
  }

  // Adds n bits of value at the end.
  Status Grow(std::uint32_t n, bool value) {
    // The sum is done in 64 bits so that an overflow is caught: 4,294,967,295 bits plus 1 is
    // refused.
    const std::uint64_t newCount = std::uint64_t{bitCount} + n;
    if (newCount > UINT32_MAX) return GLOG_TRACE(STATUS_NO_MEMORY);
    const std::uint32_t have = BytesFor(bitCount);
    const std::uint32_t need = BytesFor(static_cast<std::uint32_t>(newCount));
    // Only missing bytes are added (as zeros); new bits that fit in the existing last byte are
    // written over whatever it holds.
    if (need > have) {
      const std::uint8_t zero = 0;
      GLOG_CHECK(bytes.AppendCopies(need - have, &zero));
    }
    // bitCount is updated only after the loop, so every bit written here counts as at or past the
    // end.
    for (std::uint32_t i = bitCount; i < newCount; ++i) SetBit(i, value);
    bitCount = static_cast<std::uint32_t>(newCount);
    return STATUS_OK;
  }

  Status Empty() {
    GLOG_CHECK(bytes.RemoveAll());
    bitCount = 0;
    setCount = 0;
    countValid = true;
    return STATUS_OK;
  }
};

BitVector::BitVector() {
  // The nothrow new leaves body_ null on failure, which is also the state the test hook produces.
  if (!g_failBodyForTest) body_.reset(new (std::nothrow) Body);
  if (body_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

BitVector::~BitVector() {
  if (body_ == nullptr) return;
  const Status st = body_->Empty();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

// Returns STATUS_FAILURE from the method that uses it when the body is missing.
#define BITVEC_NEED_BODY() \
  if (body_ == nullptr) return GLOG_TRACE(STATUS_FAILURE)

Status BitVector::AppendCopies(std::uint32_t n, const std::uint8_t* value) {
  BITVEC_NEED_BODY();
  // Unlike InsertAt, a zero count is accepted here as a no-op.
  if (n == 0) return STATUS_OK;
  // Any nonzero byte stands for a 1 bit.
  GLOG_CHECK(body_->Grow(n, *value != 0));
  return STATUS_OK;
}

Status BitVector::Append(const std::uint8_t* value) {
  BITVEC_NEED_BODY();
  GLOG_CHECK(body_->Grow(1, *value != 0));
  return STATUS_OK;
}

Status BitVector::AppendArray(std::uint32_t, const std::uint8_t*) {
  BITVEC_NEED_BODY();
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status BitVector::AssignFrom(const Collection<std::uint8_t>*) {
  BITVEC_NEED_BODY();
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status BitVector::CopyOut(std::uint8_t*) const {
  BITVEC_NEED_BODY();
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status BitVector::Clone(Collection<std::uint8_t>** out) const {
  BITVEC_NEED_BODY();
  // The copy is freed by unique_ptr if Assign fails; ownership passes to *out only on success.
  std::unique_ptr<BitVector> copy(new (std::nothrow) BitVector);
  if (copy == nullptr || copy->body_ == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  GLOG_CHECK(copy->Assign(*this));
  *out = copy.release();
  return STATUS_OK;
}

Status BitVector::RemoveAt(std::uint32_t position, std::uint32_t n) {
  BITVEC_NEED_BODY();
  Body& b = *body_;
  // For 10 bits, position 8 with n 3 passes this check but reaches 11 and is refused below.
  if (position >= b.bitCount) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (n == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  if (std::uint64_t{position} + n > b.bitCount) return GLOG_TRACE(STATUS_INDEX_RANGE);
  // The count is dropped before the shift: the removed bits' share is unknown without a scan, so
  // CountSet recounts.
  b.countValid = false;
  // Bits are moved down in ascending order, so none is read after being overwritten; the old tail
  // bits stay behind as stale.
  for (std::uint32_t i = position + n; i < b.bitCount; ++i) b.SetBit(i - n, b.Bit(i));
  const std::uint32_t newCount = b.bitCount - n;
  if (BytesFor(newCount) < b.bytes.GetCount()) GLOG_CHECK(b.bytes.Truncate(BytesFor(newCount)));
  b.bitCount = newCount;
  return STATUS_OK;
}

Status BitVector::RemoveAll() {
  BITVEC_NEED_BODY();
  GLOG_CHECK(body_->Empty());
  return STATUS_OK;
}

Status BitVector::Reset() {
  BITVEC_NEED_BODY();
  GLOG_CHECK(body_->Empty());
  return STATUS_OK;
}

Status BitVector::Get(std::uint32_t index, std::uint8_t* out) const {
  BITVEC_NEED_BODY();
  if (index >= body_->bitCount) return GLOG_TRACE(STATUS_INDEX_RANGE);
  *out = body_->Bit(index) ? 1 : 0;
  return STATUS_OK;
}

Status BitVector::AssignCopies(std::uint32_t n, const std::uint8_t* value) {
  BITVEC_NEED_BODY();
  Body& b = *body_;
  GLOG_CHECK(b.Empty());
  // value is read only when n is nonzero.
  const bool set = n != 0 && *value != 0;
  if (n != 0) {
    // The fill also sets the unused bits past n in the last byte.
    const std::uint8_t fill = set ? 0xFF : 0x00;
    GLOG_CHECK(b.bytes.AssignCopies(BytesFor(n), &fill));
  }
  b.bitCount = n;
  b.countValid = true;
  b.setCount = set ? n : 0;
  return STATUS_OK;
}

Status BitVector::InsertAt(std::uint32_t position, std::uint32_t n, const std::uint8_t* value) {
  BITVEC_NEED_BODY();
  Body& b = *body_;
  // position may equal bitCount, which appends at the end.
  if (position > b.bitCount) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (n == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  const bool v = *value != 0;
  const std::uint32_t old = b.bitCount;
  GLOG_CHECK(b.Grow(n, false));
  // Shifting from the top down means no bit is overwritten before it moves: with 4 bits, position
  // 1 and n 2, bits 3, 2 and 1 go to 5, 4 and 3, then bits 1 and 2 take v.
  for (std::uint32_t i = old; i > position; --i) b.SetBit(i - 1 + n, b.Bit(i - 1));
  for (std::uint32_t i = position; i < position + n; ++i) b.SetBit(i, v);
  return STATUS_OK;
}

Status BitVector::Set(std::uint32_t index, const std::uint8_t* value) {
  BITVEC_NEED_BODY();
  if (index >= body_->bitCount) return GLOG_TRACE(STATUS_INDEX_RANGE);
  body_->SetBit(index, *value != 0);
  return STATUS_OK;
}

// A count past the bit count would reach bits that were never written, and bytes that may not
// exist: it is refused, as the other collections refuse it.
Status BitVector::Truncate(std::uint32_t n) {
  BITVEC_NEED_BODY();
  Body& b = *body_;
  if (n > b.bitCount) return GLOG_TRACE(STATUS_INDEX_RANGE);
  // The byte array only shrinks here and never grows.
  if (BytesFor(n) < b.bytes.GetCount()) GLOG_CHECK(b.bytes.Truncate(BytesFor(n)));
  b.bitCount = n;
  b.countValid = false;
  return STATUS_OK;
}

Status BitVector::Assign(const BitVector& other) {
  // Self-assignment is checked before the bodies, so it succeeds even without a body.
  if (&other == this) return STATUS_OK;
  if (body_ == nullptr || other.body_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Body& b = *body_;
  const Body& o = *other.body_;
  GLOG_CHECK(b.Empty());
  const std::uint32_t bytes = BytesFor(o.bitCount);
  // Only the bytes that cover the other's bits are copied, not any extra trailing bytes it holds.
  if (bytes != 0) GLOG_CHECK(b.bytes.AppendArray(bytes, o.bytes.GetItems()));
  b.bitCount = o.bitCount;
  b.setCount = o.setCount;
  b.countValid = o.countValid;
  return STATUS_OK;
}

Status BitVector::GetCount(std::uint32_t* out) const {
  BITVEC_NEED_BODY();
  *out = body_->bitCount;
  return STATUS_OK;
}

// Not const, because a recount is stored; the recount scans every bit.
Status BitVector::CountSet(std::uint32_t* out) {
  BITVEC_NEED_BODY();
  Body& b = *body_;
  if (!b.countValid) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < b.bitCount; ++i) count += b.Bit(i) ? 1 : 0;
    b.setCount = count;
    b.countValid = true;
  }
  *out = b.setCount;
  return STATUS_OK;
}

Status BitVector::GetBytes(Collection<std::uint8_t>* target) const {
  BITVEC_NEED_BODY();
  if (target == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The target gets the raw byte array, including any bytes past the bit count.
  GLOG_CHECK(target->AssignFrom(&body_->bytes));
  return STATUS_OK;
}

// A bit count past the bytes given would let Get and Set reach past the byte array.
Status BitVector::SetBytes(std::uint32_t n, const Collection<std::uint8_t>* source) {
  BITVEC_NEED_BODY();
  if (source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (source->GetCount() < BytesFor(n)) return GLOG_TRACE(STATUS_INDEX_RANGE);
  Body& b = *body_;
  GLOG_CHECK(b.bytes.AssignFrom(source));
  b.bitCount = n;
  // Nothing is known about the new bits, so CountSet will count them.
  b.countValid = false;
  return STATUS_OK;
}
