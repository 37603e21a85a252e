// Bit vectors: the byte collection with one bit per element.
//
// BitVector implements Collection<std::uint8_t>: each element is one bit, read as the byte 0 or
// 1 and written from any byte (non-zero sets the bit). The bits are packed eight to a byte in a
// growable byte array: bit i is in byte i / 8 under the mask 1 << (i % 8); bits of the last byte
// past the bit count are unspecified. Positions and counts are in bits.
//
// The vector can keep the number of set bits current as bits change, so counting the selected
// elements is cheap: appends, inserts, Set and AssignCopies keep it; RemoveAt, Truncate and
// SetBytes mark it stale, and CountSet recounts once.
//
// The Collection count, capacity and grow-by fields stay 0, 0 and 10: the bit count lives in the
// vector's own body, so the generic operations that read the count field (another collection's
// AssignFrom, the sorter) see an empty collection. Use BitVector::GetCount for the bit count.
// AppendArray, AssignFrom and CopyOut are not supported (5012).
//
// A vector whose body could not be allocated answers every operation with 5000. An operation
// that fails half way (a byte-array failure during a shift) leaves the bits changed so far and
// the bit count unchanged.
#pragma once

#include <cstdint>
#include <memory>

#include "Log/log.h"
#include "collect.h"
#include "memarr.h"

class BitVector : public Collection<std::uint8_t> {
 public:
  // An empty vector; when its body cannot be allocated, 5001 is traced and every operation then
  // answers 5000.
  BitVector();
  ~BitVector() override;
  BitVector(const BitVector&) = delete;
  BitVector& operator=(const BitVector&) = delete;

  // Appends n bits of *value; n = 0 is accepted and does nothing.
  [[nodiscard]] Status AppendCopies(std::uint32_t n, const std::uint8_t* value) override;
  [[nodiscard]] Status Append(const std::uint8_t* value) override;
  [[nodiscard]] Status AppendArray(std::uint32_t n, const std::uint8_t* values) override;  // 5012
  [[nodiscard]] Status AssignFrom(const Collection<std::uint8_t>* other) override;         // 5012
  // A new BitVector holding a copy; the caller owns it.
  [[nodiscard]] Status Clone(Collection<std::uint8_t>** out) const override;
  // 5029 when position >= bit count; 5500 when n = 0; 5029 when position + n > bit count.
  [[nodiscard]] Status RemoveAt(std::uint32_t position, std::uint32_t n) override;
  [[nodiscard]] Status RemoveAll() override;
  // *out = 1 when the bit is set, else 0; 5029 when index >= bit count.
  [[nodiscard]] Status Get(std::uint32_t index, std::uint8_t* out) const override;
  [[nodiscard]] Status CopyOut(std::uint8_t* target) const override;  // 5012
  // n bits, all equal to *value.
  [[nodiscard]] Status AssignCopies(std::uint32_t n, const std::uint8_t* value) override;
  // The same as RemoveAll.
  [[nodiscard]] Status Reset() override;
  // Inserts n bits of *value before position (position = bit count appends).
  // 5029 when position > bit count; 5500 when n = 0.
  [[nodiscard]] Status InsertAt(std::uint32_t position, std::uint32_t n,
                                const std::uint8_t* value) override;
  // 5029 when index >= bit count.
  [[nodiscard]] Status Set(std::uint32_t index, const std::uint8_t* value) override;
  // Keeps the first n bits (n = bit count is allowed); 5029 when n > bit count.
  [[nodiscard]] Status Truncate(std::uint32_t n) override;

  // Makes this vector a copy of other: bits, bit count, set count and counting state. Nothing
  // when other is this vector; 5008 when either has no body.
  [[nodiscard]] Status Assign(const BitVector& other);
  // The bit count.
  [[nodiscard]] Status GetCount(std::uint32_t* out) const;
  // The number of set bits, recounted first when it is stale.
  [[nodiscard]] Status CountSet(std::uint32_t* out);
  // target's AssignFrom with the raw bytes: bytes(bit count) of them and any further bytes held.
  [[nodiscard]] Status GetBytes(Collection<std::uint8_t>* target) const;
  // Takes the bytes of source and makes the bit count n (the set count goes stale). 5029 (nothing
  // changed) when source's count field holds fewer than bytes(n) bytes.
  [[nodiscard]] Status SetBytes(std::uint32_t n, const Collection<std::uint8_t>* source);

  // The bytes needed for n bits: 0 for n = 0, else (n - 1) / 8 + 1.
  static constexpr std::uint32_t BytesFor(std::uint32_t n) noexcept { return n == 0 ? 0 : (n - 1) / 8 + 1; }

 private:
  struct Body;
  std::unique_ptr<Body> body_;
};
