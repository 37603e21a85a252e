// Data blocks: cell widths, the missing area, reading and writing a block, and the table's
// missing-value setting.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Log/log.h"
#include "Orbis/orbiscell_p.h"

namespace {

// Whether the setting records missing values at all, and whether a zero is missing unless marked.
bool Records(std::int32_t setting) { return (setting & 1) != 0; }
// Bit 0 turns recording on. Both bits 0 and 1 must be set for zeros to count as missing: setting 1
// records marked cells, setting 3 treats zeros as missing, and setting 2 records nothing.
bool ZeroIsMissing(std::int32_t setting) { return (setting & 3) == 3; }

// A data block stores its cells as 2-byte or 4-byte whole numbers or as 8-byte doubles; any other
// element size is refused.
bool IsBlockWidth(std::uint32_t size) { return size == 2 || size == 4 || size == 8; }

// This is the element count of a block with its missing area appended: 2048 cells plus the area's
// bytes expressed in elements of the block's width.
std::int32_t AreaElements(std::uint32_t size) {
  return ORBIS_CELLS_PER_BLOCK + ORBIS_MISSING_AREA_BYTES / static_cast<std::int32_t>(size);
}

// A rank-1 component of length 0 stands for a block that holds no data.
bool IsEmptyComponent(const NodexComponent& c) { return c.rank == 1 && c.dimension1 == 0; }

// Frees a component and clears a block number whatever path a function leaves by.
struct BlockRelease {
  NodexComponent* component;
  std::int32_t* block;
  // The destructor frees the component and sets the block number to -1 on every return, on error
  // and on success alike, after the write has taken the component's contents.
  ~BlockRelease() {
    (void)GNodex_FreeComponent(component);
    *block = -1;
  }
};

}  // namespace

// --- Widths ---------------------------------------------------------------------------------

std::int32_t GOrbis_ChooseCellWidth(double value) {
  // The common case without a division: a whole number inside the 4-byte range.
  if (value >= -2147483647.0 && value <= 2147483646.0) {
    // Inside the 4-byte range the cast truncates, so a value with a fraction differs from its
    // cast: 3.5 gives 8. The 2-byte bounds are exclusive: 100 gives 2, while 32767 and -32768 give
    // 4.
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<double>(whole) != value) return 8;
    return whole > -32768 && whole < 32767 ? 2 : 4;
  }
  // A NaN or an infinity has a NaN remainder: not 0, so 8 bytes.
  if (std::fmod(value, 1.0) != 0.0) return 8;
  // From here on only whole values outside the fast range arrive, and each of these ends at 8
  // bytes, for example 2147483647 and 3e9.
  if (value > -32768.0 && value < 32767.0) return 2;
  if (value > -2147483648.0 && value < 2147483647.0) return 4;
  return 8;
}

// Unlike GOrbis_ChooseCellWidth, the bounds here are inclusive, so 32767 gives 2 and 2147483647
// gives 4. A fraction no larger than 2^-52 counts as whole: 1e-17 gives 2, while 0.5 gives 8.
std::int32_t GOrbis_ChooseCellWidthTolerant(double value) {
  constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
  if (value >= -2147483648.0 && value <= 2147483647.0) {
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<double>(whole) == value) return whole >= -32768 && whole <= 32767 ? 2 : 4;
    // The fraction, exactly (what fmod by 1 gives, up to its sign).
    if (std::fabs(value - static_cast<double>(whole)) > kEpsilon) return 8;
    return value >= -32768.0 && value <= 32767.0 ? 2 : 4;
  }
  // value - trunc(value) is exact and is fmod(value, 1) up to its sign (0 from 2^52 on, NaN for a
  // NaN or an infinity, which is not above the epsilon).
  if (std::fabs(value - std::trunc(value)) > kEpsilon) return 8;
  // A NaN or an infinity fails both range tests and gives 8.
  if (value >= -32768.0 && value <= 32767.0) return 2;
  if (value >= -2147483648.0 && value <= 2147483647.0) return 4;
  return 8;
}

// --- The missing area -------------------------------------------------------------------------

Status GOrbis_SetMissingBit(const TableContext* ctx, std::uint8_t* area, std::int32_t offset, double value,
                            bool missing) {
  // The offset must be a cell of one block, from 0 to 2047.
  if (ctx == nullptr || area == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (offset < 0 || offset >= ORBIS_CELLS_PER_BLOCK) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t setting = ctx->missingSetting;
  // When the setting records nothing, the area is left untouched.
  if (!Records(setting)) return STATUS_OK;
  // Under setting 3 a bit marks a zero that is present, so a missing cell or a non-zero value
  // clears it. Under setting 1 a bit marks a missing cell.
  const bool set = ZeroIsMissing(setting) ? (value == 0.0 && !missing) : missing;
  // Bits run from the most significant bit of each byte: offset 10 is in byte 1 with mask 0x20.
  const auto mask = static_cast<std::uint8_t>(0x80u >> (offset & 7));
  if (set) {
    area[offset >> 3] |= mask;
  } else {
    area[offset >> 3] &= static_cast<std::uint8_t>(~mask);
  }
  return STATUS_OK;
}

// The component must be a bare block of exactly 2048 cells. When recording is off, it is returned
// as it is, even if all of its values are zero.
Status GOrbis_PackCellBlock(const TableContext* ctx, NodexComponent* component, const std::uint8_t* area) {
  if (ctx == nullptr || component == nullptr || area == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!Records(ctx->missingSetting)) return STATUS_OK;
  if (component->rank != 1 || component->dimension1 != ORBIS_CELLS_PER_BLOCK || !IsBlockWidth(component->elementSize))
    return GLOG_TRACE(STATUS_FAILURE);
  const bool anyBit = std::any_of(area, area + ORBIS_MISSING_AREA_BYTES, [](std::uint8_t b) { return b != 0; });
  // With any bit set, the block grows by the area's elements and the area is copied in just after
  // the 2048 cells.
  if (anyBit) {
    const std::uint32_t size = component->elementSize;
    GLOG_CHECK(GNodex_ResizeComponent(component, AreaElements(size), 0));
    std::memcpy(component->elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size, area,
                ORBIS_MISSING_AREA_BYTES);
    return STATUS_OK;
  }
  const std::size_t bytes = static_cast<std::size_t>(ORBIS_CELLS_PER_BLOCK) * component->elementSize;
  const bool allZero = std::all_of(component->elements, component->elements + bytes, [](std::uint8_t b) { return b == 0; });
  // A double -0.0 has a non-zero byte and stays: it reads as 0 either way.
  if (allZero) GLOG_CHECK(GNodex_MakeComponent(component, 2, 1, 0, 0));
  return STATUS_OK;
}

// --- Reading and writing a block --------------------------------------------------------------

namespace {

// Checks that c is a data block of 2048 values, with or without its missing area, and gives the
// flags of its cells under the setting.
Status BlockFlags(const NodexComponent& c, std::int32_t setting, std::uint8_t* flags, bool* hasArea) {
  // A flag of 1 means missing. The block must be a rank-1 component of 2, 4 or 8 bytes, either
  // 2048 cells long or 2048 cells plus the area.
  const std::uint32_t size = c.elementSize;
  if (c.rank != 1 || !IsBlockWidth(size)) return GLOG_TRACE(STATUS_FAILURE);
  *hasArea = c.dimension1 == AreaElements(size);
  if (!*hasArea && c.dimension1 != ORBIS_CELLS_PER_BLOCK) return GLOG_TRACE(STATUS_FAILURE);

  std::memset(flags, 0, ORBIS_CELLS_PER_BLOCK);
  const bool zeroMissing = ZeroIsMissing(setting);
  // Without an area only zeros can be missing, and only under setting 3.
  if (!*hasArea) {
    if (zeroMissing) {
      for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i)
        flags[i] = OrbisCellValue(c.elements, size, i) == 0.0 ? 1 : 0;
    }
    return STATUS_OK;
  }
  const std::uint8_t* area = c.elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size;
  // A non-zero value is always present. A zero takes its bit under setting 1 and the inverted bit
  // under setting 3: there, a zero with its bit set is present.
  for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) {
    if (OrbisCellValue(c.elements, size, i) != 0.0) continue;
    const bool bit = OrbisAreaBit(area, i);
    flags[i] = (zeroMissing ? !bit : bit) ? 1 : 0;
  }
  return STATUS_OK;
}

// The block's elements as doubles: whole numbers converted eight or four at a time straight from
// the block where the processor can, else copied out first, so that the conversion is one plain
// loop the compiler turns into vector instructions.
template <typename Stored>
void WidenValues(const std::uint8_t* elements, double* values) {
  // Doubles are copied as they are. The SSE2 loops take 8 or 4 cells per step, and 2048 is a
  // multiple of both.
  if constexpr (std::is_same_v<Stored, double>) {
    std::memcpy(values, elements, ORBIS_CELLS_PER_BLOCK * sizeof(double));
#if defined(__SSE2__)
  } else if constexpr (std::is_same_v<Stored, std::int16_t>) {
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(elements + 2 * i));
      // Unpacking v with itself puts each 16-bit value in the high half of a 32-bit lane; the
      // arithmetic shift by 16 brings it down with its sign.
      const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);  // sign-extended to 32 bits
      const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
      _mm_storeu_pd(values + i, _mm_cvtepi32_pd(low));
      // _mm_cvtepi32_pd converts only the two low lanes, so the shuffle moves lanes 2 and 3 down
      // for the second pair.
      _mm_storeu_pd(values + i + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(low, _MM_SHUFFLE(3, 2, 3, 2))));
      _mm_storeu_pd(values + i + 4, _mm_cvtepi32_pd(high));
      _mm_storeu_pd(values + i + 6, _mm_cvtepi32_pd(_mm_shuffle_epi32(high, _MM_SHUFFLE(3, 2, 3, 2))));
    }
  } else if constexpr (std::is_same_v<Stored, std::int32_t>) {
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(elements + 4 * i));
      _mm_storeu_pd(values + i, _mm_cvtepi32_pd(v));
      _mm_storeu_pd(values + i + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 3, 2))));
    }
#endif
  } else {
    // Copying the elements into a typed array first avoids unaligned typed reads of the byte
    // buffer.
    Stored stored[ORBIS_CELLS_PER_BLOCK];
    std::memcpy(stored, elements, sizeof stored);
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) values[i] = static_cast<double>(stored[i]);
  }
}

}  // namespace

Status GOrbis_ReadCellBlock(NodexHandle file, int subfile, std::int32_t block, std::int32_t setting,
                            NodexComponent* out, std::uint8_t* flags) {
  // out is freed before any check, so on error it holds nothing from an earlier call.
  if (out == nullptr || flags == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  (void)GNodex_FreeComponent(out);
  if (block < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file, subfile, &components));
  if (block < components) GLOG_CHECK(GNodex_ReadComponent(file, subfile, block, out));
  // A block number past the file's count, or a stored empty block, reads as an empty data block.
  // All its flags are set from the setting: missing under setting 3, present otherwise.
  if (block >= components || IsEmptyComponent(*out)) {
    GLOG_CHECK(GOrbis_MakeEmptyDataBlock(out));
    std::memset(flags, ZeroIsMissing(setting) ? 1 : 0, ORBIS_CELLS_PER_BLOCK);
    return STATUS_OK;
  }
  bool hasArea = false;
  GLOG_CHECK(BlockFlags(*out, setting, flags, &hasArea));
  // Once the flags are taken, the area is cut off, so the caller gets exactly 2048 values.
  if (hasArea) GLOG_CHECK(GNodex_ResizeComponent(out, ORBIS_CELLS_PER_BLOCK, 0));
  return STATUS_OK;
}

namespace {

// Copies 2048 elements of one width into a block of a wider one (exact: whole numbers into a wider
// type), as GNodex_ConvertComponent widens.
template <typename From, typename To>
void WidenInto(const std::uint8_t* from, std::uint8_t* to) {
  // Both widenings are exact: every 2-byte or 4-byte whole number fits in the wider type.
  From stored[ORBIS_CELLS_PER_BLOCK];
  std::memcpy(stored, from, sizeof stored);
  To wide[ORBIS_CELLS_PER_BLOCK];
  for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) wide[i] = static_cast<To>(stored[i]);
  std::memcpy(to, wide, sizeof wide);
}

}  // namespace

// This prepares a block for rewriting at a width of at least width. *before reports the stored
// width, and 2 for an absent block.
Status GOrbis_ReadCellBlockAtWidth(NodexHandle file, int subfile, std::int32_t block, std::int32_t setting,
                                   std::uint32_t width, NodexComponent* out, std::uint8_t* flags,
                                   std::uint32_t* before) {
  if (out == nullptr || flags == nullptr || before == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  (void)GNodex_FreeComponent(out);
  if (block < 0 || !IsBlockWidth(width)) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file, subfile, &components));
  NodexComponent stored;
  if (block < components) GLOG_CHECK(GNodex_ReadComponentToRewrite(file, subfile, block, &stored));
  if (block >= components || IsEmptyComponent(stored)) {
    *before = 2;
    GLOG_CHECK(GNodex_MakeComponent(out, width, 1, ORBIS_CELLS_PER_BLOCK, 0));
    std::memset(flags, ZeroIsMissing(setting) ? 1 : 0, ORBIS_CELLS_PER_BLOCK);
    return STATUS_OK;
  }
  bool hasArea = false;
  GLOG_CHECK(BlockFlags(stored, setting, flags, &hasArea));
  const std::uint32_t size = stored.elementSize;
  *before = size;
  // A block is never narrowed: a stored 8-byte block asked for at width 2 stays 8 bytes.
  const std::uint32_t to = std::max(size, width);
  // An unchanged width with no area means the component read can be handed over by a move, with no
  // copy.
  if (size == to && !hasArea) {
    // As wide as it needs to be: the block read is the one rewritten.
    *out = std::move(stored);
    return STATUS_OK;
  }
  const std::uint8_t* from = stored.elements;
  NodexComponent data;
  GLOG_CHECK(GNodex_AllocateComponent(&data, to, 1, ORBIS_CELLS_PER_BLOCK, 0));
  // At the same width only the 2048 cells are copied, which drops the area. Otherwise size is
  // below to, so the three remaining cases are 2 to 4, 2 to 8 and 4 to 8.
  if (size == to) {
    std::memcpy(data.elements, from, static_cast<std::size_t>(ORBIS_CELLS_PER_BLOCK) * size);
  } else if (size == 2 && to == 4) {
    WidenInto<std::int16_t, std::int32_t>(from, data.elements);
  } else if (size == 2) {
    WidenInto<std::int16_t, double>(from, data.elements);
  } else {
    WidenInto<std::int32_t, double>(from, data.elements);
  }
  *out = std::move(data);
  return STATUS_OK;
}

Status GOrbis_DecodeCellBlock(NodexHandle file, int subfile, std::int32_t block, std::int32_t setting, double* values,
                              std::uint8_t* flags, const NodexComponent** stored, bool* absent) {
  if (values == nullptr || flags == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (stored != nullptr) *stored = nullptr;
  // On input, a true *absent asks for in-place use: an absent block then leaves values and flags
  // as they were. On output, *absent tells whether the block was absent.
  const bool inPlace = absent != nullptr && *absent;
  if (absent != nullptr) *absent = false;
  if (block < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file, subfile, &components));
  const NodexComponent* viewed = nullptr;
  if (block < components) GLOG_CHECK(GNodex_ViewComponent(file, subfile, block, &viewed));
  // viewed stays null for a block number past the count.
  if (viewed == nullptr || IsEmptyComponent(*viewed)) {
    if (absent != nullptr) *absent = true;
    if (inPlace) return STATUS_OK;
    std::fill(values, values + ORBIS_CELLS_PER_BLOCK, 0.0);
    std::memset(flags, ZeroIsMissing(setting) ? 1 : 0, ORBIS_CELLS_PER_BLOCK);
    return STATUS_OK;
  }
  bool hasArea = false;
  GLOG_CHECK(BlockFlags(*viewed, setting, flags, &hasArea));
  // *stored receives the record layer's view of the block, not a copy.
  if (stored != nullptr) *stored = viewed;
  switch (viewed->elementSize) {
    case 2: WidenValues<std::int16_t>(viewed->elements, values); break;
    case 4: WidenValues<std::int32_t>(viewed->elements, values); break;
    // BlockFlags has already refused other widths, so the default branch only ever sees 8-byte
    // blocks.
    default: WidenValues<double>(viewed->elements, values); break;
  }
  return STATUS_OK;
}

Status GOrbis_WriteCellBlock(NodexHandle file, int subfile, std::int32_t* block, std::int32_t setting,
                             NodexComponent* component, const std::uint8_t* flags, bool changed) {
  if (block == nullptr || component == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const BlockRelease release{component, block};
  // An unchanged block is not written, but BlockRelease still frees it and sets *block to -1.
  if (!changed) return STATUS_OK;
  if (flags == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::uint32_t size = component->elementSize;
  if (*block < 0 || component->rank != 1 || component->dimension1 != ORBIS_CELLS_PER_BLOCK || !IsBlockWidth(size))
    return GLOG_TRACE(STATUS_FAILURE);
  if (Records(setting)) {
    std::uint8_t area[ORBIS_MISSING_AREA_BYTES] = {};
    bool anyBit = false;
    const bool zeroMissing = ZeroIsMissing(setting);
    // The area is rebuilt from the flags. Under setting 3, a present zero sets its bit, while a
    // missing zero and a non-zero value leave it clear.
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) {
      // Setting 3 marks the present zeros; setting 1 the missing cells.
      const bool bit = zeroMissing ? (flags[i] == 0 && OrbisCellValue(component->elements, size, i) == 0.0)
                                   : flags[i] != 0;
      if (!bit) continue;
      area[i >> 3] |= static_cast<std::uint8_t>(0x80u >> (i & 7));
      anyBit = true;
    }
    // A block with no bit set is written without an area.
    if (anyBit) {
      GLOG_CHECK(GNodex_ResizeComponent(component, AreaElements(size), 0));
      std::memcpy(component->elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size, area,
                  ORBIS_MISSING_AREA_BYTES);
    }
  }
  // The component's contents move into the write; BlockRelease then frees what is left.
  GLOG_CHECK(GNodex_WriteComponent(file, subfile, *block, std::move(*component)));
  return STATUS_OK;
}

// --- The missing-value setting ----------------------------------------------------------------

Status GOrbis_GetMissingMode(TableHandle handle, std::int32_t* enabled, std::int32_t* zeroIsMissing) {
  if (enabled == nullptr || zeroIsMissing == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *enabled = 0;
  *zeroIsMissing = 0;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *enabled = ctx->missingSetting & 1;
  // The zero rule is reported only when recording is on.
  if (*enabled != 0) *zeroIsMissing = (ctx->missingSetting >> 1) & 1;
  return STATUS_OK;
}

Status GOrbis_SetMissingMode(TableHandle handle, std::int32_t enabled, std::int32_t zeroIsMissing) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // The setting can change only while the table has no data and is writable.
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_NO_DATA) == 0) return GLOG_TRACE(ORBIS_HAS_DATA);
  // zeroIsMissing may not exceed enabled, so (0, 1) is refused. (1, 1) gives ORBIS_MISSING_ZERO,
  // (1, 0) gives ORBIS_MISSING_MARKED, and (0, 0) gives ORBIS_MISSING_NONE.
  if (enabled < 0 || enabled > 1 || zeroIsMissing < 0 || zeroIsMissing > enabled) return GLOG_TRACE(STATUS_FAILURE);
  ctx->missingSetting = enabled == 0 ? ORBIS_MISSING_NONE : (zeroIsMissing != 0 ? ORBIS_MISSING_ZERO : ORBIS_MISSING_MARKED);
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

Status GOrbis_HasNoData(TableHandle handle, bool* noData) {
  if (noData == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *noData = (ctx->tableFlags & ORBIS_TABLEFLAG_NO_DATA) != 0;
  return STATUS_OK;
}

Status GOrbis_GetMissingCalcFlag(TableHandle handle, std::int32_t* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *flag = ctx->missingInCalculations != 0 ? 0 : 1;
  return STATUS_OK;
}

Status GOrbis_SetMissingCalcFlag(TableHandle handle, std::int32_t flag) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  // This is the inverse of the getter: flag 0 stores 1, and any other flag stores 0.
  ctx->missingInCalculations = flag == 0 ? 1 : 0;
  // The option is not stored, so a table open for reading only may change it too; only a writable
  // table's Table Information is marked.
  if (!ctx->readOnly) ctx->tableInfoChanged = true;
  return STATUS_OK;
}
