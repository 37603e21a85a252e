/*
 * Runs the item and group commands of a view against GViewModel and the Orbis table behind it.
 * GMarvix_CollectItemCommandFacts takes one snapshot of flags, and GMarvix_ItemCommandEnabled
 * decides a command's enabled state from that snapshot alone. Each GItemCommands method first
 * resets its GItemCommandResult, then works through vm_ and sets the refresh it needs. DefineGroup
 * has the longest path: it collects the selection, runs the group dialog, then creates or reuses
 * the item, writes the group and stores it in the view. When a later step fails, it removes an
 * item it added itself.
 */
#include "Items/itemcmd.h"

#include "Blddef/blddef.h"
#include "Group/group.h"
#include "Jdate/jdate.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Shellutil/qxutils.h"

namespace {

// Text numbers of the messages and questions these commands show.
constexpr TextId kTextAllSelected{1010};
constexpr TextId kTextTooManyMembers{1024};
constexpr TextId kTextNoMembers{715};
constexpr TextId kTextCalculateGroups{1006};
constexpr TextId kTextConvertedPeriodicity{506};
constexpr TextId kTextDeleteOne{507};
constexpr TextId kTextDeleteSelected{508};

}  // namespace

Status GMarvix_CollectItemCommandFacts(GViewModel& vm, GItemCommandFacts* out) {
  GItemCommandFacts f;
  GLOG_CHECK(vm.IsReadOnly(&f.readOnly));
  std::int32_t d = -1;
  GLOG_CHECK(vm.GetCurrentDimensionIfAny(&d, &f.hasCurrentDimension));
  if (f.hasCurrentDimension) {
    GLOG_CHECK(vm.GetVisibleItemCount(d, &f.visibleCount));
    GLOG_CHECK(vm.GetSelectionCount(d, &f.selectedCount));
    std::int32_t type = 0;
    GLOG_CHECK(vm.GetDimensionType(d, &type));
    f.currentIsTimeSeries = type == ORBIS_DIM_TIME_SERIES;
    // The converted flag is asked only for a time-series dimension; for any other dimension it
    // stays false.
    if (f.currentIsTimeSeries) GLOG_CHECK(vm.IsPeriodicityConverted(&f.periodicityConverted));
    std::int32_t position = -1;
    GLOG_CHECK(vm.GetCurrentItem(d, &position, &f.hasCurrentItem));
    // Whether the current item is a group is asked only when a current item exists; that call also
    // gives its position.
    if (f.hasCurrentItem) GLOG_CHECK(vm.IsGroupAt(d, position, &f.currentItemIsGroup));
  }
  bool hasDefinition = false;
  GLOG_CHECK(vm.HasBuildDefinition(&hasDefinition));
  if (hasDefinition) {
    GBuildDefinition* definition = nullptr;
    // The definition is borrowed only long enough to read its kind, then handed back through
    // ReleaseBuildDefinition.
    GLOG_CHECK(vm.GetBuildDefinition(&definition));
    f.extractDefinition = definition->GetKind() == GBLDDEF_EXTRACT;
    GLOG_CHECK(vm.ReleaseBuildDefinition(&definition));
  }
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  std::uint8_t extract = 0;
  GLOG_CHECK(GOrbis_IsExtract(table, &extract));
  f.extractTable = extract != 0;
  *out = f;
  return STATUS_OK;
}

bool GMarvix_ItemCommandEnabled(int id, const GItemCommandFacts& f, bool* hasRule) {
  *hasRule = true;
  // Each case reads only the snapshot. An id without a case stays enabled and is reported through
  // *hasRule as having no rule.
  switch (id) {
    case 31502:
      return f.hasCurrentDimension && f.selectedCount > 0;
    case 31507:
      // Needs at least one visible item left unselected and more than one visible, so deleting
      // cannot empty the dimension. For example, visibleCount 5 with selectedCount 5 gives false.
      return !f.readOnly && f.hasCurrentDimension && f.selectedCount < f.visibleCount && f.visibleCount != 1 &&
             !(f.currentIsTimeSeries && f.periodicityConverted) && !f.extractDefinition && !f.extractTable;
    case 31508:
      return !f.readOnly && f.hasCurrentDimension && !f.currentIsTimeSeries;
    case 31506:
      return !f.readOnly && f.hasCurrentDimension;
    case 31509:
      // At most one item may be selected, and the current item must be a group.
      return f.hasCurrentDimension && f.selectedCount <= 1 && f.hasCurrentItem && f.currentItemIsGroup &&
             !f.readOnly;
    default:
      *hasRule = false;
      return true;
  }
}

Status GMarvix_AreAllItemsSelected(const GViewModel& vm, std::int32_t dimension, bool* out) {
  std::int32_t selected = 0;
  std::int32_t visible = 0;
  GLOG_CHECK(vm.GetSelectionCount(dimension, &selected));
  GLOG_CHECK(vm.GetVisibleItemCount(dimension, &visible));
  *out = selected == visible;
  return STATUS_OK;
}

Status GMarvix_CountCellsOfItems(const GViewModel& vm, std::int32_t dimension, std::int32_t count,
                                 std::int64_t* cells) {
  std::int32_t dimensions = 0;
  GLOG_CHECK(vm.GetDimensionCount(&dimensions));
  // Worked example: with three dimensions, this one skipped and the others holding 4 and 5 items,
  // count 2 gives 2 × 4 × 5 = 40 cells. The product is kept in 64 bits.
  std::int64_t n = count;
  for (std::int32_t d = 0; d < dimensions; ++d) {
    if (d == dimension) continue;
    std::int32_t items = 0;
    GLOG_CHECK(vm.GetItemCount(d, &items));
    n *= items;
  }
  *cells = n;
  return STATUS_OK;
}

Status GMarvix_CollectGroupMember(std::int32_t item, void* context, bool* /*stop*/) {
  auto* c = static_cast<GGroupMemberCollector*>(context);
  // A null context or a full collector fails the walk with a trace; stop is left alone.
  if (c == nullptr || c->count >= c->capacity) return GLOG_TRACE(STATUS_FAILURE);
  c->members[c->count++] = item;
  return STATUS_OK;
}

Status GItemCommands::CurrentDimension(std::int32_t* d) const {
  bool has = false;
  GLOG_CHECK(vm_.GetCurrentDimensionIfAny(d, &has));
  // Having no current dimension is a traced failure, not a quiet end.
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GItemCommands::ShowSelectedOnly(GItemCommandResult* result) {
  *result = {};
  // 11 sets bits 1, 2 and 8 of the refresh flags.
  result->refreshFlags = 11;
  GLOG_CHECK(vm_.ShowSelectedOnly());
  return STATUS_OK;
}

Status GItemCommands::HideSelected(GItemCommandResult* result) {
  *result = {};
  std::int32_t dimensions = 0;
  GLOG_CHECK(vm_.GetDimensionCount(&dimensions));
  // Every dimension is checked before anything is hidden, so a refusal leaves selection and
  // visibility as they were.
  for (std::int32_t d = 0; d < dimensions; ++d) {
    bool all = false;
    GLOG_CHECK(GMarvix_AreAllItemsSelected(vm_, d, &all));
    if (all) return GLangm_MessageBoxCancel(0, kTextAllSelected);
  }
  result->refreshFlags = 11;
  GLOG_CHECK(vm_.HideSelectedItems());
  return STATUS_OK;
}

Status GItemCommands::SelectAll(GItemCommandResult* result) {
  *result = {};
  std::int32_t d = 0;
  GLOG_CHECK(CurrentDimension(&d));
  // 255 sets all of the low eight refresh bits.
  result->refreshFlags = 255;
  result->invalidate = true;
  GLOG_CHECK(vm_.SelectAllItems(d));
  return STATUS_OK;
}

Status GItemCommands::DeleteItems(GItemCommandResult* result) {
  *result = {};
  std::int32_t d = 0;
  GLOG_CHECK(CurrentDimension(&d));
  bool all = false;
  GLOG_CHECK(GMarvix_AreAllItemsSelected(vm_, d, &all));
  // All visible items selected is refused without a message; the enable rule of 31507 already
  // requires fewer selected than visible.
  if (all) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t type = 0;
  GLOG_CHECK(vm_.GetDimensionType(d, &type));
  if (type == ORBIS_DIM_TIME_SERIES) {
    bool converted = false;
    GLOG_CHECK(vm_.IsPeriodicityConverted(&converted));
    if (converted) {
      std::int32_t periodicity = 0;
      std::string name;
      GLOG_CHECK(vm_.GetTimeSeriesPeriodicity(&periodicity));
      GLOG_CHECK(GMarvix_PeriodicityName(periodicity, &name));
      return GLangm_MessageBoxCancel(1, kTextConvertedPeriodicity, name);
    }
  }
  std::int32_t selected = 0;
  GLOG_CHECK(vm_.GetSelectionCount(d, &selected));
  std::string name;
  GLOG_CHECK(vm_.GetDimensionName(d, &name));
  int answer = GLANGM_ANSWER_CANCEL;
  // Two or more selected items delete the selection; one or none deletes the current item, which
  // the question names by its code.
  if (selected > 1) {
    std::int64_t cells = 0;
    GLOG_CHECK(GMarvix_CountCellsOfItems(vm_, d, selected, &cells));
    // The question shows the number of cells that go, from GMarvix_CountCellsOfItems, together
    // with the selection count and the dimension's name.
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_OK_CANCEL, &answer, kTextDeleteSelected, cells, selected, name));
    if (answer == GLANGM_ANSWER_OK) GLOG_CHECK(vm_.DeleteSelectedItems(d));
  } else {
    std::int64_t cells = 0;
    GLOG_CHECK(GMarvix_CountCellsOfItems(vm_, d, 1, &cells));
    std::int32_t position = -1;
    GLOG_CHECK(vm_.GetCurrentItemChecked(d, &position));
    std::string code;
    GLOG_CHECK(vm_.GetVisibleItemCode(d, position, &code));
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_OK_CANCEL, &answer, kTextDeleteOne, code, cells, name));
    if (answer == GLANGM_ANSWER_OK) GLOG_CHECK(vm_.DeleteItemAt(d, position));
  }
  // These flags are set whichever answer was given, so the view refreshes after a Cancel too.
  result->rematchMaps = true;
  result->refreshFlags = 8;
  result->invalidate = true;
  return STATUS_OK;
}

Status GItemCommands::DefineGroup(GGroupDialogRunner& dialog, GItemCommandResult* result) {
  *result = {};
  // invalidate is set first, so it stands even when the command ends early.
  result->invalidate = true;
  std::int32_t d = 0;
  GLOG_CHECK(CurrentDimension(&d));
  std::int32_t n = 0;
  GLOG_CHECK(vm_.GetSelectedItemCount(d, &n));
  if (n > GMARVIX_MAX_GROUP_MEMBERS)
    return GLangm_MessageBoxCancel(1, kTextTooManyMembers, GMARVIX_MAX_GROUP_MEMBERS);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm_.GetTableHandle(&table));
  LanguageNumber language{};
  GLOG_CHECK(GLangm_GetLanguage(&language));

  GGroupRequest request;
  // The vector is sized to the selection count up front so the collector can write straight into
  // its storage. The resize below trims it to the items actually delivered.
  request.members.assign(static_cast<std::size_t>(n), 0);
  GGroupMemberCollector collector{request.members.data(), n, 0};
  bool stop = false;
  GLOG_CHECK(vm_.ForEachSelectedItem(d, GMarvix_CollectGroupMember, &collector, &stop));
  request.members.resize(static_cast<std::size_t>(collector.count));
  request.kind = GGROUP_KIND_SUM;

  const Status run = dialog.Run(table, d, language, &request);
  // Cancel returns without a trace; any other failure of the dialog is traced.
  if (run == STATUS_CANCELLED) return STATUS_CANCELLED;
  GLOG_CHECK(run);
  // The dialog may drop members, so an empty list is checked only after it; that case ends with
  // text 715.
  if (request.members.empty())
    return GLangm_MessageBoxCancel(1, kTextNoMembers);

  std::int32_t item = 0;
  bool exists = false;
  GLOG_CHECK(GOrbis_FindItemByCode(table, d, request.code, &item, &exists));
  // An item that already has the code is reused and only gets a new definition. Otherwise a new
  // item is added, and only such an item is removed again on failure.
  if (exists) {
    GLOG_CHECK(GOrbis_GetItemByCode(table, d, request.code, &item));
  } else {
    GLOG_CHECK(vm_.AddItem(d, request.code, &item));
  }
  // removeAdded passes the failure status through unchanged. It deletes only an item this command
  // added, looked up again by code because a visible position is needed.
  const auto removeAdded = [&](Status failure) {
    if (exists) return failure;
    // The item without its definition goes again; its position is looked up afresh.
    std::int32_t position = -1;
    if (vm_.FindVisibleItemByCode(d, request.code, &position) == STATUS_OK) {
      const Status st = vm_.DeleteItemAt(d, position);
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
    return failure;
  };
  if (!exists) {
    std::int32_t fields = 0;
    Status st = GOrbis_GetFieldCount(table, d, &fields);
    // Field 0 is skipped, and every later text field of a new item gets the code as its text. The
    // first failure stops the loop and removes the item.
    for (std::int32_t i = 1; st == STATUS_OK && i < fields; ++i) {
      std::int32_t fieldType = 0;
      st = GOrbis_GetFieldType(table, d, i, &fieldType);
      if (st == STATUS_OK && fieldType == ORBIS_FIELD_TEXT)
        st = GOrbis_SetItemFieldText(table, d, i, item, request.code);
    }
    if (st != STATUS_OK) return removeAdded(GLOG_TRACE(st));
  }

  GItemGroup group;
  Status st = group.SetKind(static_cast<std::uint32_t>(request.kind));
  if (st == STATUS_OK) st = group.SetTarget(table, d, item);
  if (st == STATUS_OK) {
    // Both member kinds store the member list and the formula kind stores only the formula; any
    // other kind fails and undoes the added item.
    if (request.kind == GGROUP_KIND_SUM || request.kind == GGROUP_KIND_STORED) {
      st = group.SetMembers(request.members.data(), static_cast<std::int32_t>(request.members.size()));
    } else if (request.kind == GGROUP_KIND_FORMULA) {
      st = group.SetFormula(request.formula);
    } else {
      st = STATUS_FAILURE;
    }
  }
  if (st != STATUS_OK) return removeAdded(GLOG_TRACE(st));

  bool visible = false;
  st = vm_.IsItemVisibleByCode(d, request.code, &visible);
  // A hidden group item is shown again so that it has a visible position to hand to StoreGroup.
  if (st == STATUS_OK && !visible) st = vm_.UnhideItemByCode(d, request.code);
  std::int32_t position = -1;
  if (st == STATUS_OK) st = vm_.FindVisibleItemByCode(d, request.code, &position);
  if (st == STATUS_OK) st = vm_.StoreGroup(d, position, &group);
  if (st != STATUS_OK) return removeAdded(GLOG_TRACE(st));

  std::int32_t fileType = 0;
  GLOG_CHECK(vm_.GetFileType(&fileType));
  // Only a non-stored group in a file of type 0 leads to the question. The answer goes back in
  // calculateGroups and is not acted on here.
  if (request.kind != GGROUP_KIND_STORED && fileType == 0) {
    int answer = GLANGM_ANSWER_NO;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer, kTextCalculateGroups));
    result->calculateGroups = answer == GLANGM_ANSWER_YES;
  }
  return STATUS_OK;
}

Status GItemCommands::Ungroup(GItemCommandResult* result) {
  *result = {};
  result->invalidate = true;
  std::int32_t d = 0;
  GLOG_CHECK(CurrentDimension(&d));
  std::int32_t position = -1;
  // Works on the current item's position, whatever the selection holds.
  GLOG_CHECK(vm_.GetCurrentItemChecked(d, &position));
  GLOG_CHECK(vm_.UngroupItemAt(d, position));
  return STATUS_OK;
}

Status GItemCommands::SelectGroupMembers(GItemCommandResult* result) {
  *result = {};
  // 255 asks for every refresh; the members are selected by the view model itself.
  result->refreshFlags = 255;
  GLOG_CHECK(vm_.SelectGroupMembers());
  return STATUS_OK;
}
