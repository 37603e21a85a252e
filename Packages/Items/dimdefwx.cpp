// The position dialog (template 3525), the dimension definition dialog (templates 3020 and 3027)
// and the add-dimension and dimension-properties commands.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Dialog/dialog.h"
#include "Help/help.h"
#include "Items/dimdef.h"
#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Shellutil/qxutils.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kPositionTemplate = 3525;
constexpr int kAddTemplate = 3020;
constexpr int kPropertiesTemplate = 3027;
constexpr int kPositionList = 1101;
constexpr int kBefore = 1102;
constexpr int kAfter = 1103;
constexpr int kName = 1111;
constexpr int kDescription = 1112;
// The offset from the first id is the stored value: 1114 is type 1, and 1118 sets newCodes to 2.
constexpr int kTypeButtons = 1113;      // 1113 to 1115
constexpr int kNewCodeButtons = 1116;   // 1116 to 1119
constexpr int kLabelList = 1120;
constexpr int kPeriodicityList = 1122;
constexpr int kBrowse = 1123;
constexpr int kPath = 1124;
// The periodicity choice lists these in this order, so a selection index maps straight to a value:
// index 3 is 12.
constexpr int kPeriodicities[6] = {1, 2, 4, 12, 52, 365};
// A browsed path longer than this ends the definition dialog with a failure instead of reaching
// the path edit.
constexpr std::size_t kPathLimit = 260;

// Shows nothing for id 0. A warning is shown as kind 1 and anything else as kind 3, and the
// argument is passed only when it is non-empty.
void ShowMessage(const GDimdefMessage& m) {
  if (m.id == TextId{0}) return;
  const int kind = m.warning ? 1 : 3;
  if (m.argument.empty()) {
    (void)GLangm_MessageBox(kind, m.id);
  } else {
    (void)GLangm_MessageBox(kind, m.id, m.argument);
  }
}

// Null when the control is absent or is not a radio button, so every caller checks it.
wxRadioButton* Radio(wxWindow* dialog, int id) { return dynamic_cast<wxRadioButton*>(dialog->FindWindow(id)); }

// Asks which dimension a new one goes before or after. Position() is -1 when OK is pressed with
// nothing selected, and the add command treats that as a cancel.
class GPositionDialog : public GDialog {
 public:
  GPositionDialog(std::vector<std::string> names, std::vector<bool> timeSeries)
      : GDialog(kPositionTemplate), names_(std::move(names)), timeSeries_(std::move(timeSeries)) {}
  std::int32_t Position() const { return position_; }

 protected:
  // Starts with the first dimension and 'after' selected; Follow then switches a leading time
  // series to 'before'. A double click runs the same OK step and closes.
  Status InitStep(bool*) override {
    auto* list = dynamic_cast<wxListBox*>(FindWindow(kPositionList));
    if (list == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    for (const std::string& n : names_) list->Append(GWx_ToWx(n));
    if (!names_.empty()) list->SetSelection(0);
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Follow(); });
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
      bool close = false;
      if (OkStep(&close) == STATUS_OK) EndModal(wxID_OK);
    });
    if (wxRadioButton* after = Radio(this, kAfter)) after->SetValue(true);
    Follow();
    return STATUS_OK;
  }
  // Always closes; timeSeries_ needs an entry for each listed name, because the selected index
  // reads it directly.
  Status OkStep(bool* close) override {
    auto* list = dynamic_cast<wxListBox*>(FindWindow(kPositionList));
    const int selected = list != nullptr ? list->GetSelection() : wxNOT_FOUND;
    if (selected == wxNOT_FOUND) {
      position_ = -1;
    } else {
      const bool after = Radio(this, kAfter) != nullptr && Radio(this, kAfter)->GetValue();
      position_ = GDimdef_InsertPosition(selected, after, timeSeries_[static_cast<std::size_t>(selected)]);
    }
    *close = true;
    return STATUS_OK;
  }

 private:
  // A selected time series forces 'before' and disables 'after'. Another selection only re-enables
  // 'after' and leaves the chosen button as it was.
  void Follow() {
    auto* list = dynamic_cast<wxListBox*>(FindWindow(kPositionList));
    const int selected = list != nullptr ? list->GetSelection() : wxNOT_FOUND;
    const bool series = selected != wxNOT_FOUND && timeSeries_[static_cast<std::size_t>(selected)];
    if (series && Radio(this, kBefore) != nullptr) Radio(this, kBefore)->SetValue(true);
    if (Radio(this, kAfter) != nullptr) Radio(this, kAfter)->Enable(!series);
  }

  std::vector<std::string> names_;
  std::vector<bool> timeSeries_;
  std::int32_t position_ = -1;
};

// Edits its own copy of the record: control events write into r_, Refresh writes r_ back into the
// controls, and fixed_ from the last import locks controls. A null vm_ skips the name check and
// the reread of table fields.
class GDefinitionDialog : public GDialog {
 public:
  GDefinitionDialog(int templateId, DimensionEditRecord record, const GViewModel* vm)
      : GDialog(templateId), r_(std::move(record)), vm_(vm) {}
  const DimensionEditRecord& Record() const { return r_; }

 protected:
  Status InitStep(bool*) override {
    SetTitle(GWx_ToWx(GMarvix_LoadText(r_.title)));
    // Indexes outside 0 to 5, such as no selection, leave the periodicity as it was.
    if (auto* list = dynamic_cast<wxChoice*>(FindWindow(kPeriodicityList))) {
      for (int p : kPeriodicities) {
        std::string name;
        GLOG_CHECK(GMarvix_PeriodicityName(p, &name));
        list->Append(GWx_ToWx(name));
      }
      list->Bind(wxEVT_CHOICE, [this, list](wxCommandEvent&) {
        const int i = list->GetSelection();
        if (i >= 0 && i < 6) r_.periodicity = kPeriodicities[i];
      });
    }
    // Each keystroke updates the name and re-evaluates OK, so OK stays disabled while the name is
    // empty.
    if (auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(kName))) {
      name->SetMaxLength(GDIMDEF_NAME_LIMIT);
      name->Bind(wxEVT_TEXT, [this, name](wxCommandEvent&) {
        r_.name = GWx_FromWx(name->GetValue());
        EnableOk();
      });
    }
    if (auto* description = dynamic_cast<wxTextCtrl*>(FindWindow(kDescription))) {
      GWx_LimitText(description, GDIMDEF_DESCRIPTION_LIMIT);
      description->Bind(wxEVT_TEXT,
                        [this, description](wxCommandEvent&) { r_.description = GWx_FromWx(description->GetValue()); });
    }
    // GDimdef_SetType settles the periodicity for type 2; Refresh then enables the periodicity
    // list only for that type.
    for (int t = 0; t < 3; ++t) {
      if (wxWindow* w = FindWindow(kTypeButtons + t))
        w->Bind(wxEVT_RADIOBUTTON, [this, t](wxCommandEvent&) {
          GDimdef_SetType(&r_, t);
          Refresh();
        });
    }
    for (int n = 0; n < 4; ++n) {
      if (wxWindow* w = FindWindow(kNewCodeButtons + n))
        w->Bind(wxEVT_RADIOBUTTON, [this, n](wxCommandEvent&) { r_.newCodes = n; });
    }
    if (auto* labels = dynamic_cast<wxListBox*>(FindWindow(kLabelList)))
      labels->Bind(wxEVT_LISTBOX, [this, labels](wxCommandEvent&) {
        if (labels->GetSelection() != wxNOT_FOUND) r_.defaultLabel = GWx_FromWx(labels->GetStringSelection());
      });
    if (wxWindow* browse = FindWindow(kBrowse)) browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
    // Each change of the path, including the one Browse makes, reads the file again after
    // restoring the table's fields.
    if (auto* path = dynamic_cast<wxTextCtrl*>(FindWindow(kPath)))
      path->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ImportEdit(true); });
    Refresh();
    return STATUS_OK;
  }

  // Reads the path once more without restoring fields. A refused file (2) keeps the dialog open,
  // its message already shown; other failures leave through GLOG_CHECK.
  Status OkStep(bool* close) override {
    wxBusyCursor wait;
    const Status st = Import(false);
    if (st == 2) {
      *close = false;
      return STATUS_OK;
    }
    GLOG_CHECK(st);
    *close = GDimdef_CanAccept(r_);
    if (*close && vm_ != nullptr) {
      // A name another dimension has is said now, while the other edits can still be kept.
      bool taken = false;
      GLOG_CHECK(GDimdef_NameTaken(*vm_, r_, &taken));
      if (taken) {
        ShowMessage(GDimdefMessage{GDIMDEF_TEXT_NAME_TAKEN, r_.name, false});
        if (wxWindow* name = FindWindow(kName)) name->SetFocus();
        *close = false;
      }
    }
    return STATUS_OK;
  }

 private:
  // With reread set on an existing dimension, the table's fields and default label replace the
  // record's first, so fields from an earlier file do not outlive a path change. fixed_ is
  // replaced on each call, starting all false.
  Status Import(bool reread) {
    if (reread && !r_.isNew && vm_ != nullptr) {
      DimensionEditRecord fresh;
      GLOG_CHECK(GDimdef_StartProperties(*vm_, r_.position, &fresh));
      r_.labelFields = fresh.labelFields;
      r_.allFields = fresh.allFields;
      r_.defaultLabel = fresh.defaultLabel;
    }
    auto* path = dynamic_cast<wxTextCtrl*>(FindWindow(kPath));
    GDimdefFixed fixed;
    GDimdefMessage message;
    const std::string chosen = path != nullptr ? GWx_FromWx(path->GetValue()) : std::string();
    const Status st = GMarvix_ImportDimensionDefinition(chosen, &r_, &fixed, &message);
    ShowMessage(message);
    fixed_ = fixed;
    Refresh();
    return st;
  }
  // Statuses other than OK and 2 end the dialog with that status; 2 leaves it open for another
  // path.
  void ImportEdit(bool reread) {
    const Status st = Import(reread);
    if (st != STATUS_OK && st != 2) EndWithStatus(st);
  }
  // Starts from the path in the edit. Cancelling changes nothing; a failure, or a path over
  // kPathLimit, ends the dialog.
  void Browse() {
    GFileRequest request;
    request.open = true;
    request.title = GMarvix_LoadText(GDIMDEF_TEXT_BROWSE_TITLE);
    request.types = {{"Dimension files (*.qxd)", "*.qxd"},
                     {"Dimension definition files (*.qxn)", "*.qxn"},
                     {"Code files (*.csv)", "*.csv"}};
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kPath));
    if (edit != nullptr) request.name = GWx_FromWx(edit->GetValue());
    std::string chosen;
    int type = 0;
    const Status st = GLangm_ChooseFile(request, &chosen, &type);
    if (st == STATUS_CANCELLED) return;
    if (st != STATUS_OK || chosen.size() > kPathLimit) {
      EndWithStatus(st != STATUS_OK ? st : STATUS_FAILURE);
      return;
    }
    if (edit != nullptr) {
      edit->SetValue(GWx_ToWx(chosen));  // the change imports the file
      edit->SetFocus();
    }
  }
  void EnableOk() {
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(GDimdef_CanAccept(r_));
  }
  // ChangeValue raises no text event, so refreshing never feeds back into the handlers. The name
  // is locked only when the file fixes it, and the other controls are locked by fixed_.any. The
  // label list is rebuilt on every call.
  void Refresh() {
    if (auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(kName))) {
      if (GWx_FromWx(name->GetValue()) != r_.name) name->ChangeValue(GWx_ToWx(r_.name));
      name->Enable(!fixed_.name);
    }
    if (auto* description = dynamic_cast<wxTextCtrl*>(FindWindow(kDescription))) {
      if (GWx_FromWx(description->GetValue()) != r_.description) description->ChangeValue(GWx_ToWx(r_.description));
      description->Enable(!fixed_.any);
    }
    if (auto* labels = dynamic_cast<wxListBox*>(FindWindow(kLabelList))) {
      labels->Clear();
      for (const std::string& f : r_.labelFields) labels->Append(GWx_ToWx(f));
      labels->SetStringSelection(GWx_ToWx(r_.defaultLabel));
      labels->Enable(!fixed_.any);
    }
    for (int t = 0; t < 3; ++t) {
      if (wxRadioButton* b = Radio(this, kTypeButtons + t)) {
        if (t == r_.type) b->SetValue(true);
        b->Enable(!fixed_.any);
      }
    }
    for (int n = 0; n < 4; ++n) {
      if (wxRadioButton* b = Radio(this, kNewCodeButtons + n)) {
        if (n == r_.newCodes) b->SetValue(true);
        b->Enable(!fixed_.any);
      }
    }
    if (auto* list = dynamic_cast<wxChoice*>(FindWindow(kPeriodicityList))) {
      for (int i = 0; i < 6; ++i)
        if (kPeriodicities[i] == r_.periodicity) list->SetSelection(i);
      list->Enable(r_.type == 2 && !fixed_.any);
    }
    EnableOk();
  }

  DimensionEditRecord r_;
  const GViewModel* vm_;
  GDimdefFixed fixed_;
};

// Null without a view or a view model; both commands then return a traced failure.
GViewModel* ModelOf(GMarvixView* view) {
  return view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
}

// Runs after every apply and ignores refresh failures.
void Follow(GMarvixView* view) {
  if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  (void)GMarvix_RefreshDimensionCombo(view->ViewWindow());
  (void)GMarvix_RefreshView(view->ViewWindow(), GREFRESH_ALL);
  view->RefreshDocumentWindows();
}

// The help context lives only while the dialog runs, and a cancel passes back untraced. The
// message and the refresh happen even when the apply refuses, and a refusal (2) is reported as
// cancelled.
Status RunDefinition(GMarvixView* view, GViewModel* vm, DimensionEditRecord record, int templateId, int help) {
  GLOG_CHECK(GHelp_PushContext(help));
  GDefinitionDialog dialog(templateId, std::move(record), vm);
  const Status st = dialog.Run();
  (void)GHelp_PopContext();
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  DimensionEditRecord accepted = dialog.Record();
  GDimdefMessage message;
  Status applied = STATUS_OK;
  {
    wxBusyCursor wait;
    applied = accepted.isNew ? GMarvix_ApplyNewDimension(*vm, &accepted, &message)
                             : GMarvix_ApplyDimensionProperties(*vm, &accepted, &message);
  }
  ShowMessage(message);
  Follow(view);
  if (applied == 2) return STATUS_CANCELLED;
  return applied == STATUS_OK ? STATUS_OK : GLOG_TRACE(applied);
}

}  // namespace

// The position dialog appears only when GDimdef_StartNew asks for it; closing it or choosing
// nothing cancels the command.
Status GMarvix_AddDimension(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  LanguageNumber language = 0;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  DimensionEditRecord record;
  bool ask = false;
  GLOG_CHECK(GDimdef_StartNew(*vm, language, &record, &ask));
  if (ask) {
    std::vector<std::string> names;
    std::vector<bool> series;
    GLOG_CHECK(GDimdef_PositionChoices(*vm, &names, &series));
    GPositionDialog position(names, series);
    const Status st = position.Run();
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    if (position.Position() < 0) return STATUS_CANCELLED;
    record.position = position.Position();
  }
  return RunDefinition(view, vm, std::move(record), kAddTemplate, GDIMDEF_TEXT_ADD_TITLE.value);
}

Status GMarvix_EditDimensionProperties(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t d = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&d));
  DimensionEditRecord record;
  GLOG_CHECK(GDimdef_StartProperties(*vm, d, &record));
  // The build links are read before the dialog, so the record enters it with the definition's code
  // file and fields.
  GLOG_CHECK(GDimdef_ReadBuildLinks(*vm, &record));
  return RunDefinition(view, vm, std::move(record), kPropertiesTemplate, kPropertiesTemplate);
}
