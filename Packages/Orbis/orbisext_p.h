// The engine's inside of extract tables: the context check behind 5645 and the cursor makers.
#pragma once

#include "Orbis/orbisext.h"

struct TableContext;

// The table's context; 5645 when it is no extract.
[[nodiscard]] Status GOrbis_GetExtractContext(TableHandle table, TableContext** ctx);
// Make the cursor when there is none and rewind it; a cursor that fails to rewind is deleted.
[[nodiscard]] Status GOrbis_OpenCodedBuffer(TableContext* ctx);
[[nodiscard]] Status GOrbis_OpenNumericBuffer(TableContext* ctx);
// The code cursor, and the number cursor of a numeric extract.
[[nodiscard]] Status GOrbis_OpenExtractBuffers(TableContext* ctx);
// Whether a number read back is a missing one: below the low limit less 0.00001 (the bound).
inline double GOrbis_ExtractMissingBound(const ExtractInfo& info) { return info.lowLimit - 0.00001; }
inline bool GOrbis_IsBelowExtractLimit(const ExtractInfo& info, double value) {
  return value < GOrbis_ExtractMissingBound(info);
}
