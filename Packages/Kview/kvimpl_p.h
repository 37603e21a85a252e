// The view model's implementation behind GViewModel (Kview/kview.h). Private to the package.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Dimf/dimf.h"
#include "Kview/kview.h"
#include "Tscalc/tscalc.h"

// Field filter flags: include hidden, include not label-capable, include other languages.
struct KvFilter {
  // A default KvFilter has only notLabel set, so by the flag meanings above it admits fields that
  // cannot be labels but leaves out hidden fields and fields of other languages.
  bool hidden = false;
  bool notLabel = true;
  bool otherLanguages = false;
};

// Destroys a build definition (the definition's type is complete only in kvbld.cpp).
struct KvDefinitionDelete {
  // Defined out of line so that std::unique_ptr<GBuildDefinition, KvDefinitionDelete> can be
  // declared, moved and destroyed in any file that includes this header, even though
  // GBuildDefinition is incomplete here.
  void operator()(GBuildDefinition* definition) const;
};

// Writes the cells of the items just added to dimension d missing, in a table that marks missing
// values (kvedit.cpp).
[[nodiscard]] Status GKview_MarkItemsMissing(TableHandle table, std::int32_t dims, std::int32_t d,
                                             const std::vector<std::int32_t>& added);

// Item field texts read from the table, kept while the table's change stamp, the view's language
// and its start month stay the same. Windows and writers ask for labels one item at a time, and
// reading the stretch of items around one costs little more than that one item.
class KvItemTexts {
 public:
  // The kept text of the field for the item, its stretch read first when needed; false leaves
  // the item to the one-item read and whatever status that gives (an item not in use, a
  // time-series dimension, a boolean field, a stretch that could not be read).
  bool Find(TableHandle table, const GTsCalc& settings, LanguageNumber language, std::int32_t d,
            std::int32_t field, std::int32_t item, std::string* out);
  // Empties the kept texts, so a later Find reads its stretch from the table again instead of
  // answering from memory.
  void Clear();

 private:
  // An item's stretch number is the item shifted right by this amount: items 0 to 255 share
  // stretch 0, and item 700 falls in stretch 2 (700 >> 8), at slot 700 - 512 = 188 within it.
  static constexpr std::int32_t kStretchShift = 8;     // 256 items, the smallest block of any field type
  // Bounds the size of stretches_: at most 1024 stretches of 256 items, about 262,144 kept texts
  // across all dimensions and fields together.
  static constexpr std::size_t kMaxStretches = 1024;  // then the kept texts start again
  // The texts of one block of items for one dimension and field. kept tells whether the block has
  // been read. texts has a slot per item, and an empty optional is an item with no kept text,
  // which Find answers with false.
  struct Stretch {
    bool kept = false;
    std::vector<std::optional<std::string>> texts;
  };
  // Together with the three members below, records the conditions the kept stretches were read
  // under. A Find made under a different table, change stamp, language or start month must not
  // reuse them.
  TableHandle table_ = ORBIS_NO_TABLE;
  // Compared with the table's current change stamp, so a write to the table between two Finds
  // leaves the older texts unused.
  std::uint64_t stamp_ = 0;
  LanguageNumber language_ = 0;
  std::int32_t startMonth_ = 0;
  // Keyed by dimension, then field, then stretch number. Item 700 of field 3 in dimension 1 is
  // therefore found under (1, 3, 2), and every stretch of one field sits next to the others in key
  // order.
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, Stretch> stretches_;  // dimension, field, stretch
};

// The state behind one view model: the open table, the per-dimension field lists and label
// choices, the decimals, the time-series settings and the build definition. Its member functions
// are grouped by the file that defines them. Copying is deleted because the view state block, the
// field objects and the definition are owned through unique_ptr, and the view state's address must
// not change while it lives.
class GViewModelImpl {
 public:
  // A new model has no table, no view state and currentDimension -1, so RequireState fails until a
  // state block exists.
  GViewModelImpl() = default;
  GViewModelImpl(const GViewModelImpl&) = delete;
  GViewModelImpl& operator=(const GViewModelImpl&) = delete;

  // --- Life (kview.cpp) ---
  [[nodiscard]] Status Init();
  [[nodiscard]] Status Close();
  void InitViewState();
  [[nodiscard]] Status RequireState() const;               // 5000 without a view state
  [[nodiscard]] Status CheckDimension(std::int32_t d) const;  // 7001 outside 0 .. count - 1

  // --- Opening (kvopen.cpp) ---
  [[nodiscard]] Status AttachTable(TableHandle table, LanguageNumber language);
  [[nodiscard]] Status OpenOnTable(TableHandle table);
  [[nodiscard]] Status ReadTableLayout(TableHandle table);
  [[nodiscard]] Status ReleaseTableData();
  [[nodiscard]] Status ReadStoredTimeSeriesSettings();
  [[nodiscard]] Status FindLabelFieldPositions(LanguageNumber language);
  [[nodiscard]] Status FindLabelFieldPosition(std::int32_t d, LanguageNumber language);
  [[nodiscard]] Status SetLanguage(LanguageNumber language);
  [[nodiscard]] Status GetNextLanguage(LanguageNumber* out) const;
  [[nodiscard]] Status RefreshAccessMode();

  // --- Item lists (kvitems.cpp) ---
  [[nodiscard]] Status SetCurrentItem(std::int32_t d, std::int32_t position);
  [[nodiscard]] Status StepItem(std::int32_t d, std::int32_t step);
  [[nodiscard]] Status MakeItemCurrent(std::int32_t d, std::int32_t item);
  [[nodiscard]] Status FindVisiblePosition(std::int32_t d, std::int32_t item, std::int32_t* position,
                                           bool* found) const;
  // Takes a position in the visible list and answers the item number at it. GetSelectedItemIndex
  // below does the same over the selected list, so the same position can name different items in
  // the two.
  [[nodiscard]] Status GetVisibleItemIndex(std::int32_t d, std::int32_t position, std::int32_t* item) const;
  [[nodiscard]] Status GetSelectedItemIndex(std::int32_t d, std::int32_t position, std::int32_t* item) const;
  [[nodiscard]] Status ShowAllItems(std::int32_t d);
  [[nodiscard]] Status HideAllItems(std::int32_t d);
  [[nodiscard]] Status HideSelectedItems(std::int32_t first, std::int32_t end);
  [[nodiscard]] Status ShowSelectedOnly(std::int32_t first, std::int32_t end);
  [[nodiscard]] Status SwapHiddenItems(std::int32_t d);
  [[nodiscard]] Status ShowOnlyItems(std::int32_t d, const std::int32_t* items, std::int32_t count);
  [[nodiscard]] Status ShowItem(std::int32_t d, std::int32_t item);
  void RebuildVisibleList(std::int32_t d);
  [[nodiscard]] Status SelectItem(std::int32_t d, std::int32_t item);
  [[nodiscard]] Status SelectAllItems(std::int32_t d);
  [[nodiscard]] Status ForEachSelectedItem(std::int32_t d, KviewItemCallback callback, void* context, bool* stop);
  [[nodiscard]] Status SelectedItems(std::int32_t d, std::vector<std::int32_t>* items) const;
  [[nodiscard]] Status FindDateItem(std::int32_t d, std::int32_t date, std::int32_t* item, bool* found) const;
  std::int32_t SelectedCount(std::int32_t d) const;

  // --- Selection, items, groups, notes, cells (kvsel.cpp) ---
  [[nodiscard]] Status ClearSelection(std::int32_t d);
  [[nodiscard]] Status AddSelectionRange(std::int32_t d, std::int32_t first, std::int32_t last);
  [[nodiscard]] Status RemoveSelectionRange(std::int32_t d, std::int32_t a, std::int32_t b);
  [[nodiscard]] Status AddItem(std::int32_t d, std::string_view code, std::int32_t* item);
  [[nodiscard]] Status AddPeriods(std::int32_t firstDate, std::int32_t lastDate);
  [[nodiscard]] Status DeleteItemAt(std::int32_t d, std::int32_t position);
  [[nodiscard]] Status FindOrderEntry(std::int32_t d, std::int32_t item, std::int32_t* position) const;
  [[nodiscard]] Status UnhideItemByCode(std::int32_t d, std::string_view code);
  [[nodiscard]] Status IsItemVisibleByCode(std::int32_t d, std::string_view code, bool* out) const;
  [[nodiscard]] Status HasItemWithCode(std::int32_t d, std::string_view text, bool* out) const;
  [[nodiscard]] Status ShowGroupMembers(std::int32_t d, std::int32_t position);
  [[nodiscard]] Status SelectGroupMembers(std::int32_t d, std::int32_t position);
  [[nodiscard]] Status ShowParentGroups(std::int32_t d, std::int32_t position);
  // positions holds one array per dimension and counts gives each array's length. capacity bounds
  // how many cells values, missing and decimals can take.
  [[nodiscard]] Status ReadCells(const std::int32_t* const* positions, const std::int32_t* counts, double* values,
                                 std::uint8_t* missing, std::uint8_t* decimals, std::int32_t capacity) const;

  // --- Labels and cells (kvlabels.cpp) ---
  [[nodiscard]] Status FindDimensionPlace(std::int32_t d, std::int32_t* axis, std::int32_t* position) const;
  [[nodiscard]] Status FindGeographicDimension(std::int32_t* d, bool* found) const;
  [[nodiscard]] Status GetNewDimensionNumber(std::int32_t axis, std::int32_t position, std::int32_t type,
                                             std::int32_t* number, bool* hasSeries) const;
  [[nodiscard]] Status GetDimensionNameIn(std::int32_t d, LanguageNumber language, std::string* out) const;
  [[nodiscard]] Status GetDimensionNotes(std::int32_t d, std::string* out) const;
  [[nodiscard]] Status GetItemNotes(std::int32_t d, LanguageNumber language, std::int32_t position,
                                    std::string* out) const;
  [[nodiscard]] Status GetVisibleItemCode(std::int32_t d, std::int32_t position, std::string* out) const;
  [[nodiscard]] Status GetItemCode(std::int32_t d, std::int32_t item, std::string* out) const;
  [[nodiscard]] Status FindVisibleItemByCode(std::int32_t d, std::string_view code, std::int32_t* position,
                                             bool* found) const;
  [[nodiscard]] Status GetItemFieldText(std::int32_t d, std::int32_t field, std::int32_t item,
                                        std::string* out) const;
  [[nodiscard]] Status ReadCellRange(double* values, std::uint8_t* missing, std::uint8_t* decimals,
                                     std::int32_t* count) const;
  // A block of rows and columns starting at firstRow and firstColumn. visibleOnly chooses whether
  // the block is counted over visible items only, and count reports how many cells were written.
  [[nodiscard]] Status ReadCellBlock(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstColumn,
                                     std::int32_t columnCount, double* values, std::uint8_t* missing,
                                     std::uint8_t* decimals, std::int32_t* count, bool visibleOnly) const;
  [[nodiscard]] Status ReadCurrentCell(double* value, std::uint8_t* missing, std::uint8_t* decimals) const;
  [[nodiscard]] Status ReadSelectionCells(std::int32_t mode, std::vector<double>* values,
                                          std::vector<std::uint8_t>* missing, std::vector<std::uint8_t>* decimals,
                                          std::int32_t* count) const;
  [[nodiscard]] Status WriteCell(double value, std::uint8_t missing, const std::int32_t* positions);
  [[nodiscard]] Status ClearCurrentCell();
  [[nodiscard]] Status DecimalsOf(std::int32_t item, std::uint8_t* out) const;
  // Percent changes of a time series are shown with at least one decimal, whatever the stored
  // cells have: a change of 2.4 % is no 2 %.
  void RaiseChangeDecimals(std::uint8_t* decimals, std::int64_t cells) const;

  // --- Time series (kvts.cpp) ---
  [[nodiscard]] Status RequireTimeSeries() const;
  [[nodiscard]] Status SetTimeSeriesKind(std::int32_t kind);
  [[nodiscard]] Status SetTimeSeriesPeriodicity(std::int32_t periodicity);
  [[nodiscard]] Status SetStartMonth(std::int32_t month);
  [[nodiscard]] Status IsSeriesConverted(bool* out) const;
  [[nodiscard]] Status IsPeriodicityConverted(bool* out) const;
  [[nodiscard]] Status IsDimensionConverted(std::int32_t d, bool* out) const;

  // --- Item edits (kvedit.cpp) ---
  [[nodiscard]] Status InsertItem(std::int32_t d, std::string_view code, bool before);
  [[nodiscard]] Status DeleteSelectedItems(std::int32_t d);
  // listedPosition counts among the dimension's listed fields, not among all its fields. The
  // callback may set stop to end the walk early.
  [[nodiscard]] Status EditFieldValues(std::int32_t d, std::int32_t listedPosition, KviewTextEditCallback callback,
                                       void* context, bool* stop);
  [[nodiscard]] Status StoreItemOrder(std::int32_t d);

  // --- Item fields (kvfields.cpp) ---
  [[nodiscard]] Status LoadItemFields(std::int32_t d);
  [[nodiscard]] Status BuildFieldList(std::int32_t d);
  [[nodiscard]] Status RelistFields(std::int32_t d);
  [[nodiscard]] Status RebuildFieldList(std::int32_t d);
  // Answers through passes rather than the Status, so a failed check and a field that does not
  // pass stay distinct to the caller.
  [[nodiscard]] Status PassesFilter(const GDimField& field, LanguageNumber language, const KvFilter& filter,
                                    bool* passes) const;
  [[nodiscard]] Status IsFieldListable(std::int32_t d, std::int32_t field, LanguageNumber language,
                                       bool* listable) const;
  [[nodiscard]] Status CountItemFields(std::int32_t d, const KvFilter& filter, std::int32_t* count) const;
  [[nodiscard]] Status GetNthItemField(std::int32_t d, std::int32_t n, const KvFilter& filter,
                                       std::int32_t* field) const;
  [[nodiscard]] Status GetNthFieldIndex(std::int32_t d, std::int32_t n, LanguageNumber language,
                                        const KvFilter& filter, std::int32_t* field, bool* found) const;
  [[nodiscard]] Status GetListedFieldNumber(std::int32_t d, std::int32_t listedPosition, std::int32_t* field) const;
  [[nodiscard]] Status FieldName(std::int32_t d, std::int32_t field, std::string* name) const;
  [[nodiscard]] Status FindListedFieldByName(std::int32_t d, std::string_view name, bool labelOnly,
                                             std::int32_t* position, bool* found) const;
  [[nodiscard]] Status AddItemField(std::int32_t d, std::string_view name, std::uint32_t type,
                                    LanguageNumber language, bool label, bool band, bool* listed);
  [[nodiscard]] Status DeleteItemField(std::int32_t d, std::int32_t listedPosition);
  [[nodiscard]] Status ScanItemFields(std::int32_t d, KviewFieldCallback callback, void* context, bool* stop,
                                      const KvFilter& filter, bool* hiddenChanged);
  [[nodiscard]] Status SetLabelFieldByName(std::int32_t d, LanguageNumber language, std::string_view name);
  [[nodiscard]] Status FixHiddenLabelFields(std::int32_t d);
  [[nodiscard]] Status NextLabelField(std::int32_t d);
  [[nodiscard]] Status GetTextLabelField(std::int32_t d, std::int32_t* out) const;
  [[nodiscard]] Status SetVisibleItemFieldText(std::int32_t d, std::int32_t n, std::int32_t position,
                                               std::string_view text, const KvFilter& filter);
  [[nodiscard]] Status LabelFieldOf(std::int32_t d, LanguageNumber language, std::int32_t* field) const;
  // The names of the fields at the label position and at the current position (empty when unlisted).
  [[nodiscard]] Status ChosenFieldNames(std::int32_t d, std::string* label, std::string* current) const;
  void RefreshItemWindowFields(std::int32_t d);
  void FreeFields(std::int32_t d);

  // --- Dimensions and axes (kvdims.cpp) ---
  [[nodiscard]] Status ReadDimensionLayout(std::int32_t d);
  [[nodiscard]] Status ReadStoredAxes();
  [[nodiscard]] Status AllocateItemLists(std::int32_t d);
  [[nodiscard]] Status AddDimension(std::int32_t axis, std::int32_t position, std::string_view name,
                                    std::string_view description, std::int32_t type, std::int32_t flags,
                                    std::int32_t periodicity);
  [[nodiscard]] Status InsertDimension(std::int32_t position, std::string_view name, std::string_view description,
                                       std::int32_t type, std::int32_t flags, std::int32_t periodicity);
  [[nodiscard]] Status DefineDimension(std::int32_t d, std::string_view name, std::string_view description,
                                       std::int32_t type, std::int32_t flags, std::int32_t periodicity);
  [[nodiscard]] Status DeleteDimension(std::int32_t d);
  [[nodiscard]] Status ClearDimension(std::int32_t d);
  [[nodiscard]] Status SetDimensionType(std::int32_t d, std::int32_t type, std::int32_t periodicity);
  [[nodiscard]] Status ResetDimensionDisplay(std::int32_t d);
  [[nodiscard]] Status MoveDimension(std::int32_t d, std::int32_t axis, std::int32_t position, bool insert);
  [[nodiscard]] Status SetCurrentDimension(std::int32_t d);
  void MoveDimensionSlot(std::int32_t from, std::int32_t to);
  void ClearDimensionSlot(std::int32_t d);
  [[nodiscard]] Status DetectMap(bool* has) const;

  // --- Saved views (kvsaved.cpp) ---
  [[nodiscard]] Status SaveAsTableView();
  [[nodiscard]] Status CheckViewFits(const GViewModelImpl& source, bool* fits) const;
  [[nodiscard]] Status ApplyView(const GViewModelImpl& source);
  [[nodiscard]] Status CopyFieldHiddenFlags(std::int32_t d, TableHandle other, std::int32_t otherDimension);
  [[nodiscard]] Status LoadStoredItemOrder(std::int32_t d);
  [[nodiscard]] Status RestoreStoredItems(std::int32_t d);
  [[nodiscard]] Status MapItemToTable(const GViewModelImpl& source, std::int32_t sd, std::int32_t item,
                                      std::int32_t td, std::int32_t* out, bool* found) const;

  // --- Decimals (kvdec.cpp) ---
  [[nodiscard]] Status ReadDecimals();
  [[nodiscard]] Status SetDecimals(std::int32_t d, std::int32_t decimals, bool selectedItems);
  [[nodiscard]] Status SaveDecimals();
  [[nodiscard]] Status SetNewItemDecimals(std::int32_t d, std::int32_t item);
  [[nodiscard]] Status ApplyDecimals(const GViewModelImpl& source);
  [[nodiscard]] Status StartItemDecimals(std::int32_t d, std::uint8_t fill);
  [[nodiscard]] Status DropItemDecimals(std::int32_t d);
  [[nodiscard]] Status StoreItemDecimals(std::int32_t d);
  [[nodiscard]] Status DeleteDecimalsField(std::int32_t d);

  // --- Copying (kvcopy.cpp) ---
  [[nodiscard]] Status CopySelection(bool all);
  [[nodiscard]] Status CopyDimensionLabels(std::int32_t d, bool all);

  // --- Build definition and dimension copy (kvbld.cpp) ---
  [[nodiscard]] Status LoadBuildDefinition(const std::string& path);
  [[nodiscard]] Status IsSourceFieldUsed(std::string_view name, std::uint32_t flags, bool* used,
                                         bool* throughSeries) const;
  [[nodiscard]] Status AddItemsFromDefinitionField(std::int32_t d, std::string_view series);
  [[nodiscard]] Status ReplaceTable(const std::string& path, bool deleteOld);
  [[nodiscard]] Status AddTotalItem(std::int32_t d);
  [[nodiscard]] Status FindDefinitionDimensions(std::string_view name, std::vector<std::int32_t>* out) const;
  [[nodiscard]] Status ImportDimensionItems(std::int32_t d, const std::string& path);
  [[nodiscard]] Status CopyDimensionFromTable(std::int32_t d, const std::string& path);
  [[nodiscard]] Status CopyDimensionFrom(std::int32_t d, TableHandle source);
  [[nodiscard]] Status AddTableLanguages(const std::vector<LanguageNumber>& languages);
  [[nodiscard]] Status RefreshAfterImport(std::int32_t d);
  // The definition in the slot (state->buildDefinition names it too).
  void SetDefinition(std::unique_ptr<GBuildDefinition, KvDefinitionDelete> definition);

  // Fields, in the order of the view model's record.
  GKviewWindow* viewWindow = nullptr;
  // Starts at -1, outside the 0 .. count - 1 range that CheckDimension accepts, so no dimension is
  // current until one is set.
  std::int32_t currentDimension = -1;
  // ORBIS_NO_TABLE until a table is attached. KvItemTexts keeps its own table handle and compares
  // it on each Find.
  TableHandle table = ORBIS_NO_TABLE;
  // The count that CheckDimension measures d against. The per-dimension arrays below have
  // KVIEW_DIMENSIONS slots, so this count must stay within that for their indexing to hold.
  std::int32_t dimensionCount = 0;
  std::uint8_t tableStateFlag = 0;
  std::unique_ptr<ViewState> state;  // the block; its address never changes while it lives
  // Also one of the conditions KvItemTexts checks, so changing the language makes earlier kept
  // label texts unused.
  LanguageNumber currentLanguage = 0;
  std::int32_t languageCount = 0;
  std::int32_t currentAxis = 0;
  std::int32_t currentPosition = 0;
  // Indexed by dimension through KvAt(d), like every per-dimension array here. Each slot holds the
  // number of fields the dimension has.
  std::array<std::int32_t, KVIEW_DIMENSIONS> fieldCounts{};
  // How many of a dimension's fields are in its listed subset. This is at most the matching
  // fieldCounts entry.
  std::array<std::int32_t, KVIEW_DIMENSIONS> listedCounts{};
  // Maps a listed position to a field number. Positions count only listed fields while field
  // numbers count all of them, so the two differ once any field is left out: with field 1
  // unlisted, listed position 1 is field 2.
  std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS> listedFields;
  // Owns one GDimField per field of the dimension. The listed numbers in listedFields index into
  // this vector.
  std::array<std::vector<std::unique_ptr<GDimField>>, KVIEW_DIMENSIONS> fields;
  // Listed positions, as ChosenFieldNames reads them. A position that is not in the list gives an
  // empty name.
  std::array<std::int32_t, KVIEW_DIMENSIONS> labelPositions{};
  std::array<std::int32_t, KVIEW_DIMENSIONS> currentFields{};
  // Read as labelFields[KvLanguageSlot(language)][d]. Slot 0 collects no language and every
  // language the slot helper rejects, so all of those share one label field per dimension.
  std::array<std::array<std::int32_t, KVIEW_DIMENSIONS>, KVIEW_LANGUAGE_SLOTS> labelFields{};
  bool hasMap = false;
  std::int32_t defaultDecimals = 0;
  // Starts at -1, a value CheckDimension would reject, so no dimension carries per-item decimals
  // until one is chosen. itemDecimals goes with this dimension, and defaultDecimals covers the
  // rest.
  std::int32_t decimalsDimension = -1;
  std::vector<std::uint8_t> itemDecimals;
  std::int32_t tablePeriodicity = 0;
  std::int32_t definitionLoans = 0;
  // Set it through SetDefinition, since state->buildDefinition names the same definition and the
  // two must stay in step.
  std::unique_ptr<GBuildDefinition, KvDefinitionDelete> definition;  // the build-definition slot
  std::int32_t dataColumnWidth = 100;
  // Holds the time-series settings. It is passed to KvItemTexts::Find, which keeps texts only
  // while the start month stays the same.
  GTsCalc tsCalc;
  // Mutable so that const readers such as GetItemFieldText can read stretches and keep their
  // texts.
  mutable KvItemTexts itemTexts;
};

// Helpers shared by the package's files.
inline std::size_t KvAt(std::int32_t i) { return static_cast<std::size_t>(i); }
// The slot of a language in the label-field table (0 for none or one outside 1 to 12).
inline std::size_t KvLanguageSlot(LanguageNumber language) {
  // Any language not below KVIEW_LANGUAGE_SLOTS, and 0 or below, maps to slot 0. Language 5 gives
  // slot 5, while language 0 and any language past the table share slot 0.
  return language >= 1 && language < KVIEW_LANGUAGE_SLOTS ? static_cast<std::size_t>(language) : 0;
}
