#include "Marvix/cmdtable.h"

#include <algorithm>
#include <map>

#include "Log/log.h"
#include "Marvix/marvixview.h"

namespace {

struct CommandTable {
  std::map<int, GViewCommandWork> commands;
  std::vector<GViewCommandBinder> binders;
  std::vector<GViewEnableRule> rules;
};

CommandTable& Table() {
  static CommandTable table;
  return table;
}

}  // namespace

void GMarvix_RegisterViewCommand(int commandId, GViewCommandWork work) {
  if (work == nullptr) return;
  Table().commands[commandId] = work;
}

void GMarvix_RegisterViewCommands(int firstId, int lastId, GViewCommandWork work) {
  for (int id = firstId; id <= lastId; ++id) GMarvix_RegisterViewCommand(id, work);
}

void GMarvix_RegisterViewBinder(GViewCommandBinder bind) {
  auto& binders = Table().binders;
  if (bind != nullptr && std::find(binders.begin(), binders.end(), bind) == binders.end()) binders.push_back(bind);
}

void GMarvix_RegisterEnableRule(GViewEnableRule rule) {
  auto& rules = Table().rules;
  if (rule != nullptr && std::find(rules.begin(), rules.end(), rule) == rules.end()) rules.push_back(rule);
}

void GMarvix_BindRegisteredCommands(GMarvixView* view) {
  for (const auto& [id, work] : Table().commands) {
    view->Bind(wxEVT_MENU, [view, id = id, work = work](wxCommandEvent&) {
      (void)view->RunCommand([view, id, work] { return work(*view, id); });
    }, id);
  }
  for (GViewCommandBinder bind : Table().binders) bind(view);
}

Status GMarvix_RegisteredCommandEnabled(GMarvixView& view, int commandId, bool* enabled, bool* hasRule) {
  *hasRule = false;
  for (GViewEnableRule rule : Table().rules) {
    const Status st = rule(view, commandId, enabled, hasRule);
    if (st != STATUS_OK || *hasRule) return st;
  }
  return STATUS_OK;
}

bool GMarvix_IsItemListCommand(int commandId) {
  if (GMarvix_IsItemVisibilityCommand(commandId)) return true;
  switch (commandId) {
    case 31321:  // dimension list
    case 31322:  // move by keys
    case 31402:  // sort
    case 31412:  // add dimension
    case 31413:  // dimension properties
    case 31414:  // add field
    case 31415:  // delete field
    case 31416:  // edit field
    case 31418:  // item fields
    case 31419:  // apply profile
    case 31420:  // save profile
    case 31506:  // insert items
    case 31507:  // delete items
    case 31508:  // define group
    case 31509:  // ungroup
    case 31505:  // select all
    case 31510:  // select group members
      return true;
    default:
      return false;
  }
}

bool GMarvix_IsItemVisibilityCommand(int commandId) {
  switch (commandId) {
    case 31405:  // find
    case 32003:  // find next
    case 31406:  // swap hidden items
    case 31407:  // show all items
    case 31408:  // restore stored items
    case 31502:  // show selected only
    case 31503:  // hide selected
    case 31409:  // show group members
    case 31410:  // expand group
      return true;
    default:
      return false;
  }
}
