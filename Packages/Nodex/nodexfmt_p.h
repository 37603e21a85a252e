// The bytes of a record file: the one place that knows them.
//
//   offset 0    header, 32 bytes (below)
//   offset 32   free list: 64 holes of {u32 offset, u32 size}; size 0 = empty entry
//   offset 544  directory: 32 entries of 14 bytes {u32 index offset, u32 capacity, u32 count,
//               u16 flags (bit 0 = two-level index)}
//   offset 992  data area: index tables, index blocks, top tables and stored components
//
// All integers are little-endian. An index entry is {u32 offset (0 = empty), u16 stored length,
// u16 allocated length}. A one-level index is one table of capacity entries (capacity a power of
// two from 2 to 4096); a two-level index is a top table of capacity / 4096 u32 block offsets
// (bit 31 reserved) naming blocks of 4096 entries.
//
// A stored component is {u8 element size (bit 7 = packed, size in the low four bits), u8 rank,
// rank u16 dimensions, data}. Packed data is a bitmap of (n - 1) / 16 + 1 u16 words, element
// 16k + j owning bit 15 - j of word k (set = non-zero), followed by the non-zero elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nodex/nodex.h"

namespace nodexfmt {

inline constexpr std::uint32_t kHeaderSize = 32;
inline constexpr std::uint32_t kFreeListOffset = 32;
inline constexpr std::uint32_t kFreeListEntries = 64;
inline constexpr std::uint32_t kFreeListEntrySize = 8;
inline constexpr std::uint32_t kFreeListBytes = kFreeListEntries * kFreeListEntrySize;  // 512
inline constexpr std::uint32_t kDirectoryOffset = 544;
inline constexpr std::uint32_t kDirectoryEntries = 32;
inline constexpr std::uint32_t kDirectoryEntrySize = 14;
inline constexpr std::uint32_t kDirectoryBytes = kDirectoryEntries * kDirectoryEntrySize;  // 448
inline constexpr std::uint32_t kDataStart = 992;
inline constexpr std::uint32_t kEmptyFileSize = 992;

inline constexpr std::uint16_t kVersionWritten = 2;
inline constexpr std::uint16_t kVersionAlsoRead = 3;
inline constexpr std::uint16_t kSlotsPerBlock = 4096;
inline constexpr std::uint32_t kIndexEntrySize = 8;
inline constexpr std::uint32_t kBlockBytes = kSlotsPerBlock * kIndexEntrySize;  // 32,768
inline constexpr std::uint32_t kTopEntrySize = 4;
inline constexpr std::uint32_t kTopOffsetMask = 0x7FFFFFFF;
inline constexpr std::uint16_t kTwoLevelFlag = 0x1;

// Header field offsets.
inline constexpr int kHdrVersion = 0;
inline constexpr int kHdrHeaderSize = 2;
inline constexpr int kHdrFreeListOffset = 4;
inline constexpr int kHdrFreeListCount = 8;
inline constexpr int kHdrFreeListEntrySize = 10;
inline constexpr int kHdrDirectoryOffset = 12;
inline constexpr int kHdrSubfileCount = 16;
inline constexpr int kHdrDirectoryEntrySize = 18;
inline constexpr int kHdrSlotsPerBlock = 20;

inline constexpr std::uint8_t kPackedBit = 0x80;
// Component data never takes a hole this large: allocated lengths are 16-bit.
inline constexpr std::uint32_t kMaxDataHole = 65535;

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

struct IndexEntry {
  std::uint32_t offset = 0;
  std::uint16_t stored = 0;
  std::uint16_t allocated = 0;
};

struct DirEntry {
  std::uint32_t indexOffset = 0;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
  std::uint16_t flags = 0;
  bool TwoLevel() const { return (flags & kTwoLevelFlag) != 0; }
};

struct Hole {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// The 32 bytes of the header of a new file.
void MakeHeader(std::uint8_t header[kHeaderSize]);
// Checks the fixed fields and the placement of the free list and directory; on failure gives a
// short description of what is wrong.
bool CheckHeader(const std::uint8_t header[kHeaderSize], const char** why);

void DecodeDirectory(const std::uint8_t* bytes, DirEntry out[kDirectoryEntries]);
void EncodeDirectory(const DirEntry in[kDirectoryEntries], std::uint8_t* bytes);
// Checks every entry against the file size: capacities, counts, index placement, and that the
// index tables of all subfiles together fit in the data area.
bool CheckDirectory(const DirEntry dir[kDirectoryEntries], std::uint64_t fileSize, int* badSubfile,
                    const char** why);

void DecodeIndex(const std::uint8_t* bytes, std::size_t count, IndexEntry* out);
void EncodeIndex(const IndexEntry* in, std::size_t count, std::uint8_t* bytes);

// Whether the entry can be used: its space lies in the data area of a file of fileSize bytes.
bool CheckIndexEntry(const IndexEntry& entry, std::uint64_t fileSize);

// Element count of a shape (1 for a scalar), and the plain length 2 + 2 * rank + n * size.
std::uint64_t ElementCount(std::uint32_t rank, std::uint32_t d1, std::uint32_t d2);
std::uint64_t PlainLength(std::uint32_t elementSize, std::uint32_t rank, std::uint32_t d1, std::uint32_t d2);
inline bool IsValidElementSize(std::uint32_t s) { return s == 1 || s == 2 || s == 4 || s == 8; }

enum class StoredForm { kNothing, kPlain, kPacked };

// Chooses the stored form of a valid component (nothing for the empty vector of 16-bit integers;
// packed only when strictly shorter than plain) and gives its length. The packed form is built in
// the first *length bytes of *packed, a work area that is grown as needed and never shrunk or
// cleared; the plain form is the component's own buffer, whose first *length bytes are stored.
StoredForm EncodeComponent(const NodexComponent& component, std::vector<std::uint8_t>* packed,
                           std::size_t* length);

// Builds the component from stored bytes. On damaged bytes gives false and a description;
// allocation failure gives false with *why == nullptr. When bytes came from malloc and adopt is
// set, a plain component takes the bytes over as its buffer (*adopted tells); the caller frees
// them otherwise.
bool DecodeComponent(std::uint8_t* bytes, std::size_t length, bool adopt, NodexComponent* out, bool* adopted,
                     const char** why);

}  // namespace nodexfmt
