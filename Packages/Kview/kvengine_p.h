// Engine calls as the view model uses them: small helpers over the engine's public calls (the file
// type, the path and the open test of a handle, the list of a table's languages, the stored view's
// five time-series settings at once, an item's note read whole, the item order written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

// 0 an ordinary table, 1 a structure-only file; the path; whether the handle names an open table.
[[nodiscard]] Status KvEngine_GetFileType(TableHandle table, std::int32_t* type);
[[nodiscard]] Status KvEngine_GetTablePath(TableHandle table, std::string* path);
[[nodiscard]] Status KvEngine_IsHandleOpen(TableHandle table, bool* open);
// The table's languages in Language Table order; empty for a table without languages.
[[nodiscard]] Status KvEngine_GetLanguages(TableHandle table, std::vector<LanguageNumber>* languages);
[[nodiscard]] Status KvEngine_SetDefaultDecimals(TableHandle table, std::int32_t decimals);

// The stored view.
struct KvStoredTs {
  std::int32_t kind = 0;
  std::int32_t base = 0;
  std::int32_t periodicity = 0;
  std::int32_t startMonth = 1;
  std::int32_t span = 0;
};
[[nodiscard]] Status KvEngine_GetViewTs(TableHandle table, KvStoredTs* ts);
[[nodiscard]] Status KvEngine_SetViewTs(TableHandle table, const KvStoredTs& ts);
// kind 0 the header width, 2 the page-box width (5656 otherwise).
// The label field of the language (a user field number).

// Writes the first count entries of the order (hidden items as complements) into the table.
// With askPhysical on a table without data the engine may move the items themselves; reordered then
// tells so, and order receives the table's new order.
[[nodiscard]] Status KvEngine_SetItemOrder(TableHandle table, std::int32_t dimension, std::vector<std::int32_t>* order,
                                           std::int32_t count, bool askPhysical, bool* reordered);
// Notes of an item in a language.
[[nodiscard]] Status KvEngine_GetItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                          std::int32_t item, std::string* text);

