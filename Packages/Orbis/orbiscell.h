// The cells of a table: writing them, reading them plainly or through a time-series view, the
// table's missing-value setting and its time-series facts.
//
// Cells. Every cell is named by one item index per dimension; the engine folds them into a linear
// cell address (the first dimension outermost, the last varying fastest, each step shifting by the
// dimension's allocation shift) and keeps the cells in data blocks of 2048 (Orbis/orbisfmt.h).
// Writers check every cell before they write any: an item index outside its dimension's slots, or
// a slot that holds no item in use (free, or deleted and waiting for the purge), gives 5600 and
// nothing is written; an address outside the table's cells gives 5000. Writers refuse a table open
// for reading only or locked (5593).
//
// Missing values. The missing-value setting is chosen while the table holds no data: 0 none, 1
// missing values marked, 3 zero is missing unless marked present. Between the engine and its
// callers missing values travel as one flag byte per cell (0 present, any other value missing); a
// missing cell reads as 0, and a cell written as missing is stored as 0, whatever value came with it.
//
// Single cells. GOrbis_PutCell keeps cells in the table's write cache; they reach the data blocks
// when the cache is full, when the write mode changes, at GOrbis_FlushCells and when the table is
// closed. Readers read the data blocks: flush before reading cells you put.
//
// Time series. A table whose last dimension is of type 2 holds a time series. A read that passes
// time-series settings (Tscalc/tscalc.h) gets the series at another periodicity (the last
// dimension's entries are then period numbers, 0 to the period count - 1), its moving averages or
// its percent changes, computed from the stored cells; the missing-as-zero option decides whether
// a result over some missing cells is missing or computed from the present ones. For other tables
// the settings are not looked at and may be null.
//
// One thread; nothing here takes a lock.
#pragma once

#include <cstdint>

#include "Log/status.h"
#include "Orbis/orbis.h"

class GTsCalc;

// Write modes.
inline constexpr std::int32_t ORBIS_WRITE_ADD = 1;    // add the value to the stored one
inline constexpr std::int32_t ORBIS_WRITE_STORE = 2;  // store the value (so does any mode but 1)

// Statuses of the cells.
inline constexpr Status ORBIS_TOO_MANY_CELLS = 5614;  // a plain cross-product read of over 8096 cells
inline constexpr Status ORBIS_BAD_PERIODICITY = 6077; // a periodicity other than 1, 2, 4, 12, 52, 365

// The largest plain cross-product read.
inline constexpr std::int32_t ORBIS_MAX_PLAIN_READ = 8096;
// A cross product must stay below this number divided by the dimension count.
inline constexpr std::int32_t ORBIS_CROSS_PRODUCT_LIMIT = 32768;

// The dimension's allocation shift: its slot count is 2^shift, and a cell address steps by it.
[[nodiscard]] Status GOrbis_GetAllocationShift(TableHandle handle, std::int32_t dimension, std::int32_t* shift);

// --- Writing --------------------------------------------------------------------------------

// Writes count cells by linear address. values null writes zeros (then mode 1 gives 5000); flags
// null writes every cell present. Cells are written block by block in ascending block order; a cell
// named twice is written twice (store: the later value wins; add: both are added). A failing block
// ends the call, and the blocks written before it stay written.
[[nodiscard]] Status GOrbis_WriteCells(TableHandle handle, std::int32_t count, const std::int32_t* addresses,
                                       const double* values, const std::uint8_t* flags, std::int32_t mode);
// Puts one cell, named by one item index per dimension, into the table's write cache.
[[nodiscard]] Status GOrbis_PutCell(TableHandle handle, const std::int32_t* items, double value, std::uint8_t flag,
                                    std::int32_t mode);
// Writes the cached cells.
[[nodiscard]] Status GOrbis_FlushCells(TableHandle handle);
// Stores count cells; cell i is (items[0][i], items[1][i], ...). values is required; flags null
// keeps the stored missing flags of the cells. A cell given as missing is stored as 0 and reads
// back missing whatever its value (in a table with missing values). Blocks are written in the
// order of their first cell.
[[nodiscard]] Status GOrbis_WriteCellsAt(TableHandle handle, std::int32_t count, const std::int32_t* const* items,
                                         const double* values, const std::uint8_t* flags);
// The same, storing the given missing flags with the values (flags null: every cell present), as a
// copy of cells read with their flags from another table needs.
[[nodiscard]] Status GOrbis_WriteCellsDirect(TableHandle handle, std::int32_t count, const std::int32_t* const* items,
                                             const double* values, const std::uint8_t* flags);

// --- Missing values -------------------------------------------------------------------------

// enabled = missing values are recorded; zeroIsMissing = a zero is missing unless marked present.
[[nodiscard]] Status GOrbis_GetMissingMode(TableHandle handle, std::int32_t* enabled, std::int32_t* zeroIsMissing);
// (0, 0), (1, 0) or (1, 1); 5000 for anything else; 5628 once the table holds data.
[[nodiscard]] Status GOrbis_SetMissingMode(TableHandle handle, std::int32_t enabled, std::int32_t zeroIsMissing);
// Whether the table holds no data yet (no writer has written it).
[[nodiscard]] Status GOrbis_HasNoData(TableHandle handle, bool* noData);
// 1 when the missing-as-zero option is off, 0 when it is on (it is on when a table is opened).
[[nodiscard]] Status GOrbis_GetMissingCalcFlag(TableHandle handle, std::int32_t* flag);
// Flag 0 turns the missing-as-zero option on, any other value off. The option is never stored.
[[nodiscard]] Status GOrbis_SetMissingCalcFlag(TableHandle handle, std::int32_t flag);

// --- Reading --------------------------------------------------------------------------------

// The cross product of one item list per dimension (lists[d] with counts[d] entries), the last
// dimension varying fastest. values (and flags, when given; 1 missing, 0 present) receive the cells
// in that order. 5000 for an empty product, for a product of 32768 / dimensions cells or more, or
// for a capacity below it; 5614 for a plain read (no time-series view) of more than 8096 cells;
// 5600 for an item outside its dimension's slots or a period number outside the series.
[[nodiscard]] Status GOrbis_ReadCells(TableHandle handle, const GTsCalc* settings, const std::int32_t* const* lists,
                                      const std::int32_t* counts, double* values, std::uint8_t* flags,
                                      std::int32_t capacity);
// count cells listed one by one: cell i is (items[0][i], items[1][i], ...). No limit on the count.
[[nodiscard]] Status GOrbis_ReadCellsAt(TableHandle handle, const GTsCalc* settings, std::int32_t count,
                                        const std::int32_t* const* items, double* values, std::uint8_t* flags);

// --- Time-series facts ----------------------------------------------------------------------

// Whether the last dimension is a time series.
[[nodiscard]] Status GOrbis_HasTimeSeries(TableHandle handle, bool* has);
// The periods a year of the series. 5592 without a time-series dimension; 5000 for a stored value
// other than 1, 2, 4, 12, 52, 365.
[[nodiscard]] Status GOrbis_GetPeriodicity(TableHandle handle, std::int32_t* periodicity);
[[nodiscard]] Status GOrbis_GetTimeSeriesPeriodicity(TableHandle handle, std::int32_t* periodicity);
// Stores the periodicity without converting the items. 5592 without a time-series dimension; 6077
// for a value other than 1, 2, 4, 12, 52, 365.
[[nodiscard]] Status GOrbis_SetPeriodicity(TableHandle handle, std::int32_t periodicity);
// The first and last dates of the series (day numbers). 5592 without a time-series dimension; 5000
// while the series has no date.
[[nodiscard]] Status GOrbis_GetFirstDate(TableHandle handle, std::int32_t* day);
[[nodiscard]] Status GOrbis_GetLastDate(TableHandle handle, std::int32_t* day);
// The month (1 to 12) that begins the table's fiscal year; stored as given.
[[nodiscard]] Status GOrbis_GetFiscalStartMonth(TableHandle handle, std::int32_t* month);
[[nodiscard]] Status GOrbis_SetFiscalStartMonth(TableHandle handle, std::int32_t month);
