/*
 * Answers test-control requests about dialogs. The dump verbs ask the open instance of one dialog
 * kind for its text, and printsetup reads the print setup sheet or switches its page. The verbs
 * type, check, choose and activate find a control by id in the front dialog, change it and send
 * the command event a user's action would, so the dialog's own handlers run. An unknown verb gives
 * false, leaving it to other handlers; a known one gives true with the reply filled, failures as
 * text starting with "error".
 */
#include "Testctl/testdlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <sstream>

#include "Derived/cellinfodlg.h"
#include "Derived/notecmd.h"
#include "Files/catdlg.h"
#include "Files/hsfieldsdlg.h"
#include "Files/profiledlg.h"
#include "Files/suminfo.h"
#include "Prnsheet/prnsheet.h"
#include "Wx/wxtext.h"

namespace {

// The last shown dialog among the top-level windows.
wxDialog* FrontDialog() {
  wxDialog* found = nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    // Later list entries overwrite earlier ones, so the shown dialog farthest down
    // wxTopLevelWindows wins; the result is nullptr when no dialog is shown.
    if (d != nullptr && d->IsShown()) found = d;
  }
  return found;
}

}  // namespace

bool GTestControl_DialogRequest(const std::string& verb, const std::string& arg, std::string* reply) {
  if (verb == "catalogue") {
    GFindTableDialog* dialog = GFindTableDialog::Current();
    *reply = dialog != nullptr ? dialog->Dump() : "error no catalogue";
    return true;
  }
  if (verb == "cellinfo") {
    GCellInfoDialogBox* dialog = GCellInfoDialogBox::Current();
    *reply = dialog != nullptr ? dialog->Dump() : "error no cell information";
    return true;
  }
  if (verb == "fields") {
    GHideShowFieldsDialog* dialog = GHideShowFieldsDialog::Current();
    *reply = dialog != nullptr ? dialog->Dump() : "error no fields dialog";
    return true;
  }
  if (verb == "profile") {
    // The profile dialog shown: its template and its controls' texts and lists.
    wxDialog* dialog = GMarvix_CurrentProfileDialog();
    if (dialog == nullptr) {
      *reply = "error no profile dialog";
      return true;
    }
    std::ostringstream out;
    out << "dialog: " << GWx_FromWx(dialog->GetName()) << "\n";
    // Only list boxes and text controls are written, in child order: list lines are numbered from
    // 0, edits are named by their window id, and all texts are converted from code page 1252 to
    // UTF-8.
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* list = dynamic_cast<wxListBox*>(child)) {
        for (unsigned i = 0; i < list->GetCount(); ++i)
          out << "line " << i << ": " << GWx_Cp1252ToUtf8(GWx_FromWx(list->GetString(i))) << "\n";
      } else if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) {
        out << "edit " << child->GetId() << ": " << GWx_Cp1252ToUtf8(GWx_FromWx(edit->GetValue())) << "\n";
      }
    }
    *reply = out.str();
    return true;
  }
  if (verb == "printsetup") {
    // printsetup: the print setup sheet's state; printsetup page <n>: shows page n as a click on
    // its tab would (the page left runs its checks first and may refuse).
    GPropertySheet* sheet = GPrndlg_CurrentSheet();
    if (sheet == nullptr) {
      *reply = "error no print setup";
      return true;
    }
    std::istringstream in(arg);
    std::string word;
    int n = -1;
    // An empty argument dumps the sheet. Any other first word, a missing or non-numeric number, or
    // an index outside the pages gives an error before anything changes.
    if (in >> word) {
      if (word != "page" || !(in >> n) || n < 0 || static_cast<std::size_t>(n) >= sheet->GetBookCtrl()->GetPageCount()) {
        *reply = "error no such page";
        return true;
      }
      sheet->GetBookCtrl()->SetSelection(static_cast<std::size_t>(n));
      *reply = sheet->GetBookCtrl()->GetSelection() == n ? "ok" : "refused";
      return true;
    }
    *reply = GPrndlg_DumpSheet();
    return true;
  }
  if (verb == "summary") {
    GSummaryInfoDialog* dialog = GSummaryInfoDialog::Current();
    *reply = dialog != nullptr ? dialog->Dump() : "error no summary dialog";
    return true;
  }
  if (verb == "notes") {
    GNoteDialog* dialog = GNoteDialog::Current();
    *reply = dialog != nullptr ? dialog->Dump() : "error no note editor";
    return true;
  }
  if (verb != "type" && verb != "choose" && verb != "activate" && verb != "check") return false;
  std::istringstream in(arg);
  int id = 0;
  in >> id;
  wxDialog* dialog = FrontDialog();
  // FindWindow searches the dialog and its descendants by id, so controls inside panels are found
  // too. With no shown dialog, the reply is the same error as for a wrong id.
  wxWindow* control = dialog != nullptr ? dialog->FindWindow(id) : nullptr;
  if (control == nullptr) {
    *reply = "error no such control";
    return true;
  }
  if (verb == "type") {
    // Text and combo controls alike; the text replaces what the control held, as typing would.
    auto* edit = dynamic_cast<wxTextEntry*>(control);
    if (edit == nullptr) {
      *reply = "error not an edit";
      return true;
    }
    std::string text;
    // The text is the rest of the argument after the id, with leading blanks skipped and inner
    // blanks kept: "12  a b" writes "a b".
    std::getline(in >> std::ws, text);
    control->SetFocus();
    if (auto* lines = dynamic_cast<wxTextCtrl*>(control); lines != nullptr && lines->IsMultiLine()) {
      // A text of several lines takes no selection through its entry side in the toolkit.
      lines->SetValue(GWx_ToWx(GWx_Utf8ToCp1252(text)));
    } else {
      edit->SelectAll();
      // Selecting all first makes WriteText replace the whole content rather than insert at the
      // caret.
      edit->WriteText(GWx_ToWx(GWx_Utf8ToCp1252(text)));
    }
    // Marks the control as modified, as typing would, so code that checks IsModified sees the
    // change.
    if (auto* textCtrl = dynamic_cast<wxTextCtrl*>(control)) textCtrl->MarkDirty();
    *reply = "ok";
    return true;
  }
  if (verb == "check") {
    auto* box = dynamic_cast<wxCheckBox*>(control);
    int on = 0;
    in >> on;
    // A radio button is pressed (1 only), as a click would.
    if (auto* radio = dynamic_cast<wxRadioButton*>(control); radio != nullptr && on != 0) {
      radio->SetValue(true);
      wxCommandEvent event(wxEVT_RADIOBUTTON, id);
      event.SetEventObject(radio);
      event.SetInt(1);
      radio->GetEventHandler()->ProcessEvent(event);
      *reply = "ok";
      return true;
    }
    // A radio button given 0 also reaches this test and gets this error, since it is not a check
    // box.
    if (box == nullptr) {
      *reply = "error not a check box";
      return true;
    }
    // SetValue sends no event in wx, so the command event is built and processed by hand with the
    // new state in its int, letting the dialog react as it would to a click.
    box->SetValue(on != 0);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(on != 0 ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
    *reply = "ok";
    return true;
  }
  std::vector<int> items;
  // Reads every integer after the id up to the first non-number; with none, items stays empty.
  for (int n = 0; in >> n;) items.push_back(n);
  if (auto* list = dynamic_cast<wxListBox*>(control)) {
    for (int n : items) {
      // All indices are checked before any selection changes, so a bad index leaves the list as it
      // was.
      if (n < 0 || n >= static_cast<int>(list->GetCount())) {
        *reply = "error no such item";
        return true;
      }
    }
    list->SetFocus();
    // A multi-selection list is cleared first, so only the given items end up selected. In a
    // single-selection list each SetSelection replaces the last, so "choose 7 5 1 3" leaves item
    // 3.
    if (list->HasMultipleSelection()) {
      for (unsigned i = 0; i < list->GetCount(); ++i) list->Deselect(static_cast<int>(i));
    }
    for (int n : items) list->SetSelection(n);
    wxCommandEvent event(verb == "activate" ? wxEVT_LISTBOX_DCLICK : wxEVT_LISTBOX, id);
    event.SetEventObject(list);
    // The event carries the first given item, or -1 when none was given.
    event.SetInt(items.empty() ? -1 : items.front());
    list->GetEventHandler()->ProcessEvent(event);
    *reply = "ok";
    return true;
  }
  // Combo boxes and choice controls take only choose, with exactly one index in range; activate or
  // several indices give an error.
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    // An entry of a combo box's list, as a click on it would choose it.
    if (verb != "choose" || items.size() != 1 || items[0] < 0 || items[0] >= static_cast<int>(combo->GetCount())) {
      *reply = "error no such item";
      return true;
    }
    combo->SetFocus();
    combo->SetSelection(items[0]);
    wxCommandEvent event(wxEVT_COMBOBOX, id);
    event.SetEventObject(combo);
    event.SetInt(items[0]);
    combo->GetEventHandler()->ProcessEvent(event);
    *reply = "ok";
    return true;
  }
  if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    if (verb != "choose" || items.size() != 1 || items[0] < 0 || items[0] >= static_cast<int>(choice->GetCount())) {
      *reply = "error no such item";
      return true;
    }
    choice->SetFocus();
    choice->SetSelection(items[0]);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(items[0]);
    choice->GetEventHandler()->ProcessEvent(event);
    *reply = "ok";
    return true;
  }
  if (auto* list = dynamic_cast<wxListCtrl*>(control)) {
    // A list control takes exactly one item for both choose and activate.
    if (items.size() != 1 || items[0] < 0 || items[0] >= list->GetItemCount()) {
      *reply = "error no such item";
      return true;
    }
    list->SetFocus();
    // Selecting the item sends the selection event itself.
    list->SetItemState(items[0], wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(items[0]);
    // Activation is sent after selecting, so its handler finds the item already selected, as after
    // a real double-click.
    if (verb == "activate") {
      wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, id);
      event.SetEventObject(list);
      event.m_itemIndex = items[0];
      list->GetEventHandler()->ProcessEvent(event);
    }
    *reply = "ok";
    return true;
  }
  *reply = "error not a list";
  return true;
}
