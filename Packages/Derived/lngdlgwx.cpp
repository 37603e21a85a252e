// The language dialog (template 7350) and the table-languages command.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>

#include "Derived/lngdlg.h"
#include "Dialog/dialog.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Wx/wxtext.h"

namespace {

// Indexed by mode, so mode 0 is button 7352, mode 1 is 7354 and mode 2 is 7353. The ids are not in
// mode order, so always go through this array rather than adding the mode to a base id.
constexpr int kModeButtons[3] = {7352, 7354, 7353};  // by mode
constexpr int kNoDataGroup = 7351;
constexpr int kReadOnly = 7355;
constexpr int kList = 7357;
constexpr int kCombo = 7358;
constexpr int kComboLabel = 7359;
constexpr int kListLabel = 7360;

// Works on its own copy of the state, which the caller gets back through State() only after OK.
// The editor is shared by reference, so languages it adds or removes reach the table at once.
class GLanguageDialog : public GDialog {
 public:
  GLanguageDialog(const GLngDialogState& state, GLanguageEditor& editor)
      : GDialog(GLNGDLG_TEMPLATE), state_(state), editor_(editor) {}
  const GLngDialogState& State() const { return state_; }

 protected:
  Status InitStep(bool* focusSet) override {
    // GLngdlg_Start must run before the controls are set up: it fills modeEnabled, comboLines and
    // list, and may turn mode 1 into 2, and the lines below only read what it produced.
    GLOG_CHECK(GLngdlg_Start(&state_, editor_));
    Enable(kNoDataGroup, state_.noData);
    for (int m = 0; m < 3; ++m) Enable(kModeButtons[m], state_.modeEnabled[static_cast<std::size_t>(m)]);
    // state_.mode indexes kModeButtons directly, so it must be 0 to 2 once Start has run.
    if (auto* b = dynamic_cast<wxRadioButton*>(FindWindow(kModeButtons[state_.mode]))) b->SetValue(true);
    Enable(kReadOnly, state_.readOnlyEnabled);
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kReadOnly))) box->SetValue(state_.readOnly);
    if (auto* combo = dynamic_cast<wxChoice*>(FindWindow(kCombo))) {
      combo->Clear();
      for (const std::string& line : state_.comboLines) combo->Append(GWx_ToWx(line));
      if (state_.firstLanguage != 0) combo->SetSelection(0);
      // Every choice goes through OnChooseFirst, which ignores it once a first language is set.
      combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnChooseFirst(); });
    }
    ShowList();
    // A table without languages greys the list of further languages, which would have the focus:
    // it goes to the first language (or OK), else it lies outside the dialog and Escape does not
    // close it.
    if (!state_.listEnabled) {
      if (wxWindow* first = FindWindow(state_.comboEnabled ? kCombo : static_cast<int>(wxID_OK))) {
        first->SetFocus();
        *focusSet = true;
      }
    }
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    // Stays -1 when no button is checked; if several report checked, the highest mode wins.
    std::int32_t mode = -1;
    for (int m = 0; m < 3; ++m) {
      auto* b = dynamic_cast<wxRadioButton*>(FindWindow(kModeButtons[m]));
      if (b != nullptr && b->GetValue()) mode = m;
    }
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kReadOnly));
    // Sized by the state's lines, not by the list box, so lines the box lacks stay false: with 5
    // lines and 4 entries, selected[4] is false.
    std::vector<bool> selected(state_.list.size());
    if (auto* list = dynamic_cast<wxListBox*>(FindWindow(kList))) {
      for (std::size_t i = 0; i < selected.size() && i < list->GetCount(); ++i)
        selected[i] = list->IsSelected(static_cast<int>(i));
    }
    return GLngdlg_Ok(&state_, editor_, mode, box != nullptr && box->GetValue(), selected, close);
  }

 private:
  void Enable(int id, bool on) {
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
  }

  // Rebuilds the list and the enabling from state_. It runs at start and again after a first
  // language is chosen, since that choice can change both.
  void ShowList() {
    Enable(kCombo, state_.comboEnabled);
    Enable(kComboLabel, state_.comboEnabled);
    Enable(kList, state_.listEnabled);
    Enable(kListLabel, state_.listEnabled);
    if (auto* list = dynamic_cast<wxListBox*>(FindWindow(kList))) {
      list->Clear();
      for (const GLngLine& line : state_.list) {
        const int n = list->Append(GWx_ToWx(line.name));
        if (line.selected) list->SetSelection(n);
      }
      if (list->GetCount() > 0) list->SetFirstItem(0);
    }
  }

  void OnChooseFirst() {
    auto* combo = dynamic_cast<wxChoice*>(FindWindow(kCombo));
    // A first language can be chosen only while none is set, so the question is asked at most once
    // per dialog.
    if (combo == nullptr || combo->GetSelection() == wxNOT_FOUND || state_.firstLanguage != 0) return;
    const std::string name = GWx_FromWx(combo->GetString(static_cast<unsigned>(combo->GetSelection())));
    bool chosen = false;
    const Status st = GLngdlg_ChooseFirstLanguage(&state_, editor_, name, &chosen);
    if (st != STATUS_OK) {
      // An error ends the whole dialog with that status.
      EndWithStatus(st);
      return;
    }
    if (!chosen) {
      // Cancel clears the choice, so the combo again shows no first language and a later choice
      // asks again.
      combo->SetSelection(wxNOT_FOUND);
      return;
    }
    ShowList();
  }

  GLngDialogState state_;
  GLanguageEditor& editor_;
};

// The language dialog from state; after OK state holds the choices. Languages added or removed
// in the dialog are in the table whatever it answers; 2 when cancelled.
Status GLngdlg_Run(GLngDialogState* state, GLanguageEditor& editor) {
  GLanguageDialog dialog(*state, editor);
  const Status st = dialog.Run();
  // Only OK copies the choices back; after Cancel *state keeps its inputs, though the editor's
  // changes to the table remain.
  if (st == STATUS_OK) *state = dialog.State();
  return st;
}

}  // namespace

Status GMarvix_TableLanguages(GMarvixView* view) {
  GShellViewModel* shell = view != nullptr ? view->ViewModel() : nullptr;
  GViewModel* vm = shell != nullptr ? shell->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GTableLanguageEditor editor(*vm);
  GLOG_CHECK(editor.Load());
  GLngCommand before;
  GLOG_CHECK(GLngdlg_ReadTable(*vm, shell->GetTableStateFlag(), &before));
  GLngDialogState state;
  state.noData = before.noData;
  state.extract = before.extract;
  // Mode 1 is offered only when there is no definition or it is temporary.
  state.definitionChangeable = before.hasDefinition && !before.temporary;
  state.readOnly = before.readOnly;
  state.firstLanguage = before.firstLanguage;
  state.mode = before.mode;
  GLOG_CHECK(GLangm_GetLanguage(&state.interfaceLanguage));
  Status st = GLngdlg_Run(&state, editor);
  // Languages added or removed while the dialog ran are in the table even after Cancel.
  if (st == STATUS_OK) st = GLngdlg_WriteTable(*vm, before, state, editor);
  // The windows are refreshed after OK, Cancel or an error alike, because the editor may already
  // have changed the table.
  if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  (void)GMarvix_RefreshView(view->ViewWindow(), GREFRESH_ALL);
  view->RefreshDocumentWindows();
  // Cancel is returned untraced; any other error is traced.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  return STATUS_OK;
}
