// The extract-field dialog's window: the list and the check box filled from GExpfldChoice, the
// user's choice passed back at OK.
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/utils.h>

#include "Dialog/dialog.h"
#include "Expdlg/expdlg.h"
#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

// A window over GExpfldChoice. InitStep fills the controls from the choice; OkStep hands the
// controls' state back to it and keeps Accept's result for GExpfld_RunDialog to read after Run
// returns.
class GExpfldDialog : public GDialog {
 public:
  GExpfldDialog(const GResid& ids, GSourceFieldList* fields, bool sort, bool checkEnabled)
      : GDialog(ids), fields_(fields), sort_(sort), checkEnabled_(checkEnabled) {}
  const std::vector<std::int32_t>& Chosen() const { return chosen_; }
  bool Checked() const { return checked_; }

 protected:
  Status InitStep(bool* focusSet) override {
    // A busy cursor shows while the field cursor is read.
    wxBusyCursor wait;
    check_ = dynamic_cast<wxCheckBox*>(FindWindow(GEXPFLD_CHECK));
    list_ = dynamic_cast<wxListBox*>(FindWindow(GEXPFLD_LIST));
    // Both controls must exist in the template with the expected types; dynamic_cast gives null
    // otherwise.
    if (check_ == nullptr || list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(choice_.Init(fields_, sort_, checkEnabled_));
    check_->SetValue(choice_.Checked());
    check_->Enable(choice_.CheckEnabled());
    list_->Clear();
    for (const std::string& name : choice_.Names()) list_->Append(GWx_ToWx(name));
    // If the list holds fewer rows than names, its row numbers would no longer match the choice's
    // indexes.
    if (list_->GetCount() != choice_.Names().size()) return GLOG_TRACE(STATUS_FAILURE);
    list_->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    wxArrayInt selections;
    list_->GetSelections(selections);
    // The list's selections are row numbers, and Select rejects any that are out of range.
    GLOG_CHECK(choice_.Select(std::vector<int>(selections.begin(), selections.end())));
    // The choice ignores this when its check box is disabled.
    choice_.SetChecked(check_->GetValue());
    GLOG_CHECK(choice_.Accept(&chosen_, &checked_));
    *close = true;
    return STATUS_OK;
  }

 private:
  GSourceFieldList* fields_;
  bool sort_;
  bool checkEnabled_;
  GExpfldChoice choice_;
  std::vector<std::int32_t> chosen_;
  bool checked_ = false;
  wxCheckBox* check_ = nullptr;
  wxListBox* list_ = nullptr;
};

}  // namespace

Status GExpfld_RunDialog(GSourceFieldList* fields, bool sort, bool* check, std::vector<std::int32_t>* chosen) {
  if (fields == nullptr || check == nullptr || chosen == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GResid ids;
  GLOG_CHECK(ids.SetTemplateId(GEXPFLD_TEMPLATE));
  // The caller's *check on entry decides whether the check box is enabled.
  GExpfldDialog dialog(ids, fields, sort, *check);
  const Status st = dialog.Run();
  // A cancel is passed back untraced, and the out parameters are left unchanged.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  *check = dialog.Checked();
  *chosen = dialog.Chosen();
  return STATUS_OK;
}
