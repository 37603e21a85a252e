// Record cursors of an extract: chunks of codes or numbers unpacked from the components of
// subfiles 3 and 4, and codes packed back.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The block loops below have a second form for processors with AVX2, chosen when the program runs.
#define ORBIS_EXTRACT_AVX2 1
#endif

#include "Log/log.h"
#include "Orbis/extrbuf_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisext_p.h"

namespace {

constexpr std::uint32_t kComponentBytes = 16384;

// The codes of bytes packed bytes of width bits each (1, 2, 4 or 8), lowest bits first.
template <std::uint32_t Width, class Out>
void UnpackWidth(const std::uint8_t* in, std::uint32_t bytes, Out* out) {
  constexpr std::uint32_t per = 8 / Width;
  constexpr std::uint32_t mask = (1U << Width) - 1;
  for (std::uint32_t i = 0; i < bytes; ++i) {
    const std::uint32_t byte = in[i];
    for (std::uint32_t k = 0; k < per; ++k) out[i * per + k] = static_cast<Out>((byte >> (k * Width)) & mask);
  }
}

void UnpackCodes(const std::uint8_t* in, std::uint32_t bytes, std::uint32_t width, std::uint32_t* out) {
  switch (width) {
    case 1: UnpackWidth<1>(in, bytes, out); break;
    case 2: UnpackWidth<2>(in, bytes, out); break;
    case 4: UnpackWidth<4>(in, bytes, out); break;
    default: UnpackWidth<8>(in, bytes, out); break;
  }
}

// The number of type T (little-endian) stored at p.
template <class T>
T StoredNumber(const std::uint8_t* p) {
  T v{};
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 8) {
    std::memcpy(&v, p, sizeof(T));
  } else if constexpr (sizeof(T) == 2) {
    v = OrbisGet16(p);
  } else {
    v = OrbisGet32(p);
  }
  return v;
}

// n stored numbers of type T times factor; whether any is below bound.
template <class T>
bool DecodeScaled(const std::uint8_t* __restrict p, std::uint32_t n, double factor, double bound,
                  double* __restrict out) {
  bool below = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(StoredNumber<T>(p + sizeof(T) * i)) * factor;
    below |= v < bound;
    out[i] = v;
  }
  return below;
}

#if defined(ORBIS_EXTRACT_AVX2)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// DecodeScaled16's whole groups of eight with AVX2: the products, the smallest and the largest
// stored number.
__attribute__((target("avx2"))) void DecodeEights16Avx2(const std::uint8_t* __restrict p, std::uint32_t whole,
                                                        double factor, double* __restrict out, std::int16_t* smallest,
                                                        std::int16_t* largest) {
  const __m256d f = _mm256_set1_pd(factor);
  __m128i low = _mm_set1_epi16(INT16_MAX);
  __m128i high = _mm_set1_epi16(INT16_MIN);
  for (std::uint32_t i = 0; i < whole; i += 8) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    low = _mm_min_epi16(low, raw);
    high = _mm_max_epi16(high, raw);
    const __m256i wide = _mm256_cvtepi16_epi32(raw);
    _mm256_storeu_pd(out + i, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)), f));
    _mm256_storeu_pd(out + i + 4, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)), f));
  }
  alignas(16) std::int16_t lows[8];
  alignas(16) std::int16_t highs[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
  _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
  *smallest = *std::min_element(lows, lows + 8);
  *largest = *std::max_element(highs, highs + 8);
}
#endif

// n stored 16-bit numbers times factor, as DecodeScaled gives them, eight at a time where the
// processor can; whether any is below bound. A product is the lowest at the smallest or the
// largest stored number, so their two products answer for the eights.
bool DecodeScaled16(const std::uint8_t* __restrict p, std::uint32_t n, double factor, double bound,
                    double* __restrict out) {
#if defined(ORBIS_EXTRACT_AVX2)
  if (HasAvx2() && n >= 8) {
    const std::uint32_t whole = n & ~7U;
    std::int16_t smallest = 0;
    std::int16_t largest = 0;
    DecodeEights16Avx2(p, whole, factor, out, &smallest, &largest);
    const double lowest = std::min(static_cast<double>(smallest) * factor, static_cast<double>(largest) * factor);
    const bool below = lowest < bound;
    return DecodeScaled<std::int16_t>(p + 2 * whole, n - whole, factor, bound, out + whole) || below;
  }
#endif
  return DecodeScaled<std::int16_t>(p, n, factor, bound, out);
}

// Codes an element holds: 8, 4, 2 or 1 (one 16-bit element a code for width 16); 0 for a width
// that is none of 1, 2, 4, 8, 16.
std::uint32_t CodesPerElement(std::uint32_t width) {
  switch (width) {
    case 1: return 8;
    case 2: return 4;
    case 4: return 2;
    case 8:
    case 16: return 1;
    default: return 0;
  }
}

}  // namespace

// --- The cursor ------------------------------------------------------------------------------

std::int32_t OrbisExtractBuffer::RecordCount() const { return ctx_->extractInfo.recordCount; }

std::shared_ptr<const void> OrbisExtractBuffer::ShareLoaded() {
  if (keep_ != nullptr && loaded_.buffer == nullptr && keptElements_ == loaded_.elements) return keep_;
  auto owner = std::make_shared<NodexComponent>();
  *owner = std::move(loaded_);
  // loaded_ goes on reading the same bytes without owning them.
  loaded_.elementSize = owner->elementSize;
  loaded_.rank = owner->rank;
  loaded_.dimension1 = owner->dimension1;
  loaded_.dimension2 = owner->dimension2;
  loaded_.size = owner->size;
  loaded_.elements = owner->elements;
  loaded_.buffer = nullptr;
  keptElements_ = owner->elements;
  keep_ = std::move(owner);
  return keep_;
}

void OrbisExtractBuffer::DropLoaded() {
  (void)GNodex_FreeComponent(&loaded_);
  keep_.reset();
  keptElements_ = nullptr;
}

Status OrbisExtractBuffer::Load(int subfile, std::uint32_t component, bool view) {
  NodexComponent next;
  std::shared_ptr<const void> keep;
  if (view) {
    GLOG_CHECK(GNodex_ReadComponentView(ctx_->file, subfile, static_cast<std::int32_t>(component), &next, &keep));
  } else {
    GLOG_CHECK(GNodex_ReadComponent(ctx_->file, subfile, static_cast<std::int32_t>(component), &next));
  }
  loaded_ = std::move(next);
  keep_ = std::move(keep);
  keptElements_ = keep_ != nullptr ? loaded_.elements : nullptr;
  return STATUS_OK;
}

Status OrbisExtractBuffer::HandOut(std::size_t offset, std::uint32_t n, ExtractStoredPiece* piece,
                                   std::uint32_t* taken) {
  try {
    piece->keep = ShareLoaded();
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  piece->bytes = loaded_.elements + offset;
  piece->records = n;
  GLOG_CHECK(Skip(n));
  *taken = n;
  return STATUS_OK;
}

Status OrbisExtractBuffer::UnshareLoaded() {
  if (keep_ == nullptr || loaded_.buffer != nullptr || keptElements_ != loaded_.elements ||
      loaded_.elements == nullptr) {
    return STATUS_OK;
  }
  NodexComponent copy;
  GLOG_CHECK(GNodex_MakeComponent(&copy, loaded_.elementSize, loaded_.rank, loaded_.dimension1, loaded_.dimension2));
  const auto bytes = static_cast<std::size_t>(copy.size - (copy.elements - copy.buffer));
  if (bytes > 0) std::memcpy(copy.elements, loaded_.elements, bytes);
  loaded_ = std::move(copy);
  keep_.reset();
  keptElements_ = nullptr;
  return STATUS_OK;
}

Status OrbisExtractBuffer::Next(bool* moved) {
  if (moved == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  if (atStart_) {
    recordIndex_ = 0;
    atStart_ = false;
  } else {
    if (recordIndex_ >= count) {
      *moved = false;
      return STATUS_OK;
    }
    ++recordIndex_;
  }
  *moved = true;
  if (recordIndex_ >= count) {
    recordIndex_ = count;
    *moved = false;
  }
  ++indexInChunk_;
  if (*moved && indexInChunk_ >= chunkCount_) {
    indexInChunk_ = 0;
    GLOG_CHECK(Fill(true));
  }
  return STATUS_OK;
}

Status OrbisExtractBuffer::Rewind(bool* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  chunkStart_ = position_ = componentElements_ = highWater_ = chunkCount_ = indexInChunk_ = 0;
  atStart_ = true;
  DropLoaded();
  bool moved = false;
  GLOG_CHECK(Next(&moved));
  *empty = !moved;
  return STATUS_OK;
}

// --- Codes -----------------------------------------------------------------------------------

CodedExtractBuffer::~CodedExtractBuffer() {
  const Status st = Flush();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

Status CodedExtractBuffer::Rewind(bool* empty) {
  GLOG_CHECK(Flush());
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, &count));
  componentCount_ = static_cast<std::uint32_t>(count);
  chunkChanged_ = componentChanged_ = false;
  nextComponent_ = 1;
  std::fill(chunk_.begin(), chunk_.end(), 0U);
  unpacked_ = true;
  GLOG_CHECK(OrbisExtractBuffer::Rewind(empty));
  return STATUS_OK;
}

// The loaded component must have the shape its storage and width store codes in.
Status CodedExtractBuffer::CheckShape() const {
  const ExtractInfo& info = ctx_->extractInfo;
  if (info.codeStorage == ORBIS_EXTRACT_RUNS) {
    if (loaded_.elementSize != 2 || loaded_.rank != 2 || loaded_.dimension2 != 2) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  const std::uint32_t size = info.codeWidth == 16 ? 2 : 1;
  if (loaded_.elementSize != size || loaded_.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status CodedExtractBuffer::Fill(bool more) {
  GLOG_CHECK(Flush());
  if (!more) {
    chunkCount_ = position_ = componentElements_ = highWater_ = 0;
    DropLoaded();
    return STATUS_OK;
  }
  const ExtractInfo& info = ctx_->extractInfo;
  const std::uint32_t perElement = CodesPerElement(info.codeWidth);
  if (info.codeStorage != ORBIS_EXTRACT_RUNS && (info.codeStorage != ORBIS_EXTRACT_PACKED || perElement == 0))
    return GLOG_TRACE(STATUS_FAILURE);
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  const std::uint32_t want = count > recordIndex_ ? std::min(count - recordIndex_, kChunk) : 0;
  chunkCount_ = 0;
  // A component whose runs are all spent (or an empty one) gives no code: go on to the next, so a
  // chunk is never empty while records are wanted.
  while (chunkCount_ == 0 && want > 0) {
    if (position_ >= componentElements_) {
      // Runs are counted down in place: only packed codes are read where the file read them.
      GLOG_CHECK(Load(ORBIS_SUBFILE_EXTRACT_CODES, nextComponent_, info.codeStorage == ORBIS_EXTRACT_PACKED));
      GLOG_CHECK(CheckShape());
      ++nextComponent_;
      position_ = 0;
      componentElements_ = highWater_ = static_cast<std::uint32_t>(loaded_.dimension1);
    }
    chunkStart_ = position_;
    if (info.codeStorage == ORBIS_EXTRACT_PACKED) {
      // The whole elements the chunk has room for; their codes are unpacked when first needed.
      const std::uint32_t elements = std::min({kChunk / perElement, (want + perElement - 1) / perElement,
                                               componentElements_ - position_});
      position_ += elements;
      chunkCount_ = std::min(elements * perElement, want);
      unpacked_ = false;
    } else {
      while (chunkCount_ < want && position_ < componentElements_) {
        std::uint8_t* run = loaded_.elements + position_ * 4;
        std::uint16_t repeat = OrbisGetU16(run);
        if (repeat == 0) {
          ++position_;
          continue;
        }
        const std::uint32_t code = OrbisGetU16(run + 2);
        const std::uint32_t take = std::min<std::uint32_t>(repeat, want - chunkCount_);
        std::fill_n(chunk_.begin() + chunkCount_, take, code);
        chunkCount_ += take;
        repeat = static_cast<std::uint16_t>(repeat - take);
        OrbisPut16(run, repeat);
      }
      unpacked_ = true;
    }
  }
  return STATUS_OK;
}

void CodedExtractBuffer::Unpack() {
  if (unpacked_) return;
  unpacked_ = true;
  const std::uint32_t width = ctx_->extractInfo.codeWidth;
  if (width == 16) {
    const std::uint8_t* in = loaded_.elements + static_cast<std::size_t>(chunkStart_) * 2;
    for (std::uint32_t i = 0; i < chunkCount_; ++i) chunk_[i] = OrbisGetU16(in + 2 * i);
    return;
  }
  const std::uint32_t per = CodesPerElement(width);
  UnpackCodes(loaded_.elements + chunkStart_, (chunkCount_ + per - 1) / per, width, chunk_.data());
}

std::uint32_t CodedExtractBuffer::CodeAt(std::uint32_t i) const {
  if (unpacked_) return chunk_[i];
  const std::uint32_t width = ctx_->extractInfo.codeWidth;
  if (width == 16) return OrbisGetU16(loaded_.elements + (static_cast<std::size_t>(chunkStart_) + i) * 2);
  const std::uint32_t per = CodesPerElement(width);
  return (loaded_.elements[chunkStart_ + i / per] >> ((i % per) * width)) & ((1U << width) - 1);
}

Status CodedExtractBuffer::Pack() {
  if (!chunkChanged_) return STATUS_OK;
  const std::uint32_t width = ctx_->extractInfo.codeWidth;
  const std::uint32_t perElement = CodesPerElement(width);
  if (perElement == 0 || ctx_->extractInfo.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint32_t used = (chunkCount_ + perElement - 1) / perElement;
  if (chunkStart_ + used > componentElements_ || loaded_.elements == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (std::uint32_t i = 0; i < chunkCount_; ++i) {
    const std::uint32_t element = chunkStart_ + i / perElement;
    if (width == 16) {
      OrbisPut16(loaded_.elements + element * 2, static_cast<std::int32_t>(chunk_[i] & 0xFFFF));
    } else {
      const std::uint32_t shift = (i % perElement) * width;
      const std::uint32_t mask = ((1U << width) - 1) << shift;
      std::uint8_t& byte = loaded_.elements[element];
      byte = static_cast<std::uint8_t>((byte & ~mask) | ((chunk_[i] << shift) & mask));
    }
  }
  highWater_ = std::max(highWater_, chunkStart_ + used);
  position_ = std::min(chunkStart_ + kChunk / perElement, componentElements_);
  componentChanged_ = true;
  chunkChanged_ = false;
  return STATUS_OK;
}

Status CodedExtractBuffer::WriteComponent() {
  if (!componentChanged_) return STATUS_OK;
  if (highWater_ < componentElements_) {
    GLOG_CHECK(GNodex_ResizeComponent(&loaded_, static_cast<std::int32_t>(highWater_), 0));
    componentElements_ = highWater_;
    position_ = std::min(position_, componentElements_);
  }
  const auto number = static_cast<std::int32_t>(nextComponent_) - 1;
  if (componentCount_ < nextComponent_) {
    std::int32_t appended = 0;
    GLOG_CHECK(GNodex_AppendComponent(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, loaded_, &appended));
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, &count));
    componentCount_ = static_cast<std::uint32_t>(count);
    if (appended != number) return GLOG_TRACE(STATUS_FAILURE);
  } else {
    GLOG_CHECK(GNodex_WriteComponent(ctx_->file, ORBIS_SUBFILE_EXTRACT_CODES, number, loaded_));
  }
  componentChanged_ = false;
  return STATUS_OK;
}

Status CodedExtractBuffer::Flush() {
  GLOG_CHECK(Pack());
  GLOG_CHECK(WriteComponent());
  return STATUS_OK;
}

std::uint32_t OrbisExtractBuffer::RunInChunk() const {
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  if (atStart_ || recordIndex_ >= count || indexInChunk_ >= chunkCount_) return 0;
  return std::min(count - recordIndex_, chunkCount_ - indexInChunk_);
}

Status OrbisExtractBuffer::Skip(std::uint32_t n) {
  // n - 1 plain steps inside the chunk, then one step that loads the next chunk when needed.
  recordIndex_ += n - 1;
  indexInChunk_ += n - 1;
  bool moved = false;
  GLOG_CHECK(Next(&moved));
  return STATUS_OK;
}

Status CodedExtractBuffer::Take(std::int32_t* codes, std::uint32_t count, std::uint32_t* taken) {
  *taken = 0;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  Unpack();
  // Codes are below 2^16: the same bits as signed numbers.
  std::memcpy(codes, chunk_.data() + indexInChunk_, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  GLOG_CHECK(Skip(n));
  *taken = n;
  return STATUS_OK;
}

Status CodedExtractBuffer::Current(bool* found, std::int32_t* code) {
  if (found == nullptr || code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (atStart_ || recordIndex_ >= static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0))) {
    *found = false;
    return STATUS_OK;
  }
  if (indexInChunk_ >= chunkCount_) return GLOG_TRACE(STATUS_FAILURE);
  *found = true;
  *code = static_cast<std::int32_t>(CodeAt(indexInChunk_));
  return STATUS_OK;
}

Status CodedExtractBuffer::Put(std::int32_t code) {
  // Views handed out keep the bytes they saw.
  GLOG_CHECK(UnshareLoaded());
  ExtractInfo& info = ctx_->extractInfo;
  const std::uint32_t width = info.codeWidth;
  const std::uint32_t perElement = CodesPerElement(width);
  if (perElement == 0 || info.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(STATUS_FAILURE);
  if (info.recordCount < 0 || info.recordCount == INT32_MAX) return GLOG_TRACE(STATUS_FAILURE);
  // The chunk is packed back whole: every code of it must be in memory first.
  Unpack();
  if (indexInChunk_ >= chunkCount_) {
    const std::uint32_t left = componentElements_ > chunkStart_ ? componentElements_ - chunkStart_ : 0;
    const std::uint32_t room = std::min(left * perElement, kChunk);
    if (chunkCount_ >= room) {
      GLOG_CHECK(Pack());
      chunkCount_ = 0;
      chunkStart_ = position_;
    }
    if (chunkStart_ >= componentElements_) {
      // A new component follows the loaded one; it must not land on one that holds records
      // already (left by a write that stopped short).
      if (nextComponent_ < componentCount_) return GLOG_TRACE(STATUS_FAILURE);
      GLOG_CHECK(WriteComponent());
      const std::uint32_t size = width == 16 ? 2 : 1;
      NodexComponent fresh;
      GLOG_CHECK(GNodex_MakeComponent(&fresh, size, 1, static_cast<std::int32_t>(kComponentBytes / size), 0));
      loaded_ = std::move(fresh);
      ++nextComponent_;
      componentElements_ = kComponentBytes / size;
      position_ = chunkStart_ = highWater_ = 0;
    }
    indexInChunk_ = chunkCount_;
    ++chunkCount_;
  }
  chunk_[indexInChunk_] = static_cast<std::uint32_t>(code);
  chunkChanged_ = true;
  if (recordIndex_ == static_cast<std::uint32_t>(info.recordCount)) {
    ++info.recordCount;
    ctx_->tableInfoChanged = true;
  }
  return STATUS_OK;
}

// --- Codes as cell offsets ---------------------------------------------------------------------

namespace {

#if defined(__SSE2__)
// Each byte of v as two bytes, its low half bits then the bits above them (half 4, 2 or 1).
template <int Half>
void SplitBytes(__m128i v, __m128i* low, __m128i* high) {
  const __m128i mask = _mm_set1_epi8(static_cast<char>((1 << Half) - 1));
  const __m128i a = _mm_and_si128(v, mask);
  const __m128i b = _mm_and_si128(_mm_srli_epi16(v, Half), mask);
  *low = _mm_unpacklo_epi8(a, b);
  *high = _mm_unpackhi_epi8(a, b);
}

// The codes of 16 packed bytes of Width bits (1, 2 or 4), one a byte, stored at out.
template <std::uint32_t Width>
void Spread16(const std::uint8_t* in, std::uint8_t* out) {
  __m128i parts[8];
  SplitBytes<4>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), &parts[0], &parts[1]);
  std::uint32_t count = 2;
  if constexpr (Width <= 2) {
    SplitBytes<2>(parts[1], &parts[2], &parts[3]);
    SplitBytes<2>(parts[0], &parts[0], &parts[1]);
    count = 4;
  }
  if constexpr (Width == 1) {
    SplitBytes<1>(parts[3], &parts[6], &parts[7]);
    SplitBytes<1>(parts[2], &parts[4], &parts[5]);
    SplitBytes<1>(parts[1], &parts[2], &parts[3]);
    SplitBytes<1>(parts[0], &parts[0], &parts[1]);
    count = 8;
  }
  for (std::uint32_t k = 0; k < count; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), parts[k]);
}
#endif

// The codes of bytes packed bytes of Width bits (1, 2 or 4), one a byte, lowest bits first.
template <std::uint32_t Width>
void SpreadCodes(const std::uint8_t* in, std::uint32_t bytes, std::uint8_t* out) {
  constexpr std::uint32_t per = 8 / Width;
  std::uint32_t b = 0;
#if defined(__SSE2__)
  for (; b + 16 <= bytes; b += 16) Spread16<Width>(in + b, out + b * per);
#endif
  UnpackWidth<Width>(in + b, bytes - b, out + b * per);
}

#if defined(ORBIS_EXTRACT_AVX2)
// AddShiftedCodes's whole groups of sixteen with AVX2; the largest code.
__attribute__((target("avx2"))) std::uint8_t AddShiftedSixteensAvx2(const std::uint8_t* __restrict codes,
                                                                     std::uint32_t whole, std::uint32_t shift,
                                                                     std::int32_t* __restrict cells) {
  const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
  __m128i high = _mm_setzero_si128();
  for (std::uint32_t i = 0; i < whole; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
    high = _mm_max_epu8(high, c);
    auto* a = reinterpret_cast<__m256i*>(cells + i);
    auto* b = reinterpret_cast<__m256i*>(cells + i + 8);
    _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), _mm256_sll_epi32(_mm256_cvtepu8_epi32(c), by)));
    _mm256_storeu_si256(
        b, _mm256_add_epi32(_mm256_loadu_si256(b), _mm256_sll_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(c, 8)), by)));
  }
  alignas(16) std::uint8_t highs[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
  return *std::max_element(highs, highs + 16);
}
#endif

// Adds code << shift to cells[i] for n codes of one byte each, sixteen at a time where the
// processor can; the largest code.
std::uint8_t AddShiftedCodes(const std::uint8_t* __restrict codes, std::uint32_t n, std::uint32_t shift,
                             std::int32_t* __restrict cells) {
  std::uint32_t i = 0;
  std::uint8_t largest = 0;
#if defined(ORBIS_EXTRACT_AVX2)
  if (HasAvx2() && n >= 16) {
    i = n & ~15U;
    largest = AddShiftedSixteensAvx2(codes, i, shift, cells);
  }
#endif
  for (; i < n; ++i) {
    largest = std::max(largest, codes[i]);
    // In unsigned arithmetic: a refused code shifted may not fit, and the run is refused anyway.
    cells[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(cells[i]) + (std::uint32_t{codes[i]} << shift));
  }
  return largest;
}

// The offsets of the whole bytes in[0..bytes) through the table of byte values (Per codes a
// byte); the OR of the refusal marks of the bytes.
template <std::uint32_t Per>
std::int32_t AddByteOffsets(const std::uint8_t* __restrict in, std::uint32_t bytes, const std::int32_t* __restrict table,
                            const std::int32_t* __restrict refused, std::int32_t* __restrict cells) {
  std::int32_t seen = 0;
  for (std::uint32_t b = 0; b < bytes; ++b) {
    const std::int32_t* row = table + static_cast<std::size_t>(in[b]) * Per;
    std::int32_t* out = cells + static_cast<std::size_t>(b) * Per;
    for (std::uint32_t k = 0; k < Per; ++k) out[k] += row[k];
    seen |= refused[in[b]];
  }
  return seen;
}

// The offset tables of one width, wherever they are kept.
struct PackedOffsets {
  std::uint32_t width = 0;
  const std::int32_t* offsets = nullptr;  // room for every code of the width
  std::uint32_t shiftedLimit = 0;
  std::uint32_t shift = 0;
  const std::int32_t* byteOffsets = nullptr;  // widths 1, 2, 4 without shifted offsets
  const std::int32_t* byteRefused = nullptr;
};

// Adds the offsets of n codes packed from the first bit of in (n codes of width 16: 2n bytes) to
// cells; the OR of the offsets added, negative when any code was refused.
std::int32_t AddPackedOffsets(const PackedOffsets& t, const std::uint8_t* __restrict in, std::uint32_t n,
                              std::int32_t* __restrict cells) {
  std::int32_t seen = 0;
  const std::int32_t* offsets = t.offsets;
  const std::uint32_t width = t.width;
  if (width == 16) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int32_t offset = offsets[OrbisGetU16(in + 2 * i)];
      cells[i] += offset;
      seen |= offset;
    }
    return seen;
  }
  if (width == 8 && t.shiftedLimit == 0) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int32_t offset = offsets[in[i]];
      cells[i] += offset;
      seen |= offset;
    }
    return seen;
  }
  const std::uint32_t per = CodesPerElement(width);
  const std::uint32_t mask = (1U << width) - 1;
  std::uint32_t i = 0;
  // A code of a byte the run ends inside.
  const auto one = [&]() {
    const std::int32_t offset = offsets[(in[i / per] >> ((i % per) * width)) & mask];
    cells[i] += offset;
    seen |= offset;
    ++i;
  };
  if (t.shiftedLimit > 0) {
    // Shifted codes, spread to a byte each a piece at a time; one check of the largest code for
    // the whole run.
    constexpr std::uint32_t kPiece = 2048;
    std::uint8_t spread[kPiece];
    std::uint32_t largest = 0;
    while (n - i >= per) {
      const std::uint32_t bytes = std::min((n - i) / per, kPiece / per);
      const std::uint8_t* at = in + i / per;
      if (width == 1) SpreadCodes<1>(at, bytes, spread);
      else if (width == 2) SpreadCodes<2>(at, bytes, spread);
      else if (width == 4) SpreadCodes<4>(at, bytes, spread);
      largest = std::max<std::uint32_t>(largest, AddShiftedCodes(width < 8 ? spread : at, bytes * per, t.shift, cells + i));
      i += bytes * per;
    }
    while (i < n) one();
    if (largest >= t.shiftedLimit) seen = -1;
    return seen;
  }
  // Widths 1, 2 and 4: whole bytes through the table of byte values.
  const std::uint32_t bytes = n / per;
  if (width == 1) seen |= AddByteOffsets<8>(in, bytes, t.byteOffsets, t.byteRefused, cells);
  else if (width == 2) seen |= AddByteOffsets<4>(in, bytes, t.byteOffsets, t.byteRefused, cells);
  else seen |= AddByteOffsets<2>(in, bytes, t.byteOffsets, t.byteRefused, cells);
  i = bytes * per;
  while (i < n) one();
  return seen;
}

}  // namespace

Status CodedExtractBuffer::SetOffsets(const std::int32_t* offsets, std::uint32_t count) {
  const ExtractInfo& info = ctx_->extractInfo;
  // Room for every code the storage can hold, so the block reads need no bound check.
  const std::uint32_t bits = info.codeStorage == ORBIS_EXTRACT_RUNS ? 16 : std::min<std::uint32_t>(info.codeWidth, 16);
  try {
    offsets_.assign(std::max<std::size_t>(count, std::size_t{1} << bits), -1);
  } catch (...) {
    offsets_ = {};
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  std::copy_n(offsets, count, offsets_.begin());
  byteWidth_ = 0;
  // The usual offsets, a code's slot shifted to its dimension's place for the codes below a limit
  // and every other code refused, are computed rather than looked up.
  shiftedLimit_ = 0;
  shift_ = 0;
  std::uint32_t limit = 0;
  while (limit < offsets_.size() && offsets_[limit] >= 0) ++limit;
  if (limit == 0 || offsets_[0] != 0) return STATUS_OK;
  if (limit > 1) {
    if (!std::has_single_bit(static_cast<std::uint32_t>(offsets_[1]))) return STATUS_OK;
    shift_ = static_cast<std::uint32_t>(std::countr_zero(static_cast<std::uint32_t>(offsets_[1])));
  }
  for (std::uint32_t c = 0; c < limit; ++c) {
    if (static_cast<std::int64_t>(offsets_[c]) != static_cast<std::int64_t>(c) << shift_) return STATUS_OK;
  }
  if (std::any_of(offsets_.begin() + limit, offsets_.end(), [](std::int32_t o) { return o >= 0; })) return STATUS_OK;
  shiftedLimit_ = limit;
  return STATUS_OK;
}

void CodedExtractBuffer::MakeByteOffsets(std::uint32_t width) {
  const std::uint32_t per = CodesPerElement(width);
  const std::uint32_t mask = (1U << width) - 1;
  byteOffsets_.resize(std::size_t{256} * per);
  byteRefused_.resize(256);
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::int32_t seen = 0;
    for (std::uint32_t k = 0; k < per; ++k) {
      const std::int32_t offset = OffsetOf((b >> (k * width)) & mask);
      byteOffsets_[b * per + k] = offset;
      seen |= offset;
    }
    byteRefused_[b] = seen;
  }
  byteWidth_ = width;
}

std::int32_t CodedExtractBuffer::AddChunkOffsets(std::uint32_t from, std::uint32_t n, std::int32_t* cells) {
  std::int32_t seen = 0;
  const std::uint32_t width = ctx_->extractInfo.codeWidth;
  // Offsets of one code at a time: a chunk in memory (run lists), or a table too small to be
  // indexed by every value of the width.
  if (unpacked_ || offsets_.size() < (std::size_t{1} << width)) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int32_t offset = OffsetOf(CodeAt(from + i));
      cells[i] += offset;
      seen |= offset;
    }
    return seen;
  }
  // Packed codes: those of a byte the run starts inside one at a time, the rest from the bytes.
  const std::uint32_t per = CodesPerElement(width);
  std::uint32_t i = 0;
  while (i < n && (from + i) % per != 0) {
    const std::int32_t offset = offsets_[CodeAt(from + i)];
    cells[i] += offset;
    seen |= offset;
    ++i;
  }
  if (i == n) return seen;
  if (width < 8 && shiftedLimit_ == 0 && byteWidth_ != width) MakeByteOffsets(width);
  PackedOffsets t;
  t.width = width;
  t.offsets = offsets_.data();
  t.shiftedLimit = shiftedLimit_;
  t.shift = shift_;
  t.byteOffsets = byteOffsets_.data();
  t.byteRefused = byteRefused_.data();
  const std::size_t element = static_cast<std::size_t>(chunkStart_) + (from + i) / per;
  const std::uint8_t* in = loaded_.elements + element * (width == 16 ? 2 : 1);
  return seen | AddPackedOffsets(t, in, n - i, cells + i);
}

Status CodedExtractBuffer::ShareStored(std::uint32_t count, ExtractStoredPiece* piece, std::uint32_t* taken) {
  *taken = 0;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  const ExtractInfo& info = ctx_->extractInfo;
  if (info.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(ORBIS_CODES_NOT_PACKED);
  const std::uint32_t width = info.codeWidth;
  const std::uint32_t per = CodesPerElement(width);
  if (per == 0 || chunkChanged_ || indexInChunk_ % per != 0) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint32_t size = width == 16 ? 2 : 1;
  const std::size_t element = static_cast<std::size_t>(chunkStart_) + indexInChunk_ / per;
  if (element + GOrbis_PackedCodeBytes(width, n) / size > componentElements_) return GLOG_TRACE(STATUS_FAILURE);
  return HandOut(element * size, n, piece, taken);
}

Status CodedExtractBuffer::MakeDecoder(ExtractCodeDecoder* decoder) {
  const ExtractInfo& info = ctx_->extractInfo;
  if (info.codeStorage != ORBIS_EXTRACT_PACKED) return GLOG_TRACE(ORBIS_CODES_NOT_PACKED);
  const std::uint32_t width = info.codeWidth;
  if (CodesPerElement(width) == 0 || offsets_.size() < (std::size_t{1} << width)) return GLOG_TRACE(STATUS_FAILURE);
  if (width < 8 && shiftedLimit_ == 0 && byteWidth_ != width) MakeByteOffsets(width);
  try {
    decoder->width = width;
    decoder->offsets = offsets_;
    decoder->shiftedLimit = shiftedLimit_;
    decoder->shift = shift_;
    if (width < 8 && shiftedLimit_ == 0) {
      decoder->byteOffsets = byteOffsets_;
      decoder->byteRefused = byteRefused_;
    } else {
      decoder->byteOffsets.clear();
      decoder->byteRefused.clear();
    }
  } catch (...) {
    *decoder = {};
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

std::uint64_t GOrbis_PackedCodeBytes(std::uint32_t width, std::uint32_t count) {
  if (width == 16) return std::uint64_t{count} * 2;
  return (std::uint64_t{count} * width + 7) / 8;
}

void GOrbis_AddPackedCodeOffsets(const ExtractCodeDecoder& decoder, const std::uint8_t* packed, std::uint32_t count,
                                 std::int32_t* cells, std::int32_t* refused, std::int32_t* code) {
  *refused = -1;
  if (count == 0) return;
  // A decoder not made by GOrbis_GetExtractCodeDecoder refuses every code.
  if (CodesPerElement(decoder.width) == 0 || decoder.offsets.size() < (std::size_t{1} << decoder.width) ||
      (decoder.width < 8 && decoder.shiftedLimit == 0 &&
       (decoder.byteOffsets.size() < 256 * std::size_t{CodesPerElement(decoder.width)} || decoder.byteRefused.size() < 256))) {
    *refused = 0;
    *code = -1;
    return;
  }
  PackedOffsets t;
  t.width = decoder.width;
  t.offsets = decoder.offsets.data();
  t.shiftedLimit = decoder.shiftedLimit;
  t.shift = decoder.shift;
  t.byteOffsets = decoder.byteOffsets.data();
  t.byteRefused = decoder.byteRefused.data();
  if (AddPackedOffsets(t, packed, count, cells) >= 0) return;
  // A valid offset is not negative: the first code whose offset is.
  const std::uint32_t mask = decoder.width == 16 ? 0xFFFFU : (1U << decoder.width) - 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t c = decoder.width == 16
                                ? OrbisGetU16(packed + 2 * i)
                                : (packed[std::uint64_t{i} * decoder.width / 8] >> (std::uint64_t{i} * decoder.width % 8)) & mask;
    if (c < decoder.offsets.size() && decoder.offsets[c] >= 0) continue;
    *refused = static_cast<std::int32_t>(i);
    *code = static_cast<std::int32_t>(c);
    return;
  }
}

Status CodedExtractBuffer::AddOffsets(std::int32_t* cells, std::uint32_t count, std::uint32_t* taken,
                                      std::int32_t* refused, std::int32_t* code) {
  *taken = 0;
  *refused = -1;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  // A valid offset is not negative: the OR of the offsets is negative when any code was refused.
  if (AddChunkOffsets(indexInChunk_, n, cells) < 0) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t c = CodeAt(indexInChunk_ + i);
      if (OffsetOf(c) >= 0) continue;
      *refused = static_cast<std::int32_t>(i);
      *code = static_cast<std::int32_t>(c);
      break;
    }
  }
  GLOG_CHECK(Skip(n));
  *taken = n;
  return STATUS_OK;
}

// --- Numbers ---------------------------------------------------------------------------------

Status NumericExtractBuffer::Rewind(bool* empty) {
  nextComponent_ = 0;
  std::fill(chunk_.begin(), chunk_.end(), 0.0);
  unpacked_ = true;
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_EXTRACT_NUMBERS, &count));
  componentCount_ = static_cast<std::uint32_t>(count);
  GLOG_CHECK(OrbisExtractBuffer::Rewind(empty));
  return STATUS_OK;
}

Status NumericExtractBuffer::Fill(bool more) {
  if (!more) {
    chunkCount_ = 0;
    DropLoaded();
    return STATUS_OK;
  }
  const ExtractInfo& info = ctx_->extractInfo;
  std::int32_t size = 0;
  GLOG_CHECK(GOrbis_NumericWidthToSize(info.numericWidth, &size));
  if (size == 1 || info.numericEncoding != 1) return GLOG_TRACE(STATUS_FAILURE);
  const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0));
  const std::uint32_t want = count > recordIndex_ ? std::min(count - recordIndex_, kChunk) : 0;
  chunkCount_ = 0;
  if (want == 0) return STATUS_OK;
  while (position_ >= componentElements_) {
    GLOG_CHECK(Load(ORBIS_SUBFILE_EXTRACT_NUMBERS, nextComponent_, true));
    if (loaded_.elementSize != static_cast<std::uint32_t>(size) || loaded_.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
    ++nextComponent_;
    position_ = 0;
    componentElements_ = static_cast<std::uint32_t>(loaded_.dimension1);
  }
  // A chunk stays inside the loaded component; its numbers are decoded when first needed.
  elementSize_ = static_cast<std::uint32_t>(size);
  factor_ = info.scale == 0 ? 1.0 : info.scale;
  chunkStart_ = position_;
  chunkCount_ = std::min(want, componentElements_ - position_);
  position_ += chunkCount_;
  unpacked_ = false;
  return STATUS_OK;
}

namespace {

// The numbers below the bound marked in a second pass, only in a block that has one.
void MarkMissing(std::uint32_t n, double bound, double mark, double* out) {
  for (std::uint32_t i = 0; i < n; ++i) out[i] = out[i] < bound ? mark : out[i];
}

// n numbers of size bytes each stored at p times factor; whether any is below bound.
bool DecodeStoredNumbers(const std::uint8_t* p, std::uint32_t size, std::uint32_t n, double factor, double bound,
                         double* out) {
  if (size == 2) return DecodeScaled16(p, n, factor, bound, out);
  if (size == 4) return DecodeScaled<std::int32_t>(p, n, factor, bound, out);
  return DecodeScaled<double>(p, n, factor, bound, out);
}

}  // namespace

bool NumericExtractBuffer::Decode(std::uint32_t from, std::uint32_t n, double* out, const double* missing) const {
  const double bound = GOrbis_ExtractMissingBound(ctx_->extractInfo);
  bool below = false;
  if (unpacked_) {
    std::memcpy(out, chunk_.data() + from, static_cast<std::size_t>(n) * sizeof(double));
    for (std::uint32_t i = 0; i < n; ++i) below |= out[i] < bound;
  } else {
    const std::uint8_t* p = loaded_.elements + (static_cast<std::size_t>(chunkStart_) + from) * elementSize_;
    below = DecodeStoredNumbers(p, elementSize_, n, factor_, bound, out);
  }
  if (below && missing != nullptr) MarkMissing(n, bound, *missing, out);
  return below;
}

Status NumericExtractBuffer::ShareStored(std::uint32_t count, ExtractStoredPiece* piece, std::uint32_t* taken) {
  *taken = 0;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  return HandOut((static_cast<std::size_t>(chunkStart_) + indexInChunk_) * elementSize_, n, piece, taken);
}

bool GOrbis_DecodeExtractNumbers(const ExtractNumberDecoder& decoder, const std::uint8_t* stored, std::uint32_t count,
                                 double* values, const double* missing) {
  const bool below = DecodeStoredNumbers(stored, decoder.size, count, decoder.factor, decoder.bound, values);
  if (below && missing != nullptr) MarkMissing(count, decoder.bound, *missing, values);
  return below;
}

Status NumericExtractBuffer::Take(double* values, std::uint32_t count, std::uint32_t* taken, const double* missing,
                                  bool* below) {
  *taken = 0;
  const std::uint32_t n = std::min(count, RunInChunk());
  if (n == 0) return STATUS_OK;
  const bool any = Decode(indexInChunk_, n, values, missing);
  if (below != nullptr) *below = any;
  GLOG_CHECK(Skip(n));
  *taken = n;
  return STATUS_OK;
}

Status NumericExtractBuffer::Current(bool* found, double* value) {
  if (found == nullptr || value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (atStart_ || recordIndex_ >= static_cast<std::uint32_t>(std::max<std::int32_t>(RecordCount(), 0))) {
    *found = false;
    return STATUS_OK;
  }
  if (indexInChunk_ >= chunkCount_) return GLOG_TRACE(STATUS_FAILURE);
  if (!unpacked_) {
    (void)Decode(0, chunkCount_, chunk_.data(), nullptr);
    unpacked_ = true;
  }
  *found = true;
  *value = chunk_[indexInChunk_];
  return STATUS_OK;
}
