/*
 * Runs the hide/show fields dialog on a list box with one line per field, selected when the field
 * is shown. InitStep builds two GFieldVisibilityList copies of the dimension. working_ receives
 * the user's choice on OK. saved_ keeps the flags as they were, so Cancel can restore them after
 * an OK that applied flags and was then refused. The menu command finds the view's current
 * dimension, runs the dialog and refreshes all views of the document.
 */
#include "Files/hsfieldsdlg.h"

#include <wx/listbox.h>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTemplate = 8445;
constexpr int kList = 8447;

// The dialog being shown, for Current(). It is set in InitStep and cleared when that dialog's
// window is destroyed.
GHideShowFieldsDialog* g_current = nullptr;

}  // namespace

GHideShowFieldsDialog::GHideShowFieldsDialog(GViewModel* model, std::int32_t dimension, wxWindow* parent)
    : GDialog(DialogTemplateId{kTemplate}, parent), model_(model), dimension_(dimension) {}

GHideShowFieldsDialog* GHideShowFieldsDialog::Current() { return g_current; }

// One line per list entry: its index, its text converted from cp1252 to UTF-8, and shown or hidden
// according to the selection.
std::string GHideShowFieldsDialog::Dump() const {
  std::string out;
  for (unsigned i = 0; list_ != nullptr && i < list_->GetCount(); ++i) {
    out += "line " + std::to_string(i) + ": " + GWx_Cp1252ToUtf8(GWx_FromWx(list_->GetString(i))) +
           (list_->IsSelected(static_cast<int>(i)) ? " shown" : " hidden") + "\n";
  }
  return out;
}

Status GHideShowFieldsDialog::InitStep(bool* focusSet) {
  list_ = dynamic_cast<wxListBox*>(FindWindow(kList));
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Both lists are built from the same untouched model, so saved_ holds the flags as they were
  // when the dialog opened.
  GLOG_CHECK(working_.Build(model_, dimension_));
  GLOG_CHECK(saved_.Build(model_, dimension_));
  int count = 0;
  GLOG_CHECK(working_.GetCount(&count));
  g_current = this;
  Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    // Only this dialog's own destroy event clears the pointer, and only if no later dialog has
    // replaced it; Skip lets other destroy handlers run.
    if (e.GetEventObject() == this && g_current == this) g_current = nullptr;
    e.Skip();
  });
  list_->Clear();
  for (int i = 0; i < count; ++i) {
    std::string name;
    bool shown = false;
    GLOG_CHECK(working_.GetName(i, &name));
    GLOG_CHECK(working_.IsShown(i, &shown));
    if (list_->Append(GWx_ToWx(name)) == wxNOT_FOUND) return GLOG_TRACE(STATUS_FAILURE);
    if (shown) list_->SetSelection(i);
  }
  list_->SetFocus();
  *focusSet = true;
  return STATUS_OK;
}

Status GHideShowFieldsDialog::OkStep(bool* close) {
  std::vector<bool> shown(list_->GetCount(), false);
  for (unsigned i = 0; i < list_->GetCount(); ++i) shown[i] = list_->IsSelected(static_cast<int>(i));
  const Status st = GMarvix_ApplyFieldVisibility(model_, dimension_, &working_, shown);
  // A refused choice has shown its message; the dialog stays open.
  *close = st == STATUS_OK;
  // A refusal comes back as cancelled. It becomes OK with close false, so the dialog stays open.
  // Any other failure passes through unchanged.
  return st == STATUS_CANCELLED ? STATUS_OK : st;
}

Status GHideShowFieldsDialog::CancelStep() {
  // Undoes whatever a refused OK applied, by writing back the flags captured at InitStep.
  GLOG_CHECK(saved_.Apply());
  return STATUS_OK;
}

Status GHsfdlg_Run(std::int32_t dimension, GViewModel* model, wxWindow* parent) {
  GHideShowFieldsDialog dialog(model, dimension, parent);
  const Status st = dialog.Run();
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

void GMarvix_BindFieldCommands(GMarvixView* view) {
  view->Bind(wxEVT_MENU, [view](wxCommandEvent&) {
    (void)view->RunCommand([view] {
      GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
      std::int32_t d = -1;
      bool has = false;
      if (vm == nullptr || vm->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || !has) return GLOG_TRACE(STATUS_FAILURE);
      const Status st = GHsfdlg_Run(d, vm, view->ViewWindow());
      // Views are refreshed whatever the dialog returned, because a refused OK followed by Cancel
      // still changed flags and then restored them.
      if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
      return st;
    });
  }, GCMD_HIDE_SHOW_FIELDS);
}
