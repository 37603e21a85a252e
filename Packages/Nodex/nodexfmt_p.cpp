#include "Nodex/nodexfmt_p.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nodexfmt {

void MakeHeader(std::uint8_t header[kHeaderSize]) {
  std::memset(header, 0, kHeaderSize);
  Put16(header + kHdrVersion, kVersionWritten);
  Put16(header + kHdrHeaderSize, kHeaderSize);
  Put32(header + kHdrFreeListOffset, kFreeListOffset);
  Put16(header + kHdrFreeListCount, kFreeListEntries);
  Put16(header + kHdrFreeListEntrySize, kFreeListEntrySize);
  Put32(header + kHdrDirectoryOffset, kDirectoryOffset);
  Put16(header + kHdrSubfileCount, kDirectoryEntries);
  Put16(header + kHdrDirectoryEntrySize, kDirectoryEntrySize);
  Put16(header + kHdrSlotsPerBlock, kSlotsPerBlock);
}

bool CheckHeader(const std::uint8_t header[kHeaderSize], const char** why) {
  const std::uint16_t version = Get16(header + kHdrVersion);
  if (version != kVersionWritten && version != kVersionAlsoRead) {
    *why = "its format version is not 2 or 3";
    return false;
  }
  if (Get16(header + kHdrHeaderSize) != kHeaderSize || Get16(header + kHdrFreeListCount) != kFreeListEntries ||
      Get16(header + kHdrFreeListEntrySize) != kFreeListEntrySize ||
      Get16(header + kHdrSubfileCount) != kDirectoryEntries ||
      Get16(header + kHdrDirectoryEntrySize) != kDirectoryEntrySize ||
      Get16(header + kHdrSlotsPerBlock) != kSlotsPerBlock) {
    *why = "its header does not describe a record file";
    return false;
  }
  // The free list and the directory are written back where the header puts them: they must lie
  // between the header and the data area, apart from each other.
  const std::uint64_t fl = Get32(header + kHdrFreeListOffset);
  const std::uint64_t dir = Get32(header + kHdrDirectoryOffset);
  const bool flInside = fl >= kHeaderSize && fl + kFreeListBytes <= kDataStart;
  const bool dirInside = dir >= kHeaderSize && dir + kDirectoryBytes <= kDataStart;
  const bool apart = fl + kFreeListBytes <= dir || dir + kDirectoryBytes <= fl;
  if (!flInside || !dirInside || !apart) {
    *why = "its free list or directory lies outside the header area";
    return false;
  }
  return true;
}

void DecodeDirectory(const std::uint8_t* bytes, DirEntry out[kDirectoryEntries]) {
  for (std::uint32_t s = 0; s < kDirectoryEntries; ++s) {
    const std::uint8_t* p = bytes + s * kDirectoryEntrySize;
    out[s].indexOffset = Get32(p);
    out[s].capacity = Get32(p + 4);
    out[s].count = Get32(p + 8);
    out[s].flags = Get16(p + 12);
  }
}

void EncodeDirectory(const DirEntry in[kDirectoryEntries], std::uint8_t* bytes) {
  for (std::uint32_t s = 0; s < kDirectoryEntries; ++s) {
    std::uint8_t* p = bytes + s * kDirectoryEntrySize;
    Put32(p, in[s].indexOffset);
    Put32(p + 4, in[s].capacity);
    Put32(p + 8, in[s].count);
    Put16(p + 12, static_cast<std::uint16_t>(in[s].flags & kTwoLevelFlag));  // reserved bits cleared
  }
}

bool CheckDirectory(const DirEntry dir[kDirectoryEntries], std::uint64_t fileSize, int* badSubfile,
                    const char** why) {
  std::uint64_t indexBytes = 0;
  for (std::uint32_t s = 0; s < kDirectoryEntries; ++s) {
    const DirEntry& e = dir[s];
    *badSubfile = static_cast<int>(s);
    if (s == 0 && e.capacity > kSlotsPerBlock) {
      *why = "subfile 0 has more than 4096 index slots";
      return false;
    }
    if (e.count > 0x7FFFFFFFu) {
      *why = "a component count is out of range";
      return false;
    }
    std::uint64_t tableBytes = 0;
    if (e.TwoLevel()) {
      if (e.capacity < 2u * kSlotsPerBlock || e.capacity % kSlotsPerBlock != 0) {
        *why = "a two-level index has an impossible capacity";
        return false;
      }
      tableBytes = static_cast<std::uint64_t>(e.capacity / kSlotsPerBlock) * kTopEntrySize;
      indexBytes += tableBytes + static_cast<std::uint64_t>(e.capacity / kSlotsPerBlock) * kBlockBytes;
    } else {
      const std::uint32_t c = e.capacity;
      if (c != 0 && (c < 2 || c > kSlotsPerBlock || (c & (c - 1)) != 0)) {
        *why = "an index has an impossible capacity";
        return false;
      }
      tableBytes = static_cast<std::uint64_t>(c) * kIndexEntrySize;
      indexBytes += tableBytes;
    }
    if (e.count > e.capacity) {
      *why = "a component count exceeds its index";
      return false;
    }
    if (e.capacity != 0 && (e.indexOffset < kDataStart || e.indexOffset + tableBytes > fileSize)) {
      *why = "an index lies outside the file";
      return false;
    }
  }
  if (indexBytes > fileSize - (fileSize < kDataStart ? fileSize : kDataStart)) {
    *badSubfile = -1;
    *why = "its indexes are larger than the file";
    return false;
  }
  return true;
}

void DecodeIndex(const std::uint8_t* bytes, std::size_t count, IndexEntry* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = bytes + i * kIndexEntrySize;
    out[i].offset = Get32(p);
    out[i].stored = Get16(p + 4);
    out[i].allocated = Get16(p + 6);
  }
}

void EncodeIndex(const IndexEntry* in, std::size_t count, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = bytes + i * kIndexEntrySize;
    Put32(p, in[i].offset);
    Put16(p + 4, in[i].stored);
    Put16(p + 6, in[i].allocated);
  }
}

bool CheckIndexEntry(const IndexEntry& entry, std::uint64_t fileSize) {
  if (entry.offset == 0) return true;
  return entry.offset >= kDataStart && entry.stored >= 2 && entry.stored <= entry.allocated &&
         entry.allocated < kMaxDataHole &&
         static_cast<std::uint64_t>(entry.offset) + entry.allocated <= fileSize;
}

std::uint64_t ElementCount(std::uint32_t rank, std::uint32_t d1, std::uint32_t d2) {
  if (rank == 0) return 1;
  if (rank == 1) return d1;
  return static_cast<std::uint64_t>(d1) * d2;
}

std::uint64_t PlainLength(std::uint32_t elementSize, std::uint32_t rank, std::uint32_t d1, std::uint32_t d2) {
  return 2 + 2 * static_cast<std::uint64_t>(rank) + ElementCount(rank, d1, d2) * elementSize;
}

namespace {

// An element of E bytes as an unsigned whole number (zero exactly when every byte is).
template <std::size_t E>
auto LoadElement(const std::uint8_t* p) {
  using Word = std::conditional_t<E == 1, std::uint8_t,
                                  std::conditional_t<E == 2, std::uint16_t,
                                                     std::conditional_t<E == 4, std::uint32_t, std::uint64_t>>>;
  Word v;
  std::memcpy(&v, p, E);
  return v;
}

// The bitmap word of a group of up to 16 elements: bit 0x8000 >> j set for a non-zero element j.
template <std::size_t E>
std::uint32_t GroupWord(const std::uint8_t* group, std::uint64_t count) {
  std::uint32_t word = 0;
  for (std::uint64_t j = 0; j < count; ++j) word |= (LoadElement<E>(group + j * E) != 0 ? 0x8000u : 0u) >> j;
  return word;
}

#if defined(__SSE2__)
// The bits of a 16-bit word in reverse order.
std::uint32_t Reverse16(std::uint32_t m) {
  m = ((m >> 1) & 0x5555u) | ((m & 0x5555u) << 1);
  m = ((m >> 2) & 0x3333u) | ((m & 0x3333u) << 2);
  m = ((m >> 4) & 0x0F0Fu) | ((m & 0x0F0Fu) << 4);
  return ((m >> 8) & 0x00FFu) | ((m & 0x00FFu) << 8);
}

// Four 8-byte elements as four 32-bit lanes, each all ones when its element is zero.
__m128i ZeroLanes8(const std::uint8_t* p) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero);
  __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero);
  // An element is zero when both of its halves are.
  a = _mm_and_si128(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
  b = _mm_and_si128(b, _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 0, 2, 0)));
}

// The bitmap word of a whole group of 16 elements, compared sixteen bytes at a time.
template <std::size_t E>
std::uint32_t WholeGroupWord(const std::uint8_t* group) {
  const __m128i zero = _mm_setzero_si128();
  auto load = [group](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + at)); };
  __m128i zeros;  // byte j all ones when element j is zero
  if constexpr (E == 1) {
    zeros = _mm_cmpeq_epi8(load(0), zero);
  } else if constexpr (E == 2) {
    zeros = _mm_packs_epi16(_mm_cmpeq_epi16(load(0), zero), _mm_cmpeq_epi16(load(16), zero));
  } else if constexpr (E == 4) {
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(load(0), zero), _mm_cmpeq_epi32(load(16), zero));
    const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(load(32), zero), _mm_cmpeq_epi32(load(48), zero));
    zeros = _mm_packs_epi16(low, high);
  } else {
    const __m128i low = _mm_packs_epi32(ZeroLanes8(group), ZeroLanes8(group + 32));
    const __m128i high = _mm_packs_epi32(ZeroLanes8(group + 64), ZeroLanes8(group + 96));
    zeros = _mm_packs_epi16(low, high);
  }
  const auto nonZero = static_cast<std::uint32_t>(~_mm_movemask_epi8(zeros)) & 0xFFFFu;
  return Reverse16(nonZero);
}
#else
template <std::size_t E>
std::uint32_t WholeGroupWord(const std::uint8_t* group) {
  return GroupWord<E>(group, 16);
}
#endif

// The bitmap of n elements, a 16-bit word per group of 16.
template <std::size_t E>
void MakeBitmap(const std::uint8_t* elements, std::uint64_t n, std::uint8_t* bitmap) {
  const std::uint64_t whole = n / 16;
  for (std::uint64_t k = 0; k < whole; ++k)
    Put16(bitmap + 2 * k, static_cast<std::uint16_t>(WholeGroupWord<E>(elements + k * 16 * E)));
  if (n % 16 != 0) Put16(bitmap + 2 * whole, static_cast<std::uint16_t>(GroupWord<E>(elements + whole * 16 * E, n % 16)));
}

// The packed form's data of n elements under their bitmap: the non-zero elements in order.
template <std::size_t E>
void PackElements(const std::uint8_t* elements, std::uint64_t n, const std::uint8_t* bitmap, std::uint8_t* data) {
  for (std::uint64_t k = 0; k * 16 < n; ++k) {
    std::uint32_t word = Get16(bitmap + 2 * k);
    const std::uint8_t* group = elements + k * 16 * E;
    if (word == 0xFFFFu) {  // a whole group, all set
      std::memcpy(data, group, 16 * E);
      data += 16 * E;
      continue;
    }
    while (word != 0) {
      const int j = std::countl_zero(word) - 16;
      word &= ~(0x8000u >> j);
      std::memcpy(data, group + E * static_cast<std::size_t>(j), E);
      data += E;
    }
  }
}

void MakeBitmap(const std::uint8_t* elements, std::uint64_t n, std::uint32_t e, std::uint8_t* bitmap) {
  switch (e) {
    case 1: return MakeBitmap<1>(elements, n, bitmap);
    case 2: return MakeBitmap<2>(elements, n, bitmap);
    case 4: return MakeBitmap<4>(elements, n, bitmap);
    default: return MakeBitmap<8>(elements, n, bitmap);
  }
}

void PackElements(const std::uint8_t* elements, std::uint64_t n, std::uint32_t e, const std::uint8_t* bitmap,
                  std::uint8_t* data) {
  switch (e) {
    case 1: return PackElements<1>(elements, n, bitmap, data);
    case 2: return PackElements<2>(elements, n, bitmap, data);
    case 4: return PackElements<4>(elements, n, bitmap, data);
    default: return PackElements<8>(elements, n, bitmap, data);
  }
}

// The set bits of a 64-bit word, counted in the word's own bits: the build assumes no population
// count instruction, and the library's fallback is a call per word.
std::uint64_t CountBits(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (v * 0x0101010101010101ull) >> 56;
}

// The set bits of the first `bytes` bytes of a bitmap, eight bytes at a time.
std::uint64_t CountBitmap(const std::uint8_t* p, std::uint64_t bytes) {
  std::uint64_t set = 0;
  for (; bytes >= 8; bytes -= 8, p += 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    set += CountBits(v);
  }
  std::uint64_t v = 0;
  std::memcpy(&v, p, static_cast<std::size_t>(bytes));
  return set + CountBits(v);
}

void WriteShape(std::uint8_t* out, std::uint8_t sizeByte, std::uint32_t rank, std::uint32_t d1,
                std::uint32_t d2) {
  out[0] = sizeByte;
  out[1] = static_cast<std::uint8_t>(rank);
  if (rank >= 1) Put16(out + 2, static_cast<std::uint16_t>(d1));
  if (rank == 2) Put16(out + 4, static_cast<std::uint16_t>(d2));
}

}  // namespace

StoredForm EncodeComponent(const NodexComponent& c, std::vector<std::uint8_t>* out, std::size_t* length) {
  const std::uint32_t e = c.elementSize;
  const std::uint32_t r = c.rank;
  const auto d1 = static_cast<std::uint32_t>(c.dimension1);
  const auto d2 = static_cast<std::uint32_t>(c.dimension2);
  *length = 0;
  if (e == 2 && r == 1 && d1 == 0) return StoredForm::kNothing;
  const std::uint64_t n = ElementCount(r, d1, d2);
  const std::uint32_t header = 2 + 2 * r;
  const auto plain = static_cast<std::size_t>(PlainLength(e, r, d1, d2));
  if (n == 0) {
    *length = plain;
    return StoredForm::kPlain;
  }
  // The bitmap goes where the packed form keeps it; its set bits count the non-zero elements. The
  // work area only grows, so that encoding one component after another neither allocates nor
  // clears it.
  const std::uint64_t words = (n - 1) / 16 + 1;
  const auto area = std::max<std::size_t>(plain, static_cast<std::size_t>(header + 2 * words));
  if (out->size() < area) out->resize(area);
  std::uint8_t* p = out->data();
  MakeBitmap(c.elements, n, e, p + header);
  const std::uint64_t nonZero = CountBitmap(p + header, 2 * words);
  const std::uint64_t packed = header + 2 * words + e * nonZero;
  if (packed >= plain) {
    *length = plain;
    return StoredForm::kPlain;
  }
  WriteShape(p, static_cast<std::uint8_t>(e | kPackedBit), r, d1, d2);
  std::uint8_t* bitmap = p + header;
  PackElements(c.elements, n, e, bitmap, bitmap + 2 * words);
  *length = static_cast<std::size_t>(packed);
  return StoredForm::kPacked;
}

namespace {

// The elements of a group of up to 16 from packed data: the set bits of its word are walked from
// the most significant one (the first element of the group), each taking the next stored element;
// the elements of clear bits are zero.
template <std::size_t E>
const std::uint8_t* ExpandGroup(std::uint32_t w, std::uint64_t count, const std::uint8_t* data, std::uint8_t* group) {
  if (w == 0xFFFFu && count == 16) {
    std::memcpy(group, data, 16 * E);
    return data + 16 * E;
  }
  std::memset(group, 0, static_cast<std::size_t>(count) * E);
  while (w != 0) {
    const int j = std::countl_zero(w) - 16;
    w &= ~(0x8000u >> j);
    std::memcpy(group + E * static_cast<std::size_t>(j), data, E);
    data += E;
  }
  return data;
}

// Writes all n elements of a packed component whose bitmap was checked (no bit past the last
// element is set). The element size is fixed at compile time, so that every copy is a few moves.
template <std::size_t E>
void ExpandPacked(const std::uint8_t* bitmap, std::uint64_t n, const std::uint8_t* data, std::uint8_t* elements) {
  const std::uint64_t whole = n / 16;
  for (std::uint64_t k = 0; k < whole; ++k) data = ExpandGroup<E>(Get16(bitmap + 2 * k), 16, data, elements + k * 16 * E);
  if (n % 16 != 0) (void)ExpandGroup<E>(Get16(bitmap + 2 * whole), n % 16, data, elements + whole * 16 * E);
}

}  // namespace

bool DecodeComponent(std::uint8_t* bytes, std::size_t length, bool adopt, NodexComponent* out, bool* adopted,
                     const char** why) {
  *adopted = false;
  if (length < 2) {
    *why = "a stored component is shorter than its header";
    return false;
  }
  const bool packed = (bytes[0] & kPackedBit) != 0;
  const std::uint32_t e = packed ? (bytes[0] & 0x0F) : bytes[0];
  const std::uint32_t r = bytes[1];
  if (!IsValidElementSize(e)) {
    *why = "a stored component has an impossible element size";
    return false;
  }
  if (r > 2) {
    *why = "a stored component has an impossible rank";
    return false;
  }
  const std::uint32_t header = 2 + 2 * r;
  if (length < header) {
    *why = "a stored component is shorter than its header";
    return false;
  }
  const std::uint32_t d1 = r >= 1 ? Get16(bytes + 2) : 0;
  const std::uint32_t d2 = r == 2 ? Get16(bytes + 4) : 0;
  const std::uint64_t n = ElementCount(r, d1, d2);
  const std::uint64_t full = PlainLength(e, r, d1, d2);
  if (full > static_cast<std::uint64_t>(NODEX_MAX_COMPONENT_SIZE)) {
    *why = "a stored component is larger than a component can be";
    return false;
  }
  const std::uint8_t* bitmap = bytes + header;
  std::uint64_t words = 0;
  if (!packed) {
    if (length < full) {
      *why = "a stored component is shorter than its dimensions";
      return false;
    }
  } else {
    words = n == 0 ? 1 : (n - 1) / 16 + 1;
    if (length < header + 2 * words) {
      *why = "a packed component is shorter than its bitmap";
      return false;
    }
    // Bits past the last element must be clear (only the last word can hold such bits).
    const std::uint64_t first = (words - 1) * 16;
    const std::uint64_t valid = n > first ? n - first : 0;
    const std::uint16_t allowed = valid == 0 ? 0 : static_cast<std::uint16_t>(0xFFFFu << (16 - valid));
    if ((Get16(bitmap + 2 * (words - 1)) & ~allowed) != 0) {
      *why = "a packed component marks elements it does not have";
      return false;
    }
    const std::uint64_t set = CountBitmap(bitmap, 2 * words);
    if (length < header + 2 * words + set * e) {
      *why = "a packed component is shorter than its elements";
      return false;
    }
  }
  *why = nullptr;
  std::uint8_t* buffer = nullptr;
  if (!packed && adopt) {
    buffer = bytes;  // already the plain form, header included
    *adopted = true;
  } else {
    buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(full)));
    if (buffer == nullptr) return false;
    WriteShape(buffer, static_cast<std::uint8_t>(e), r, d1, d2);
  }
  std::uint8_t* elements = buffer + header;
  if (!packed) {
    if (!*adopted) std::memcpy(elements, bytes + header, static_cast<std::size_t>(full - header));
  } else {
    const std::uint8_t* data = bitmap + 2 * words;
    switch (e) {
      case 8: ExpandPacked<8>(bitmap, n, data, elements); break;
      case 4: ExpandPacked<4>(bitmap, n, data, elements); break;
      case 2: ExpandPacked<2>(bitmap, n, data, elements); break;
      default: ExpandPacked<1>(bitmap, n, data, elements); break;
    }
  }
  GNodex_FreeComponent(out);
  out->elementSize = e;
  out->rank = r;
  out->dimension1 = static_cast<std::int32_t>(d1);
  out->dimension2 = static_cast<std::int32_t>(d2);
  out->size = static_cast<std::int32_t>(full);
  out->buffer = buffer;
  out->elements = elements;
  return true;
}

}  // namespace nodexfmt
