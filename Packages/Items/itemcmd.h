// The item and group commands of every view, without a window: show only the selected items,
// hide them, select all, delete items, define a group, remove a group definition and select a
// group's members. Each command works on the view model and the table it was given and keeps
// nothing between runs; its questions and warnings go through the message-box seam of Langm
// (tests answer them with GRecordingBoxes), the group dialog through GGroupDialogRunner.
//
// A command answers 0 when done, 2 when it ended quietly (the user cancelled, or a message that
// was already shown said why), any other status for a failure (traced). Out of a command comes the
// refresh the view owes its windows: the flags of GMarvix_RefreshView (1 table, 2 item windows,
// 4 charts, 8 maps), whether the window is to be invalidated, and, for Delete, whether the maps
// are to be matched to their items again.
//
// Beside it, the dialogs of the item commands (Items/itemdlg.h) with the logic of their OK buttons
// (Items/groupd.h, insitem.h, fieldlogic.h), and defining a dimension (Items/dimdef.h). Life: each
// dialog is modal and lives for one command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/handles.h"
#include "Log/status.h"

class GViewModel;

// The largest group a command defines.
inline constexpr std::int32_t GMARVIX_MAX_GROUP_MEMBERS = 8000;

// What the item commands' enable rules look at; GMarvix_CollectItemCommandFacts fills it.
struct GItemCommandFacts {
  bool readOnly = false;
  bool hasCurrentDimension = false;
  std::int32_t visibleCount = 0;       // visible items of the current dimension
  std::int32_t selectedCount = 0;      // selected items of the current dimension
  bool currentIsTimeSeries = false;
  bool periodicityConverted = false;   // the view shows the time series in another periodicity
  bool extractDefinition = false;      // the table's build definition is an extract definition
  bool extractTable = false;           // the table is an extract
  bool hasCurrentItem = false;
  bool currentItemIsGroup = false;
};

[[nodiscard]] Status GMarvix_CollectItemCommandFacts(GViewModel& vm, GItemCommandFacts* out);

// The enable rule of 31502 (show selected only), 31506 (insert items), 31507 (delete items), 31508
// (define a group) and 31509 (ungroup). Gives false in *hasRule for any other command.
bool GMarvix_ItemCommandEnabled(int commandId, const GItemCommandFacts& facts, bool* hasRule);

// Whether the dimension's selection count equals its visible item count.
[[nodiscard]] Status GMarvix_AreAllItemsSelected(const GViewModel& vm, std::int32_t dimension, bool* out);
// count items of the dimension times the items (as the view shows them) of every other dimension.
[[nodiscard]] Status GMarvix_CountCellsOfItems(const GViewModel& vm, std::int32_t dimension, std::int32_t count,
                                               std::int64_t* cells);

// The collector of GMarvix_CollectGroupMember: room for capacity item numbers.
struct GGroupMemberCollector {
  std::int32_t* members = nullptr;
  std::int32_t capacity = 0;
  std::int32_t count = 0;
};
// Stores item at the next free place of the collector; 5000 when it is full.
[[nodiscard]] Status GMarvix_CollectGroupMember(std::int32_t item, void* collector, bool* stop);

// What the group dialog edits: the code of the group item, its kind (1 or 7 member groups, 2 a
// formula group), its members (item numbers; the dialog may drop some) and its formula.
struct GGroupRequest {
  std::string code;
  std::int32_t kind = 1;
  std::vector<std::int32_t> members;
  std::string formula;
};

// The group dialog as the command sees it. Run answers 0 for OK (the request as the user left
// it), 2 for Cancel.
class GGroupDialogRunner {
 public:
  virtual ~GGroupDialogRunner() = default;
  [[nodiscard]] virtual Status Run(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                   GGroupRequest* request) = 0;
};

// What a command asks of the view when it ends.
struct GItemCommandResult {
  int refreshFlags = 0;         // for GMarvix_RefreshView; 0 when nothing is asked
  bool invalidate = false;      // repaint the view window
  bool rematchMaps = false;     // match the maps of a geographic dimension to their items again
  bool calculateGroups = false; // the user asked to calculate the table's groups
};

class GItemCommands {
 public:
  // vm stays owned by the caller and must outlive the object.
  explicit GItemCommands(GViewModel& vm) : vm_(vm) {}

  [[nodiscard]] Status ShowSelectedOnly(GItemCommandResult* result);
  // Text 1010 and 2, changing nothing, when some dimension has all its visible items selected.
  [[nodiscard]] Status HideSelected(GItemCommandResult* result);
  [[nodiscard]] Status SelectAll(GItemCommandResult* result);
  // One selected item or none means the current item (question 507); two or more the selection
  // (question 508). Cancel changes nothing.
  [[nodiscard]] Status DeleteItems(GItemCommandResult* result);
  // The group of the selected items (all visible ones when none is selected). A group that cannot
  // be written leaves no item the command added behind.
  [[nodiscard]] Status DefineGroup(GGroupDialogRunner& dialog, GItemCommandResult* result);
  [[nodiscard]] Status Ungroup(GItemCommandResult* result);
  [[nodiscard]] Status SelectGroupMembers(GItemCommandResult* result);

 private:
  [[nodiscard]] Status CurrentDimension(std::int32_t* d) const;

  GViewModel& vm_;
};
