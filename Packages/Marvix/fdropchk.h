// Size checks made before a builder field's code file is read to set up the dimension dropped for
// it: a code file whose codes would make the table being defined too big for memory, or for the
// engine's 32-bit cell numbers, is not consulted (the dimension then starts as a plain one).
//
// Products are taken in full: a product that does not fit 64 bits stays at the largest value
// rather than wrapping round to a small one.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Orbis/orbis.h"

inline constexpr TextId GMARVIX_TEXT_CANNOT_OPEN_FILE{51};  // the file %s could not be opened
// A table whose item slots multiply to at most this passes the check of other definitions at once.
inline constexpr std::uint64_t GMARVIX_SMALL_TABLE_SLOTS = 16383;
inline constexpr std::uint64_t GMARVIX_MAX_TABLE_CELLS = 2147483647;
// The bytes a code table's cell needs when it is read.
inline constexpr std::uint64_t GMARVIX_CODE_CELL_BYTES = 24;

// The products over all the table's dimensions of the allocated item slots and of the items in
// use (1 for a table without dimensions). Either out may be null.
[[nodiscard]] Status GMarvix_GetTableSizeProducts(TableHandle table, std::uint64_t* slots, std::uint64_t* items);

// The code lines of a code file, read as logical lines (leading blanks skipped, comment lines
// dropped, continued lines joined): in a code list (dimensionDefinition false) every line, in a
// dimension definition file only the lines under a [SERIES] header (section names are known
// without regard to case among OPTIONS, EXTRAFIELDS, SERIES, GROUPS and NOTES; a line under any
// other header does not count). The reader's failures (6242 a missing file, 6782 a line too long).
[[nodiscard]] Status GMarvix_CountCodeLines(const std::string& path, bool dimensionDefinition, std::int32_t* count);

// For an extract definition: whether the memory the code file's table needs for every cell of the
// table being defined (24 bytes times its item slots, times the item slots of viewTable) is below
// the memory still available. An empty path counts as a code table of one slot. A code file that
// does not open as a table gives 5000 with text 51 naming it.
[[nodiscard]] Status GMarvix_HasMemoryForCodeTable(TableHandle viewTable, const std::string& codeFile, bool* fits);

// For other definitions: whether the item slots of viewTable times the code count of the code
// file stay within 2,147,483,647 cells (at most 16,383 slots pass without looking at the file).
// The code count is the allocated item slots of a dimension file's dimension, or the code lines of
// a dimension definition file or a CSV code list; 5000 for a file of another kind.
[[nodiscard]] Status GMarvix_CodeTableSizeFits(TableHandle viewTable, const std::string& codeFile, bool* fits);
