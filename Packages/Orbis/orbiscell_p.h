// The engine's inside of the cells: the data-block format, the block reader and writer, the cell
// writers and readers on a context, the walks over rows and vectors of cells, and the
// TimeSeriesConverter that keeps the periods of a series shown at another periodicity.
//
// Data block (component b of subfile 1 holds the cells of addresses 2048 b to 2048 b + 2047): a
// rank-1 component of 2048 elements of 2 (int16), 4 (int32) or 8 (double) bytes, optionally followed
// by a 256-byte missing area (2048 + 256 / element size elements), in which cell i is bit
// 0x80 >> (i & 7) of byte i >> 3. The area is present only while some bit is set. A block that does
// not exist, or an empty component, reads as 2048 zeros without area. Blocks are only ever widened.
//
// Flag bytes: one per cell, 0 present, 1 missing (the writers take any non-zero byte as missing).
//
// Every buffer here is owned by whoever holds it; components handed in stay the caller's unless a
// comment says the call frees them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Jdate/jdate.h"
#include "Nodex/nodex.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisctx_p.h"
#include "Tscalc/tscalc.h"
#include "memarr.h"

inline constexpr std::int32_t ORBIS_MISSING_AREA_BYTES = 256;
// The missing-value settings.
inline constexpr std::int32_t ORBIS_MISSING_NONE = 0;
inline constexpr std::int32_t ORBIS_MISSING_MARKED = 1;
inline constexpr std::int32_t ORBIS_MISSING_ZERO = 3;  // zero is missing unless marked present
// The batch of the vector walk: 64,000 bytes of doubles.
inline constexpr std::int32_t ORBIS_VECTOR_BATCH_CELLS = 8000;
// The time-series views read rows of at most this many items.
inline constexpr std::int32_t ORBIS_MAX_SERIES_ITEMS = 2048;
// The most periods a converter builds.
inline constexpr std::int32_t ORBIS_MAX_PERIODS = 32000;
// The date of a period past the end of the series.
inline constexpr std::int32_t ORBIS_PERIOD_PAST_END = 0x7FFFFFFF;

// --- Blocks ---------------------------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "data blocks are read in place as little-endian");

// Cell i of a block's elements, as a double.
inline double OrbisCellValue(const std::uint8_t* elements, std::uint32_t size, std::int32_t i) {
  const std::uint8_t* p = elements + static_cast<std::ptrdiff_t>(i) * size;
  if (size == 2) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  if (size == 4) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// Stores value into cell i; 2- and 4-byte blocks take it truncated toward zero (held to the range
// of the width: the writers choose a width that the value fits).
inline void OrbisSetCellValue(std::uint8_t* elements, std::uint32_t size, std::int32_t i, double value) {
  std::uint8_t* p = elements + static_cast<std::ptrdiff_t>(i) * size;
  if (size == 8) {
    std::memcpy(p, &value, 8);
    return;
  }
  double t = std::trunc(value);
  if (!(t == t)) t = 0;  // NaN
  if (size == 2) {
    const auto v = static_cast<std::int16_t>(std::clamp(t, -32768.0, 32767.0));
    std::memcpy(p, &v, 2);
  } else {
    const auto v = static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
    std::memcpy(p, &v, 4);
  }
}

// The bit of cell i in a missing area.
inline bool OrbisAreaBit(const std::uint8_t* area, std::int32_t i) {
  return (area[i >> 3] & (0x80u >> (i & 7))) != 0;
}

// 2, 4 or 8 by the strict rule (the bulk writer): 2 for integers from -32767 to 32766, 4 for
// integers from -2147483647 to 2147483646, 8 for anything else.
std::int32_t GOrbis_ChooseCellWidth(double value);
// 2, 4 or 8 by the tolerant rule (the writer by item arrays and the row walk): a value within
// 2^-52 of an integer counts as one; 2 for -32768 to 32767, 4 for the 32-bit range, else 8.
std::int32_t GOrbis_ChooseCellWidthTolerant(double value);

// Reads block b: *out holds its 2048 values (element size 2, 4 or 8, the area cut off) and flags
// its 2048 flag bytes under the setting. An absent or empty block gives 2048 16-bit zeros, all
// missing in setting 3. 5000 for a component that is no data block.
[[nodiscard]] Status GOrbis_ReadCellBlock(NodexHandle file, int subfile, std::int32_t block, std::int32_t setting,
                                          NodexComponent* out, std::uint8_t* flags);
// GOrbis_ReadCellBlock for a block about to be rewritten: no copy of the block is kept in the record
// cache, and *out is made at once at the wider of its stored width and width (2, 4 or 8), its values
// widened exactly; *before is the stored width (2 for an absent or empty block, whose values out
// gets as zeros).
[[nodiscard]] Status GOrbis_ReadCellBlockAtWidth(NodexHandle file, int subfile, std::int32_t block,
                                                 std::int32_t setting, std::uint32_t width, NodexComponent* out,
                                                 std::uint8_t* flags, std::uint32_t* before);
// The same block's 2048 values as doubles and their flags, read in place: no copy of the block is
// made and none is put in the record cache. When stored is given it is set to the block as stored
// (null for an absent or empty one), good until the next call into the record file. When absent is
// given: on entry, whether values and flags already hold the cells of an absent block under the
// setting (an absent or empty block then leaves them as they are); on return, whether the block is
// absent or empty.
[[nodiscard]] Status GOrbis_DecodeCellBlock(NodexHandle file, int subfile, std::int32_t block, std::int32_t setting,
                                            double* values, std::uint8_t* flags,
                                            const NodexComponent** stored = nullptr, bool* absent = nullptr);
// When changed is set, writes the 2048 values of component with a missing area built from flags
// (setting 0: no area; setting 3: a bit for every present zero). In every case frees the component
// and sets *block to -1.
[[nodiscard]] Status GOrbis_WriteCellBlock(NodexHandle file, int subfile, std::int32_t* block,
                                           std::int32_t setting, NodexComponent* component,
                                           const std::uint8_t* flags, bool changed);
// Prepares a block of 2048 values for writing with its 256-byte working area: appends the area
// when some bit is set, makes the block an empty component when no bit is set and all values are 0
// (settings 1 and 3), leaves it as it is otherwise.
[[nodiscard]] Status GOrbis_PackCellBlock(const TableContext* ctx, NodexComponent* component,
                                          const std::uint8_t* area);
// Sets or clears the bit of the cell at offset: setting 1 sets it for a cell written as missing,
// setting 3 for a present zero; setting 0 does nothing.
[[nodiscard]] Status GOrbis_SetMissingBit(const TableContext* ctx, std::uint8_t* area, std::int32_t offset,
                                          double value, bool missing);

// --- Writers on a context -------------------------------------------------------------------

// The writer by item arrays without the handle and write checks; items are still checked (5600).
[[nodiscard]] Status GOrbis_WriteCellsAtCore(TableContext* ctx, std::int32_t count,
                                             const std::int32_t* const* items, const double* values,
                                             const std::uint8_t* flags);
// 5600 unless every cell's items lie in their dimensions' slots and are in use.
[[nodiscard]] Status GOrbis_CheckCellItems(const TableContext* ctx, std::int32_t count,
                                           const std::int32_t* const* items);

// --- Walks ----------------------------------------------------------------------------------

// Called with: the context; the item indexes of every dimension but the walked one (in dimension
// order); the values and flag bytes of the row or vector, which it may change in place; their
// number; a changed byte (cleared before the call) that it sets when it changed something; the
// callback object; and the user pointer (row walk) or the user byte (vector walk).
using GOrbisCellRowCallback = Status (*)(TableContext* ctx, const std::int32_t* items, double* values,
                                         std::uint8_t* flags, std::int32_t count, std::uint8_t* changed,
                                         void* object, void* user);
using GOrbisCellVectorCallback = Status (*)(TableContext* ctx, const std::int32_t* items, double* values,
                                            std::uint8_t* flags, std::int32_t count, std::uint8_t* changed,
                                            void* object, std::uint8_t* userByte);

// Visits every row: the 2^s(last) slots of the last dimension for each combination of the in-use
// items of the other dimensions (the dimension before the last varying fastest), and writes back
// the rows the callback changed. The first failure ends the walk.
[[nodiscard]] Status GOrbis_WalkCellRows(TableContext* ctx, GOrbisCellRowCallback callback, void* object,
                                         void* user);
// Visits the vectors of the dimension's listed items for every combination of the in-use items of
// the other dimensions (the first of them varying fastest), in batches of about 8000 cells, and
// writes back every batch in which a callback changed something. 5000 when a dimension's in-use
// items do not match its item count.
[[nodiscard]] Status GOrbis_WalkCellVectors(TableContext* ctx, std::int32_t dimension, const std::int32_t* list,
                                            std::int32_t length, GOrbisCellVectorCallback callback, void* object,
                                            std::uint8_t* userByte);

// The cursor of the row walk: keeps one block loaded and writes it back, when it was written
// into, before it loads another and when it is closed.
class GRowCursor {
 public:
  GRowCursor() = default;
  // Traces 5000 when still open (the loaded block is then written back).
  ~GRowCursor();
  GRowCursor(const GRowCursor&) = delete;
  GRowCursor& operator=(const GRowCursor&) = delete;

  // 5000 when already open.
  [[nodiscard]] Status Open(TableContext* ctx);
  // Writes back the loaded block when it was written into.
  [[nodiscard]] Status Close();
  // Makes block b the loaded one; 5000 while closed.
  [[nodiscard]] Status Load(std::int32_t block);

  bool open = false;
  bool changed = false;
  std::int32_t dimensionCount = 0;
  NodexHandle file = NODEX_NO_FILE;
  int subfile = 1;
  std::int32_t width = 0;
  std::vector<std::uint8_t> flags;  // 2048 flag bytes of the loaded block
  TableContext* ctx = nullptr;
  NodexComponent component;
  std::int32_t blockNumber = -1;
  std::int64_t rowCount = 0;
  std::int32_t blocksPerRow = 0;
  std::int32_t cellsPerBlock = 0;
};

// --- Readers on a context -------------------------------------------------------------------

class TimeSeriesConverter;

// The cross-product read (see GOrbis_ReadCells); converter may be null.
[[nodiscard]] Status GOrbis_ReadCellProduct(TableContext* ctx, const TimeSeriesConverter* converter,
                                            const std::int32_t* const* lists, const std::int32_t* counts,
                                            double* values, std::uint8_t* flags, std::int32_t capacity);
// The plain read of count listed cells; flags may be null. 5600 for an item outside its slots.
[[nodiscard]] Status GOrbis_ReadCellsPlain(const TableContext* ctx, std::int32_t count,
                                           const std::int32_t* const* items, double* values, std::uint8_t* flags);
// Moving average (kind 1) or percent change (kind 2) of listed cells.
[[nodiscard]] Status GOrbis_ReadCellsChange(const TableContext* ctx, const TimeSeriesConverter& converter,
                                            std::int32_t count, const std::int32_t* const* items, double* values,
                                            std::uint8_t* flags);
// The series at the converter's periodicity: the last dimension's entries are period numbers.
[[nodiscard]] Status GOrbis_ReadCellsAggregated(const TableContext* ctx, const TimeSeriesConverter& converter,
                                                std::int32_t count, const std::int32_t* const* items,
                                                double* values, std::uint8_t* flags);

// --- Time-series converters ------------------------------------------------------------------

// The periods of the series at another periodicity (kind 0), or the settings of a moving average
// or percent change (kinds 1 and 2, not built). A built converter is never changed: the context
// replaces it with a new one when the settings or the series change, so a holder of a shared
// pointer keeps a consistent (if older) view.
class TimeSeriesConverter {
 public:
  TimeSeriesConverter() = default;
  TimeSeriesConverter(const TimeSeriesConverter&) = delete;
  TimeSeriesConverter& operator=(const TimeSeriesConverter&) = delete;

  // Builds the periods of the context's series for kind-0 settings. 5000 for another kind, for
  // the table's own periodicity or one that is not 1, 2, 4, 12, 52, 365, and for more than 32000
  // periods.
  [[nodiscard]] Status Build(const TableContext* ctx, const GTsCalc& settings);
  // Kind 0 and a periodicity other than the given one.
  [[nodiscard]] Status IsConverted(std::int32_t tablePeriodicity, bool* flag) const;
  // Built, kind 0, and the same periodicity, start month and base as the settings.
  [[nodiscard]] Status Matches(const GTsCalc& settings, bool* flag) const;
  [[nodiscard]] Status GetStartMonth(std::int32_t* month) const;
  // Empties the periods and members and clears the built flag.
  [[nodiscard]] Status Reset();
  // Copies the settings (kind, periodicity, start month, then the base or the span) without
  // building.
  [[nodiscard]] Status SetUp(const GTsCalc& settings);

  bool IsBuilt() const { return built_; }
  const GTsCalc& Settings() const { return settings_; }
  std::int32_t PeriodCount() const { return static_cast<std::int32_t>(periods_.GetCount()); }
  // The first day of period p; 5600 outside the periods.
  [[nodiscard]] Status GetPeriodDate(std::int32_t period, std::int32_t* day) const;
  // The item slots of period p in ascending order; 5600 outside the periods.
  [[nodiscard]] Status GetMembers(std::int32_t period, const std::int32_t** members, std::int32_t* count) const;
  // True while the context's series is still the one the converter was built from.
  bool IsCurrent(const TableContext* ctx) const;

 private:
  struct Fingerprint {
    std::int32_t dimensionCount = 0;
    std::int32_t itemCount = 0;
    std::int32_t deletedCount = 0;
    std::int32_t itemSlots = 0;
    std::int32_t firstDate = 0;
    std::int32_t lastDate = 0;
    std::int32_t periodicity = 0;
  };
  static Fingerprint Take(const TableContext* ctx);

  MemArray<std::int32_t> periods_;
  bool built_ = false;
  std::vector<std::int32_t> members_;
  std::vector<std::int32_t> offsets_;  // period count + 1 entries
  GTsCalc settings_;
  Fingerprint fingerprint_{};
};

// The converter for the settings: none (null) without a time-series dimension, for kind 0 at the
// table's own periodicity and for kinds other than 0, 1, 2. Kind 0 reuses a converter built for the
// same periodicity, start month and base while the series has not changed, and builds one
// otherwise; kinds 1 and 2 get slot 0 set up with the settings.
[[nodiscard]] Status GOrbis_GetConverter(TableContext* ctx, const GTsCalc* settings,
                                         std::shared_ptr<const TimeSeriesConverter>* out);
// The item check of a view: on a time-series dimension the settings show at another periodicity
// the item is a period (5600 unless below the converted count) and *converter (when given) is the
// converter; otherwise the item must be in use (GOrbis_CheckItem) and *converter is null.
[[nodiscard]] Status GOrbis_CheckItemConverted(TableContext* ctx, const GTsCalc* settings, std::int32_t dimension,
                                               std::int32_t item,
                                               std::shared_ptr<const TimeSeriesConverter>* converter = nullptr);
// The day number of every slot of the time-series dimension (the last one): positive for an item
// in use, 0 for a free slot, negative for a deleted item. 5000 when the last dimension is no time
// series or its field 0 is no date field.
[[nodiscard]] Status GOrbis_ReadSeriesDates(const TableContext* ctx, std::vector<std::int32_t>* dates);
// Whether the last dimension is a time series.
bool GOrbis_IsSeriesTable(const TableContext* ctx);

// Drops every converter of the table. Whatever changes the dates of the series in place (the
// write of field 0 of a time-series dimension, a change of periodicity) calls it; adding,
// deleting, purging items and growing the allocation are noticed without it.
void GOrbis_InvalidateConverters(TableContext* ctx);
