// The pick-list dialog's window: controls filled from GListChoice and the user's actions passed
// back to it.
#include <wx/checkbox.h>
#include <wx/listbox.h>

#include "Dialog/dialog.h"
#include "Log/log.h"
#include "Lstdlg/lstdlg.h"
#include "Wx/wxtext.h"

namespace {

// The window that wraps GListChoice. The constructor only stores the caller's current choice; the
// list is filled in InitStep, once the controls exist.
class GListChoiceDialog : public GDialog {
 public:
  GListChoiceDialog(const GResid& ids, GListEnumerator* items, bool chosen, int id)
      : GDialog(ids), items_(items), chosen_(chosen), id_(id) {}
  const GListChoice& Choice() const { return choice_; }

 protected:
  // The controls are found by their ids, the list is filled from the choice, and its count is
  // checked against the items. The first Show runs before the handlers are bound.
  Status InitStep(bool*) override {
    list_ = dynamic_cast<wxListBox*>(FindWindow(GLSTDLG_LIST));
    check_ = dynamic_cast<wxCheckBox*>(FindWindow(GLSTDLG_CHECK));
    if (list_ == nullptr || check_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(choice_.Fill(items_, chosen_, id_));
    list_->Clear();
    for (const GListChoice::Item& item : choice_.Items()) list_->Append(GWx_ToWx(item.text));
    if (list_->GetCount() != choice_.Items().size()) return GLOG_TRACE(STATUS_FAILURE);
    check_->SetValue(choice_.Checked());
    Show();
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      // An index the choice rejects ends the whole dialog with that status.
      const Status st = choice_.Select(e.GetSelection());
      if (st != STATUS_OK) EndWithStatus(st);
    });
    // A double-click acts as OK.
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { HandleOk(); });
    check_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      choice_.SetChecked(e.IsChecked());
      Show();
    });
    return STATUS_OK;
  }
  // Only checks that Accept can succeed, so OK with the box on and nothing selected fails.
  // GLstdlg_Choose reads the answer again from Choice() after Run.
  Status OkStep(bool* close) override {
    bool chosen = false;
    int id = 0;
    GLOG_CHECK(choice_.Accept(&chosen, &id));
    *close = true;
    return STATUS_OK;
  }

 private:
  // The list's selection and enabled state from the choice.
  void Show() {
    // Unchecking gives -1, which clears the list's selection.
    const int selected = choice_.Selection();
    if (selected < 0) {
      list_->SetSelection(wxNOT_FOUND);
    } else {
      list_->SetSelection(selected);
    }
    list_->Enable(choice_.ListEnabled());
  }

  GListEnumerator* items_;
  bool chosen_;
  int id_;
  GListChoice choice_;
  wxListBox* list_ = nullptr;
  wxCheckBox* check_ = nullptr;
};

}  // namespace

// A failed or cancelled Run returns before Accept, so chosen and id keep their values on entry. A
// cancel is passed through without adding a trace.
Status GLstdlg_Choose(const GResid& ids, GListEnumerator* items, bool* chosen, int* id) {
  if (items == nullptr || chosen == nullptr || id == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GListChoiceDialog dialog(ids, items, *chosen, *id);
  const Status st = dialog.Run();
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(dialog.Choice().Accept(chosen, id));
  return STATUS_OK;
}
