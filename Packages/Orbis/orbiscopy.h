// Copying a dimension of one open table into a dimension of another open table (or of the same
// table).
//
// The target dimension takes the source dimension whole: its directory values, its field
// directory, its whole dimension subfile (codes, fields, groups, notes), its per-language records
// fitted to the target's languages and its stored-view record. The target's other dimensions and
// its cells are not touched: the cells are not re-addressed, so the copy is meant for tables whose
// cells are written afterwards (an empty dimension of a table without data).
//
// A copy that fails leaves the target dimension as it was: the target's subfile, its state and
// its stored-view record are put back. Both tables stay open; the target's changes reach its file
// at its next save.
#pragma once

#include <cstdint>

#include "Log/handles.h"
#include "Log/status.h"

// Replaces the target's dimension targetDimension by a copy of the source's sourceDimension.
// 5000 a bad handle, 5634 a dimension that does not exist, 5593 a read-only target, 5622 (pending
// text 5590) when the target's cell addresses would need more than 31 bits, 5590 more items than
// a short-Id target holds; the failures of the record file. The last argument is not used.
[[nodiscard]] Status GOrbis_CopyDimension(TableHandle source, std::int32_t sourceDimension, TableHandle target,
                                          std::int32_t targetDimension, std::int32_t unused = 0);
