// What the maps library's objects need of an open table, and the hooks through which the engine
// keeps a table's own maps in step with item and dimension changes. The table context stays
// opaque: it is reached through the calls below and is valid only until the table is released
// (never keep one past a call that may close the table).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Log/status.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"

struct TableContext;

// The per-table holder of the map model's collections (one map collection per dimension). The
// map model derives its holder from this and makes it through its hooks (GOrbisMapHooks); the
// context releases it when it is destroyed.
class OrbisMapHolder {
 public:
  virtual ~OrbisMapHolder() = default;
};

// The map model registers these so that the engine keeps the cached map collections in step with
// item and dimension changes. Without hooks nothing is cached and the engine's calls into them
// do nothing.
class GOrbisMapHooks {
 public:
  virtual ~GOrbisMapHooks() = default;
  // Makes the table's holder of map collections.
  [[nodiscard]] virtual Status MakeHolder(TableContext* ctx, std::unique_ptr<OrbisMapHolder>* out) = 0;
  // A geographic dimension's item is being deleted: drop its map entries.
  [[nodiscard]] virtual Status RemoveItemMaps(TableContext* ctx, std::int32_t dimension, std::int32_t item) = 0;
  // A dimension is being inserted (following ones move up) or deleted (its maps go, 5602 when
  // still in use; following ones move down).
  [[nodiscard]] virtual Status ShiftDimensionMaps(TableContext* ctx, std::int32_t dimension, bool insert) = 0;
};
// Registers the hooks (null: none). The caller keeps them alive while registered.
void GOrbis_SetMapHooks(GOrbisMapHooks* hooks);
GOrbisMapHooks* GOrbis_GetMapHooks();
// The table's holder of map collections, made through the hooks on first use; null without hooks.
[[nodiscard]] Status GOrbis_GetMapHolder(TableContext* ctx, OrbisMapHolder** out);
// Whether the table has made its holder yet.
bool GOrbis_HasMapHolder(const TableContext* ctx);

// The context of an open table: 5000 when the handle is not below 32 or its slot is empty; then
// 5634 unless 0 <= dimension < dimension count; then 5600 unless the item is in use.
[[nodiscard]] Status GOrbis_GetContext(TableHandle handle, TableContext** out);
[[nodiscard]] Status GOrbis_GetContextForDimension(TableHandle handle, std::int32_t dimension, TableContext** out);
[[nodiscard]] Status GOrbis_GetContextForItem(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                              TableContext** out);
// 5634 unless 0 <= dimension < the context's dimension count.
[[nodiscard]] Status GOrbis_CheckDimension(const TableContext* ctx, std::int32_t dimension);
// 5593 when the table is read-only or locked.
[[nodiscard]] Status GOrbis_CheckWritable(const TableContext* ctx);
// Makes a dimension of another type (as GOrbis_SetDimensionType on the table's handle).
[[nodiscard]] Status GOrbis_ChangeDimensionType(TableContext* ctx, std::int32_t dimension, std::int32_t type,
                                                std::int32_t periodicity);

// The table's record file, its path, its file type (ORBIS_FILE_*) and current language.
NodexHandle GOrbis_GetContextFile(const TableContext* ctx);
const std::string& GOrbis_GetContextPath(const TableContext* ctx);
std::int32_t GOrbis_GetContextFileType(const TableContext* ctx);
LanguageNumber GOrbis_GetContextLanguage(const TableContext* ctx);
// Whether the table is open for reading only, or locked.
bool GOrbis_IsContextReadOnly(const TableContext* ctx);
// The dimension's type (ORBIS_DIM_*); 5634 for a dimension the table does not have.
[[nodiscard]] Status GOrbis_GetContextDimensionType(const TableContext* ctx, std::int32_t dimension,
                                                    std::int32_t* type);
// Whether the slot holds an item in use (false outside the dimension or its slots).
bool GOrbis_IsContextItemInUse(const TableContext* ctx, std::int32_t dimension, std::int32_t item);
