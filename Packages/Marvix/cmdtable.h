// The view commands whose work belongs to one window kind or command group (find, sort, items and
// groups, dimensions, derived tables, saving, the build and the builder's field commands): each
// kind registers its commands here at start-up, before the first window opens, and every base
// view (Marvix/marvixview.h) binds them when it is made. The base view knows none of the kinds.
//
// A command runs inside the view's command frame (GMarvixView::RunCommand). A binder binds
// commands of its own on the view (for commands that keep state between the menu and its update).
// An enable rule decides the update of the commands it knows, after the base view's own rules.
// Registering the same command, binder or rule again replaces or keeps the first: nothing is bound
// twice.
#pragma once

#include "Log/status.h"

class GMarvixView;

using GViewCommandWork = Status (*)(GMarvixView& view, int commandId);
using GViewCommandBinder = void (*)(GMarvixView* view);
// *hasRule false when the rule does not decide commandId; *enabled its answer otherwise.
using GViewEnableRule = Status (*)(GMarvixView& view, int commandId, bool* enabled, bool* hasRule);

void GMarvix_RegisterViewCommand(int commandId, GViewCommandWork work);
void GMarvix_RegisterViewCommands(int firstId, int lastId, GViewCommandWork work);
void GMarvix_RegisterViewBinder(GViewCommandBinder bind);
void GMarvix_RegisterEnableRule(GViewEnableRule rule);

// The base view's side: binds every registered command and binder on view.
void GMarvix_BindRegisteredCommands(GMarvixView* view);

// The commands that work on the current dimension as the table and dimension windows show it: its
// items' order, visibility, selection and groups (the Dimension and Items menus, except moving to
// the previous or next item), its fields and properties, and the table's dimension list. A window
// that shows none of that (a chart, a map) greys them: there they would change the table behind it
// and nothing the user sees.
bool GMarvix_IsItemListCommand(int commandId);
// Of those, the ones that change which of the dimension's items are shown (hide, show, the groups'
// members and expansion, find): a map of that very dimension shows them, a hidden region hatched.
// A selection alone (select all, select group members) shows nowhere on a map.
bool GMarvix_IsItemVisibilityCommand(int commandId);
// The decimals commands (Decimals 0 to 9 of the View menu).
inline bool GMarvix_IsDecimalsCommand(int commandId) { return commandId >= 31300 && commandId <= 31309; }

// Asks the registered rules in order until one decides commandId (*hasRule false when none does);
// the first failure ends the search.
[[nodiscard]] Status GMarvix_RegisteredCommandEnabled(GMarvixView& view, int commandId, bool* enabled, bool* hasRule);
