// The unit dialog's window: controls filled from GUnitChoice and the user's actions passed back.
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dialog/dialog.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Unitd/unitd.h"
#include "Wx/wxtext.h"

namespace {

// Wraps GUnitChoice in the template's window: InitStep looks up and fills the controls, clicks in
// the list go to Select, and OK goes to Accept. The chosen name and code are read back after Run.
class GUnitDialog : public GDialog {
 public:
  GUnitDialog(const GResid& ids, const GBuildDefinition* definition, const std::string& argument, bool editing,
              const std::string& name, MethodCode code)
      : GDialog(ids), definition_(definition), argument_(argument), editing_(editing), name_(name), code_(code) {}
  const std::string& Name() const { return chosenName_; }
  MethodCode Code() const { return chosenCode_; }

 protected:
  Status InitStep(bool*) override {
    nameEdit_ = dynamic_cast<wxTextCtrl*>(FindWindow(GUNITD_NAME));
    auto* argument = dynamic_cast<wxStaticText*>(FindWindow(GUNITD_ARGUMENT));
    list_ = dynamic_cast<wxListBox*>(FindWindow(GUNITD_METHODS));
    // All three controls must exist in the template, and a missing one fails the dialog's init.
    if (nameEdit_ == nullptr || argument == nullptr || list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    LanguageNumber language = GLANG_ENGLISH;
    // Falls back to English when the interface language cannot be read.
    if (GLangm_GetLanguage(&language) != STATUS_OK) language = GLANG_ENGLISH;
    GLOG_CHECK(choice_.Init(definition_, argument_, editing_, code_, name_, language));
    argument->SetLabel(GWx_ToWx(choice_.Argument()));
    nameEdit_->SetValue(GWx_ToWx(choice_.Proposal()));
    list_->Clear();
    for (const std::string& n : choice_.Names()) list_->Append(GWx_ToWx(n));
    // Rows must match Names() one to one, because list row numbers are passed straight to Select
    // as indexes into the choice.
    if (list_->GetCount() != choice_.Names().size()) return GLOG_TRACE(STATUS_FAILURE);
    list_->SetSelection(choice_.Selection());
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      // A failed Select ends the dialog with that status instead of updating the name field.
      const Status st = choice_.Select(e.GetSelection());
      if (st != STATUS_OK) {
        EndWithStatus(st);
        return;
      }
      nameEdit_->SetValue(GWx_ToWx(choice_.Proposal()));
    });
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    GLOG_CHECK(choice_.Accept(GWx_FromWx(nameEdit_->GetValue()), &chosenName_, &chosenCode_));
    *close = true;
    return STATUS_OK;
  }

 private:
  const GBuildDefinition* definition_;
  std::string argument_;
  bool editing_;
  std::string name_;
  MethodCode code_;
  GUnitChoice choice_;
  std::string chosenName_;
  MethodCode chosenCode_ = 0;
  wxTextCtrl* nameEdit_ = nullptr;
  wxListBox* list_ = nullptr;
};

}  // namespace

Status GUnitd_RunDialog(const GBuildDefinition* definition, const std::string& argument, bool editing,
                        std::string* name, MethodCode* code) {
  if (definition == nullptr || name == nullptr || code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GResid ids;
  GLOG_CHECK(ids.SetTemplateId(GUNITD_TEMPLATE));
  // The dialog starts from the caller's name and code, and both are written back only when Run
  // returns OK.
  GUnitDialog dialog(ids, definition, argument, editing, *name, *code);
  const Status st = dialog.Run();
  // Cancel passes through untraced, while any other failure is traced.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  *name = dialog.Name();
  *code = dialog.Code();
  return STATUS_OK;
}
