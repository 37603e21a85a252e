// The import dialog (template 3031) over the steps of Files/importcmd.h, and the import commands
// of the dimension and table windows with it.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "Dialog/dialog.h"
#include "Files/importcmd.h"
#include "Help/help.h"
#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Wx/wxtext.h"

namespace {

// The window does no deciding of its own. Each choice is made by the GImportdlg_ steps on state_,
// and the window only copies the state into its controls and copies the controls' values back into
// the state.
class GImportDialog : public GDialog {
 public:
  GImportDialog(GViewModel* vm, const GImportParameters& params, wxWindow* parent)
      : GDialog(DialogTemplateId{GIMPORTDLG_TEMPLATE}, parent), vm_(vm) {
    state_.params = params;
  }
  const GImportParameters& Params() const { return state_.params; }

 protected:
  // GImportdlg_Start runs first, so the field list, the selection and the enabling are ready
  // before any control is filled. A template without the path edit or the field list fails the
  // dialog at start.
  Status InitStep(bool* focusSet) override {
    GLOG_CHECK(GImportdlg_Start(vm_, &state_));
    path_ = dynamic_cast<wxTextCtrl*>(FindWindow(GIMPORTDLG_PATH));
    fields_ = dynamic_cast<wxChoice*>(FindWindow(GIMPORTDLG_FIELDS));
    if (path_ == nullptr || fields_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    path_->ChangeValue(GWx_PathToWx(state_.params.path));
    SetBox(GIMPORTDLG_ADD_NEW, state_.params.addNewItems);
    SetBox(GIMPORTDLG_CASE, state_.params.caseSensitive);
    SetBox(GIMPORTDLG_OEM, state_.params.oemText);
    fields_->Clear();
    for (const std::string& name : state_.fieldNames) fields_->Append(GWx_ToWx(name));
    if (state_.fieldSelection >= 0) fields_->SetSelection(state_.fieldSelection);
    // bound_ makes the handlers bind once only. A second InitStep on the same object would
    // otherwise run every step twice per event.
    if (!bound_) {
      bound_ = true;
      // Each change of the path text sets its kind again, and Step then re-enables the controls.
      // ChangeValue does not send this event, so the path written at start or by Browse does not
      // run it.
      path_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Step(GImportdlg_SetPath(&state_, GWx_PathFromWx(path_->GetValue()))); });
      fields_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        Step(GImportdlg_ChooseField(vm_, &state_, fields_->GetSelection()));
        // Choosing a key field can change addNewItems, because only the code as key makes new
        // items. The box is therefore rewritten from the state after the step.
        SetBox(GIMPORTDLG_ADD_NEW, state_.params.addNewItems);
      });
      Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, GIMPORTDLG_BROWSE);
      Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        const Status st = GHelp_ShowCurrent();
        if (st != STATUS_OK) (void)GLOG_TRACE(st);
      }, GIMPORTDLG_HELP);
      // The boxes write straight into the parameters, so the state holds the user's choices
      // between steps.
      Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { state_.params.addNewItems = e.IsChecked(); }, GIMPORTDLG_ADD_NEW);
      Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { state_.params.caseSensitive = e.IsChecked(); }, GIMPORTDLG_CASE);
      Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { state_.params.oemText = e.IsChecked(); }, GIMPORTDLG_OEM);
    }
    Arrange();
    path_->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    GImportParameters& p = state_.params;
    // The boxes are read again at OK. A box missing from the template keeps the parameter's
    // current value.
    p.addNewItems = GetBox(GIMPORTDLG_ADD_NEW, p.addNewItems);
    p.caseSensitive = GetBox(GIMPORTDLG_CASE, p.caseSensitive);
    p.oemText = GetBox(GIMPORTDLG_OEM, p.oemText);
    // A refusal (open table, missing file) comes back as STATUS_OK with *close false and focusPath
    // set; only a real failure takes the branch below.
    const Status st = GImportdlg_Ok(vm_, &state_, close);
    // Returning STATUS_OK here keeps the dialog running instead of ending it with the error.
    if (st != STATUS_OK) {
      // A failure is shown and the dialog stays.
      Report(st);
      *close = false;
      return STATUS_OK;
    }
    if (state_.focusPath) path_->SetFocus();
    return STATUS_OK;
  }

 private:
  void SetBox(int id, bool on) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id))) box->SetValue(on);
  }
  bool GetBox(int id, bool otherwise) {
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id));
    return box != nullptr ? box->GetValue() : otherwise;
  }
  void Enable(int id, bool on) {
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
  }
  // The controls as the state says.
  void Arrange() {
    Enable(wxID_OK, state_.okEnabled);
    for (const int id : {GIMPORTDLG_FIELDS, GIMPORTDLG_FIELDS_LABEL, GIMPORTDLG_CASE, GIMPORTDLG_OEM})
      Enable(id, state_.fieldsEnabled);
    Enable(GIMPORTDLG_ADD_NEW, state_.addEnabled);
  }
  void Report(Status st) {
    // STATUS_CANCELLED is not shown, so a browse the user cancelled passes without a message.
    if (st == STATUS_OK || st == STATUS_CANCELLED) return;
    const Status shown = GMarvix_ReportError(this, st, false);
    if (shown != STATUS_OK) (void)GLOG_TRACE(shown);
  }
  // Step is the common tail of the control handlers: it shows a failure, then makes the enabling
  // match the state again.
  void Step(Status st) {
    Report(st);
    Arrange();
  }
  void OnBrowse() {
    bool chosen = false;
    const Status st = GImportdlg_Browse(vm_, &state_, &chosen);
    // Only a chosen name replaces the edit's text. A cancelled browse leaves the typed path as it
    // was.
    if (st == STATUS_OK && chosen) path_->ChangeValue(GWx_PathToWx(state_.params.path));
    Step(st);
  }

  GViewModel* vm_;
  GImportDialogState state_;
  wxTextCtrl* path_ = nullptr;
  wxChoice* fields_ = nullptr;
  bool bound_ = false;
};

// The dialog works on a copy of the parameters. *p is overwritten only on STATUS_OK, so after
// Cancel the caller keeps its own values.
class GWxImportDialogRunner : public GImportDialogRunner {
 public:
  explicit GWxImportDialogRunner(wxWindow* parent) : parent_(parent) {}
  Status Run(GViewModel* vm, GImportParameters* p) override {
    GImportDialog dialog(vm, *p, parent_);
    const Status st = dialog.Run();
    if (st == STATUS_OK) *p = dialog.Params();
    return st;
  }

 private:
  wxWindow* parent_;
};

}  // namespace

Status GMarvix_ImportItems(wxWindow* parent, GViewModel* vm, std::int32_t dimension) {
  GWxImportDialogRunner dialog(parent);
  return GMarvix_ImportIntoDimension(dialog, vm, dimension, &GMarvix_App().JobStatus());
}

Status GMarvix_MergeTableFile(GMarvixView* view) {
  GShellViewModel* shell = view != nullptr ? view->ViewModel() : nullptr;
  GViewModel* vm = shell != nullptr ? shell->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GWxImportDialogRunner dialog(view->ViewWindow());
  Status st = GMarvix_ImportIntoTable(dialog, vm, &GMarvix_App().JobStatus());
  // The document's views, the view window and the document windows are refreshed after every
  // outcome, not only after a merge; st is returned once they are done.
  if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  (void)GMarvix_RefreshView(view->ViewWindow(), GREFRESH_ALL);
  view->RefreshDocumentWindows();
  return st;
}

void GMarvix_BindImportCommand(GMarvixView* view) {
  view->Bind(wxEVT_MENU, [view](wxCommandEvent&) {
    (void)view->RunCommand([view] { return GMarvix_MergeTableFile(view); });
  }, GCMD_IMPORT);
  // The command is enabled only when tables are accepted and GMarvix_CanImport agrees. A model
  // without a current dimension passes -1, and any failure leaves it disabled.
  view->Bind(wxEVT_UPDATE_UI, [view](wxUpdateUIEvent& e) {
    GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
    std::int32_t d = -1;
    bool has = false;
    bool enable = false;
    if (vm != nullptr && vm->GetCurrentDimensionIfAny(&d, &has) == STATUS_OK) {
      if (!has) d = -1;
      if (GMarvix_CanImport(vm, d, true, false, &enable) != STATUS_OK) enable = false;
    }
    e.Enable(enable);
  }, GCMD_IMPORT);
}
