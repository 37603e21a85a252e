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
