// The engine's own field operations: fields named by their internal index (their position in the
// dimension's Field Dir, the engine's own fields included), on a TableContext. The public calls of
// Orbis/orbisfld.h check handle, dimension, field and item and then call these; the engine's own steps
// call them directly and have checked what they pass.
//
// Blocks. A field's values lie in blocks of 2^s item slots (s its block shift), one record-file
// component each, reached through the field's block directory (GOrbis_OpenFieldBlocks). Every
// operation here checks the shape of each block it reads against the field's type and the slots
// the block must cover, and gives 5000 for a block that does not fit: a damaged file never makes
// it read or write outside a block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Nodex/nodex.h"
#include "Orbis/orbisfld.h"

struct TableContext;
class TimeSeriesConverter;

// --- Blocks ----------------------------------------------------------------------------------------

// An open field: its block directory and what its record says of its blocks.
struct OrbisFieldBlocks {
  NodexComponent directory;
  std::uint8_t type = 0;        // the type byte
  std::int32_t shift = 0;       // blocks of 2^shift slots
  std::int32_t count = 0;       // blocks in the directory
  std::int32_t slots = 0;       // the dimension's item slots the blocks cover
  // The slots block k must hold: 2^shift, less for a last block of a smaller allocation.
  std::int32_t EntriesOf(std::int32_t k) const;
};
// Opens the field's blocks (GOrbis_OpenFieldBlocks). 5000 for a type outside the type table.
[[nodiscard]] Status GOrbis_LoadFieldBlocks(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                            OrbisFieldBlocks* blocks);
// Reads block k and checks that it is a block of the field's type holding at least the entries
// the block must cover (5000 otherwise).
[[nodiscard]] Status GOrbis_ReadCheckedBlock(const TableContext* ctx, std::int32_t dimension,
                                             const OrbisFieldBlocks& blocks, std::int32_t k, NodexComponent* out);
// Block k as GOrbis_ReadCheckedBlock checks it, for reading in place: *view stays valid until the
// next call into the record layer.
[[nodiscard]] Status GOrbis_ViewCheckedBlock(const TableContext* ctx, std::int32_t dimension,
                                             const OrbisFieldBlocks& blocks, std::int32_t k,
                                             const NodexComponent** view);
// A new block of the type for entries slots, every value empty: e empty strings, zeros, false,
// free code or date records. 5000 for a type outside the type table.
[[nodiscard]] Status GOrbis_MakeEmptyFieldBlock(std::uint8_t type, std::int32_t entries, NodexComponent* out);

// --- The Field Dir ---------------------------------------------------------------------------------

// Records of the Field Dir, the engine's own fields included.
[[nodiscard]] Status GOrbis_GetFieldRecordCount(const TableContext* ctx, std::int32_t dimension,
                                                std::int32_t* count);
// User fields, field 0 included.
[[nodiscard]] Status GOrbis_GetFieldCountCore(const TableContext* ctx, std::int32_t dimension, std::int32_t* count);
// The type byte of the field (5615 for an index outside the records).
[[nodiscard]] Status GOrbis_GetFieldTypeCore(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                             std::int32_t* type);
[[nodiscard]] Status GOrbis_IsFieldLabelCore(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                             bool* flag);
// Sets the field's whole flags word to 0 (a label field, not hidden, not the band field,
// alignment 0) and writes the Field Dir.
[[nodiscard]] Status GOrbis_ClearFieldFlags(TableContext* ctx, std::int32_t dimension, std::int32_t index);
// Adds a field of the type word (plus ORBIS_FIELD_ENGINE_BIT with engineField, ORBIS_FIELD_KEY_BIT
// with keyField), tied to language, with blocks of empty values for every item slot, and gives its
// internal index. 5623 name in use; 5595 name above 16 characters; 5000 an empty name or one with a
// zero byte; 5624 a code or date field in a dimension that has fields, or a type outside the type
// table. A failure leaves the Field Dir in memory and on file as it was (blocks already appended
// stay as unused components).
[[nodiscard]] Status GOrbis_AddFieldCore(TableContext* ctx, std::int32_t dimension, std::string_view name,
                                         std::uint16_t typeWord, LanguageNumber language, bool engineField,
                                         bool keyField, std::int32_t* index);
// Deletes the field: its blocks and block directory become empty components, its record leaves
// the Field Dir, and every reference to the dimension's fields (default label field, map links,
// the language rows' label and item-notes fields) follows: the deleted field's references become
// 0, those above it one lower. 5626 for field 0.
[[nodiscard]] Status GOrbis_DeleteFieldCore(TableContext* ctx, std::int32_t dimension, std::int32_t index);
// In every language row of the dimension, the label field and the item-notes field equal to the
// deleted index become 0 and those above it one lower; the rows are written back when one changed.
// Nothing for a table without languages.
[[nodiscard]] Status GOrbis_RenumberLanguageFieldRefs(TableContext* ctx, std::int32_t dimension,
                                                      std::int32_t deletedIndex);
// The field that holds the item notes of the language: "_Description" in a table without
// languages, else the field the language's row names. index -1 and found false when none.
[[nodiscard]] Status GOrbis_FindNotesField(const TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                           std::int32_t* index, bool* found);

// --- Values --------------------------------------------------------------------------------------

// The values of items[0 .. count - 1] of one field as texts: out is resized to count, each text at
// most stride - 1 characters (a text value is cut; a number that does not fit gives 5616; a date
// label that does not fit 5000). Boolean values read as the texts 5830 and 5829 in language; dates
// as period labels at the periodicity and start month in language. Each block is read once. The
// items must be item slots of the dimension (5600 outside them).
[[nodiscard]] Status GOrbis_GetItemFieldTexts(const TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                              std::int32_t periodicity, std::int32_t startMonth, std::int32_t index,
                                              const std::int32_t* items, std::int32_t count,
                                              std::vector<std::string>* out, std::int32_t stride);
// Stores a value given as text in an item in use (the rules of GOrbis_SetItemFieldText). A write
// to field 0 drops the dimension's code index.
[[nodiscard]] Status GOrbis_SetItemFieldTextCore(TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                                 std::int32_t item, std::string_view text);
[[nodiscard]] Status GOrbis_SetItemFieldIntCore(TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                                std::int32_t item, std::int32_t value);
// The walk of GOrbis_ForEachFieldValue over the field's values of every item in use.
[[nodiscard]] Status GOrbis_ForEachFieldValueCore(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                                  OrbisFieldValueVisitor visitor, void* user, bool* stop);
// The walk over a short or long field (5624 other types) that may change values: the visitor gets
// each item in use with its value as a 32-bit integer and may change it; changed values are
// stored (a short field keeps the low 16 bits), each block once after its last item. A set *stop
// keeps the changes made so far; a failing visitor ends the walk with its status.
using OrbisIntegerValueVisitor = Status (*)(std::int32_t item, std::int32_t* value, void* user, bool* stop);
[[nodiscard]] Status GOrbis_UpdateIntegerFieldValues(TableContext* ctx, std::int32_t dimension, std::int32_t index,
                                                     OrbisIntegerValueVisitor visitor, void* user, bool* stop);
// The item order of GOrbis_GetSortOrder with the given converter (none: the stored items).
[[nodiscard]] Status GOrbis_GetSortOrderCore(const TableContext* ctx, std::int32_t dimension,
                                             const TimeSeriesConverter* converter, std::int32_t* count,
                                             std::vector<std::int32_t>* positions, std::vector<std::int32_t>* order);

// --- Decimals ------------------------------------------------------------------------------------

// The "_Decimals" field of the table: the first dimension that has a field of exactly that name,
// its internal index and the table's context. found false (dimension and index -1) when none.
[[nodiscard]] Status GOrbis_FindDecimalsFieldCore(TableHandle handle, bool* found, std::int32_t* dimension,
                                                  std::int32_t* index, TableContext** ctx);
