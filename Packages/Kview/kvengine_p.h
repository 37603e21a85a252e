// TEMPORARY ADAPTER. Engine calls the view model needs whose engine modules (stored view,
// languages, table-level entry points, item order, notes) have not landed yet. Each answers what
// a table without that module holds: the default stored view (kept in the table's context while it
// is open, not yet written to the file), no languages, no notes, the item order as stored. When
// the engine offers a call, its function here becomes a one-line forwarder or is deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

// 2 read-only, 4 open for writing.
[[nodiscard]] Status KvEngine_GetAccessMode(TableHandle table, std::int32_t* mode);
[[nodiscard]] Status KvEngine_GetFileType(TableHandle table, std::int32_t* type);
[[nodiscard]] Status KvEngine_GetTablePath(TableHandle table, std::string* path);
[[nodiscard]] Status KvEngine_IsHandleOpen(TableHandle table, bool* open);
// The table's languages in Language Table order; empty for a table without languages.
[[nodiscard]] Status KvEngine_GetLanguages(TableHandle table, std::vector<LanguageNumber>* languages);
[[nodiscard]] Status KvEngine_GetDefaultDecimals(TableHandle table, std::int32_t* decimals);
[[nodiscard]] Status KvEngine_SetDefaultDecimals(TableHandle table, std::int32_t decimals);

// The stored view.
struct KvStoredTs {
  std::int32_t kind = 0;
  std::int32_t base = 0;
  std::int32_t periodicity = 0;
  std::int32_t startMonth = 1;
  std::int32_t span = 0;
};
[[nodiscard]] Status KvEngine_GetViewLanguage(TableHandle table, LanguageNumber* language);
[[nodiscard]] Status KvEngine_SetViewLanguage(TableHandle table, LanguageNumber language);
[[nodiscard]] Status KvEngine_GetViewTs(TableHandle table, KvStoredTs* ts);
[[nodiscard]] Status KvEngine_SetViewTs(TableHandle table, const KvStoredTs& ts);
[[nodiscard]] Status KvEngine_GetViewCellWidth(TableHandle table, std::int32_t* width);
[[nodiscard]] Status KvEngine_SetViewCellWidth(TableHandle table, std::int32_t width);
// kind 0 the header width, 2 the page-box width (5656 otherwise).
[[nodiscard]] Status KvEngine_GetViewDimSetting(TableHandle table, std::int32_t dimension, std::int32_t kind,
                                                std::int32_t* width, bool* fit);
[[nodiscard]] Status KvEngine_SetViewDimSetting(TableHandle table, std::int32_t dimension, std::int32_t kind,
                                                std::int32_t width);
[[nodiscard]] Status KvEngine_GetViewCurrentItem(TableHandle table, std::int32_t dimension, std::int32_t* item);
[[nodiscard]] Status KvEngine_SetViewCurrentItem(TableHandle table, std::int32_t dimension, std::int32_t item);
[[nodiscard]] Status KvEngine_GetViewAxes(TableHandle table, std::vector<std::int32_t>* columns,
                                          std::vector<std::int32_t>* rows, std::vector<std::int32_t>* others);
[[nodiscard]] Status KvEngine_SetViewAxes(TableHandle table, const std::vector<std::int32_t>& columns,
                                          const std::vector<std::int32_t>& rows,
                                          const std::vector<std::int32_t>& others);
[[nodiscard]] Status KvEngine_IsViewItemShown(TableHandle table, std::int32_t dimension, std::int32_t item,
                                              bool* shown);
[[nodiscard]] Status KvEngine_SetViewItemShown(TableHandle table, std::int32_t dimension, std::int32_t item,
                                               bool shown);
[[nodiscard]] Status KvEngine_SetViewAllItemsShown(TableHandle table, std::int32_t dimension, bool shown);
// The label field of the language (a user field number).
[[nodiscard]] Status KvEngine_GetLabelField(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                            std::int32_t* field);
[[nodiscard]] Status KvEngine_SetLabelField(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                            std::int32_t field);

// Item order: writes the order (entries complemented for hidden items count as their item);
// reordered tells whether item indexes changed.
[[nodiscard]] Status KvEngine_SetItemOrder(TableHandle table, std::int32_t dimension,
                                           const std::vector<std::int32_t>& order, std::int32_t count,
                                           bool* reordered);
// Notes of an item in a language.
[[nodiscard]] Status KvEngine_GetItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                          std::int32_t item, std::string* text);
[[nodiscard]] Status KvEngine_HasItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                          std::int32_t item, bool* has);
[[nodiscard]] Status KvEngine_SetItemNote(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                          std::int32_t item, std::string_view text);

// Item groups, through the engine's group calls (Group/group.h) until the engine offers them.
[[nodiscard]] Status KvEngine_GetGroupInfo(TableHandle table, std::int32_t dimension, std::int32_t item,
                                           bool* isGroup, std::int32_t* kind, std::int32_t* count);
[[nodiscard]] Status KvEngine_GetGroupMembers(TableHandle table, std::int32_t dimension, std::int32_t item,
                                              std::vector<std::int32_t>* members, std::int32_t* count);
