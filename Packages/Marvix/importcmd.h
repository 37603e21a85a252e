// The import command of a dimension window: fills the window's dimension from a comma-separated
// text file chosen in an open dialog (Export/import.h does the work). The first line names the
// fields; the code column finds the items, matched case-sensitively; rows whose code no item has
// are left out. A bad line changes nothing.
#pragma once

#include <cstdint>

#include "Log/status.h"
#include "Resid/resid.h"

class GViewModel;

inline constexpr TextId TEXT_IMPORT_TITLE{919};
inline constexpr TextId TEXT_IMPORT_WRONG_KIND{536};  // "%s cannot be imported ..."

// Whether a dimension window can import into its dimension: a writable table whose dimension is
// not a time-series dimension.
[[nodiscard]] Status GMarvix_CanImportItems(GViewModel* vm, std::int32_t dimension, bool* enable);
// The command: 0 when items were imported, 2 when the user cancelled or the file was refused (the
// refusal was shown).
[[nodiscard]] Status GMarvix_ImportItems(GViewModel* vm, std::int32_t dimension);
