// The stored view inside the engine: the default view, and the calls that keep it in step with
// changes of dimensions, items and languages (the others are in Orbis/orbisctx_p.h).
#pragma once

#include <cstdint>

#include "Lang/lang.h"
#include "Log/status.h"

struct TableContext;

// Language, widths, time-series settings, every dimension's record and the axes back to the
// defaults.
[[nodiscard]] Status GOrbis_SetDefaultView(TableContext* ctx);
// Last dimension on the columns, the one before on the rows, the others on the other axis.
[[nodiscard]] Status GOrbis_ResetViewAxes(TableContext* ctx);
// The record of a dimension copied from another table's (reset when that one is structure-only);
// nothing on a table of another file type than 0.
[[nodiscard]] Status GOrbis_CopyViewDimension(TableContext* ctx, std::int32_t dimension, const TableContext* source,
                                              std::int32_t sourceDimension);
// A language was added: a view without language takes it.
[[nodiscard]] Status GOrbis_SetViewLanguageIfUnset(TableContext* ctx, LanguageNumber language);
// A language was removed: a view in it takes the first listed language (0 when none).
[[nodiscard]] Status GOrbis_DropViewLanguage(TableContext* ctx, LanguageNumber language);
// Whether a slot is hidden in the stored view (false past the bits).
bool GOrbis_IsSlotHidden(const TableContext* ctx, std::int32_t dimension, std::int32_t slot);
// Shows a slot (a purged or moved item).
void GOrbis_ShowSlot(TableContext* ctx, std::int32_t dimension, std::int32_t slot);
