/*
 * Runs a dialog that groups the codes of the chosen source field under new codes typed by the
 * user. On OK it writes that grouping into a recode table and returns a new field name.
 * GRecodeDialog keeps one CodeEntry per code of the field in entries_. Each entry's position
 * indexes newCodes_, whose order matches the items of the new-code combo box. Every user action
 * edits positions or newCodes_ and then calls Render, which rebuilds both list boxes and their
 * row-to-entry maps and refreshes the buttons. InitStep must finish before any handler runs, since
 * it finds the controls that the handlers use.
 */
#include "Recdlg/recdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include "Flddlg/flddlg.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTemplate = 5600;
// Control numbers found with FindWindow in InitStep and UpdateButtons.
constexpr int kNewCodes = 5600, kFree = 5601, kAssigned = 5602, kAssign = 5603, kRemoveCode = 5604,
              kGiveBack = 5605, kEachOwn = 5606;

// One code of the source field. item is what OkStep copies into a recode table row, and code and
// label are the two columns the list boxes show.
struct CodeEntry {
  std::int32_t item = 0;
  std::string code, label;
  int position = -1;  // the new code's place in the new-code box; -1 not assigned
};

// Compares ASCII letters without case, so "Age" and "AGE" match. Other bytes must be equal, and
// strings of different length never match.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

class GRecodeDialog : public GFieldDialog {
 public:
  // Clearing the table here leaves the caller's table empty whenever the dialog ends before a
  // confirmed OK.
  GRecodeDialog(GAllSourceFields* cursor, RecodeTable* table) : GFieldDialog(kTemplate, cursor), table_(table) {
    table_->rows.clear();
  }
  const std::string& Name() const { return newName_; }

 protected:
  // Every control is checked before any handler is bound, because the handlers and UpdateButtons
  // call through these pointers and through FindWindow results without null checks.
  Status InitStep(bool* focusSet) override {
    GLOG_CHECK(InitFieldCombo());
    combo_ = dynamic_cast<wxComboBox*>(FindWindow(kNewCodes));
    free_ = dynamic_cast<wxListBox*>(FindWindow(kFree));
    assigned_ = dynamic_cast<wxListBox*>(FindWindow(kAssigned));
    if (combo_ == nullptr || free_ == nullptr || assigned_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    for (int id : {kAssign, kRemoveCode, kGiveBack, kEachOwn, static_cast<int>(wxID_OK)}) {
      if (FindWindow(id) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    }
    combo_->SetMaxLength(16);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(Assign()); }, kAssign);
    free_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Handle(Assign()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(RemoveNewCode()); }, kRemoveCode);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(GiveBack()); }, kGiveBack);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(EachOwn()); }, kEachOwn);
    combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Handle(ShowChosen()); });
    // Edited text need not name an existing new code, so the assigned list is emptied until a
    // combo item is picked or Render runs again.
    combo_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      assigned_->Clear();
      shownAssigned_.clear();
      UpdateButtons();
    });
    free_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    assigned_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    GLOG_CHECK(LoadCodes());
    combo_->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }

  // Another source field starts over: LoadCodes drops positions, new codes and table rows.
  Status OnFieldChanged() override { return LoadCodes(); }

  // The question is asked only once new codes exist, and any nonzero answer refuses the change.
  Status CanChangeField(bool* refuse) override {
    *refuse = false;
    if (newCodes_.empty()) return STATUS_OK;
    int answer = 0;
    GLOG_CHECK(GLangm_Question(0, &answer, GRECDLG_TEXT_CHANGE_FIELD));
    *refuse = answer != 0;
    return STATUS_OK;
  }

  // Checks run in order: the name must be non-empty, then unused by any field in the field combo
  // (case ignored), then confirmed, where a nonzero answer keeps the dialog open. Rows follow
  // newCodes_ order, so row p is new code p. Each entry's item is appended to the row at its
  // position. For example, new codes {"1","2"} and entries with positions 1, 0, 1 give row 0 the
  // second item and row 1 the first and third items.
  Status OkStep(bool* close) override {
    *close = false;
    if (entries_.empty()) return STATUS_OK;
    const std::string name = NewName();
    // The warnings keep the dialog open.
    if (name.empty()) {
      (void)GLangm_Warn(GRECDLG_TEXT_NO_NAME, STATUS_FAILURE);
      return STATUS_OK;
    }
    for (unsigned i = 0; i < FieldCombo()->GetCount(); ++i) {
      if (SameNoCase(GWx_FromWx(FieldCombo()->GetString(i)), name)) {
        (void)GLangm_WarnWithText(GRECDLG_TEXT_NAME_TAKEN, name.c_str(), STATUS_FAILURE);
        return STATUS_OK;
      }
    }
    int answer = 0;
    GLOG_CHECK(GLangm_Question(0, &answer, GRECDLG_TEXT_CONFIRM));
    if (answer != 0) return STATUS_OK;
    try {
      table_->rows.clear();
      for (const std::string& code : newCodes_) table_->rows.push_back({code, 0, {}});
      for (const CodeEntry& e : entries_) {
        // OK is enabled only when the free list is empty, so every entry should hold a position
        // here. An entry that is still free ends the step with failure.
        if (e.position < 0) return GLOG_TRACE(STATUS_FAILURE);
        table_->rows[static_cast<std::size_t>(e.position)].oldCodes.push_back(e.item);
      }
    }
    GLOG_CATCH_ALL
    newName_ = name;
    *close = true;
    return STATUS_OK;
  }

 private:
  // Shared tail of every handler: the buttons are refreshed even on error, a cancel is ignored,
  // and any other failure ends the dialog with that status.
  void Handle(Status st) {
    UpdateButtons();
    if (st != STATUS_OK && st != STATUS_CANCELLED) EndWithStatus(GLOG_TRACE(st));
  }

  // Each code reported by ForEachCode arrives as a free entry with position -1, in reporting
  // order. The combo is emptied together with newCodes_ so the two stay in step.
  Status LoadCodes() {
    table_->rows.clear();
    newCodes_.clear();
    entries_.clear();
    combo_->Clear();
    bool stop = false;
    GLOG_CHECK(FieldList()->ForEachCode(
        [this](std::int32_t item, const std::string& code, const std::string& label, bool*) -> Status {
          entries_.push_back({item, code, label, -1});
          return STATUS_OK;
        },
        &stop));
    Render();
    return STATUS_OK;
  }

  static wxString Line(const CodeEntry& e) { return GWx_ToWx(e.code + "\t" + e.label + "\t"); }

  // The free codes, and the codes of the chosen new code, from the entries.
  void Render() {
    // shownFree_ and shownAssigned_ map each list row back to its entries_ index. With three
    // entries where entry 1 is assigned, the free list shows entries 0 and 2, so shownFree_ is {0,
    // 2}.
    free_->Clear();
    shownFree_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].position >= 0) continue;
      free_->Append(Line(entries_[i]));
      shownFree_.push_back(i);
    }
    assigned_->Clear();
    shownAssigned_.clear();
    const int p = ChosenPosition();
    // When the combo text names no new code, p is -1 and the assigned list stays empty.
    for (std::size_t i = 0; p >= 0 && i < entries_.size(); ++i) {
      if (entries_[i].position != p) continue;
      assigned_->Append(Line(entries_[i]));
      shownAssigned_.push_back(i);
    }
    UpdateButtons();
  }

  // Matches the combo text exactly, case included. The index serves as both the combo item index
  // and the CodeEntry position value.
  int ChosenPosition() const {
    const std::string text = GWx_FromWx(combo_->GetValue());
    const auto it = std::find(newCodes_.begin(), newCodes_.end(), text);
    return it == newCodes_.end() ? -1 : static_cast<int>(it - newCodes_.begin());
  }

  // The new code's place, added at the end when new (and add is set).
  int FindOrAdd(const std::string& text, bool add) {
    // Selecting the combo item keeps the combo text equal to the found or added code, which
    // ChosenPosition relies on afterwards.
    const auto it = std::find(newCodes_.begin(), newCodes_.end(), text);
    if (it != newCodes_.end()) {
      const int p = static_cast<int>(it - newCodes_.begin());
      combo_->SetSelection(p);
      return p;
    }
    if (!add) return -1;
    newCodes_.push_back(text);
    combo_->Append(GWx_ToWx(text));
    const int p = static_cast<int>(newCodes_.size() - 1);
    combo_->SetSelection(p);
    return p;
  }

  // Turns the selected rows into entries_ indices through the shown map filled by the same Render
  // that filled the list.
  std::vector<std::size_t> Selected(wxListBox* list, const std::vector<std::size_t>& shown) {
    wxArrayInt chosen;
    list->GetSelections(chosen);
    std::vector<std::size_t> out;
    for (int c : chosen) out.push_back(shown[static_cast<std::size_t>(c)]);
    return out;
  }

  // Empty combo text brings up a message, and cancelling it counts as success. Otherwise the code
  // is found or appended, and every selected free entry takes its position.
  Status Assign() {
    const std::string text = GWx_FromWx(combo_->GetValue());
    if (text.empty()) {
      combo_->SetFocus();
      const Status st = GLangm_MessageBoxCancel(2, GRECDLG_TEXT_NO_NEW_CODE);
      return st == STATUS_CANCELLED ? STATUS_OK : st;
    }
    const std::vector<std::size_t> chosen = Selected(free_, shownFree_);
    const int p = FindOrAdd(text, true);
    for (std::size_t i : chosen) entries_[i].position = p;
    Render();
    combo_->SetFocus();
    return STATUS_OK;
  }

  // Removing new code q frees its entries and moves each higher position down by one, so positions
  // stay aligned with newCodes_ and the combo items. For example, with new codes A, B, C, removing
  // B (q is 1) frees B's entries and turns C's position from 2 into 1. Text that names no new code
  // is only cleared.
  Status RemoveNewCode() {
    const std::string text = GWx_FromWx(combo_->GetValue());
    if (text.empty()) return STATUS_OK;
    const int q = FindOrAdd(text, false);
    if (q < 0) {
      combo_->SetValue(wxString());
      return STATUS_OK;
    }
    for (CodeEntry& e : entries_) {
      if (e.position == q) e.position = -1;
      else if (e.position > q) --e.position;
    }
    newCodes_.erase(newCodes_.begin() + q);
    combo_->Delete(static_cast<unsigned>(q));
    if (newCodes_.empty()) {
      combo_->SetValue(wxString());
    } else {
      combo_->SetSelection(0);
    }
    Render();
    return STATUS_OK;
  }

  Status GiveBack() {
    // The assigned list shows only the entries of the code named in the combo, so giving back
    // requires that name to exist.
    if (ChosenPosition() < 0) return GLOG_TRACE(STATUS_FAILURE);
    for (std::size_t i : Selected(assigned_, shownAssigned_)) entries_[i].position = -1;
    Render();
    return STATUS_OK;
  }

  // Each selected free code becomes a new code with the same text. FindOrAdd reuses an existing
  // new code of that text.
  Status EachOwn() {
    const std::vector<std::size_t> chosen = Selected(free_, shownFree_);
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) entries_[*it].position = FindOrAdd(entries_[*it].code, true);
    Render();
    return STATUS_OK;
  }

  Status ShowChosen() {
    Render();
    return STATUS_OK;
  }

  // OK needs at least one code and none left free. Each own is enabled only when no selected free
  // code's text already exists as a new code.
  void UpdateButtons() {
    const bool text = !combo_->GetValue().empty();
    wxArrayInt freeChosen;
    free_->GetSelections(freeChosen);
    wxArrayInt assignedChosen;
    assigned_->GetSelections(assignedChosen);
    // A field without codes (a numeric one) has nothing to recode: no OK.
    FindWindow(wxID_OK)->Enable(!entries_.empty() && free_->GetCount() == 0);
    FindWindow(kRemoveCode)->Enable(text);
    FindWindow(kAssign)->Enable(!freeChosen.empty() && text);
    FindWindow(kGiveBack)->Enable(!assignedChosen.empty());
    bool own = !freeChosen.empty();
    for (int c : freeChosen) {
      const std::string& code = entries_[shownFree_[static_cast<std::size_t>(c)]].code;
      if (std::find(newCodes_.begin(), newCodes_.end(), code) != newCodes_.end()) own = false;
    }
    FindWindow(kEachOwn)->Enable(own);
  }

  // Owned by the caller. Rows are cleared on construction and on reload, and filled only by a
  // confirmed OK.
  RecodeTable* table_;
  std::string newName_;
  // Holds one entry per code of the current field, in ForEachCode order. Entries are never
  // reordered, so the shown maps stay valid until the next Render.
  std::vector<CodeEntry> entries_;
  // Index i is combo item i and the position value i.
  std::vector<std::string> newCodes_;
  std::vector<std::size_t> shownFree_, shownAssigned_;
  wxComboBox* combo_ = nullptr;
  wxListBox* free_ = nullptr;
  wxListBox* assigned_ = nullptr;
};

}  // namespace

// name is filled only when the dialog ends with STATUS_OK. A cancel is returned untraced and other
// failures are traced. The table is cleared as soon as the dialog is built, whatever the outcome.
Status GRecdlg_RunDialog(GAllSourceFields* cursor, std::string* name, RecodeTable* table) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (cursor == nullptr || name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GRecodeDialog dialog(cursor, table);
    const Status st = dialog.Run();
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    *name = dialog.Name();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
