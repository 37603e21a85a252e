/*
 * Keeps a choice box of source fields in step with a GSourceFieldList cursor. InitFieldCombo must
 * run first: it finds the controls, fills the box and records each entry's cursor index in
 * indexes_, so that box position i maps to indexes_[i]. ShowSelectedField and the change handler
 * then work only through that mapping.
 */
#include "Flddlg/flddlg.h"

#include "Kutil/kutilname.h"
#include "Log/log.h"
#include "Wx/wxtext.h"

GFieldDialog::GFieldDialog(int templateId, GSourceFieldList* list) : GDialog(DialogTemplateId(templateId)), list_(list) {}

// Empty until InitFieldCombo has found the choice box.
std::string GFieldDialog::FieldText() const {
  return combo_ != nullptr ? GWx_FromWx(combo_->GetStringSelection()) : std::string();
}

std::string GFieldDialog::NewName() const { return name_ != nullptr ? GWx_FromWx(name_->GetValue()) : std::string(); }

Status GFieldDialog::InitFieldCombo() {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  combo_ = dynamic_cast<wxChoice*>(FindWindow(GFLDDLG_FIELD_COMBO));
  name_ = dynamic_cast<wxTextCtrl*>(FindWindow(GFLDDLG_NAME_EDIT));
  description_ = dynamic_cast<wxStaticText*>(FindWindow(GFLDDLG_DESCRIPTION));
  // All three controls must be found with their expected types, or setup fails before the cursor
  // is touched.
  if (combo_ == nullptr || name_ == nullptr || description_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(list_->Reset());
  bool selected = false;
  std::int32_t selection = -1;
  // The selection is read before the walk below, which picks the entry to show first.
  GLOG_CHECK(list_->GetSelection(&selected, &selection));
  if (!selected) return GLOG_TRACE(STATUS_SRCFLD_NO_SELECTION);
  combo_->Clear();
  indexes_.clear();
  for (;;) {
    bool more = false;
    std::int32_t index = 0;
    std::string text;
    GLOG_CHECK(list_->Next(&more, &index, &text));
    if (!more) break;
    combo_->Append(GWx_ToWx(text));
    indexes_.push_back(index);
  }
  current_ = 0;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    // current_ ends at the last position whose index equals the selection, or stays 0 when none
    // does.
    if (indexes_[i] == selection) current_ = static_cast<int>(i);
  }
  if (!indexes_.empty()) combo_->SetSelection(current_);
  name_->SetMaxLength(GFLDDLG_NAME_ROOM);
  combo_->Bind(wxEVT_CHOICE, &GFieldDialog::OnFieldComboChange, this);
  // With no fields, the box stays empty and nothing is shown, but the handler is already bound.
  if (indexes_.empty()) return STATUS_OK;
  GLOG_CHECK(ShowSelectedField());
  return STATUS_OK;
}

Status GFieldDialog::ShowSelectedField() {
  const int at = combo_->GetSelection();
  // A box with no selection gives -1 and fails here.
  if (at < 0 || static_cast<std::size_t>(at) >= indexes_.size()) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t index = indexes_[static_cast<std::size_t>(at)];
  GLOG_CHECK(list_->Select(index));
  std::string description, name;
  GLOG_CHECK(list_->GetFieldDescription(index, &description));
  description_->SetLabel(GWx_ToWx(description));
  // A whole name that fits: the field's name text, else its stored name, numbered free.
  const GBuildDefinition* definition = list_->Definition();
  if (definition == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::string ownName, storedName;
  GLOG_CHECK(list_->GetFieldOwnName(index, &ownName));
  GLOG_CHECK(list_->GetStoredFieldName(index, &storedName));
  GLOG_CHECK(GKutil_ProposeNewFieldName(*definition, ownName, storedName, &name));
  name_->SetValue(GWx_ToWx(name));
  return STATUS_OK;
}

void GFieldDialog::OnFieldComboChange(wxCommandEvent&) {
  const int at = combo_->GetSelection();
  // The box has already moved when the event arrives, so a refusal puts it back on current_.
  if (at == current_) return;
  bool refuse = false;
  Status st = CanChangeField(&refuse);
  if (st == STATUS_OK && refuse) {
    combo_->SetSelection(current_);
    return;
  }
  if (st == STATUS_OK) {
    current_ = at;
    st = ShowSelectedField();
  }
  if (st == STATUS_OK) st = OnFieldChanged();
  // A failure in the check, the display or the subclass ends the dialog with that status.
  if (st != STATUS_OK) EndWithStatus(GLOG_TRACE(st));
}
