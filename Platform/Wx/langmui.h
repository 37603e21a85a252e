// What the user interface loads from the current language bundle: menus, dialog templates and
// cursors. Menus and dialogs are XRC objects named by their decimal id ("3563", "5850") in the
// bundle's menus.xrc and dialogs.xrc; control and command ids are the XRC names, which XRC keeps as
// the numbers they spell. Cursors are the XPM images cursors/<name>.xpm of the bundle.
//
// Each bundle's resources are read once, on first use, and kept until the bundles are unloaded
// (GLangm_UnloadInterfaceResources). One thread.
#pragma once

#include <string>

#include <wx/cursor.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "Log/status.h"

// The menu bar `menuId` of the current bundle; the caller owns it. 5570 with no current bundle,
// 5572 when the bundle has no such menu.
[[nodiscard]] Status GLangm_LoadMenu(int menuId, wxMenuBar** out);
// The cursor `name` of the current bundle. 5572 when it is missing or unreadable.
[[nodiscard]] Status GLangm_LoadCursor(const std::string& name, wxCursor* out);
// Creates dialog as the template `templateId` of the current bundle, with parent. 5000 with a
// pending message when the template is missing.
[[nodiscard]] Status GLangm_LoadDialog(wxDialog* dialog, wxWindow* parent, int templateId);
// Creates panel as the template `templateId` (a property page) of the current bundle.
[[nodiscard]] Status GLangm_LoadPanel(wxPanel* panel, wxWindow* parent, int templateId);
// The title a template gives itself (a page's caption); empty when it gives none.
[[nodiscard]] Status GLangm_TemplateTitle(int templateId, std::string* out);
// True when the current bundle has the dialog template.
bool GLangm_HasDialog(int templateId);
// Drops every bundle's loaded resources (at shutdown, before the bundles are unloaded).
void GLangm_UnloadInterfaceResources();
