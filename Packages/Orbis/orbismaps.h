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

// --- Fields of a geographic dimension --------------------------------------------------------------
// A map link stores its link field by the field's position in the dimension's Field Dir (the
// engine's own fields counted), not by its user field number; these calls take that position.

// The Field Dir position of a user field: 0 for field 0; 5611 when there is no such user field.
[[nodiscard]] Status GOrbis_GetContextFieldPosition(const TableContext* ctx, std::int32_t dimension,
                                                    std::int32_t userField, std::int32_t* position);
// The user field number at a Field Dir position: 5615 for an engine field or a position outside the
// Field Dir.
[[nodiscard]] Status GOrbis_GetContextUserField(const TableContext* ctx, std::int32_t dimension,
                                                std::int32_t position, std::int32_t* userField);
// The type (ORBIS_FIELD_*) of the field at the position: 5615 outside the Field Dir.
[[nodiscard]] Status GOrbis_GetContextFieldType(const TableContext* ctx, std::int32_t dimension,
                                                std::int32_t position, std::int32_t* type);
// The item's value of the field at the position as a text in the language, at most stride - 1
// characters (a longer text is cut; a number that does not fit gives 5616); 5600 outside the
// dimension's item slots.
[[nodiscard]] Status GOrbis_GetContextItemFieldText(const TableContext* ctx, std::int32_t dimension,
                                                    LanguageNumber language, std::int32_t position,
                                                    std::int32_t item, std::string* out, std::int32_t stride);

// The item's map index, kept in the engine's field "_MapIndex" of the dimension. found false and
// nothing read or written when the dimension has no such field.
[[nodiscard]] Status GOrbis_HasMapIndexField(const TableContext* ctx, std::int32_t dimension, bool* found);
// Adds "_MapIndex" (a short engine field, every item 0) when the dimension lacks it.
[[nodiscard]] Status GOrbis_AddMapIndexField(TableContext* ctx, std::int32_t dimension);
// Reads the item's map index: 5000 when the field is neither short nor long or its block does not
// hold the item.
[[nodiscard]] Status GOrbis_GetContextItemMapIndex(const TableContext* ctx, std::int32_t dimension,
                                                   std::int32_t item, std::int32_t* mapIndex, bool* found);
// Stores the item's map index: 5000 for a value outside -32768..32767 (when the field exists).
[[nodiscard]] Status GOrbis_SetContextItemMapIndex(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                                   std::int32_t mapIndex, bool* found);
