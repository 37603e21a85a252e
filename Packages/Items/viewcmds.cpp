#include "Items/viewcmds.h"

#include "Items/dimdef.h"
#include "Items/itemcmd.h"
#include "Items/itemdlg.h"
#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/cmdtable.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewlinks.h"
#include "Marvix/viewmodel.h"

namespace {

GViewModel* ModelOf(GMarvixView& view) {
  return view.ViewModel() != nullptr ? view.ViewModel()->Model() : nullptr;
}

// Show selected only (31502), hide selected (31503), select all (31505), delete items (31507),
// define a group (31508), ungroup (31509) and select group members (31510).
Status RunItemCommand(GMarvixView& view, int id) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GItemCommands commands(*vm);
  GItemCommandResult result;
  Status st = STATUS_OK;
  switch (id) {
    case 31502: st = commands.ShowSelectedOnly(&result); break;
    case 31503: st = commands.HideSelected(&result); break;
    case 31505: st = commands.SelectAll(&result); break;
    case 31507: st = commands.DeleteItems(&result); break;
    case 31508: {
      GWxGroupDialogRunner dialog(view.ViewWindow());
      st = commands.DefineGroup(dialog, &result);
      if (st == STATUS_OK && result.calculateGroups) st = view.CalculateGroups();
      break;
    }
    case 31509: st = commands.Ungroup(&result); break;
    case 31510: st = commands.SelectGroupMembers(&result); break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  // Deleted items leave the maps' links behind: every map on the dimension links again.
  if (id == 31507 && st == STATUS_OK) {
    ViewState* vs = nullptr;
    if (vm->GetViewState(&vs) == STATUS_OK && GMarvix_HasMapWindows(vs)) {
      const Status rematched = GMarvix_RematchMapAreas(vs);
      if (rematched != STATUS_OK) GLOG_TRACE(rematched);
    }
  }
  // Every window of the table follows, also after a failure.
  view.RefreshDocumentWindows();
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

// Insert items (31506), add a field (31414) and the dimension list (31321).
Status RunItemDialog(GMarvixView& view, int id) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  Status st = STATUS_OK;
  switch (id) {
    case 31506:
      st = GMarvix_InsertItemsIntoCurrentDimension(view.ViewWindow(), *vm);
      if (st == STATUS_OK && view.GetDocument() != nullptr) view.GetDocument()->UpdateAllViews();
      break;
    case 31414:
      st = GMarvix_RunAddFieldDialog(view.ViewWindow(), *vm);
      break;
    case 31321:
      st = GMarvix_RunDimensionListDialog(view.ViewWindow(), *vm);
      if (st == STATUS_OK) st = GMarvix_RefreshView(view.ViewWindow(), GREFRESH_TABLE);
      if (view.ViewWindow() != nullptr) view.ViewWindow()->SetFocus();
      break;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
  view.RefreshDocumentWindows();
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

Status AddDimension(GMarvixView& view, int) { return GMarvix_AddDimension(&view); }
Status EditDimensionProperties(GMarvixView& view, int) { return GMarvix_EditDimensionProperties(&view); }

// The item commands' rule, asked for any command the base view's rules leave open.
Status ItemCommandRule(GMarvixView& view, int id, bool* enabled, bool* hasRule) {
  *hasRule = false;
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return STATUS_OK;
  GItemCommandFacts facts;
  // A failure goes back untraced: the base view reports it once.
  const Status st = GMarvix_CollectItemCommandFacts(*vm, &facts);
  if (st != STATUS_OK) return st;
  *enabled = GMarvix_ItemCommandEnabled(id, facts, hasRule);
  return STATUS_OK;
}

}  // namespace

void GItems_RegisterViewCommands() {
  for (const int id : {31502, 31503, 31505, 31507, 31508, 31509, 31510}) GMarvix_RegisterViewCommand(id, RunItemCommand);
  for (const int id : {31506, 31414, 31321}) GMarvix_RegisterViewCommand(id, RunItemDialog);
  GMarvix_RegisterViewCommand(GCMD_ADD_DIMENSION, AddDimension);
  GMarvix_RegisterViewCommand(GCMD_DIMENSION_PROPERTIES, EditDimensionProperties);
  GMarvix_RegisterEnableRule(ItemCommandRule);
}
