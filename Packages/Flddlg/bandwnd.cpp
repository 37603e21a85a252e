// The band dialog's window over the band editor (Bandlg/bandlg.h).
#include <algorithm>
#include <cstdio>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Bandlg/bandlg.h"
#include "Blddef/blddef.h"
#include "Flddlg/flddlg.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbisext.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTemplate = 6600;
constexpr int kFieldText = 6600, kCount = 6601, kMinimum = 6602, kMaximum = 6603;
constexpr int kStart = 6605, kWidth = 6606, kLabel = 6607, kLower = 6608, kUpper = 6609;
constexpr int kNumbering = 6610, kLowerClosed = 6611, kUpperClosed = 6612, kCodedOnly = 6614;
constexpr int kMakeEqual = 6615, kRemove = 6616, kAdd = 6617, kExpand = 6618, kList = 6619;
// The band-editing part, shown when the dialog is expanded.
constexpr int kEditing[] = {kStart, kWidth, kLabel, kLower, kUpper, kNumbering, kLowerClosed, kUpperClosed,
                            kMakeEqual, kRemove, kAdd, kList};

// A field dialog for cutting a numeric field into bands. GBandEditor makes every change to the
// bands, and the dialog mirrors the editor's lines into list_. keys_ runs parallel to the list:
// line i is the band keys_[i]. OK hands back a new field name and a mode.
class GBandDialog : public GFieldDialog {
 public:
  // bands is given only to the editor here; bands_ stays null until SetBands, which ShowSelected
  // depends on.
  GBandDialog(GBuildDefinition* definition, GNumericSourceFields* cursor, BandTable<Band>* bands)
      : GFieldDialog(kTemplate, cursor), definition_(definition), editor_(bands) {}
  std::string Name() const { return newName_; }
  int Mode() const { return mode_; }

 protected:
  // A cancel clears the bands the editor built.
  Status CancelStep() override { return editor_.Clear(); }

  Status InitStep(bool*) override {
    GLOG_CHECK(InitFieldCombo());
    for (int id : {kFieldText, kCount, kMinimum, kMaximum, kStart, kWidth, kLabel, kLower, kUpper, kNumbering,
                   kLowerClosed, kUpperClosed, kCodedOnly, kMakeEqual, kRemove, kAdd, kExpand, kList,
                   static_cast<int>(wxID_OK)}) {
      // Every control is checked once here, so the casts and FindWindow calls below use them
      // without null checks.
      if (FindWindow(id) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    }
    list_ = static_cast<wxListBox*>(FindWindow(kList));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(MakeEqual()); }, kMakeEqual);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(RemoveSelected()); }, kRemove);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(AddTyped()); }, kAdd);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Handle(ToggleExpanded()); }, kExpand);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Handle(NumberingClicked()); }, kNumbering);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Handle(ShowSelected()); });
    // Typing in start or width changes which button is the default.
    for (int id : {kStart, kWidth}) Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateControls(); }, id);
    // The dialog starts collapsed, so SetUpForField's UpdateControls sees expanded_ false.
    SetShown(false);
    GLOG_CHECK(SetUpForField());
    return STATUS_OK;
  }

  Status OnFieldChanged() override { return SetUpForField(); }

  // Changing field while bands are edited asks first; a nonzero answer keeps the current field.
  Status CanChangeField(bool* refuse) override {
    *refuse = false;
    if (!editor_.IsModified()) return STATUS_OK;
    int answer = 0;
    GLOG_CHECK(GLangm_Question(0, &answer, GBANDLG_TEXT_CHANGE_FIELD));
    *refuse = answer != 0;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    const std::string name = NewName();
    // A warning keeps the dialog open.
    if (name.empty()) {
      (void)GLangm_Warn(GBANDLG_TEXT_NO_NAME, STATUS_FAILURE);
      return STATUS_OK;
    }
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    // The new name must not already be a field of the definition.
    GLOG_CHECK(definition_->FindField(name, &index, &kind, &found));
    if (found) {
      (void)GLangm_WarnWithText(GBANDLG_TEXT_NAME_TAKEN, name.c_str(), STATUS_FAILURE);
      return STATUS_OK;
    }
    int answer = 0;
    GLOG_CHECK(GLangm_Question(0, &answer, GBANDLG_TEXT_CONFIRM));
    // A nonzero answer to the confirmation keeps the dialog open.
    if (answer != 0) return STATUS_OK;
    // Mode 1 when only coded values are kept, otherwise 2.
    mode_ = Check(kCodedOnly)->GetValue() ? 1 : 2;
    newName_ = name;
    *close = true;
    return STATUS_OK;
  }

 private:
  wxCheckBox* Check(int id) { return static_cast<wxCheckBox*>(FindWindow(id)); }
  wxTextCtrl* Edit(int id) { return static_cast<wxTextCtrl*>(FindWindow(id)); }
  std::string Text(int id) { return GWx_FromWx(Edit(id)->GetValue()); }

  // A cancel from a message is not an error; any other failure ends the dialog with that status.
  void Handle(Status st) {
    if (st != STATUS_OK && st != STATUS_CANCELLED) EndWithStatus(GLOG_TRACE(st));
  }

  // Turns the editor's outcome into feedback. Beep rings and moves focus to the field in question.
  // Message moves focus the same way, then shows a warning with the number when the number is 0 or
  // more, otherwise a message with or without the argument. Done does nothing here.
  Status Answer(const GBandlgAnswer& a) {
    if (a.outcome == GBandlgOutcome::Beep) {
      wxBell();
      if (wxWindow* w = FindWindow(a.focus)) w->SetFocus();
    } else if (a.outcome == GBandlgOutcome::Message) {
      if (wxWindow* w = FindWindow(a.focus)) w->SetFocus();
      const Status st = a.number >= 0          ? GLangm_WarnWithNumber(a.text, a.number, STATUS_FAILURE)
                        : !a.argument.empty() ? GLangm_MessageBoxCancel(2, a.text, a.argument)
                                              : GLangm_MessageBoxCancel(2, a.text);
      if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
    }
    return STATUS_OK;
  }

  // Called again each time the field changes: the labels, limits and band list follow the selected
  // table's extract, and the two check boxes are checked afresh.
  Status SetUpForField() {
    static_cast<wxStaticText*>(FindWindow(kFieldText))->SetLabel(GWx_ToWx(FieldText()));
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(FieldList()->GetSelectedTable(&table));
    ExtractInfo info;
    GLOG_CHECK(GOrbis_GetExtractInfo(table, &info));
    char count[32];
    std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(info.recordCount));
    static_cast<wxStaticText*>(FindWindow(kCount))->SetLabel(count);
    static_cast<wxStaticText*>(FindWindow(kMinimum))->SetLabel(GWx_ToWx(GBandlg_FormatNumber(info.lowLimit)));
    static_cast<wxStaticText*>(FindWindow(kMaximum))->SetLabel(GWx_ToWx(GBandlg_FormatNumber(info.highLimit)));
    // The editor starts from the field's lowest and highest values.
    GLOG_CHECK(editor_.SetUpForField(info.lowLimit, info.highLimit));
    GLOG_CHECK(Rebuild(false));
    Check(kNumbering)->SetValue(true);
    Check(kCodedOnly)->SetValue(true);
    UpdateControls();
    return STATUS_OK;
  }

  // The list again from the table; with onlyNumbering, nothing happens while numbering is off.
  Status Rebuild(bool onlyNumbering) {
    const bool numbering = Check(kNumbering)->GetValue();
    if (onlyNumbering && !numbering) return STATUS_OK;
    std::vector<GBandlgLine> lines;
    GLOG_CHECK(editor_.Rebuild(numbering, &lines));
    list_->Clear();
    keys_.clear();
    for (const GBandlgLine& line : lines) {
      list_->Append(GWx_ToWx(line.text));
      keys_.push_back(line.key);
    }
    return STATUS_OK;
  }

  // Any text in start or width makes make-equal the default, enabled only when both are filled,
  // with OK disabled. Otherwise Add is the default when expanded, and OK when collapsed.
  void UpdateControls() {
    const bool start = !Edit(kStart)->GetValue().empty();
    const bool width = !Edit(kWidth)->GetValue().empty();
    auto* ok = FindWindow(wxID_OK);
    if (start || width) {
      static_cast<wxButton*>(FindWindow(kMakeEqual))->SetDefault();
      FindWindow(kMakeEqual)->Enable(start && width);
      ok->Enable(false);
    } else if (expanded_) {
      static_cast<wxButton*>(FindWindow(kAdd))->SetDefault();
      ok->Enable(true);
      FindWindow(kMakeEqual)->Enable(false);
    } else {
      static_cast<wxButton*>(ok)->SetDefault();
      ok->Enable(true);
      FindWindow(kMakeEqual)->Enable(false);
    }
    // Remove needs at least two lines, so a one-line list cannot be emptied.
    FindWindow(kRemove)->Enable(list_->GetCount() > 1);
  }

  void SetShown(bool expanded) {
    expanded_ = expanded;
    // A row of the band area goes as a whole, its captions with its boxes; the list sits alone
    // in the dialog's own column.
    for (int id : kEditing) {
      wxWindow* control = FindWindow(id);
      wxSizer* row = control->GetContainingSizer();
      if (row != nullptr && row != GetSizer()) {
        row->ShowItems(expanded);
      } else {
        control->Show(expanded);
      }
    }
    // The collapsed dialog shrinks to what it shows.
    SetMinSize(wxDefaultSize);
    Layout();
    GetSizer()->SetSizeHints(this);
    KeepOnDisplay();
  }

  // The expanded dialog grows downwards from where it was: it moves up and left as far as needed
  // to keep its buttons on the display's work area.
  void KeepOnDisplay() {
    // A dialog not yet shown is not moved.
    if (!IsShown()) return;
    const int index = wxDisplay::GetFromWindow(this);
    // Falls back to the first display when the window is on none.
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    wxRect r = GetScreenRect();
    // A work area of height 1080 at y 0 has its bottom at 1079: a dialog at y 700 with height 500
    // ends at 1199, so it moves to max(0, 1079-500+1) = 580 and ends at 1079.
    if (r.GetBottom() > area.GetBottom()) r.y = std::max(area.y, area.GetBottom() - r.height + 1);
    if (r.GetRight() > area.GetRight()) r.x = std::max(area.x, area.GetRight() - r.width + 1);
    if (r.GetPosition() != GetScreenPosition()) Move(r.GetPosition());
  }

  Status ToggleExpanded() {
    SetShown(!expanded_);
    // Expanding puts the cursor in the label box, ready to add a band.
    if (expanded_) FindWindow(kLabel)->SetFocus();
    UpdateControls();
    return STATUS_OK;
  }

  Status MakeEqual() {
    if (editor_.IsModified()) {
      int answer = 0;
      GLOG_CHECK(GLangm_Question(1, &answer, GBANDLG_TEXT_REPLACE_BANDS));
      // Only answer 2 replaces the edited bands; any other answer clears start and width and keeps
      // the bands.
      if (answer != 2) {
        Edit(kStart)->Clear();
        Edit(kWidth)->Clear();
        return STATUS_OK;
      }
    }
    wxBusyCursor wait;
    GBandlgAnswer answer;
    GLOG_CHECK(editor_.MakeEqualBands(Text(kStart), Text(kWidth), &answer));
    // On a beep or a message, the typed start and width stay for correcting.
    if (answer.outcome != GBandlgOutcome::Done) return Answer(answer);
    GLOG_CHECK(Rebuild(false));
    // Clearing both boxes lets UpdateControls make Add or OK the default again.
    Edit(kStart)->Clear();
    Edit(kWidth)->Clear();
    UpdateControls();
    return STATUS_OK;
  }

  Status AddTyped() {
    wxBusyCursor wait;
    GBandlgAnswer answer;
    std::uint32_t key = 0;
    GLOG_CHECK(editor_.AddBand(Text(kLabel), Text(kLower), Text(kUpper), Check(kLowerClosed)->GetValue(),
                               Check(kUpperClosed)->GetValue(), Check(kNumbering)->GetValue(), &answer, &key));
    if (answer.outcome != GBandlgOutcome::Done) return Answer(answer);
    GLOG_CHECK(Rebuild(false));
    // The rebuilt list may be in a new order, so the new band's line is found by its key; a key
    // that is missing from the list is a failure.
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it == keys_.end()) return GLOG_TRACE(STATUS_FAILURE);
    list_->SetSelection(static_cast<int>(it - keys_.begin()));
    GLOG_CHECK(ShowSelected());
    UpdateControls();
    return STATUS_OK;
  }

  Status RemoveSelected() {
    const int at = list_->GetSelection();
    if (at == wxNOT_FOUND) return STATUS_OK;
    GLOG_CHECK(editor_.RemoveBand(keys_[static_cast<std::size_t>(at)]));
    GLOG_CHECK(Rebuild(false));
    if (list_->GetCount() > 0) list_->SetSelection(at > 0 ? at - 1 : 0);
    GLOG_CHECK(ShowSelected());
    UpdateControls();
    return STATUS_OK;
  }

  Status NumberingClicked() {
    // Only checking numbering rebuilds; unchecking leaves the list as it is.
    if (!Check(kNumbering)->GetValue()) return STATUS_OK;
    const int at = list_->GetSelection();
    GLOG_CHECK(Rebuild(true));
    // The selection is kept only if that line still exists after the rebuild.
    if (at != wxNOT_FOUND && static_cast<unsigned>(at) < list_->GetCount()) list_->SetSelection(at);
    return ShowSelected();
  }

  Status ShowSelected() {
    const int at = list_->GetSelection();
    // With no selection, the editing boxes are emptied.
    if (at == wxNOT_FOUND) {
      for (int id : {kLabel, kLower, kUpper}) Edit(id)->Clear();
      Check(kLowerClosed)->SetValue(false);
      Check(kUpperClosed)->SetValue(false);
      return STATUS_OK;
    }
    Band band;
    GLOG_CHECK(bands()->GetBand(keys_[static_cast<std::size_t>(at)], &band));
    std::string label;
    GLOG_CHECK(band.GetLabel(&label));
    double lower = 0, upper = 0;
    (void)band.GetLower(&lower);
    (void)band.GetUpper(&upper);
    Edit(kLabel)->SetValue(GWx_ToWx(label));
    Edit(kLower)->SetValue(band.HasLower() ? GWx_ToWx(GBandlg_FormatNumber(lower)) : wxString());
    Edit(kUpper)->SetValue(band.HasUpper() ? GWx_ToWx(GBandlg_FormatNumber(upper)) : wxString());
    Check(kLowerClosed)->SetValue(band.GetLowerKind() == BAND_CLOSED);
    Check(kUpperClosed)->SetValue(band.GetUpperKind() == BAND_CLOSED);
    return STATUS_OK;
  }

  BandTable<Band>* bands() const { return bands_; }

  GBuildDefinition* definition_;
  GBandEditor editor_;
  BandTable<Band>* bands_ = nullptr;
  wxListBox* list_ = nullptr;
  std::vector<std::uint32_t> keys_;
  bool expanded_ = false;
  std::string newName_;
  int mode_ = 1;

 public:
  void SetBands(BandTable<Band>* bands) { bands_ = bands; }
};

}  // namespace

Status GBandlg_RunDialog(GBuildDefinition* definition, GNumericSourceFields* cursor, std::string* name, int* mode,
                         BandTable<Band>* bands) {
  if (bands == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (definition == nullptr || cursor == nullptr || name == nullptr || mode == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  GBandDialog dialog(definition, cursor, bands);
  // Must come before Run, because ShowSelected reads the bands through bands_.
  dialog.SetBands(bands);
  const Status st = dialog.Run();
  // name and mode are written only after OK; a cancel returns without a trace and leaves them
  // untouched.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  *name = dialog.Name();
  *mode = dialog.Mode();
  return STATUS_OK;
}
