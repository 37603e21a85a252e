/*
 * Runs a modal find dialog over a copy of the document's stored criterion, applies the result to
 * the view model, and then makes the item window and every window of the document follow the
 * current item. GFindDialog lists the searchable entries of the current dimension and shows only
 * the inputs for the kind of the chosen entry. On OK it passes the typed texts to
 * GMarvix_ReadFindInputs, which fills the criterion or names an error and the input at fault.
 * GMarvix_FindItems writes the accepted criterion back to the document and marks a find as made,
 * so GMarvix_FindNext can repeat it without the dialog. Next mode steps to a match; the other
 * modes run a search and refresh the whole view.
 */
#include "Find/finddlg.h"

#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <vector>

#include "Dialog/dialog.h"
#include "Jdate/jdate.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/mvxhelp.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Shellutil/zoomutil.h"
#include "Wx/wxtext.h"

namespace {

// Control ids in the find template. OkStep reads kModes[0] as narrow, kModes[1] as widen and
// anything else as next, and InitStep uses the criterion's mode directly as an index into kModes.
constexpr int kTitle = 1211, kFields = 1212, kModes[3] = {1213, 1214, 1215}, kText = 1229, kYesNo = 1218,
              kLow = 1216, kHigh = 1217, kFromYear = 1219, kToYear = 1221, kFromMonth = 1220, kToMonth = 1222,
              kFromDay = 1223, kToDay = 1224, kHelp = 1000;
// The inputs of each kind with their labels.
const std::vector<int> kTextControls = {1229, 1230};
const std::vector<int> kYesNoControls = {1218, 1225};
const std::vector<int> kNumberControls = {1216, 1217, 1226, 1227};
const std::vector<int> kYearControls = {1219, 1221, 1231, 1234};
const std::vector<int> kMonthControls = {1220, 1222, 1232, 1235};
const std::vector<int> kDayControls = {1223, 1224, 1233, 1236};

// Returns an empty string when the language module has no text for id, so a missing text never
// makes the dialog fail.
std::string Text(TextId id) {
  std::string text;
  if (GLangm_GetText(id, &text) != STATUS_OK) text.clear();
  return text;
}

class GFindDialog : public GDialog {
 public:
  // vm and criterion are borrowed, not owned. When values is true, the first entry starts selected
  // and the stored field is not looked up.
  GFindDialog(wxWindow* parent, GViewModel* vm, GFindCriterion* criterion, bool values)
      : GDialog(GFIND_TEMPLATE, parent), vm_(vm), criterion_(criterion), values_(values) {}

 protected:
  Status InitStep(bool* focusSet) override {
    fields_ = dynamic_cast<wxListBox*>(FindWindow(kFields));
    yesNo_ = dynamic_cast<wxListBox*>(FindWindow(kYesNo));
    if (fields_ == nullptr || yesNo_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    const std::int32_t d = criterion_->dimension;
    std::string name;
    GLOG_CHECK(vm_->GetDimensionName(d, &name));
    SetLabelOf(kTitle, Text(GFIND_TEXT_TITLE) + " " + name);
    SetTextOf(kText, criterion_->text);
    bool dates = false;
    // entries_ is filled with the dimension's searchable entries. dates decides whether the from
    // and to inputs are prefilled with the table's first and last dates.
    GLOG_CHECK(GMarvix_ListFindEntries(*vm_, d, values_, &entries_, &dates));
    fields_->Clear();
    for (const GFindEntry& entry : entries_) fields_->Append(GWx_ToWx(entry.name));
    int initial = 0;
    // Without value search, the criterion's field must be one of the entries; otherwise the dialog
    // fails to open.
    if (!values_) {
      initial = -1;
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].field == criterion_->field) initial = static_cast<int>(i);
      if (initial < 0) return GLOG_TRACE(STATUS_FAILURE);
    }
    // This guards the value-search case, where initial stays 0 even with no entries, before
    // entries_[initial] is read further down.
    if (entries_.empty()) return GLOG_TRACE(STATUS_FAILURE);
    fields_->SetSelection(initial);
    yesNo_->Clear();
    yesNo_->Append(GWx_ToWx(Text(GFIND_TEXT_YES)));
    yesNo_->Append(GWx_ToWx(Text(GFIND_TEXT_NO)));
    yesNo_->SetSelection(0);
    // The number bounds are limited to 20 characters and the search text to 255.
    for (int id : {kLow, kHigh})
      if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(id))) edit->SetMaxLength(20);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kText))) edit->SetMaxLength(255);
    // Dates are asked in the series' periodicity; a table without a time series has none.
    bool series = false;
    GLOG_CHECK(vm_->HasTimeSeriesDimension(&series));
    // periodicity_ stays 1 when there is no time series, so date kinds show and fill only the year
    // inputs.
    if (series) GLOG_CHECK(vm_->GetTimeSeriesPeriodicity(&periodicity_));
    if (dates) {
      std::int32_t first = 0, last = 0, y = 0, m = 0, day = 0;
      // If either date cannot be read, the date inputs are left as they are.
      if (vm_->GetFirstDate(&first) == STATUS_OK && vm_->GetLastDate(&last) == STATUS_OK) {
        // A day number is split into year, month and day. With periodicity 12, PutDate writes the
        // year and month and leaves the day input untouched.
        GLOG_CHECK(GJdate_FromDayNumber(first, &y, &m, &day));
        PutDate(kFromYear, kFromMonth, kFromDay, y, m, day);
        GLOG_CHECK(GJdate_FromDayNumber(last, &y, &m, &day));
        PutDate(kToYear, kToMonth, kToDay, y, m, day);
      }
    }
    std::int32_t visible = 0;
    GLOG_CHECK(vm_->GetVisibleItemCount(d, &visible));
    int mode = criterion_->mode;
    // With no visible item, the mode is forced to widen and the narrow and next buttons are
    // disabled.
    if (visible == 0) {
      mode = GFIND_WIDEN;
      EnableId(kModes[0], false);
      EnableId(kModes[2], false);
    }
    // A mode outside 0 to 2 falls back to the first button instead of indexing past kModes.
    if (auto* button = dynamic_cast<wxRadioButton*>(FindWindow(kModes[mode < 0 || mode > 2 ? 0 : mode])))
      button->SetValue(true);
    shownKind_ = -1;
    // initial is 0 or a found index at this point, never -1, so the index is in range.
    GMarvix_ShowFindInputs(entries_[static_cast<std::size_t>(initial)].kind);
    // A deselection gives -1 and leaves the shown inputs unchanged.
    fields_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      const int at = fields_->GetSelection();
      if (at >= 0) GMarvix_ShowFindInputs(entries_[static_cast<std::size_t>(at)].kind);
    });
    // Double-clicking Yes or No acts like pressing OK.
    yesNo_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { HandleOk(); });
    if (wxWindow* help = FindWindow(kHelp))
      help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { (void)GMarvix_ShowHelpContext(GFIND_TEMPLATE); });
    *focusSet = true;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    const int at = fields_->GetSelection();
    if (at < 0) return GLOG_TRACE(STATUS_FAILURE);
    GFindInputs in;
    in.mode = Checked(kModes[0]) ? GFIND_NARROW : Checked(kModes[1]) ? GFIND_WIDEN : GFIND_NEXT;
    in.field = entries_[static_cast<std::size_t>(at)].field;
    in.kind = entries_[static_cast<std::size_t>(at)].kind;
    in.text = TextOf(kText);
    // Selection 1, the No line, gives 1; Yes or no selection at all gives 0.
    in.yesNo = yesNo_->GetSelection() == 1 ? 1 : 0;
    in.low = TextOf(kLow);
    in.high = TextOf(kHigh);
    // Every input's text is read, whether the input is shown or hidden.
    in.fromYear = TextOf(kFromYear);
    in.toYear = TextOf(kToYear);
    in.fromMonth = TextOf(kFromMonth);
    in.toMonth = TextOf(kToMonth);
    in.fromDay = TextOf(kFromDay);
    in.toDay = TextOf(kToDay);
    in.periodicity = periodicity_;
    TextId error{0};
    GFindInput input = GFindInput::None;
    GLOG_CHECK(GMarvix_ReadFindInputs(in, criterion_, &error, &input));
    // A nonzero error text means the inputs were rejected. The message is shown, focus moves to
    // the named input if it is a bound or a date input, and the dialog stays open.
    if (error != TextId{0}) {
      GLOG_CHECK(GLangm_MessageBox(3, error));
      static const std::pair<GFindInput, int> kFocus[] = {
          {GFindInput::Low, kLow},           {GFindInput::High, kHigh},       {GFindInput::FromYear, kFromYear},
          {GFindInput::ToYear, kToYear},     {GFindInput::FromMonth, kFromMonth}, {GFindInput::ToMonth, kToMonth},
          {GFindInput::FromDay, kFromDay},   {GFindInput::ToDay, kToDay}};
      // Text, yes/no and None inputs have no pair here, so focus stays where it was.
      for (const auto& [which, id] : kFocus)
        if (which == input && FindWindow(id) != nullptr) FindWindow(id)->SetFocus();
      *close = false;
      return STATUS_OK;
    }
    *close = true;
    return STATUS_OK;
  }

 private:
  // Hides every group first, so only one kind's inputs stay visible; any kind other than text,
  // yes/no or number is treated as a date. Months show when the periodicity is above 1 and days
  // when it is above 12. For example, periodicity 4 shows year and month, 12 shows the same two,
  // and 52 shows all three.
  void GMarvix_ShowFindInputs(int kind) {
    for (const auto* group : {&kTextControls, &kYesNoControls, &kNumberControls, &kYearControls, &kMonthControls,
                              &kDayControls})
      ShowIds(*group, false);
    int focus = kText;
    switch (kind) {
      case GFIND_KIND_TEXT: ShowIds(kTextControls, true); break;
      case GFIND_KIND_YES_NO: ShowIds(kYesNoControls, true); focus = kYesNo; break;
      case GFIND_KIND_NUMBER: ShowIds(kNumberControls, true); focus = kLow; break;
      default:
        ShowIds(kYearControls, true);
        if (periodicity_ > 1) ShowIds(kMonthControls, true);
        if (periodicity_ > 12) ShowIds(kDayControls, true);
        focus = kFromYear;
        break;
    }
    shownKind_ = kind;
    if (wxWindow* w = FindWindow(focus)) w->SetFocus();
    // The template's size hints counted every input; the dialog fits those of the kind shown.
    if (wxSizer* sizer = GetSizer()) sizer->SetSizeHints(this);
    Layout();
  }
  void ShowIds(const std::vector<int>& ids, bool show) {
    for (int id : ids)
      if (wxWindow* w = FindWindow(id)) w->Show(show);
  }
  void EnableId(int id, bool enable) {
    if (wxWindow* w = FindWindow(id)) w->Enable(enable);
  }
  bool Checked(int id) const {
    auto* button = dynamic_cast<wxRadioButton*>(FindWindow(id));
    return button != nullptr && button->GetValue();
  }
  std::string TextOf(int id) const {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    return edit != nullptr ? GWx_FromWx(edit->GetValue()) : std::string();
  }
  void SetTextOf(int id, const std::string& text) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(id))) edit->ChangeValue(GWx_ToWx(text));
  }
  void SetLabelOf(int id, const std::string& text) {
    if (wxWindow* w = FindWindow(id)) w->SetLabel(GWx_ToWx(text));
  }
  // Month and day are written under the same periodicity rules that decide whether they are shown.
  void PutDate(int year, int month, int day, std::int32_t y, std::int32_t m, std::int32_t d) {
    SetTextOf(year, std::to_string(y));
    if (periodicity_ > 1) SetTextOf(month, std::to_string(m));
    if (periodicity_ > 12) SetTextOf(day, std::to_string(d));
  }

  GViewModel* vm_;
  GFindCriterion* criterion_;
  bool values_;
  // Line i of fields_ is entries_[i]; OkStep and the selection handler both rely on this order.
  std::vector<GFindEntry> entries_;
  wxListBox* fields_ = nullptr;
  wxListBox* yesNo_ = nullptr;
  // The default of 1 shows only the year inputs for date kinds.
  std::int32_t periodicity_ = 1;
  int shownKind_ = -1;
};

// After a change of the current item: the item window shows it and every window follows.
void FollowCurrentItem(GMarvixView* view, GViewModel* vm, std::int32_t d) {
  // The scroll is skipped if the view state or the checked current item cannot be read. A failed
  // scroll is only traced, so the windows below are still updated.
  ViewState* vs = nullptr;
  std::int32_t position = -1;
  if (vm->GetViewState(&vs) == STATUS_OK && vm->GetCurrentItemChecked(d, &position) == STATUS_OK) {
    const Status st = GMarvix_ScrollDimensionTo(vs, d, position);
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  view->RefreshDocumentWindows();
}

// The find dialog over criterion (value search allowed with values): 0 after OK with the
// criterion changed, 2 after Cancel.
Status GMarvix_RunFindDialog(wxWindow* parent, GViewModel* vm, GFindCriterion* criterion, bool values) {
  GFindDialog dialog(parent, vm, criterion, values);
  return dialog.Run();
}

}  // namespace

Status GMarvix_FindItems(GMarvixView* view, bool values) {
  GMarvixDoc* doc = view != nullptr ? view->Document() : nullptr;
  GViewModel* vm = view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (doc == nullptr || vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t d = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&d));
  std::int32_t field = 0;
  GLOG_CHECK(view->GetStartField(d, &field));
  // stored refers to the document's own criterion, so writes through it persist for find next.
  GFindCriterion& stored = doc->FindCriterion();
  // The field chosen last stays chosen while the dimension is the same.
  if (!doc->FindMade() || stored.dimension != d) {
    stored.dimension = d;
    stored.field = field;
  }
  // The dialog works on a copy; the document's criterion changes only after OK.
  GFindCriterion criterion = stored;
  const Status run = GMarvix_RunFindDialog(view->ViewWindow(), vm, &criterion, values);
  // Cancel is passed back untraced; any other failure is traced.
  if (run != STATUS_OK) return run == STATUS_CANCELLED ? STATUS_CANCELLED : GLOG_TRACE(run);
  stored = criterion;
  doc->SetFindMade();
  wxBusyCursor wait;
  if (criterion.mode == GFIND_NEXT) {
    bool found = false;
    GLOG_CHECK(GMarvix_FindItemsByStoredCriterion(*vm, criterion, &found));
    // The not-found message appears only when the criterion's field is not negative. With a
    // negative field, nothing is said and OK is returned.
    if (!found && criterion.field >= 0) return GLangm_MessageBoxCancel(0, GFIND_TEXT_NOTHING_FOUND);
    if (found) FollowCurrentItem(view, vm, d);
    return STATUS_OK;
  }
  const Status st = GMarvix_SearchItems(*vm, criterion);
  // A cancelled search returns without moving the windows or refreshing the view.
  if (st == STATUS_CANCELLED) return st;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  FollowCurrentItem(view, vm, d);
  // Unlike next mode, the other modes end with a full refresh of the view window.
  return GMarvix_RefreshView(view->ViewWindow(), GREFRESH_ALL);
}

Status GMarvix_FindNext(GMarvixView* view) {
  GMarvixDoc* doc = view != nullptr ? view->Document() : nullptr;
  GViewModel* vm = view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (doc == nullptr || vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  wxBusyCursor wait;
  bool found = false;
  // Uses the document's criterion as it is stored, even if no find has been made yet. The windows
  // follow the criterion's dimension, not necessarily the current one.
  const GFindCriterion criterion = doc->FindCriterion();
  GLOG_CHECK(GMarvix_FindItemsByStoredCriterion(*vm, criterion, &found));
  if (!found && criterion.field >= 0) return GLangm_MessageBoxCancel(0, GFIND_TEXT_NOTHING_FOUND);
  if (found) FollowCurrentItem(view, vm, criterion.dimension);
  return STATUS_OK;
}
