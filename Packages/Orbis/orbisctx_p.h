// The engine's inside: the TableContext of an open table, the slot table that TableHandles name,
// the entry checks every engine operation starts with, and the shared operations of the table
// engine (field blocks, field lookup, codes, the single-cell write cache, saving and releasing).
//
// Ownership. The slot table owns its contexts. A context is made by GOrbis_AllocateHandle (create
// and open), shared by every open of the same file (openCount), and destroyed by the release that
// brings openCount to 0, which empties its slot. Pointers to a context obtained through
// GOrbis_GetContext and its variants stay valid only until the table is released; never keep one
// across a call that may close the table.
//
// Marks. Setters change the context and mark what must reach the file: dimensionDirChanged,
// tableInfoChanged, languagesChanged, fieldDirsChanged and the stored view's own mark. Saving
// (GOrbis_SaveTable) writes only what is marked and clears each mark once its part is written.
// Every change to a table first checks readOnly (5593).
//
// Arrays per dimension hold ORBIS_MAX_DIMENSIONS entries; entries at and past dimensionCount are
// in their reset state (GOrbis_FreeDimensionState).
//
// One thread; nothing here takes a lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Bbtree/bbtree.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Log/status.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"
#include "bitvec.h"
#include "memarr.h"

class TimeSeriesConverter;  // the cached view of the time series at another periodicity
class OrbisExtractBuffer;   // the record buffers of an open extract

// One record of a dimension's Field Dir (34 bytes on file).
struct OrbisFieldDef {
  std::string name;              // 1 to 16 characters
  std::uint16_t typeWord = 0;    // low byte the FieldType; ORBIS_FIELD_KEY_BIT, ORBIS_FIELD_ENGINE_BIT
  std::uint16_t blockShift = 0;  // blocks of 2^blockShift items
  std::uint16_t language = 0;    // LanguageNumber the field belongs to, 0 none
  std::uint16_t reserved = 0;
  std::int32_t blockDirectory = 0;  // component of the block directory in the dimension subfile
  std::uint16_t width = 0;          // cWidth; 0 = the type's default
  std::uint16_t flags = 0;          // alignment in the low byte; ORBIS_FIELDFLAG_*
};

// One record of the Language Table.
struct OrbisLanguageRecord {
  LanguageNumber language = 0;
  std::int32_t idComponent = 0;        // subfile 0
  std::int32_t notesComponent = 0;     // subfile 0; 0 none
  std::int32_t keywordsComponent = 0;  // subfile 0; 0 none
};

// The state of one dimension of an open table.
struct OrbisDimensionState {
  std::int32_t itemCount = 0;      // slots in use (Dimension Directory)
  std::int32_t deletedCount = 0;   // slots deleted and waiting for the purge (not stored)
  std::int32_t type = 0;           // ORBIS_DIM_CODE, ORBIS_DIM_GEOGRAPHIC, ORBIS_DIM_TIME_SERIES
  std::int32_t allocationShift = -1;  // slots = 2^shift; -1 marks a removed dimension
  std::int32_t itemSlots = 0;
  std::int32_t flags = 0;          // the caller's flags word; the directory keeps the low 16 bits
  std::string name;                // at most 16 characters (current language)
  std::string description;         // at most 50 characters (current language)
  std::int32_t notesComponent = 0; // in the dimension subfile; 0 none (current language)
  std::int32_t labelField = 0;     // internal index of the default label field
  std::int32_t extInfoComponent = 0;  // Extended Dimension Info records (tables with languages)
  // One byte per item slot (ORBIS_ITEM_*); empty while none are built.
  std::vector<std::uint8_t> itemFlags;
  // No slot below it is free: where the search for a free slot starts. Whatever replaces the flags
  // sets it to 0 (always true); an add moves it past the slot it took.
  std::int32_t freeSlotsFrom = 0;
  // The Dimension Field Dir; fields.size() is the field count, system fields included.
  std::vector<OrbisFieldDef> fields;
  // The code index, built on demand; null while not built.
  std::unique_ptr<BBTree> codeIndex;
};

// One dimension's record of the stored view.
struct OrbisViewDimension {
  std::int32_t currentItem = 0;
  std::int32_t pageBoxWidth = 90;
  bool pageBoxFit = true;
  std::int32_t headerWidth = 115;
  bool headerFit = true;
  std::unique_ptr<BitVector> hidden;  // one bit per item slot, set = hidden
};

// The stored view: the table's default view, kept in the context while the table is open.
struct OrbisStoredView {
  std::int32_t language = 0;
  std::int32_t cellWidth = 100;
  std::array<OrbisViewDimension, ORBIS_MAX_DIMENSIONS> dimensions;
  MemArray<std::int32_t> columns;  // axis 1
  MemArray<std::int32_t> rows;     // axis 0
  MemArray<std::int32_t> others;   // axis 2
  std::int32_t tsKind = 0;
  std::int32_t tsBase = 0;
  std::int32_t tsPeriodicity = 0;
  std::int32_t tsStartMonth = 1;
  std::int32_t tsSpan = 0;
  bool changed = false;  // must be written at the next save
};

// The single-cell write cache of a table.
struct OrbisCellCache {
  bool active = false;
  std::int32_t capacity = 0;  // entries
  std::int32_t pending = 0;
  std::int32_t mode = 0;      // the write mode of the pending entries (1 add, 2 store)
  std::vector<std::int32_t> addresses;
  std::vector<std::uint8_t> missing;
  std::vector<double> values;
};

// The map model's holder and hooks (OrbisMapHolder, GOrbisMapHooks) are in Orbis/orbismaps.h.

// Raises the engine's change stamp (GOrbis_GetChangeStamp). Called at the gate of every change
// (GOrbis_CheckWritable), at every field block or Field Dir written, when a context is made (a
// table handle can name another table after a close) and after every progress report (the report
// may let windows read while a change is under way).
void GOrbis_NoteChange();

struct TableContext {
  TableContext();
  ~TableContext();
  TableContext(const TableContext&) = delete;
  TableContext& operator=(const TableContext&) = delete;

  NodexHandle file = NODEX_NO_FILE;
  TableHandle slot = ORBIS_NO_TABLE;
  bool readOnly = false;            // open for reading only, or locked
  bool openedReadOnly = false;      // the file itself is open for reading only
  std::int32_t dimensionCount = 0;
  std::int32_t firstDate = ORBIS_NO_FIRST_DATE;  // JulianDay of the time-series items
  std::int32_t lastDate = 0;
  std::int32_t missingSetting = 0;  // 0 none, 1 kept, 3 zero is missing unless marked
  std::int32_t defaultDecimals = 0;
  std::int32_t firstDimensionSubfile = ORBIS_FIRST_DIMENSION_SUBFILE;
  std::string path;                 // as opened or created
  std::string category;             // cached texts of the current language
  std::string author;
  std::array<OrbisDimensionState, ORBIS_MAX_DIMENSIONS> dims;
  std::array<std::shared_ptr<TimeSeriesConverter>, 3> converters;
  std::int32_t tableFlags = 0;      // ORBIS_TABLEFLAG_*
  std::int32_t missingInCalculations = 1;  // option of the open table, not stored
  LanguageNumber currentLanguage = 0;      // 0 without languages
  bool directoryTextsFlag = false;  // saving writes the texts into the Dimension Directory too
  OrbisCellCache cellCache;
  bool languagesChanged = false;
  std::int32_t openCount = 0;
  std::int32_t fileType = 0;        // ORBIS_FILE_TABLE or ORBIS_FILE_STRUCTURE_ONLY
  std::int32_t languageTableComponent = 0;
  std::int32_t extDimArrayComponent = 0;
  std::vector<OrbisLanguageRecord> languages;  // in Language Table order; empty without
  bool longId = false;              // Id components in the long form
  bool fieldDirsChanged = false;
  std::int32_t fiscalMonth = 1;     // 1 to 12
  std::int32_t periodicity = 0;
  bool dimensionDirChanged = false;
  bool tableInfoChanged = false;
  std::unique_ptr<OrbisMapHolder> maps;
  ExtractInfo extractInfo;
  std::shared_ptr<OrbisExtractBuffer> extractCodes;
  std::shared_ptr<OrbisExtractBuffer> extractNumbers;
  OrbisStoredView view;
  // Table Information fields the engine keeps as they were read.
  std::int32_t viewPeriodicityStored = 0;
  std::int32_t viewStartMonthStored = 0;  // 0 to 11 as stored
  // The Dimension Directory's record width as read (78 or 82); 0 for a new table.
  std::int32_t dimensionDirWidth = 0;
  // GOrbis_CommitChanges committed the file of this open: GOrbis_RollBackChanges may go back.
  bool hasCommitPoint = false;

  std::int32_t LanguageCount() const { return static_cast<std::int32_t>(languages.size()); }
  int DimensionSubfile(std::int32_t dimension) const { return firstDimensionSubfile + dimension; }
};

// --- Slots and entry checks ------------------------------------------------------------------

// A new context in the lowest empty slot, its slot field set. 5618 when all 32 are in use;
// 5001 when it cannot be made. 5007 while the engine is stopped.
[[nodiscard]] Status GOrbis_AllocateHandle(TableContext** out, TableHandle* slot);
// Empties the slot and destroys its context (no file work).
void GOrbis_FreeHandle(TableHandle slot);
// 5000 when the handle is not below 32 or its slot is empty.
[[nodiscard]] Status GOrbis_GetContext(TableHandle handle, TableContext** out);
// Then 5634 unless 0 <= dimension < dimension count.
[[nodiscard]] Status GOrbis_GetContextForDimension(TableHandle handle, std::int32_t dimension, TableContext** out);
// Then 5611 unless the user field number names an existing user field; gives its internal index.
[[nodiscard]] Status GOrbis_GetContextForField(TableHandle handle, std::int32_t dimension, std::int32_t userField,
                                               std::int32_t* internalField, TableContext** out);
// Then GOrbis_CheckItem.
[[nodiscard]] Status GOrbis_GetContextForItem(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                              TableContext** out);
// 5600 unless 0 <= item < item slots and the item's flag byte has ORBIS_ITEM_IN_USE; 5000 when the
// dimension has no item flags.
[[nodiscard]] Status GOrbis_CheckItem(const TableContext* ctx, std::int32_t dimension, std::int32_t item);
// 5634 unless 0 <= dimension < the context's dimension count.
[[nodiscard]] Status GOrbis_CheckDimension(const TableContext* ctx, std::int32_t dimension);
// 5593 when the table is read-only or locked.
[[nodiscard]] Status GOrbis_CheckWritable(const TableContext* ctx);
// The context in a slot, or null (no checks, for walks over the open tables).
TableContext* GOrbis_ContextAt(TableHandle slot);
// Puts ctx in the slot in place of its context (ctx's slot field set), and gives the one it held
// to the caller, who deletes it. Null and nothing changed for a bad slot or a null ctx.
TableContext* GOrbis_ReplaceContext(TableHandle slot, TableContext* ctx);

// --- Fields ------------------------------------------------------------------------------------

// User field 0 is internal 0; otherwise the internal index of the user field with that number.
// 5611 when there is none.
[[nodiscard]] Status GOrbis_ToInternalField(const TableContext* ctx, std::int32_t dimension, std::int32_t userField,
                                            std::int32_t* internalField);
// The number of non-system fields before it. 5615 for a system field or an index out of range.
[[nodiscard]] Status GOrbis_ToUserField(const TableContext* ctx, std::int32_t dimension, std::int32_t internalField,
                                        std::int32_t* userField);
[[nodiscard]] Status GOrbis_FieldNameExists(const TableContext* ctx, std::int32_t dimension, std::string_view name,
                                            bool* exists);
// The first field with exactly this name; *internalField -1 when none.
[[nodiscard]] Status GOrbis_FindFieldIndex(const TableContext* ctx, std::int32_t dimension, std::string_view name,
                                           std::int32_t* internalField, bool* found);
// Reads the field's block directory (caller owns it). 5615 when the index is out of range; 5000
// when a directory entry is not a component of the subfile, or the directory does not fit the
// dimension's slots and the field's block shift.
[[nodiscard]] Status GOrbis_OpenFieldBlocks(const TableContext* ctx, std::int32_t dimension, std::int32_t internalField,
                                            NodexComponent* blockDirectory, std::uint8_t* typeByte,
                                            std::int32_t* blockShift, std::int32_t* blockCount);
// Reads block k (caller owns it). 5000 when k is not below the block count or the entry is not
// positive.
[[nodiscard]] Status GOrbis_ReadFieldBlock(const TableContext* ctx, std::int32_t dimension, std::int32_t block,
                                           const NodexComponent& blockDirectory, NodexComponent* out);
// Block k for reading in place (GNodex_ViewComponent): *view stays valid until the next call into
// the record layer. 5000 as for GOrbis_ReadFieldBlock.
[[nodiscard]] Status GOrbis_ViewFieldBlock(const TableContext* ctx, std::int32_t dimension, std::int32_t block,
                                           const NodexComponent& blockDirectory, const NodexComponent** view);
// Writes block k back. 5000 when k is not below the block count or the entry is not positive.
[[nodiscard]] Status GOrbis_WriteFieldBlock(TableContext* ctx, std::int32_t dimension, std::int32_t block,
                                            const NodexComponent& blockDirectory, const NodexComponent& data);
// Reads the dimension's Field Dir (component 0 of its subfile) into the context. 5582 when it is
// not a rank-2 matrix of 34-byte records or a record is impossible (name length, type).
[[nodiscard]] Status GOrbis_ReadFieldDir(TableContext* ctx, std::int32_t dimension);
// Writes the dimension's Field Dir from the context as component 0 of its subfile.
[[nodiscard]] Status GOrbis_WriteFieldDir(TableContext* ctx, std::int32_t dimension);
[[nodiscard]] Status GOrbis_WriteAllFieldDirs(TableContext* ctx);

// The field-type table: block shift, default width and alignment of a type word (looked up whole,
// then by its low byte). False for a type in neither.
struct OrbisFieldTypeInfo {
  std::uint16_t type;
  std::int32_t blockShift;
  std::int32_t width;
  std::int32_t alignment;
  std::int32_t valueSize;  // bytes per item; 0 for text and boolean fields
};
bool GOrbis_LookupFieldType(std::uint16_t typeWord, OrbisFieldTypeInfo* out);

// --- Other shared operations -------------------------------------------------------------------

// The linear cell address of one item per dimension. 5600 for an item outside its dimension's
// slots; 5000 when the table has no dimension.
[[nodiscard]] Status GOrbis_CellAddress(const TableContext* ctx, const std::int32_t* items, std::int32_t* address);
// 5000 when the dimension's code index is not built.
[[nodiscard]] Status GOrbis_CodeIndexContains(const TableContext* ctx, std::int32_t dimension, std::string_view code,
                                              bool* found);
// 0 when the code follows the code rules; otherwise the pending text 5587 naming it and 5604.
[[nodiscard]] Status GOrbis_CheckCode(std::string_view code);
// Copies at most size characters of source; 5596 when it had to cut.
[[nodiscard]] Status GOrbis_CopyText(std::string* target, std::string_view source, std::int32_t size);
using OrbisLanguageVisitor = Status (*)(LanguageNumber language, void* user, bool* stop);
// Each language of the Language Table in order, or once 0 for a table without languages, until
// the visitor sets *stop or fails.
[[nodiscard]] Status GOrbis_ForEachLanguage(const TableContext* ctx, OrbisLanguageVisitor visitor, void* user,
                                            bool* stop);
// The component of the language's table notes and whether it exists. 5603 for a language the
// table lacks (tables with languages).
[[nodiscard]] Status GOrbis_FindTableNotes(const TableContext* ctx, LanguageNumber language, std::int32_t* component,
                                           bool* exists);
// The record of the language in the Language Table, or null.
const OrbisLanguageRecord* GOrbis_FindLanguageEntry(const TableContext* ctx, LanguageNumber language);
// Sets the components given of the Language Table entry at position (the others stay) and marks
// the Language Table changed; 5000 for a position outside the list.
[[nodiscard]] Status GOrbis_SetLanguageEntry(TableContext* ctx, std::int32_t position,
                                             std::optional<std::int32_t> idComponent,
                                             std::optional<std::int32_t> notesComponent,
                                             std::optional<std::int32_t> keywordsComponent);
// Makes the component an empty data block: 2,048 16-bit zeros.
[[nodiscard]] Status GOrbis_MakeEmptyDataBlock(NodexComponent* component);

// --- Single-cell write cache -----------------------------------------------------------------

// 5000 when already active; capacity = budget / 13; pending 0, mode 1.
[[nodiscard]] Status GOrbis_CreateCellCache(TableContext* ctx);
// Writes the pending entries first when the mode differs; adds the entry; writes when full.
[[nodiscard]] Status GOrbis_PutCachedCell(TableContext* ctx, std::int32_t address, double value, bool missing,
                                          std::int32_t mode);
// Writes the pending entries in the order they were put (GOrbis_WriteCellsCore); pending and mode
// become 0. Entries that could not be written stay pending.
[[nodiscard]] Status GOrbis_FlushCellCache(TableContext* ctx);
// Nothing when inactive; 5000 when entries are pending; otherwise frees the arrays.
[[nodiscard]] Status GOrbis_FreeCellCache(TableContext* ctx);
// The cell-cache budget in bytes.
std::uint32_t GOrbis_GetCellCacheBudget();
// Writes count cells (addresses, values, missing flags) in one mode: the data-block writer.
[[nodiscard]] Status GOrbis_WriteCellsCore(TableContext* ctx, const std::int32_t* addresses, const double* values,
                                           const std::uint8_t* missing, std::int32_t count, std::int32_t mode);
// A data block as it is stored: its width, rank, length and elements (no elements: absent or empty).
struct StoredCellBlock {
  std::uint32_t elementSize = 0;
  std::uint32_t rank = 0;
  std::int32_t dimension1 = 0;
  const std::uint8_t* elements = nullptr;
};
// The same writer in store mode for count cells of one data block, given by their offsets in it (a
// later cell of an offset replaces an earlier one; missing may be null): the block is read in place
// and written once, with the bytes the cells would have given written one by one. A caller that
// holds the block as it is stored now gives it as stored, and it is not read again.
[[nodiscard]] Status GOrbis_StoreBlockCells(TableContext* ctx, std::int32_t block, const std::int32_t* offsets,
                                            const double* values, const std::uint8_t* missing, std::int32_t count,
                                            const StoredCellBlock* stored = nullptr);

// --- Table-level components ------------------------------------------------------------------

// Checks a component as an Id: element size 1, rank 1, 195 bytes of "FACET01" or 772 bytes of
// "FACET02".
bool GOrbis_IsValidId(const NodexComponent& component);
// Recomputes the first and last dates from the time-series dimension (5000 for a periodicity that
// is not 1, 2, 4, 12, 52 or 365; 5582 for an item's date past the calendar's last day).
[[nodiscard]] Status GOrbis_RecomputeDateRange(TableContext* ctx);
// Turns every Id component into the long form; the table counts as long-form afterwards.
[[nodiscard]] Status GOrbis_UpgradeIdComponents(TableContext* ctx);
// Reads the Id of the given component into title, author and category (each may be null).
[[nodiscard]] Status GOrbis_ReadIdTexts(const TableContext* ctx, std::int32_t component, std::string* title,
                                        std::string* author, std::string* category);

// --- Reading the table-level components into a context (open and create) ------------------------

// The Dimension Directory (component 1). 5582 when it is not a rank-2 matrix of 78- or 82-byte
// records of at most 10 dimensions, or a record is impossible (type, shift, count).
[[nodiscard]] Status GOrbis_LoadDimensionDirectory(TableContext* ctx);
// The Table Information (component 2). 5582 when it is not 32 bytes of rank 1 or names another
// first dimension subfile than 20.
[[nodiscard]] Status GOrbis_LoadTableInfo(TableContext* ctx);
// Reads the table's state from its open record file (ctx->file) into a new context, as an open
// does: path, Id, Dimension Directory, Table Information, Field Dirs, languages, stored view.
[[nodiscard]] Status GOrbis_LoadTable(TableContext* ctx, const std::string& path);
// The language pointers, the Language Table and the Extended Dimension Array, when present.
[[nodiscard]] Status GOrbis_LoadLanguages(TableContext* ctx);

// --- Creating, saving and releasing ------------------------------------------------------------

// Writes the subfile of a new dimension of type t (field 0, its block directory and first block;
// with exactly one item, that item; with languages, its Extended Dimension Info records). The
// dimension's count, shift, slots, name and description must be set in the context.
[[nodiscard]] Status GOrbis_CreateDimensionSubfile(TableContext* ctx, std::int32_t dimension, std::int32_t type);
// Writes every changed table-level part: the stored view, the field directories, the language
// data, a purge when items are deleted, the Dimension Directory, the Table Information. Each mark
// is cleared once its part is written; the first failure stops the save.
[[nodiscard]] Status GOrbis_SaveTable(TableContext* ctx);
// Builds the Dimension Directory from the context and writes it as component 1.
[[nodiscard]] Status GOrbis_WriteDimensionDirectory(TableContext* ctx);
// Writes the Table Information from the context as component 2.
[[nodiscard]] Status GOrbis_WriteTableInfo(TableContext* ctx);
// Drops one open of *ctx. The last one saves (always when anything changed, since the record file
// cannot drop written components; with save false only the table-level parts that are marked),
// writes pending cells and the stored view, closes the file and destroys the context, emptying
// its slot and setting *ctx to null. When closing the file fails the context stays in its slot
// (open count 1) and the failure is returned. 5000 for a context not in the slot table.
[[nodiscard]] Status GOrbis_ReleaseContext(TableContext** ctx, bool save);
// Frees a dimension's item flags, code index and field directory and resets its values.
void GOrbis_FreeDimensionState(TableContext* ctx, std::int32_t dimension);

// --- Extended Dimension Info rows (86 bytes, one per language in Language Table order) -----------

struct OrbisExtInfoRow {
  std::string name;         // at most 16 characters, trailing blanks dropped
  std::string description;  // at most 50 characters, trailing blanks dropped
  std::int32_t labelField = 0;
  std::int32_t notesField = 0;      // 0 or below: none
  std::int32_t notesComponent = 0;  // 0: none
};
// Fills an 86-byte row (name, 0, label field, item-notes field, notes component, 50 at offset 32,
// description, 0).
void GOrbis_FillExtInfoRow(std::uint8_t* row, std::string_view name, std::string_view description,
                           std::int32_t labelField, std::int32_t notesField, std::int32_t notesComponent);
// Reads the row of the language from the dimension's Extended Dimension Info records. 5603 for a
// language the table lacks; 5582 when the records are missing or do not have a row per language.
[[nodiscard]] Status GOrbis_ReadDimensionLanguageRecord(const TableContext* ctx, std::int32_t dimension,
                                                        LanguageNumber language, OrbisExtInfoRow* out);

// --- Items and codes ----------------------------------------------------------------------------
// Every call takes the context and a dimension index that the caller has checked.

// The lookup by code: through the code index when it is built, else a scan of the code blocks in
// slot order (free and deleted slots never match). 5000 for a date field.
[[nodiscard]] Status GOrbis_FindItemByCodeCore(TableContext* ctx, std::int32_t dimension, std::string_view code,
                                               std::int32_t* item, bool* found);
// The first slot whose date record holds exactly the day number.
[[nodiscard]] Status GOrbis_FindItemByDateCore(TableContext* ctx, std::int32_t dimension, std::int32_t day,
                                               std::int32_t* item, bool* found);
// The code of a slot in use, or its date as the period label in the language. size counts
// characters; a longer code is cut and gives 5596. 5000 for a slot that holds no item.
[[nodiscard]] Status GOrbis_GetItemCodeTextCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                                std::int32_t item, std::string* out, std::int32_t size);
// The stored day number of a slot (0 free, negative deleted). 5600 outside the slots.
[[nodiscard]] Status GOrbis_GetItemDateCore(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                            std::int32_t* day);
// Each slot in use, ascending, until *stop is set or the visitor fails.
[[nodiscard]] Status GOrbis_ForEachItemCore(TableContext* ctx, std::int32_t dimension, OrbisItemVisitor visitor,
                                            void* user, bool* stop);
// Each slot in use of a date field with its day number.
[[nodiscard]] Status GOrbis_ForEachItemDateCore(TableContext* ctx, std::int32_t dimension, std::int32_t field,
                                                OrbisItemDateVisitor visitor, void* user, bool* stop);
[[nodiscard]] Status GOrbis_AddItemCore(TableContext* ctx, std::int32_t dimension, std::string_view code,
                                        std::int32_t* item);
[[nodiscard]] Status GOrbis_AddDateItemCore(TableContext* ctx, std::int32_t dimension, std::int32_t day,
                                            std::int32_t* item);
[[nodiscard]] Status GOrbis_DeleteItemCore(TableContext* ctx, std::int32_t dimension, std::int32_t item);
// 5000 when built already.
[[nodiscard]] Status GOrbis_BuildCodeIndexCore(TableContext* ctx, std::int32_t dimension);
// Frees the code index when it is built.
[[nodiscard]] Status GOrbis_DropCodeIndexCore(TableContext* ctx, std::int32_t dimension);
// Opens or shares the table as GOrbis_OpenTable with mode 0 and gives its context.
[[nodiscard]] Status GOrbis_OpenContextCompat(const std::string& path, TableContext** out);
// Whether the table holds data: file type 0 without the no-data flag.
bool GOrbis_HoldsData(const TableContext* ctx);

// --- Dimensions ---------------------------------------------------------------------------------

[[nodiscard]] Status GOrbis_ChangeDimensionType(TableContext* ctx, std::int32_t dimension, std::int32_t type,
                                                std::int32_t periodicity);
[[nodiscard]] Status GOrbis_ConvertCodesToDates(TableContext* ctx, std::int32_t periodicity, std::int32_t dimension);
[[nodiscard]] Status GOrbis_ConvertDatesToCodes(TableContext* ctx, std::int32_t dimension);
[[nodiscard]] Status GOrbis_InsertDimensionCore(TableContext* ctx, std::string_view name,
                                                std::string_view description, std::int32_t type,
                                                std::int32_t flags, std::int32_t position);
[[nodiscard]] Status GOrbis_DeleteDimensionCore(TableContext* ctx, std::int32_t dimension);
[[nodiscard]] Status GOrbis_ClearDimensionCore(TableContext* ctx, std::int32_t dimension);
[[nodiscard]] Status GOrbis_IsLastDimensionTimeSeries(const TableContext* ctx, bool* isTimeSeries);
// One language's name or description (language 0 of a table with languages: the current one).
[[nodiscard]] Status GOrbis_GetDimensionNameCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                                 std::string* out);
[[nodiscard]] Status GOrbis_SetDimensionNameCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                                 std::string_view name);
[[nodiscard]] Status GOrbis_SetDimensionDescriptionCore(TableContext* ctx, std::int32_t dimension,
                                                        LanguageNumber language, std::string_view text);
// The first dimension with exactly this name in the language; *dimension -1 when none.
[[nodiscard]] Status GOrbis_FindDimensionByNameCore(TableContext* ctx, std::string_view name, LanguageNumber language,
                                                    std::int32_t* dimension);
[[nodiscard]] Status GOrbis_FindDimensionInAnyLanguageCore(TableContext* ctx, std::string_view name,
                                                           std::int32_t* dimension);
[[nodiscard]] Status GOrbis_SetDimensionNotesCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                                  std::string_view text);
// The language's Extended Dimension Info row and its notes component.
[[nodiscard]] Status GOrbis_GetDimensionTextsOfLanguage(TableContext* ctx, std::int32_t dimension,
                                                        LanguageNumber language, OrbisExtInfoRow* row,
                                                        std::int32_t* notesComponent);
// Stored map links (subfile 0 component 5): links at or above the position move up (insert) or
// down (delete); the links of a deleted dimension are dropped.
[[nodiscard]] Status GOrbis_RenumberMapLinks(TableContext* ctx, std::int32_t position, bool insert);
// Writes a language's Extended Dimension Info row through a change.
[[nodiscard]] Status GOrbis_WriteDimensionLanguageRecord(TableContext* ctx, std::int32_t dimension,
                                                         LanguageNumber language, const OrbisExtInfoRow& row);

// --- Engine steps the open and the save hand over to ---------------------------------------------

// Rebuilds the dimension's item flags from field 0, the group definitions and the item notes of
// the current language.
[[nodiscard]] Status GOrbis_RebuildItemFlags(TableContext* ctx, std::int32_t dimension);
// The stored view: read (or defaulted) when a table is opened or created; written when marked.
[[nodiscard]] Status GOrbis_ReadStoredView(TableContext* ctx);
[[nodiscard]] Status GOrbis_WriteStoredView(TableContext* ctx);
// Makes the language current and caches its texts (author, category, dimension texts).
[[nodiscard]] Status GOrbis_SetCurrentLanguage(TableContext* ctx, LanguageNumber language);
// Frees the deleted items of every dimension.
[[nodiscard]] Status GOrbis_PurgeDeletedItems(TableContext* ctx);
// Makes room for one more item when the dimension's slots are full (purging or doubling).
[[nodiscard]] Status GOrbis_GrowDimensionAllocation(TableContext* ctx, std::int32_t dimension);
// Clears the values of every field but the key (field 0) in one slot and shows it, as the purge
// does for a deleted item: a slot freed at once must not hand its values to the next item added.
[[nodiscard]] Status GOrbis_ClearSlotFields(TableContext* ctx, std::int32_t dimension, std::int32_t slot);
// Gives every field of the dimension (field 0 included) blocks for all its allocated slots.
[[nodiscard]] Status GOrbis_ExtendDimensionFields(TableContext* ctx, std::int32_t dimension);
// Gives one field blocks for slots item slots: short blocks grow in place, missing ones are
// appended, and the field's block directory is rewritten last. 5000 for a field type outside the
// block table. A failure leaves the directory as it was (it still covers the old slots).
[[nodiscard]] Status GOrbis_ExtendFieldBlocks(TableContext* ctx, std::int32_t dimension, std::int32_t field,
                                              std::int32_t slots);
// Takes an item out of every group that lists it (5632 when a computed group does).
[[nodiscard]] Status GOrbis_RemoveItemFromGroups(TableContext* ctx, std::int32_t dimension, std::int32_t item);
// Overwrites a component of the dimension subfile with the empty component (5000 for component 0).
[[nodiscard]] Status GOrbis_EmptyDimensionComponent(TableContext* ctx, std::int32_t dimension, std::int32_t component);
// Writes an empty note for the item in every language.
[[nodiscard]] Status GOrbis_ClearItemNotes(TableContext* ctx, std::int32_t dimension, std::int32_t item);
// The stored view follows item changes: the hidden bits sized to the slots and the slot an add
// took shown (an item a delete freed at once leaves no hidden mark for the next one in its slot);
// a deleted item resets the current item.
[[nodiscard]] Status GOrbis_FitViewItems(TableContext* ctx, std::int32_t dimension, std::int32_t added);
[[nodiscard]] Status GOrbis_ResetViewItem(TableContext* ctx, std::int32_t dimension);
// The stored view follows dimension changes.
[[nodiscard]] Status GOrbis_InsertViewDimension(TableContext* ctx, std::int32_t position);
[[nodiscard]] Status GOrbis_RemoveViewDimension(TableContext* ctx, std::int32_t position);
[[nodiscard]] Status GOrbis_ResetViewDimension(TableContext* ctx, std::int32_t dimension);
// Extract information of a coded extract: loaded at open, written at save; buffers closed at release.
[[nodiscard]] Status GOrbis_LoadExtractInfo(TableContext* ctx);
[[nodiscard]] Status GOrbis_WriteExtractInfo(TableContext* ctx);
[[nodiscard]] Status GOrbis_ReleaseExtractBuffers(TableContext* ctx);

// --- The map model's hooks ---------------------------------------------------------------------

// The hooks and the holder: Orbis/orbismaps.h.
[[nodiscard]] Status GOrbis_RemoveItemMaps(TableContext* ctx, std::int32_t dimension, std::int32_t item);
[[nodiscard]] Status GOrbis_ShiftDimensionMaps(TableContext* ctx, std::int32_t dimension, bool insert);

// The little-endian access to component bytes (OrbisGet16 ... OrbisPutText) is in Orbis/orbisfmt.h.

// Makes the text of id, formatted with the arguments, the pending message and returns code. The
// engine's statuses stay what they are when the text cannot be had (no bundle loaded): the
// message is then simply not set.
template <class... A>
Status OrbisPending(TextId id, Status code, const A&... args) {
  (void)GLangm_SetErrorText(id, code, args...);
  return code;
}

// A component of the open table that its checks refuse (a field read only when it is asked for,
// after the open): 5582, with the pending message that names the file as damaged, as the open
// gives it.
inline Status OrbisDamaged(const TableContext* ctx) {
  return OrbisPending(ORBIS_TEXT_DAMAGED, ORBIS_NOT_A_TABLE, ctx->path);
}
