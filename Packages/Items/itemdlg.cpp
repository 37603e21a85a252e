/*
 * Builds the wxWidgets dialogs of the item commands on top of GDialog: group definition, insert
 * item, insert periods, add field, edit field and the dimension list. Each dialog fills its
 * controls in InitStep and, in OkStep, hands the entries to the windowless rules (GGroupd_*,
 * GInsdlg_*, GMarvix_AddFieldOk, GMarvix_EditFieldOk), setting *close only when they accept. The
 * entry functions create one dialog on the stack and register it through ShownAs in a file-wide
 * pointer for the test channel. They pass STATUS_CANCELLED through unchanged and trace other
 * failures. GMarvix_DumpItemDialog reads those pointers to describe the dialog being shown.
 */
#include "Items/itemdlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <sstream>

#include "Dialog/dialog.h"
#include "Dimf/dimf.h"
#include "Ft/ft.h"
#include "Group/group.h"
#include "Items/fieldlogic.h"
#include "Items/groupd.h"
#include "Items/insitem.h"
#include "Jdate/jdate.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Wx/wxtext.h"

namespace {

// The dialog of each kind while it is shown, for the test channel.
wxDialog* g_group = nullptr;
wxDialog* g_insert = nullptr;
wxDialog* g_periods = nullptr;
wxDialog* g_field = nullptr;
wxDialog* g_dimlist = nullptr;

// Registers a dialog in one of the pointers for exactly its own lifetime; the destructor clears
// the slot. Copying is deleted so that no second object can clear the slot early.
class ShownAs {
 public:
  ShownAs(wxDialog** slot, wxDialog* dialog) : slot_(slot) { *slot_ = dialog; }
  ~ShownAs() { *slot_ = nullptr; }
  ShownAs(const ShownAs&) = delete;
  ShownAs& operator=(const ShownAs&) = delete;

 private:
  wxDialog** slot_;
};

// A control among the dialog's children (the dialog itself may carry the same number as its
// template).
template <class T>
T* Control(wxWindow* dialog, int id) {
  // Direct children are tried first, then each child's subtree through FindWindow; the dialog's
  // own id is never compared. The match is cast, so a control of the wrong type gives nullptr just
  // like a missing one.
  for (wxWindow* child : dialog->GetChildren()) {
    if (child->GetId() == id) return dynamic_cast<T*>(child);
    if (wxWindow* found = child->FindWindow(id)) return dynamic_cast<T*>(found);
  }
  return nullptr;
}

std::string Text(TextId id) {
  std::string s;
  // A missing text is traced and gives an empty string instead of failing the caller.
  if (GLangm_GetText(id, &s) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
  return s;
}

// A missing control reads as empty text.
std::string Value(const wxTextCtrl* edit) { return edit != nullptr ? GWx_FromWx(edit->GetValue()) : std::string(); }

std::string Selected(const wxChoice* choice) {
  // No choice, or no selection in it, gives an empty string.
  if (choice == nullptr || choice->GetSelection() == wxNOT_FOUND) return {};
  return GWx_FromWx(choice->GetString(static_cast<unsigned>(choice->GetSelection())));
}

// A text of at most size characters; a cut text is taken as it is.
Status Accept(Status st) { return st == ORBIS_TEXT_CUT ? STATUS_OK : st; }

std::int32_t TodayDayNumber() {
  // Today's date in UTC, from system_clock truncated to whole days, becomes a day number. A failed
  // conversion is traced and returns the initial 0.
  const auto now = std::chrono::system_clock::now();
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now)};
  JulianDay day = 0;
  if (GJdate_ToDayNumber(&day, static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day()))) != STATUS_OK)
    GLOG_TRACE(STATUS_FAILURE);
  return day;
}

// --- The group definition dialog ----------------------------------------------------------------

constexpr int kRadioSum = 6340, kRadioStored = 6341, kRadioFormula = 6342, kFormula = 6343, kDimension = 6344,
              kCode = 6345, kInsert = 6346, kMembers = 6347;

// Edits *request only on an accepted OK. While the dialog is open, the request supplies the
// starting code, kind, members and formula, and OkStep copies the dialog's values back into it.
class GGroupDialog : public GDialog {
 public:
  GGroupDialog(wxWindow* parent, TableHandle table, std::int32_t d, LanguageNumber language, GGroupRequest* request)
      : GDialog(GGROUPD_TEMPLATE, parent), table_(table), d_(d), language_(language), request_(request) {}

  // Used by the test channel. It reads the controls found in InitStep, so it may run only after
  // InitStep succeeded.
  std::string Dump() const {
    std::ostringstream out;
    out << "dimension: " << GWx_FromWx(Control<wxStaticText>(const_cast<GGroupDialog*>(this), kDimension)->GetLabel())
        << "\ncode: " << Value(code_) << "\nkind: " << Kind() << "\nformula: " << Value(formula_)
        << "\nformula enabled: " << formula_->IsEnabled() << "\ninsert enabled: " << insert_->IsEnabled()
        << "\nok enabled: " << ok_->IsEnabled() << "\nselected: " << members_->GetSelection() << "\nmembers: ";
    for (unsigned i = 0; i < members_->GetCount(); ++i) out << (i ? "|" : "") << GWx_FromWx(members_->GetString(i));
    out << "\n";
    return out.str();
  }

 protected:
  Status InitStep(bool* focusSet) override {
    // The dialog's id becomes wxID_ANY, so a template number shared with a control cannot make
    // FindWindow return the dialog itself.
    SetId(wxID_ANY);
    code_ = Control<wxTextCtrl>(this, kCode);
    formula_ = Control<wxTextCtrl>(this, kFormula);
    members_ = Control<wxListBox>(this, kMembers);
    insert_ = FindWindow(kInsert);
    ok_ = FindWindow(wxID_OK);
    auto* name = Control<wxStaticText>(this, kDimension);
    if (code_ == nullptr || formula_ == nullptr || members_ == nullptr || insert_ == nullptr || ok_ == nullptr ||
        name == nullptr)
      return GLOG_TRACE(STATUS_FAILURE);
    // The busy cursor lasts for the rest of InitStep, while the texts are read from the table.
    wxBusyCursor wait;
    std::string text;
    GLOG_CHECK(Accept(GOrbis_GetDimensionName(table_, d_, language_, &text, 16)));
    name->SetLabel(GWx_ToWx(text));
    code_->SetMaxLength(16);
    code_->ChangeValue(GWx_ToWx(request_->code));
    // The kind picks its radio button; a kind other than the three known ones fails
    // initialisation.
    const int radio = request_->kind == GGROUP_KIND_SUM       ? kRadioSum
                      : request_->kind == GGROUP_KIND_STORED  ? kRadioStored
                      : request_->kind == GGROUP_KIND_FORMULA ? kRadioFormula
                                                              : 0;
    if (radio == 0) return GLOG_TRACE(STATUS_FAILURE);
    Control<wxRadioButton>(this, radio)->SetValue(true);
    bool refused = false;
    for (const std::int32_t item : request_->members) {
      std::string code;
      GLOG_CHECK(Accept(GOrbis_GetItemCodeText(table_, d_, language_, item, &code, 16)));
      // If the list box did not grow after Append, it refused the line. The loop stops there, and
      // message 6341 is shown once, after the controls are set up.
      const unsigned before = members_->GetCount();
      members_->Append(GWx_ToWx(code));
      if (members_->GetCount() == before) {
        refused = true;
        break;
      }
    }
    formula_->ChangeValue(GWx_ToWx(request_->formula));
    for (const int id : {kRadioSum, kRadioStored, kRadioFormula}) {
      Control<wxRadioButton>(this, id)->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnKind(id); });
    }
    code_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateControls(); });
    // Text changes in the formula box update the buttons only once InitStep has finished.
    formula_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (initialised_) UpdateControls();
    });
    members_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateControls(); });
    members_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { InsertSelectedItem(); });
    insert_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { InsertSelectedItem(); });
    // One update before initialised_ is set gives the buttons their starting state.
    UpdateControls();
    initialised_ = true;
    if (refused) {
      const Status shown = GLangm_MessageBox(0, TextId{6341});
      if (shown != STATUS_OK) GLOG_TRACE(shown);
    }
    code_->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    // A press while OK is disabled is ignored and the dialog stays open.
    if (!ok_->IsEnabled()) return STATUS_OK;
    std::string code = Value(code_);
    // GGroupd_Ok works on copies of the code and members, so a refusal leaves the request as it
    // was; only the shown code changes.
    std::vector<std::int32_t> members = request_->members;
    const std::int32_t kind = Kind();
    const Status st = GGroupd_Ok(table_, d_, kind, &code, &members, Value(formula_));
    // The code shown becomes the normalised one, also when the dialog stays.
    code_->ChangeValue(GWx_ToWx(code));
    // A refusal whose message was already shown keeps the dialog open without an error.
    if (st == STATUS_CANCELLED) return STATUS_OK;
    if (st != STATUS_OK) return GLOG_TRACE(st);
    request_->code = code;
    request_->kind = kind;
    request_->members = members;
    request_->formula = Value(formula_);
    *close = true;
    return STATUS_OK;
  }

 private:
  std::int32_t Kind() const {
    // The formula button is tested first, then stored; with neither checked, the kind is sum.
    if (Control<wxRadioButton>(const_cast<GGroupDialog*>(this), kRadioFormula)->GetValue()) return GGROUP_KIND_FORMULA;
    if (Control<wxRadioButton>(const_cast<GGroupDialog*>(this), kRadioStored)->GetValue()) return GGROUP_KIND_STORED;
    return GGROUP_KIND_SUM;
  }

  void OnKind(int id) {
    // A formula is fetched only when switching to the formula kind with a code typed and an empty
    // formula, so a formula the user typed is never replaced.
    if (id == kRadioFormula && !Value(code_).empty() && Value(formula_).empty()) {
      std::string formula;
      const Status st = GGroupd_ExistingFormula(table_, d_, Value(code_), &formula);
      if (st != STATUS_OK) GLOG_TRACE(st);
      else if (!formula.empty()) formula_->ChangeValue(GWx_ToWx(formula));
    }
    UpdateControls();
  }

  void UpdateControls() {
    const std::int32_t kind = Kind();
    const bool formula = kind == GGROUP_KIND_FORMULA;
    formula_->Enable(formula);
    insert_->Enable(formula && members_->GetSelection() != wxNOT_FOUND);
    // For the member kinds the formula passed is empty, so the formula box's text plays no part in
    // enabling OK.
    ok_->Enable(GGroupd_OkEnabled(kind, Value(code_), formula ? Value(formula_) : std::string_view{}));
  }

  void InsertSelectedItem() {
    const int selected = members_->GetSelection();
    // Outside the formula kind, or with no member selected, a double-click and the insert button
    // only ring the bell.
    if (Kind() != GGROUP_KIND_FORMULA || selected == wxNOT_FOUND) {
      wxBell();
      return;
    }
    long from = 0, to = 0;
    // wx reports the selection as [from, to); with nothing selected, both equal the insertion
    // point.
    formula_->GetSelection(&from, &to);
    std::size_t caret = 0;
    const std::string text =
        GGroupd_InsertMember(Value(formula_), static_cast<std::size_t>(from), static_cast<std::size_t>(to),
                             GWx_FromWx(members_->GetString(static_cast<unsigned>(selected))), &caret);
    formula_->ChangeValue(GWx_ToWx(text));
    formula_->SetFocus();
    // The caret goes where GGroupd_InsertMember says, after the focus has returned to the formula
    // box.
    formula_->SetInsertionPoint(static_cast<long>(caret));
    UpdateControls();
  }

  TableHandle table_;
  std::int32_t d_;
  LanguageNumber language_;
  GGroupRequest* request_;
  bool initialised_ = false;
  wxTextCtrl* code_ = nullptr;
  wxTextCtrl* formula_ = nullptr;
  wxListBox* members_ = nullptr;
  wxWindow* insert_ = nullptr;
  wxWindow* ok_ = nullptr;
};

// --- Insert one item --------------------------------------------------------------------------------

constexpr int kInsertCode = 9335, kBefore = 9336, kAfter = 9337;

// Collects a code and a before-or-after choice; the caller reads them only after Run returned OK.
class GInsertItemsDialog : public GDialog {
 public:
  GInsertItemsDialog(wxWindow* parent, std::string dimensionName)
      : GDialog(GINSDLG_TEMPLATE, parent), dimensionName_(std::move(dimensionName)) {}
  const std::string& Code() const { return code_; }
  bool Before() const { return before_; }

  std::string Dump() const {
    auto* self = const_cast<GInsertItemsDialog*>(this);
    std::ostringstream out;
    out << "title: " << GWx_FromWx(GetTitle()) << "\ncode: " << Value(Control<wxTextCtrl>(self, kInsertCode))
        << "\nbefore: " << Control<wxRadioButton>(self, kBefore)->GetValue() << "\n";
    return out.str();
  }

 protected:
  Status InitStep(bool* focusSet) override {
    SetId(wxID_ANY);
    auto* edit = Control<wxTextCtrl>(this, kInsertCode);
    auto* after = Control<wxRadioButton>(this, kAfter);
    if (edit == nullptr || after == nullptr || Control<wxRadioButton>(this, kBefore) == nullptr)
      return GLOG_TRACE(STATUS_FAILURE);
    // The dimension's name is appended to the template's title.
    SetTitle(GetTitle() + " - " + GWx_ToWx(dimensionName_));
    // After is the default placement, and the code starts empty with room for at most 16
    // characters.
    after->SetValue(true);
    edit->ChangeValue("");
    edit->SetMaxLength(16);
    edit->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    *close = false;
    // code_ receives the normalised code. A blank entry was refused with a message, and the focus
    // goes back to the edit box.
    const Status st = GInsdlg_NormaliseCode(Value(Control<wxTextCtrl>(this, kInsertCode)), &code_);
    if (st == STATUS_CANCELLED) {
      FindWindow(kInsertCode)->SetFocus();
      return STATUS_OK;
    }
    GLOG_CHECK(st);
    before_ = Control<wxRadioButton>(this, kBefore)->GetValue();
    *close = true;
    return STATUS_OK;
  }

 private:
  std::string dimensionName_;
  std::string code_;
  bool before_ = false;
};

// --- Insert periods -------------------------------------------------------------------------------

constexpr int kFirstYear = 2072, kFirstMonth = 2073, kFirstDay = 2074, kLastYear = 2076, kLastMonth = 2077,
              kLastDay = 2078;

// Edits *record in place: InitStep shows the record's fields, and OkStep writes back only
// firstDate and lastDate.
class GInsertPeriodsDialog : public GDialog {
 public:
  explicit GInsertPeriodsDialog(wxWindow* parent, GInsertPeriods* record)
      : GDialog(GINSPERIODS_TEMPLATE, parent), r_(record) {}

  std::string Dump() const {
    auto* self = const_cast<GInsertPeriodsDialog*>(this);
    auto month = [self](int id) {
      auto* c = Control<wxChoice>(self, id);
      return std::to_string(c->GetSelection() + 1) + (c->IsEnabled() ? "" : "(off)");
    };
    auto day = [self](int id) {
      auto* e = Control<wxTextCtrl>(self, id);
      return Value(e) + (e->IsEnabled() ? "" : "(off)");
    };
    std::ostringstream out;
    out << "periodicity: " << r_->periodicity << "\nfirst: " << Value(Control<wxTextCtrl>(self, kFirstYear)) << " "
        << month(kFirstMonth) << " " << day(kFirstDay) << "\nlast: " << Value(Control<wxTextCtrl>(self, kLastYear))
        << " " << month(kLastMonth) << " " << day(kLastDay) << "\n";
    return out.str();
  }

 protected:
  Status InitStep(bool*) override {
    for (int id : {kFirstYear, kFirstDay, kLastYear, kLastDay})
      if (Control<wxTextCtrl>(this, id) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    for (int id : {kFirstMonth, kLastMonth})
      if (Control<wxChoice>(this, id) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    Control<wxTextCtrl>(this, kFirstYear)->ChangeValue(std::to_string(r_->firstYear));
    Control<wxTextCtrl>(this, kLastYear)->ChangeValue(std::to_string(r_->lastYear));
    // Month choices are filled only above periodicity 1, and day texts only above 12. Month m uses
    // text 88 + m, so the entries are texts 89 to 100 in order.
    if (r_->periodicity > 1) {
      for (int id : {kFirstMonth, kLastMonth}) {
        auto* c = Control<wxChoice>(this, id);
        for (int m = 1; m <= 12; ++m) c->Append(GWx_ToWx(Text(TextId{static_cast<std::uint16_t>(88 + m)})));
      }
      // The choice index is the month less one; for example, month 3 selects the third entry.
      Control<wxChoice>(this, kFirstMonth)->SetSelection(r_->firstMonth - 1);
      Control<wxChoice>(this, kLastMonth)->SetSelection(r_->lastMonth - 1);
    }
    if (r_->periodicity > 12) {
      Control<wxTextCtrl>(this, kFirstDay)->ChangeValue(std::to_string(r_->firstDay));
      Control<wxTextCtrl>(this, kLastDay)->ChangeValue(std::to_string(r_->lastDay));
    }
    // Above periodicity 1 the month choices and windows 2070 and 2079 are enabled; above 12, the
    // day boxes and windows 2071 and 2080.
    for (int id : {kFirstMonth, kLastMonth, 2070, 2079}) FindWindow(id)->Enable(r_->periodicity != 1);
    for (int id : {kFirstDay, kLastDay, 2071, 2080}) FindWindow(id)->Enable(r_->periodicity > 12);
    // Leaving a control of the first date moves the last date up to it.
    for (int id : {kFirstYear, kFirstDay}) {
      // Skip keeps the normal focus handling. CallAfter postpones the check until the focus change
      // is done; by then the dialog may have closed, which FirstDateLeft checks.
      FindWindow(id)->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        CallAfter([this] { FirstDateLeft(); });
      });
    }
    // A new month choice applies at once, without waiting for the focus to leave.
    FindWindow(kFirstMonth)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FirstDateLeft(); });
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    std::int32_t first = 0, last = 0;
    // ReadDate has already shown its message and moved the focus; the dialog simply stays open.
    if (ReadDate(true, &first) != STATUS_OK || ReadDate(false, &last) != STATUS_OK) return STATUS_OK;
    // Same rule as GMarvix_InsertPeriods, checked here so that the dialog stays open with the
    // user's input.
    if (last < first) {
      const Status shown = GLangm_MessageBox(1, GINS_TEXT_LAST_BEFORE_FIRST);
      if (shown != STATUS_OK) GLOG_TRACE(shown);
      return STATUS_OK;
    }
    r_->firstDate = first;
    r_->lastDate = last;
    *close = true;
    return STATUS_OK;
  }

 private:
  // 2 after message 685 (the field that is not a number gets the focus).
  // quiet: no message and no focus change (the date is only looked at).
  Status ReadDate(bool first, std::int32_t* date, bool quiet = false) {
    const int year = first ? kFirstYear : kLastYear, month = first ? kFirstMonth : kLastMonth,
              day = first ? kFirstDay : kLastDay;
    // Below periodicity 2 no month choice is read and month 1 is used; otherwise the month is the
    // selection index plus one.
    const int m = r_->periodicity >= 2 ? Control<wxChoice>(this, month)->GetSelection() + 1 : 1;
    GInsdlgBadField bad = GInsdlgBadField::None;
    GLOG_CHECK(GInsdlg_ParseDate(r_->periodicity, Value(Control<wxTextCtrl>(this, year)), m,
                                 Value(Control<wxTextCtrl>(this, day)), date, &bad));
    if (bad == GInsdlgBadField::None) return STATUS_OK;
    if (quiet) return STATUS_CANCELLED;
    // The message once; the field at fault takes the focus after it.
    const Status shown = GLangm_MessageBox(1, GINS_TEXT_NOT_A_NUMBER);
    // A cancelled message box is not treated as a failure here.
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    FindWindow(bad == GInsdlgBadField::Year ? year : day)->SetFocus();
    return STATUS_CANCELLED;
  }

  void FirstDateLeft() {
    // leaving_ blocks a nested call while the last date is being changed, and a dialog that is no
    // longer shown is left alone.
    if (leaving_ || !IsShown()) return;
    leaving_ = true;
    std::int32_t first = 0, last = 0;
    // Only when both dates read and the last lies before the first are the last date's texts and
    // month set to the first's. For example, first year 2021 with last year 2020 makes the last
    // year 2021.
    if (ReadDate(true, &first, true) == STATUS_OK && ReadDate(false, &last, true) == STATUS_OK && last < first) {
      Control<wxTextCtrl>(this, kLastYear)->ChangeValue(Control<wxTextCtrl>(this, kFirstYear)->GetValue());
      Control<wxChoice>(this, kLastMonth)->SetSelection(Control<wxChoice>(this, kFirstMonth)->GetSelection());
      Control<wxTextCtrl>(this, kLastDay)->ChangeValue(Control<wxTextCtrl>(this, kFirstDay)->GetValue());
    }
    leaving_ = false;
  }

  GInsertPeriods* r_;
  bool leaving_ = false;
};

// --- Add and edit a field ------------------------------------------------------------------------

constexpr int kAddName = 2019, kAddType = 2020, kAddLabel = 2021, kAddBand = 2017, kLanguage = 2524,
              kLanguageLabel = 2525, kEditName = 2165, kEditLabel = 2164, kEditBand = 2167;

// Gathers the table's languages through the callback of GOrbis_ForEachLanguage.
struct LanguageList {
  std::vector<LanguageNumber> languages;
};

Status CollectLanguage(LanguageNumber language, void* user, bool*) {
  // A default-constructed language number is not listed.
  if (language != LanguageNumber{}) static_cast<LanguageList*>(user)->languages.push_back(language);
  return STATUS_OK;
}

// Fills the language combo: text 923, then the table's languages named in the interface
// language; selects `selected` when the table has it, else text 923.
Status FillLanguages(wxChoice* combo, TableHandle table, LanguageNumber interfaceLanguage, LanguageNumber selected,
                     bool* hasLanguages) {
  combo->Clear();
  combo->Append(GWx_ToWx(Text(GFIELD_TEXT_NO_LANGUAGE)));
  combo->SetSelection(0);
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetLanguageCount(table, &count));
  *hasLanguages = count > 0;
  // With no table languages, only the no-language entry stays, selected.
  if (count == 0) return STATUS_OK;
  LanguageList list;
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, CollectLanguage, &list, &stop));
  for (const LanguageNumber language : list.languages) {
    std::string name;
    GLOG_CHECK(GLang_GetName(language, interfaceLanguage, &name, 65));
    combo->Append(GWx_ToWx(name));
    // Entry 0 is the no-language text, so language i (counted from 0) sits at index i + 1, which
    // GetCount() - 1 gives right after the Append.
    if (language == selected) combo->SetSelection(static_cast<int>(combo->GetCount()) - 1);
  }
  return STATUS_OK;
}

std::string DumpField(wxDialog* d, bool add) {
  std::ostringstream out;
  auto check = [d](int id) {
    auto* c = Control<wxCheckBox>(d, id);
    // A hidden check box is marked so that the dump shows its state and its visibility.
    return std::to_string(c->GetValue()) + (c->IsShown() ? "" : "(hidden)");
  };
  auto* language = Control<wxChoice>(d, kLanguage);
  out << "kind: " << (add ? "add" : "edit") << "\nname: " << Value(Control<wxTextCtrl>(d, add ? kAddName : kEditName))
      << (Control<wxTextCtrl>(d, add ? kAddName : kEditName)->IsEnabled() ? "" : "(off)")
      << "\nlabel: " << check(add ? kAddLabel : kEditLabel) << "\nband: " << check(add ? kAddBand : kEditBand)
      << "\nlanguage: " << Selected(language) << (language->IsEnabled() ? "" : "(off)");
  // Only the add dialog has a type choice; its entries are listed joined by '|'.
  if (add) {
    auto* types = Control<wxChoice>(d, kAddType);
    out << "\ntype: " << Selected(types) << "\ntypes: ";
    for (unsigned i = 0; i < types->GetCount(); ++i) out << (i ? "|" : "") << GWx_FromWx(types->GetString(i));
  }
  out << "\n";
  return out.str();
}

// The field dialogs' OK: closes on success; after a failure, shown once, the dialog stays open
// with what the user typed; a cancelled question also keeps it open.
Status CloseUnlessFailed(wxWindow* dialog, Status st, bool* close) {
  *close = st == STATUS_OK;
  if (st != STATUS_OK && st != STATUS_CANCELLED) {
    GLOG_TRACE(st);
    // The failure is shown in the dialog's context, and the entries stay for the user to correct.
    const Status shown = GMarvix_ReportError(dialog, st, false);
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
  }
  return STATUS_OK;
}

class GAddFieldDialog : public GDialog {
 public:
  GAddFieldDialog(wxWindow* parent, GViewModel& vm) : GDialog(GADDFIELD_TEMPLATE, parent), vm_(vm) {}
  bool Listed() const { return listed_; }

 protected:
  Status InitStep(bool* focusSet) override {
    auto* name = Control<wxTextCtrl>(this, kAddName);
    auto* types = Control<wxChoice>(this, kAddType);
    auto* label = Control<wxCheckBox>(this, kAddLabel);
    auto* band = Control<wxCheckBox>(this, kAddBand);
    auto* language = Control<wxChoice>(this, kLanguage);
    if (name == nullptr || types == nullptr || label == nullptr || band == nullptr || language == nullptr)
      return GLOG_TRACE(STATUS_FAILURE);
    LanguageNumber viewLanguage{};
    GLOG_CHECK(vm_.GetCurrentLanguage(&viewLanguage));
    GLOG_CHECK(GLangm_GetLanguage(&interface_));
    name->SetMaxLength(16);
    bool stop = false;
    GLOG_CHECK(GFt_ForEachType(
        [&](std::int32_t type, bool*) {
          bool code = false;
          GLOG_CHECK(GFt_IsCodeType(type, &code));
          if (code) return STATUS_OK;
          std::string typeName;
          GLOG_CHECK(GFt_GetTypeName(type, &typeName, interface_));
          types->Append(GWx_ToWx(typeName));
          if (type == 1) types->SetSelection(static_cast<int>(types->GetCount()) - 1);
          return STATUS_OK;
        },
        &stop));
    label->SetValue(true);
    band->SetValue(false);
    // For a new field the band box starts unchecked and hidden, and the label box starts checked.
    band->Hide();
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(vm_.GetTableHandle(&table));
    bool languages = false;
    GLOG_CHECK(FillLanguages(language, table, interface_, viewLanguage, &languages));
    // Without table languages, the language choice and its label are disabled.
    language->Enable(languages);
    FindWindow(kLanguageLabel)->Enable(languages);
    Layout();
    name->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    GAddFieldRequest r;
    r.name = Value(Control<wxTextCtrl>(this, kAddName));
    r.typeName = Selected(Control<wxChoice>(this, kAddType));
    r.languageText = Selected(Control<wxChoice>(this, kLanguage));
    r.label = Control<wxCheckBox>(this, kAddLabel)->GetValue();
    // GMarvix_AddFieldOk reports through listed_, which the caller can read with Listed() after
    // Run.
    return CloseUnlessFailed(this, GMarvix_AddFieldOk(vm_, r, interface_, &listed_), close);
  }

 private:
  GViewModel& vm_;
  LanguageNumber interface_{};
  bool listed_ = false;
};

class GEditFieldDialog : public GDialog {
 public:
  GEditFieldDialog(wxWindow* parent, GViewModel& vm, std::int32_t d, const GFieldFilter& filter)
      : GDialog(GEDITFIELD_TEMPLATE, parent), vm_(vm), d_(d), filter_(filter) {}

 protected:
  Status InitStep(bool* focusSet) override {
    auto* name = Control<wxTextCtrl>(this, kEditName);
    auto* label = Control<wxCheckBox>(this, kEditLabel);
    auto* band = Control<wxCheckBox>(this, kEditBand);
    auto* language = Control<wxChoice>(this, kLanguage);
    if (name == nullptr || label == nullptr || band == nullptr || language == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GLangm_GetLanguage(&interface_));
    // field_ is the current field's index under the filter; OkStep hands the same index and filter
    // to GMarvix_EditFieldOk.
    GLOG_CHECK(vm_.GetCurrentField(d_, &field_));
    GDimField field;
    GLOG_CHECK(vm_.GetNthItemField(d_, field_, &field, filter_.hidden, filter_.notLabel, filter_.otherLanguages));
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(field.GetTable(&table));
    std::string text;
    GLOG_CHECK(field.GetName(&text));
    bool isLabel = false, isBand = false;
    GLOG_CHECK(field.IsLabel(&isLabel));
    GLOG_CHECK(field.IsBandField(&isBand));
    LanguageNumber fieldLanguage{};
    GLOG_CHECK(field.GetLanguage(&fieldLanguage));
    std::uint32_t type = 0;
    GLOG_CHECK(field.GetType(&type));
    // Code and date fields are fixed: their name and language are disabled, and the band box is
    // hidden.
    const bool fixed = type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_DATE;
    name->SetMaxLength(16);
    name->ChangeValue(GWx_ToWx(text));
    label->SetValue(isLabel);
    band->SetValue(isBand);
    // The band flag is shown but never editable in this dialog.
    band->Enable(false);
    name->Enable(!fixed);
    if (fixed) band->Hide();
    bool languages = false;
    GLOG_CHECK(FillLanguages(language, table, interface_, fieldLanguage, &languages));
    language->Enable(!fixed && languages);
    FindWindow(kLanguageLabel)->Enable(!fixed && languages);
    Layout();
    // A code or date field keeps its name: the focus goes to the first control that can change,
    // else it would lie on the greyed name, out of the dialog's reach, and Escape would not close it.
    wxWindow* first = fixed ? static_cast<wxWindow*>(label) : name;
    if (!first->IsEnabled()) first = FindWindow(wxID_OK);
    if (first != nullptr) {
      first->SetFocus();
      *focusSet = true;
    }
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    GEditFieldRequest r;
    r.name = Value(Control<wxTextCtrl>(this, kEditName));
    r.label = Control<wxCheckBox>(this, kEditLabel)->GetValue();
    auto* language = Control<wxChoice>(this, kLanguage);
    // languageSelected tells GMarvix_EditFieldOk whether the choice has any selection at all,
    // apart from its text.
    r.languageSelected = language->GetSelection() != wxNOT_FOUND;
    r.languageText = Selected(language);
    return CloseUnlessFailed(this, GMarvix_EditFieldOk(vm_, d_, field_, filter_, r, interface_), close);
  }

 private:
  GViewModel& vm_;
  std::int32_t d_;
  GFieldFilter filter_;
  std::int32_t field_ = 0;
  LanguageNumber interface_{};
};

// --- The dimension list -------------------------------------------------------------------------

constexpr int kDimensionList = 2332;

// Lists every dimension as text 320 formatted with its name and description; OK makes the chosen
// one current.
class GDimensionListDialog : public GDialog {
 public:
  GDimensionListDialog(wxWindow* parent, GViewModel& vm) : GDialog(GDIMLIST_TEMPLATE, parent), vm_(vm) {}

  std::string Dump() const {
    auto* list = Control<wxListBox>(const_cast<GDimensionListDialog*>(this), kDimensionList);
    std::ostringstream out;
    out << "selected: " << list->GetSelection() << "\n";
    for (unsigned i = 0; i < list->GetCount(); ++i) out << "line " << i << ": " << GWx_FromWx(list->GetString(i)) << "\n";
    return out.str();
  }

 protected:
  Status InitStep(bool* focusSet) override {
    auto* list = Control<wxListBox>(this, kDimensionList);
    if (list == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t count = 0, current = -1;
    bool has = false;
    Status st = vm_.GetDimensionCount(&count);
    if (st == STATUS_OK) st = vm_.GetCurrentDimensionIfAny(&current, &has);
    // A failure getting the count or the current dimension is traced and skips the loop, so the
    // dialog opens with an empty list.
    if (st != STATUS_OK) GLOG_TRACE(st);  // the lines built so far are shown
    for (std::int32_t d = 0; st == STATUS_OK && d < count; ++d) {
      std::string name, description, line;
      st = vm_.GetDimensionName(d, &name);
      if (st == STATUS_OK) st = vm_.GetDimensionDescription(d, &description);
      if (st == STATUS_OK) st = GLangm_FormatText(TextId{320}, &line, name, description);
      // A failure on one dimension ends the loop, keeping the lines built so far.
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
      const unsigned before = list->GetCount();
      list->Append(GWx_ToWx(line));
      // A line the list box refused is reported with text 321, and the next dimension is tried.
      if (list->GetCount() == before) {
        const Status shown = GLangm_MessageBox(1, TextId{321}, line);
        if (shown != STATUS_OK) GLOG_TRACE(shown);
      }
    }
    // The current dimension is preselected only when its index lies within the lines actually
    // added.
    if (has && current >= 0 && current < static_cast<std::int32_t>(list->GetCount())) list->SetSelection(current);
    // A double-click takes the same OK path as the button.
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { HandleOk(); });
    list->SetFocus();
    *focusSet = true;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    const int selected = Control<wxListBox>(this, kDimensionList)->GetSelection();
    // With nothing selected, dimension 0 becomes current.
    GLOG_CHECK(vm_.SetCurrentDimension(selected == wxNOT_FOUND ? 0 : selected));
    *close = true;
    return STATUS_OK;
  }

 private:
  GViewModel& vm_;
};

// The group definition dialog over request; it writes nothing to the table. 2 when cancelled.
Status GGroupd_Run(wxWindow* parent, TableHandle table, std::int32_t dimension, LanguageNumber language,
                   GGroupRequest* request) {
  if (request == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The suspender lifts any busy cursor while the modal dialog waits for the user.
  wxBusyCursorSuspender idle;
  GGroupDialog dialog(parent, table, dimension, language, request);
  ShownAs shown(&g_group, &dialog);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return st;
  // Any failure other than Cancel is traced and returned as STATUS_FAILURE.
  if (st != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// The insert-item dialog of the named dimension: 0 after OK with the code and whether the item
// goes before the current one, 2 after Cancel.
Status GInsdlg_Run(wxWindow* parent, const std::string& dimensionName, bool* before, std::string* code) {
  // The code and placement are copied out only after OK; after Cancel or a failure, *before and
  // *code stay as they were.
  GInsertItemsDialog dialog(parent, dimensionName);
  ShownAs shown(&g_insert, &dialog);
  const Status st = dialog.Run();
  if (st == STATUS_OK) {
    *before = dialog.Before();
    *code = dialog.Code();
  }
  return st;
}

}  // namespace

Status GWxGroupDialogRunner::Run(TableHandle table, std::int32_t dimension, LanguageNumber language,
                                 GGroupRequest* request) {
  return GGroupd_Run(parent_, table, dimension, language, request);
}

Status GMarvix_InsertItemsIntoCurrentDimension(wxWindow* parent, GViewModel& vm) {
  std::int32_t d = 0, type = 0;
  GLOG_CHECK(vm.GetCurrentDimension(&d));
  GLOG_CHECK(vm.GetDimensionType(d, &type));
  wxBusyCursorSuspender idle;
  // Type 2 opens the periods dialog; every other type opens the insert-item dialog.
  if (type == 2) {
    GInsertPeriods record;
    const Status defaults = GMarvix_PeriodDefaults(vm, d, TodayDayNumber(), &record);
    // A refused default, such as a periodicity mismatch, has already shown its message and passes
    // back quietly.
    if (defaults != STATUS_OK) return defaults == STATUS_CANCELLED ? defaults : GLOG_TRACE(defaults);
    GInsertPeriodsDialog dialog(parent, &record);
    ShownAs shown(&g_periods, &dialog);
    const Status st = dialog.Run();
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    wxBusyCursor wait;
    // The record now holds the dialog's dates; GMarvix_InsertPeriods checks the range again and
    // adds the periods under a busy cursor.
    const Status ins = GMarvix_InsertPeriods(vm, record);
    return ins == STATUS_CANCELLED ? ins : (ins == STATUS_OK ? ins : GLOG_TRACE(ins));
  }
  std::string name;
  GLOG_CHECK(vm.GetDimensionName(d, &name));
  bool before = false;
  std::string code;
  {
    const Status st = GInsdlg_Run(parent, name, &before, &code);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
  }
  wxBusyCursor wait;
  GJobStatus& job = GMarvix_App().JobStatus();
  // Once Begin has succeeded, End runs whatever the insert returned. The insert's failure is
  // returned before End's.
  GLOG_CHECK(job.Begin(true));
  const Status st = GMarvix_InsertItemByCode(vm, d, code, before);
  const Status ended = job.End();
  // The job's status window disabled the main window and took the keys from the dialog, gone by
  // now; enabling it again gives them to no window: the view takes them, so the arrows go on
  // moving its current item.
  if (parent != nullptr && wxWindow::FindFocus() == nullptr && parent->IsShownOnScreen()) parent->SetFocus();
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(ended);
  return STATUS_OK;
}

Status GMarvix_RunAddFieldDialog(wxWindow* parent, GViewModel& vm) {
  wxBusyCursorSuspender idle;
  // Field dialogs share one registration pointer; the add or edit kind is told apart when the
  // dialog is dumped.
  GAddFieldDialog dialog(parent, vm);
  ShownAs shown(&g_field, &dialog);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

Status GMarvix_RunEditFieldDialog(wxWindow* parent, GViewModel& vm, std::int32_t dimension, const GFieldFilter& filter) {
  wxBusyCursorSuspender idle;
  GEditFieldDialog dialog(parent, vm, dimension, filter);
  ShownAs shown(&g_field, &dialog);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

Status GMarvix_RunDimensionListDialog(wxWindow* parent, GViewModel& vm) {
  wxBusyCursorSuspender idle;
  GDimensionListDialog dialog(parent, vm);
  ShownAs shown(&g_dimlist, &dialog);
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

std::string GMarvix_DumpItemDialog(const std::string& kind) {
  // Each kind is dumped only while its dialog is registered and shown; "field" tells add from edit
  // by the dialog's dynamic type.
  if (kind == "group" && g_group != nullptr && g_group->IsShown())
    return static_cast<GGroupDialog*>(g_group)->Dump();
  if (kind == "insert" && g_insert != nullptr && g_insert->IsShown())
    return static_cast<GInsertItemsDialog*>(g_insert)->Dump();
  if (kind == "periods" && g_periods != nullptr && g_periods->IsShown())
    return static_cast<GInsertPeriodsDialog*>(g_periods)->Dump();
  if (kind == "field" && g_field != nullptr && g_field->IsShown())
    return DumpField(g_field, dynamic_cast<GAddFieldDialog*>(g_field) != nullptr);
  if (kind == "dimlist" && g_dimlist != nullptr && g_dimlist->IsShown())
    return static_cast<GDimensionListDialog*>(g_dimlist)->Dump();
  // When no matching dialog is shown, the reply is the literal text "error none".
  return "error none";
}
