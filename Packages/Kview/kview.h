// The view model: the per-document view of one table.
//
// A GViewModel holds, for one open document, which dimensions of its table lie on the rows, the
// columns and the pages of the grid, the order of each dimension's items and which are hidden,
// the selection, the current items, the listed item fields, the decimals, the language and the
// time-series settings. Every window on the document reads and changes the view through it; the
// view model changes the table only through engine calls and writes the table's stored view only
// when the view is saved as the table's default view or its language changes.
//
// The ViewState block. Most of the view lives in one ViewState that the view model allocates at
// initialisation and keeps until close; GetViewState and GetViewStateHandle give the same block
// for as long as the document lives. The document's windows read (and in places write) its fields
// directly: it is their shared memory, not only the view model's.
//
// Addressing. An item index names an item slot of the table's dimension. An order position
// indexes a dimension's item order, in which a hidden item is kept as the bitwise complement of
// its item index. A visible position indexes the dimension's visible list. Output rows and columns
// are numbered row-major over the dimensions of their axis, the first varying slowest.
//
// Failures. Every operation returns a Status and traces its failures. A facade whose construction
// failed is never handed out: the constructor throws the status instead. Callers' dimension
// numbers and positions are checked: a bad one gives 7001 or 5000, never a read outside a list.
//
// One thread: the user-interface thread; nothing here takes a lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Lngdat/lngdat.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

class GTsCalc;
class GDimField;
class GViewModel;
class GViewModelImpl;
class GBuildDefinition;  // the table's build definition, owned by the view and lent out
class GItemGroup;

// --- Statuses of the view model ------------------------------------------------------------------
inline constexpr Status KVIEW_BAD_DIMENSION = 7001;
inline constexpr Status KVIEW_BLOCK_TOO_LARGE = 7002;    // a copy of 8,192 cells or more
inline constexpr Status KVIEW_ITEM_NOT_VISIBLE = 7003;
inline constexpr Status KVIEW_NO_GEOGRAPHIC = 7005;
// Room for a map file's path, its terminating zero included.
inline constexpr std::int32_t KVIEW_MAP_PATH_SIZE = 261;
inline constexpr Status KVIEW_BAD_LISTED_FIELD = 7006;
inline constexpr Status KVIEW_NO_MISSING_PERIOD = 7008;
inline constexpr Status KVIEW_NO_DEFINITION = 7009;     // the view has no build definition
inline constexpr Status KVIEW_NOT_LENT = 7010;          // a definition given back more often than lent
inline constexpr Status KVIEW_OTHER_PERIODICITY = 7011;

inline constexpr std::int32_t KVIEW_DIMENSIONS = 10;
inline constexpr std::int32_t KVIEW_SLOTS = 8;       // chart and map slots
inline constexpr std::int32_t KVIEW_LANGUAGE_SLOTS = 13;

// Axes.
inline constexpr std::int32_t KVIEW_AXIS_ROWS = 0;
inline constexpr std::int32_t KVIEW_AXIS_COLUMNS = 1;
inline constexpr std::int32_t KVIEW_AXIS_PAGES = 2;

// A window of the user interface as the view state names it. The view model never uses one; it
// only keeps what the windows set and tells whether one is open.
class GKviewWindow {
 public:
  virtual ~GKviewWindow() = default;
};

// The clipboard, as the copy commands need it. The user interface registers the real one
// (GKview_SetClipboard); without one, copies fail with 5000 like a clipboard that cannot open.
class GKviewClipboard {
 public:
  virtual ~GKviewClipboard() = default;
  [[nodiscard]] virtual Status Open() = 0;
  [[nodiscard]] virtual Status Empty() = 0;
  // Plain 8-bit text (Windows-1252), lines ending in a line feed.
  [[nodiscard]] virtual Status SetText(const std::string& text) = 0;
  [[nodiscard]] virtual Status Close() = 0;
};
// The process's clipboard (none: null); the caller keeps it alive while registered.
void GKview_SetClipboard(GKviewClipboard* clipboard);
// Replaces the clipboard's contents by the text; an empty text changes nothing.
[[nodiscard]] Status PutTextOnClipboard(const std::string& text);

// One dimension's item window, as the dimension view and the item windows keep it.
struct KviewItemWindow {
  GKviewWindow* window = nullptr;   // null when none is open
  std::int32_t firstShownLine = 0;  // visible position on the first line
  std::int32_t shownCount = 0;      // lines of the list (the visible count)
  std::int32_t rangeStart = 0;      // a dragged range selection
  std::int32_t rangeEnd = 0;
  std::int32_t linesPerPage = 1;
  std::int32_t currentField = 0;    // listed position of the current field column
  std::vector<std::int32_t> fieldOrder;   // one entry per item field: i
  std::vector<std::int32_t> shownFields;  // the listed fields in shown order, then -1
};

// One dimension's display record: ten words.
struct KviewDisplay {
  std::int32_t currentItem = 0;   // visible position, -1 without a visible item
  std::int32_t visibleCount = 0;
  std::int32_t pageBoxFit = 0;    // 1: fit the page box to its text
  std::int32_t pageBoxWidth = 0;
  std::int32_t headerFit = 0;     // 1: fit the header column to its labels
  std::int32_t headerWidth = 0;
  std::array<std::int32_t, 4> words{};  // kept for the views
};

// The block the document's windows share. Per-dimension arrays have one slot per possible
// dimension; only the first dimension-count slots are in use.
struct ViewState {
  std::int32_t totalColumns = 0;
  std::int32_t totalRows = 0;
  std::int32_t currentRow = 0;
  std::int32_t currentColumn = 0;
  std::int32_t columnCount = 0;
  std::array<std::int32_t, KVIEW_DIMENSIONS> columns{};  // outermost first
  std::int32_t rowCount = 0;
  std::array<std::int32_t, KVIEW_DIMENSIONS> rows{};
  std::array<std::int32_t, KVIEW_DIMENSIONS> pages{};    // -1 after the last page dimension
  // Selections: strictly ascending visible positions; the count equals the list's size.
  std::array<std::int32_t, KVIEW_DIMENSIONS> selectionCounts{};
  std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS> selections;
  std::int32_t currentChart = 0;
  std::array<void*, KVIEW_SLOTS> chartBlocks{};
  std::array<void*, KVIEW_SLOTS> chartData{};
  std::uint32_t gridColour = 0;
  std::int32_t mouseMode = 0;
  std::array<std::int32_t, 2> dragAnchor{};
  std::array<KviewItemWindow, KVIEW_DIMENSIONS> itemWindows;
  std::int32_t itemLineHeight = 0;
  std::int32_t itemWindowTimer = 0;
  std::array<void*, KVIEW_SLOTS> mapBlocks{};
  std::array<GKviewWindow*, KVIEW_SLOTS> mapWindows{};
  void* mapMenu = nullptr;
  std::int32_t writable = 0;
  std::int32_t editing = 0;
  std::int32_t fileType = 0;
  std::array<std::int32_t, KVIEW_DIMENSIONS> itemCounts{};  // entries of each item order
  std::int32_t firstVisibleRow = 0;
  std::array<std::int32_t, 2> dimensionViewDragLines{};
  std::int32_t firstVisibleColumn = 0;
  std::int32_t rowsPainted = 0;
  std::int32_t fullRowsShown = 0;
  std::int32_t columnsPainted = 0;
  std::int32_t fullColumnsShown = 0;
  std::int32_t columnsThatFit = 0;
  std::int32_t rowsThatFit = 0;
  // Item orders and visible lists: item count + 1 entries each.
  std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS> itemOrders;
  std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS> visibleLists;
  std::array<KviewDisplay, KVIEW_DIMENSIONS> display;
  std::int32_t refreshPending = 0;
  std::array<std::int32_t, KVIEW_DIMENSIONS> shownItems{};
  GBuildDefinition* buildDefinition = nullptr;
  GViewModel* owner = nullptr;
};

// The handle of a view state: it names the same block as the pointer for the block's life.
struct ViewStateHandle {
  ViewState* block = nullptr;
};

// --- Helpers over the view state ----------------------------------------------------------------

// The row-major index of positions in a grid of sizes (the last varies fastest); n = 0 gives 0.
std::int64_t GKview_ComputeLinearIndex(const std::int32_t* positions, const std::int32_t* sizes, std::int32_t n);
// The inverse; a size of 0 gives 5000 for that position (left unset), the others are computed.
[[nodiscard]] Status GKview_SplitLinearIndex(std::int64_t index, const std::int32_t* sizes, std::int32_t n,
                                             std::int32_t* positions);
// The current row, the current column, or both, from the current items of the axis' dimensions;
// a dimension without a current item is left out.
void GKview_ComputeCurrentRow(ViewState* vs);
void GKview_ComputeCurrentColumn(ViewState* vs);
void GKview_ComputeCurrentCell(ViewState* vs);
// Replaces the dimension's item order and visible list by new count + 1 zeroed entries keeping the
// first min(old, new) + 1 of each.
[[nodiscard]] Status GKview_ResizeItemLists(ViewState* vs, std::int32_t dimension, std::int32_t oldCount,
                                            std::int32_t newCount);
// Frees the dimension's item order, visible list and selection.
void GKview_FreeItemLists(ViewState* vs, std::int32_t dimension);
// Makes the position current and scrolls the dimension's item window (when open) to show it.
[[nodiscard]] Status GKview_SetItemWindowCurrent(ViewState* vs, std::int32_t dimension, std::int32_t position);

// Callbacks.
using KviewItemCallback = Status (*)(std::int32_t item, void* context, bool* stop);
using KviewFieldCallback = Status (*)(GDimField* field, void* context, bool* stop);
using KviewTextEditCallback = Status (*)(std::int32_t place, std::string* text, void* context, bool* stop);
using KviewCodeCallback = Status (*)(const std::string& code, void* context, bool* stop);
using KviewDateCallback = Status (*)(std::int32_t date, void* context, bool* stop);

// --- The facade -----------------------------------------------------------------------------------

class GViewModel {
 public:
  // Builds and initialises the view; throws the Status (5001, ...) when it cannot.
  GViewModel();
  ~GViewModel();
  GViewModel(const GViewModel&) = delete;
  GViewModel& operator=(const GViewModel&) = delete;

  GViewModelImpl* Impl() const { return impl_.get(); }

  // Life and attachment.
  [[nodiscard]] Status AttachTable(TableHandle table);
  [[nodiscard]] Status ReadTableLayout(TableHandle table);
  [[nodiscard]] Status ReloadView();
  // Merges the table file at path into the view's table (the engine may reopen the table under
  // another handle), reads the view again from the merged table and commits it. 5000 without a
  // view state; the merge's own statuses (a failed merge leaves the table and the view as they were).
  [[nodiscard]] Status MergeTableFile(const std::string& path);
  [[nodiscard]] Status ReleaseTableData();
  [[nodiscard]] Status RefreshAccessMode();
  [[nodiscard]] Status GetViewState(ViewState** out) const;
  [[nodiscard]] Status GetViewStateHandle(ViewStateHandle* out) const;
  [[nodiscard]] Status GetViewWindow(GKviewWindow** out) const;
  [[nodiscard]] Status SetViewWindow(GKviewWindow* window);
  [[nodiscard]] Status GetTableHandle(TableHandle* out) const;
  [[nodiscard]] Status GetTableStateFlag(std::uint8_t* out) const;
  [[nodiscard]] Status SetTableStateFlag(std::uint8_t flag);
  // Closes the view: frees the lists and the view state (the facade then answers 5000).
  [[nodiscard]] Status Close();

  // Table information.
  [[nodiscard]] Status GetTablePath(std::string* out) const;
  [[nodiscard]] Status GetTableTitle(std::string* out) const;
  [[nodiscard]] Status GetTableAuthor(std::string* out) const;
  // The table's texts of every language, chosen by kinds (ORBISU_TEXT_* of Orbisu/orbisu.h).
  [[nodiscard]] Status GetTableSummary(std::uint32_t kinds, GMultiLangText* summary) const;
  [[nodiscard]] Status GetFormatVersion(std::int32_t* out) const;
  [[nodiscard]] Status GetFileType(std::int32_t* out) const;
  [[nodiscard]] Status IsReadOnly(bool* out) const;
  [[nodiscard]] Status HasNoData(bool* out) const;
  [[nodiscard]] Status GetMissingCalcFlag(std::int32_t* out) const;
  [[nodiscard]] Status SetMissingCalcFlag(std::int32_t flag);
  [[nodiscard]] Status GetDefaultDecimals(std::int32_t* out) const;
  [[nodiscard]] Status GetItemDecimals(bool* has, std::int32_t* dimension, std::vector<std::uint8_t>* out) const;
  [[nodiscard]] Status GetVisibleItemDecimals(bool* has, std::int32_t* dimension,
                                              std::vector<std::uint8_t>* append) const;
  [[nodiscard]] Status HasMap(bool* out) const;
  // The field that links the dimension's items to its map, and the dimension's map file (empty
  // without one).
  [[nodiscard]] Status GetMapField(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetMapFilePath(std::int32_t dimension, std::string* out) const;
  [[nodiscard]] Status FindGeographicDimension(std::int32_t* out) const;

  // Languages.
  [[nodiscard]] Status GetCurrentLanguage(LanguageNumber* out) const;
  [[nodiscard]] Status SetLanguage(LanguageNumber language);
  [[nodiscard]] Status SwitchLanguage(LanguageNumber language);
  [[nodiscard]] Status GetLanguageCount(std::int32_t* out) const;
  [[nodiscard]] Status HasLanguage(LanguageNumber language, bool* out) const;
  [[nodiscard]] Status HasLanguages(bool* out) const;
  [[nodiscard]] Status GetNextLanguage(LanguageNumber* out) const;
  [[nodiscard]] Status AddLanguage(LanguageNumber language);
  [[nodiscard]] Status DeleteLanguage(LanguageNumber language);

  // Dimension names and places.
  [[nodiscard]] Status GetDimensionCount(std::int32_t* out) const;
  [[nodiscard]] Status GetDimensionName(std::int32_t dimension, std::string* out) const;
  [[nodiscard]] Status GetDimensionNameIn(std::int32_t dimension, LanguageNumber language, std::string* out) const;
  [[nodiscard]] Status GetDimensionDescription(std::int32_t dimension, std::string* out) const;
  [[nodiscard]] Status GetDimensionDescriptionIn(std::int32_t dimension, LanguageNumber language,
                                                 std::string* out) const;
  [[nodiscard]] Status GetDimensionType(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status HasTimeSeriesDimension(bool* out) const;
  [[nodiscard]] Status FindDimensionByName(std::string_view name, bool* found, std::int32_t* dimension) const;
  [[nodiscard]] Status FindDimensionPlace(std::int32_t dimension, std::int32_t* axis, std::int32_t* position) const;
  [[nodiscard]] Status GetAxisDimension(std::int32_t axis, std::int32_t position, std::int32_t* out) const;
  [[nodiscard]] Status GetRowDimension(std::int32_t position, std::int32_t* out) const;
  [[nodiscard]] Status GetColumnDimension(std::int32_t position, std::int32_t* out) const;
  [[nodiscard]] Status GetOtherDimension(std::int32_t position, std::int32_t* out) const;
  [[nodiscard]] Status GetRowDimensionCount(std::int32_t* out) const;
  [[nodiscard]] Status GetColumnDimensionCount(std::int32_t* out) const;
  [[nodiscard]] Status GetOtherDimensionCount(std::int32_t* out) const;
  [[nodiscard]] Status GetCurrentDimension(std::int32_t* out) const;
  [[nodiscard]] Status GetCurrentDimensionIfAny(std::int32_t* out, bool* has) const;
  [[nodiscard]] Status GetCurrentDimensionPlace(std::int32_t* axis, std::int32_t* position) const;

  // Dimension changes and axes.
  [[nodiscard]] Status AddDimension(std::int32_t axis, std::int32_t position, std::string_view name,
                                    std::string_view description, std::int32_t type, std::int32_t flags,
                                    std::int32_t periodicity);
  [[nodiscard]] Status InsertDimension(std::int32_t position, std::string_view name, std::string_view description,
                                       std::int32_t type, std::int32_t flags, std::int32_t periodicity);
  [[nodiscard]] Status DeleteDimension(std::int32_t dimension);
  [[nodiscard]] Status SetDimensionType(std::int32_t dimension, std::int32_t type, std::int32_t periodicity);
  [[nodiscard]] Status ResetDimensionDisplay(std::int32_t dimension);
  [[nodiscard]] Status AllocateItemLists(std::int32_t dimension);
  [[nodiscard]] Status SetCurrentDimension(std::int32_t dimension);
  [[nodiscard]] Status MoveCurrentDimension(std::int32_t axis, std::int32_t position, bool insert);
  [[nodiscard]] Status MoveDimension(std::int32_t dimension, std::int32_t axis, std::int32_t position, bool insert);

  // Item order, visibility and current items.
  [[nodiscard]] Status GetVisibleItemCount(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status HasEmptyDimension(bool* out) const;
  [[nodiscard]] Status GetVisibleItemIndex(std::int32_t dimension, std::int32_t position, std::int32_t* out) const;
  [[nodiscard]] Status GetCurrentItem(std::int32_t dimension, std::int32_t* out, bool* has) const;
  [[nodiscard]] Status GetCurrentItemChecked(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetCurrentItemIndex(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status SetCurrentItem(std::int32_t dimension, std::int32_t position);
  [[nodiscard]] Status NextItem(std::int32_t dimension);
  [[nodiscard]] Status PreviousItem(std::int32_t dimension);
  [[nodiscard]] Status ShowAllItems(std::int32_t dimension);
  [[nodiscard]] Status HideAllItems(std::int32_t dimension);
  [[nodiscard]] Status HideSelectedItems();
  [[nodiscard]] Status ShowSelectedOnly();
  [[nodiscard]] Status SwapHiddenItems(std::int32_t dimension);
  [[nodiscard]] Status ShowItemByDate(std::int32_t dimension, std::int32_t date, bool* found);

  // Selection.
  [[nodiscard]] Status ClearSelection(std::int32_t dimension);
  [[nodiscard]] Status SelectAllItems(std::int32_t dimension);
  [[nodiscard]] Status IsSelected(std::int32_t dimension, std::int32_t position, bool* out) const;
  [[nodiscard]] Status IsSelectedOrNoSelection(std::int32_t dimension, std::int32_t position, bool* out) const;
  [[nodiscard]] Status GetSelectionCount(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetSelectedItemCount(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetSelectedRowCount(std::int64_t* out) const;
  [[nodiscard]] Status GetSelectedColumnCount(std::int64_t* out) const;
  [[nodiscard]] Status ForEachSelectedItem(std::int32_t dimension, KviewItemCallback callback, void* context,
                                           bool* stop);
  [[nodiscard]] Status SelectItemByDate(std::int32_t dimension, std::int32_t date, bool* found);
  [[nodiscard]] Status AddSelectionRange(std::int32_t dimension, std::int32_t first, std::int32_t last);
  [[nodiscard]] Status RemoveSelectionRange(std::int32_t dimension, std::int32_t a, std::int32_t b);

  // Item edits.
  [[nodiscard]] Status InsertItem(std::int32_t dimension, std::string_view code, bool before);
  [[nodiscard]] Status DeleteSelectedItems(std::int32_t dimension);
  [[nodiscard]] Status EditFieldValues(std::int32_t dimension, std::int32_t listedPosition,
                                       KviewTextEditCallback callback, void* context, bool* stop);
  [[nodiscard]] Status SortItemsByValues(std::int32_t option);
  [[nodiscard]] Status DeleteItemAt(std::int32_t dimension, std::int32_t position);
  [[nodiscard]] Status AddItem(std::int32_t dimension, std::string_view code, std::int32_t* item);
  [[nodiscard]] Status AddPeriods(std::int32_t firstDate, std::int32_t lastDate);
  [[nodiscard]] Status RestoreStoredItems(std::int32_t dimension);
  [[nodiscard]] Status StoreCurrentItem(std::int32_t dimension, std::int32_t position);
  [[nodiscard]] Status SortItems(std::int32_t field, std::int32_t option1, std::int32_t option2);

  // Item codes, labels and fields for display.
  [[nodiscard]] Status GetVisibleItemCode(std::int32_t dimension, std::int32_t position, std::string* out) const;
  [[nodiscard]] Status GetSelectedItemCode(std::int32_t dimension, std::int32_t position, std::string* out) const;
  [[nodiscard]] Status FindVisibleItemByCode(std::int32_t dimension, std::string_view code,
                                             std::int32_t* position) const;
  [[nodiscard]] Status GetVisibleItemFieldText(std::int32_t dimension, std::int32_t n, std::int32_t position,
                                               std::string* out, bool hidden, bool notLabel, bool otherLanguages) const;
  [[nodiscard]] Status GetSelectedItemFieldText(std::int32_t dimension, std::int32_t n, std::int32_t position,
                                                std::string* out, bool hidden, bool notLabel,
                                                bool otherLanguages) const;
  [[nodiscard]] Status GetListedFieldText(std::int32_t dimension, std::int32_t listedPosition, std::int32_t position,
                                          std::string* out) const;
  [[nodiscard]] Status SetVisibleItemFieldText(std::int32_t dimension, std::int32_t n, std::int32_t position,
                                               std::string_view text, bool hidden, bool notLabel,
                                               bool otherLanguages);
  [[nodiscard]] Status GetVisibleItemDate(std::int32_t dimension, std::int32_t position, std::int32_t* out) const;

  // Item fields.
  [[nodiscard]] Status GetListedFieldCount(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status CountItemFields(std::int32_t dimension, std::int32_t* out, bool hidden, bool notLabel,
                                       bool otherLanguages) const;
  [[nodiscard]] Status GetNthItemField(std::int32_t dimension, std::int32_t n, GDimField* out, bool hidden,
                                       bool notLabel, bool otherLanguages) const;
  [[nodiscard]] Status GetListedField(std::int32_t dimension, std::int32_t listedPosition, GDimField* out) const;
  [[nodiscard]] Status GetListedFieldIndex(std::int32_t dimension, std::int32_t listedPosition,
                                           std::int32_t* out) const;
  [[nodiscard]] Status FindItemFieldByName(std::int32_t dimension, std::string_view name, GDimField* out) const;
  [[nodiscard]] Status FindListedFieldByName(std::int32_t dimension, std::string_view name,
                                             std::int32_t* out) const;
  [[nodiscard]] Status GetLabelField(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetLabelFieldChecked(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetLabelFieldNameIn(std::int32_t dimension, LanguageNumber language, std::string* out) const;
  [[nodiscard]] Status GetCurrentField(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetCurrentFieldName(std::int32_t dimension, std::string* out) const;
  [[nodiscard]] Status GetTextLabelField(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status IsFirstListedFieldCode(std::int32_t dimension, std::int32_t listedPosition, bool* out) const;
  [[nodiscard]] Status AddItemField(std::int32_t dimension, std::string_view name, std::uint32_t type,
                                    LanguageNumber language, bool label, bool band, bool* listed);
  [[nodiscard]] Status DeleteItemField(std::int32_t dimension, std::int32_t listedPosition);
  [[nodiscard]] Status ScanItemFields(std::int32_t dimension, KviewFieldCallback callback, void* context, bool* stop,
                                      bool hidden, bool notLabel, bool otherLanguages);
  [[nodiscard]] Status EditItemFields(std::int32_t dimension, KviewFieldCallback callback, void* context, bool* stop,
                                      bool hidden, bool notLabel, bool otherLanguages);
  [[nodiscard]] Status SetCurrentField(std::int32_t dimension, std::int32_t listedPosition);
  [[nodiscard]] Status SetLabelFieldByName(std::int32_t dimension, LanguageNumber language, std::string_view name);
  [[nodiscard]] Status FixHiddenLabelFields(std::int32_t dimension);
  [[nodiscard]] Status NextLabelField(std::int32_t dimension);
  [[nodiscard]] Status LoadItemFields(std::int32_t dimension);
  [[nodiscard]] Status RebuildFieldList(std::int32_t dimension);

  // Decimals.
  [[nodiscard]] Status SetDecimals(std::int32_t dimension, std::int32_t decimals, bool selectedItems);

  // Items by code, groups and notes.
  [[nodiscard]] Status SelectItemByCode(std::int32_t dimension, std::string_view code, bool* found);
  [[nodiscard]] Status ShowItemByCode(std::int32_t dimension, std::string_view code, bool* found);
  [[nodiscard]] Status UnhideItemByCode(std::int32_t dimension, std::string_view code);
  [[nodiscard]] Status IsItemVisibleByCode(std::int32_t dimension, std::string_view code, bool* out) const;
  [[nodiscard]] Status HasItemWithCode(std::int32_t dimension, std::string_view text, bool* out) const;
  [[nodiscard]] Status ForEachSelectedItemCode(std::int32_t dimension, KviewCodeCallback callback, void* context,
                                               bool* stop) const;
  [[nodiscard]] Status ForEachSelectedItemDate(std::int32_t dimension, KviewDateCallback callback, void* context,
                                               bool* stop) const;
  [[nodiscard]] Status UngroupItemAt(std::int32_t dimension, std::int32_t position);
  [[nodiscard]] Status GetGroupStateAt(std::int32_t dimension, std::int32_t position, std::int32_t* type) const;
  [[nodiscard]] Status IsGroupAt(std::int32_t dimension, std::int32_t position, bool* out) const;
  [[nodiscard]] Status GetGroupFlagAt(std::int32_t dimension, std::int32_t position, bool* out) const;
  [[nodiscard]] Status IsCurrentItemGroup(bool* out) const;
  [[nodiscard]] Status ShowGroupMembers(std::int32_t dimension, std::int32_t position);
  [[nodiscard]] Status ShowParentGroups(std::int32_t dimension, std::int32_t position);
  // Expands the item at the position into the level of groups around it: the groups that hold it,
  // or, where those are members themselves, every member of the groups above them (as
  // ShowParentGroups). 5608 when the item belongs to no group; the visible items stay as they were.
  [[nodiscard]] Status ExpandGroup(std::int32_t dimension, std::int32_t position);
  // Reads the group definition of the item at the position into group and makes that item its
  // target; 6333 when the item is no group (group keeps what it held).
  [[nodiscard]] Status LoadGroupAt(std::int32_t dimension, std::int32_t position, GItemGroup* group) const;
  // Writes group's definition to its target item (the item at the position, named by the caller
  // with GItemGroup::SetTarget or LoadGroupAt); 6334 when group names no item. The position must
  // exist.
  [[nodiscard]] Status StoreGroup(std::int32_t dimension, std::int32_t position, GItemGroup* group);
  [[nodiscard]] Status SelectGroupMembers();
  [[nodiscard]] Status GetDimensionNotes(std::int32_t dimension, std::string* out) const;
  [[nodiscard]] Status GetItemNotes(std::int32_t dimension, std::int32_t position, std::string* out) const;
  [[nodiscard]] Status HasDimensionNotes(std::int32_t dimension, bool* out) const;
  [[nodiscard]] Status HasItemNotes(std::int32_t dimension, std::int32_t position, bool* out) const;
  [[nodiscard]] Status SetDimensionNotes(std::int32_t dimension, std::string_view text);
  [[nodiscard]] Status SetItemNotes(std::int32_t dimension, std::int32_t position, std::string_view text);

  // Cells. The caller sizes the arrays for the cell count; decimals may be null where allowed.
  [[nodiscard]] Status ReadCells(const std::int32_t* const* positions, const std::int32_t* counts, double* values,
                                 std::uint8_t* missing, std::uint8_t* decimals, std::int32_t capacity) const;
  [[nodiscard]] Status ReadCellBlock(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstColumn,
                                     std::int32_t columnCount, double* values, std::uint8_t* missing,
                                     std::uint8_t* decimals, std::int32_t* count, bool visibleOnly) const;
  [[nodiscard]] Status ReadCellRange(double* values, std::uint8_t* missing, std::uint8_t* decimals,
                                     std::int32_t* count) const;
  [[nodiscard]] Status WriteCell(double value, std::uint8_t missing, const std::int32_t* positions);
  [[nodiscard]] Status ClearCurrentCell();

  // Display sizes.
  [[nodiscard]] Status GetCellWidth(std::int32_t* out) const;
  [[nodiscard]] Status SetCellWidth(std::int32_t width);
  [[nodiscard]] Status GetHeaderWidth(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status SetHeaderWidth(std::int32_t dimension, std::int32_t width);
  [[nodiscard]] Status NeedsHeaderFit(std::int32_t dimension, bool* out) const;
  [[nodiscard]] Status GetPageBoxWidth(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status SetPageBoxWidth(std::int32_t dimension, std::int32_t width);

  // Time series.
  [[nodiscard]] Status GetItemCount(std::int32_t dimension, std::int32_t* out) const;
  [[nodiscard]] Status GetTimeSeriesKind(std::int32_t* out) const;
  [[nodiscard]] Status SetTimeSeriesKind(std::int32_t kind);
  [[nodiscard]] Status GetTimeSeriesPeriodicity(std::int32_t* out) const;
  [[nodiscard]] Status SetTimeSeriesPeriodicity(std::int32_t periodicity);
  [[nodiscard]] Status GetTimeSeriesBase(std::int32_t* out) const;
  [[nodiscard]] Status SetTimeSeriesBase(std::int32_t base);
  [[nodiscard]] Status GetTimeSeriesSpan(std::uint32_t* out) const;
  [[nodiscard]] Status SetTimeSeriesSpan(std::uint32_t span);
  [[nodiscard]] Status GetStartMonth(std::int32_t* out) const;
  [[nodiscard]] Status SetStartMonth(std::int32_t month);
  [[nodiscard]] Status IsPeriodicityConverted(bool* out) const;
  [[nodiscard]] Status CopyTimeSeriesSettingsTo(GTsCalc* target) const;
  [[nodiscard]] Status GetFirstDate(std::int32_t* out) const;
  [[nodiscard]] Status GetLastDate(std::int32_t* out) const;

  // Stored view.
  [[nodiscard]] Status ApplyViewIfFits(const GViewModel& source, bool* fits);
  [[nodiscard]] Status ResetToTableView();
  [[nodiscard]] Status CopyFieldHiddenFlags(std::int32_t dimension, TableHandle other, std::int32_t otherDimension);
  [[nodiscard]] Status SaveAsTableView();

  // Clipboard.
  // With nothing selected, the current cell (the current item's text); with all, every visible item.
  [[nodiscard]] Status CopySelection(bool all = false);
  [[nodiscard]] Status CopyDimensionLabels(std::int32_t dimension, bool all = false);

  // Build definition. The view owns its definition; GetBuildDefinition lends it out (7009 without
  // one) with the table's path and the table-state flag filled in, and the borrower gives it back
  // with ReleaseBuildDefinition (7010 when nothing is lent), which clears the caller's pointer.
  [[nodiscard]] Status GetBuildDefinition(GBuildDefinition** out);
  [[nodiscard]] Status HasBuildDefinition(bool* out) const;
  [[nodiscard]] Status ReleaseBuildDefinition(GBuildDefinition** definition);
  // Reads an extract definition file into the view's definition and fits the table to it (missing
  // values on, the definition's languages added, the first language current). 5000 while the
  // present definition is lent out; a failed read leaves the view without a definition.
  [[nodiscard]] Status LoadBuildDefinition(const std::string& path);
  // Whether the definition uses the field (flags: 1 as an output dimension's field, 4 as the
  // weight field, 8 through a series that feeds a dimension, 16 as a series whose members feed
  // one). 6051 for a name the definition does not know.
  [[nodiscard]] Status IsSourceFieldUsed(std::string_view name, std::uint32_t flags, bool* used, bool* throughSeries);
  // Finds or adds an item for every member of the series that is a code or a date (not an
  // expression in braces) and stores its index in the member; new dates are put in date order.
  // 5000 for a name that is not a series of the definition.
  [[nodiscard]] Status AddItemsFromDefinitionField(std::int32_t dimension, std::string_view series);
  // Gives the view a new empty table at path for its definition of kind 3 (5000 otherwise): the
  // definition's output fields, series and user fields are cleared, the old table is closed (and
  // with deleteOld deleted) and the view attaches to the new one.
  [[nodiscard]] Status ReplaceTable(const std::string& path, bool deleteOld);
  // Adds a total item (a summed group of every other item, first in the order) and reads the
  // dimension's layout again.
  [[nodiscard]] Status AddTotalItem(std::int32_t dimension);
  // The dimensions whose name (in any language) is a name of the definition's entry: a source
  // field's name in each of its languages, a user field's or a series' name. 6051 for an entry
  // the definition lacks; empty without a definition.
  [[nodiscard]] Status FindDefinitionDimensions(std::string_view name, std::vector<std::int32_t>* out) const;
  // Empties the dimension, drops the series it was built from out of an extract definition, and
  // defines it anew (name and description in every language, type, flags, periodicity).
  [[nodiscard]] Status RedefineDimension(std::int32_t dimension, std::string_view name, std::string_view description,
                                         std::int32_t type, std::int32_t flags, std::int32_t periodicity);
  // Refills the dimension from a dimension file (.qxd) or a dimension definition file (.qxn). The
  // file is read first; the dimension keeps everything it had until the new contents are complete.
  // 6772 an extension without a file kind, 5012 a kind that cannot be imported, 5628 a table that
  // holds data; the statuses of reading the file.
  [[nodiscard]] Status ImportDimensionItems(std::int32_t dimension, const std::string& path);

 private:
  std::unique_ptr<GViewModelImpl> impl_;
};
