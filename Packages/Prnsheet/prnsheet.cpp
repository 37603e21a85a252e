/*
 * Builds and runs the print setup sheet with three pages: spacing, fonts and texts. Each page
 * loads its part of the table print options into a state object and moves values between its
 * controls and that state through ExchangeStep. It checks them before the user leaves it or saves,
 * and writes them back through Apply. Every event handler runs its body through Handle, so any
 * failure ends the whole sheet. The sheet adds a save button that checks the shown page, runs the
 * sheet's OK handling and stores the options. GPrndlg_RunPrintSetup brackets the run with
 * BeginLayout and EndLayout, and publishes the sheet in g_current only while it runs.
 */
#include "Prnsheet/prnsheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sstream>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Prefs/prefs.h"
#include "Prndlg/prndlg.h"
#include "Tprint/tprint.h"
#include "Wx/cairotext.h"
#include "Wx/wxtext.h"

namespace {

// Set only for the duration of Run, so the dump and lookup functions find the open sheet or null.
GPropertySheet* g_current = nullptr;

std::string Text(TextId id) {
  std::string text;
  // A failed lookup gives an empty string rather than an error, so a missing text only blanks a
  // label.
  if (GLangm_FormatText(id, &text) != STATUS_OK) text.clear();
  return text;
}

// The warning of a check, then the focus on its control.
void Warn(wxWindow* page, const GPrintCheck& check) {
  const Status shown = GLangm_MessageBox(1, check.warning);
  // A message box that fails to show is only logged; the focus still moves to the control.
  if (shown != STATUS_OK) GLOG_TRACE(shown);
  // FindWindow gives null for an id that is not on the page, and then the focus stays where it is.
  if (wxWindow* control = page->FindWindow(check.focus)) control->SetFocus();
}

// ---- The page base ----------------------------------------------------------------------------

class GPrintPage : public GPropertyPage {
 public:
  explicit GPrintPage(DialogTemplateId templateId) : GPropertyPage(templateId, TextId{0}) {}

  // Writes the page's values into the options.
  [[nodiscard]] virtual Status Apply(GTablePrintOptions*) { return STATUS_OK; }
  // The page's own check of what its controls hold (read already); when not ok it has warned and
  // set the focus.
  [[nodiscard]] virtual Status CheckStep(bool* ok) {
    *ok = true;
    return STATUS_OK;
  }
  // Enables the sheet's OK button.
  void MarkModified() {
    // The sheet starts with OK disabled, and the first edit on any page enables it. A sheet
    // without an OK button ends as failed.
    if (wxWindow* ok = wxGetTopLevelParent(this)->FindWindow(wxID_OK)) {
      ok->Enable();
    } else {
      Fail(GLOG_TRACE(STATUS_FAILURE));
    }
  }
  // The save button's step on the page shown: read, check, and when that passes every page applies.
  [[nodiscard]] Status CheckAndApplyAll(bool* ok) {
    *ok = false;
    // A failed read of the controls counts as a check that did not pass, not as an error.
    if (ExchangeData(false) != STATUS_OK) return STATUS_OK;
    GLOG_CHECK(CheckStep(ok));
    if (!*ok) return STATUS_OK;
    *ok = HandleOk();
    return STATUS_OK;
  }
  [[nodiscard]] Status SiblingQueryStep() override {
    // Apply needs the options pointer that Bind stores, so an unbound page fails with 5007.
    if (!bound_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
    GLOG_CHECK(Apply(options_));
    return STATUS_OK;
  }
  [[nodiscard]] Status Bind(GTablePrintOptions* options) {
    // A page can be bound only once; a second Bind fails and keeps the first options.
    if (bound_) return GLOG_TRACE(STATUS_FAILURE);
    if (options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    options_ = options;
    bound_ = true;
    return STATUS_OK;
  }

 protected:
  template <class T>
  T* Control(int id) {
    // dynamic_cast gives null both for a missing id and for a control of another type, and callers
    // check for that.
    return dynamic_cast<T*>(FindWindow(id));
  }
  // A failure of a handler ends the sheet with its status.
  void Fail(Status st) {
    GLOG_TRACE(st);
    // The sheet is ended rather than left running with a page in an unknown state.
    EndDialog(GDIALOG_END_FAILED, st);
  }
  // Runs a handler's body: 5007 when the page is not bound, a failure ends the sheet.
  template <class F>
  void Handle(F body) {
    if (!bound_) {
      Fail(STATUS_NOT_INITIALISED);
      return;
    }
    // wx handlers cannot return a status, so a body's status is turned into ending the sheet here.
    const Status st = body();
    if (st != STATUS_OK) Fail(st);
  }
  bool bound_ = false;
  GTablePrintOptions* options_ = nullptr;
};

// ---- Spacing ----------------------------------------------------------------------------------

class GPrintSpacingPage : public GPrintPage {
 public:
  GPrintSpacingPage() : GPrintPage(GPRNDLG_SPACING_TEMPLATE) {}

  [[nodiscard]] Status InitStep(bool*) override {
    // The state is loaded before the controls are filled, since Show reads the texts from it.
    GLOG_CHECK(state_.Load(*options_));
    auto* list = Control<wxListBox>(GPRNDLG_SPACING_LIST);
    if (list == nullptr || Control<wxTextCtrl>(GPRNDLG_SPACING_MIN) == nullptr ||
        Control<wxTextCtrl>(GPRNDLG_SPACING_MAX) == nullptr) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    for (const GPrintSpacingItem& item : kGPrintSpacingItems) list->Append(GWx_ToWx(Text(item.listText)));
    // The first item is shown before any handler is bound, so filling the controls triggers none
    // of them.
    list->SetSelection(0);
    GLOG_CHECK(Show());
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Handle([this] { return OnSelect(); }); });
    for (int id : {GPRNDLG_SPACING_MIN, GPRNDLG_SPACING_MAX}) {
      wxTextCtrl* edit = Control<wxTextCtrl>(id);
      // The comma operator calls MarkModified and then yields STATUS_OK for Handle.
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Handle([this] { return MarkModified(), STATUS_OK; }); });
      edit->Bind(wxEVT_SET_FOCUS, [edit](wxFocusEvent& e) {
        // Skip lets the default focus handling run, and CallAfter delays SelectAll until after it,
        // so the whole value ends up selected rather than only the caret placed.
        e.Skip();
        edit->CallAfter([edit] { edit->SelectAll(); });
      });
    }
    return STATUS_OK;
  }
  [[nodiscard]] Status ExchangeStep(bool toControls) override {
    auto* minimum = Control<wxTextCtrl>(GPRNDLG_SPACING_MIN);
    auto* maximum = Control<wxTextCtrl>(GPRNDLG_SPACING_MAX);
    if (minimum == nullptr || maximum == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    if (toControls) {
      // ChangeValue sends no wxEVT_TEXT, so filling the boxes does not mark the sheet modified.
      minimum->ChangeValue(GWx_ToWx(minimum_));
      maximum->ChangeValue(GWx_ToWx(maximum_));
    } else {
      minimum_ = GWx_FromWx(minimum->GetValue());
      maximum_ = GWx_FromWx(maximum->GetValue());
    }
    return STATUS_OK;
  }
  [[nodiscard]] Status CheckStep(bool* ok) override {
    GPrintCheck check;
    GLOG_CHECK(state_.Check(minimum_, maximum_, &check));
    if (!check.ok) Warn(this, check);
    *ok = check.ok;
    return STATUS_OK;
  }
  [[nodiscard]] Status LeaveStep(bool* mayLeave) override {
    GPrintCheck check;
    GLOG_CHECK(state_.Leave(minimum_, maximum_, &check));
    if (!check.ok) {
      Warn(this, check);
      // A refused leave puts the list back on the item the state still holds, so the list and the
      // state agree.
      Control<wxListBox>(GPRNDLG_SPACING_LIST)->SetSelection(static_cast<int>(state_.Current()));
    }
    *mayLeave = check.ok;
    return STATUS_OK;
  }
  [[nodiscard]] Status Apply(GTablePrintOptions* options) override {
    GLOG_CHECK(state_.Apply(*options));
    return STATUS_OK;
  }

 private:
  Status Show() {
    // The state gives the texts of its current item, which are then pushed into the edit boxes.
    GLOG_CHECK(state_.Texts(&minimum_, &maximum_));
    GLOG_CHECK(ExchangeStep(true));
    const GPrintSpacingItem& item = kGPrintSpacingItems[state_.Current()];
    std::string description = Text(item.description);
    // Only item 3 gets the extra heading note appended to its description.
    if (state_.Current() == 3) description += Text(GPRNDLG_TEXT_HEADING_NOTE);
    auto* shown = Control<wxStaticText>(GPRNDLG_SPACING_DESCRIPTION);
    if (shown == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    shown->SetLabel(GWx_ToWx(description));
    // Before layout the label may have no width yet, and then 360 is used as the wrap width.
    shown->Wrap(shown->GetSize().x > 0 ? shown->GetSize().x : 360);
    return STATUS_OK;
  }
  Status OnSelect() {
    auto* list = Control<wxListBox>(GPRNDLG_SPACING_LIST);
    GLOG_CHECK(ExchangeStep(false));
    // The list has already moved to the new selection, but the typed values still belong to the
    // item held in the state.
    const int selection = list->GetSelection();
    GPrintCheck check;
    GLOG_CHECK(state_.Check(minimum_, maximum_, &check));
    if (!check.ok) {
      // Invalid values for the old item keep it selected, so they cannot be lost by switching.
      list->SetSelection(static_cast<int>(state_.Current()));
      Warn(this, check);
      return STATUS_OK;
    }
    if (selection < 0) return GLOG_TRACE(STATUS_FAILURE);
    // Select is passed the values of the item being left; the selected item is then shown.
    GLOG_CHECK(state_.Select(static_cast<std::size_t>(selection), minimum_, maximum_, &check));
    return Show();
  }
  GPrintSpacingState state_;
  std::string minimum_;
  std::string maximum_;
};

// ---- Fonts ------------------------------------------------------------------------------------

class GPrintFontPage : public GPrintPage {
 public:
  // The state is made with no style names here and remade in InitStep once the names have been
  // loaded.
  GPrintFontPage() : GPrintPage(GPRNDLG_FONT_TEMPLATE), state_({}) {}

  [[nodiscard]] Status BindAll(GTablePrintOptions* options, GPrintOptions* printOptions) {
    // printOptions is checked before Bind, so a null one leaves the page unbound.
    if (printOptions == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    GLOG_CHECK(Bind(options));
    printOptions_ = printOptions;
    return STATUS_OK;
  }

  [[nodiscard]] Status InitStep(bool*) override {
    std::array<std::string, 4> names;
    GLOG_CHECK(GPrintFontState::LoadStyleNames(&names));
    // The style names must be loaded before the state is built, because the state is constructed
    // from them.
    state_ = GPrintFontState(names);
    GLOG_CHECK(state_.Load(*options_));
    auto* list = Control<wxListBox>(GPRNDLG_FONT_LIST);
    auto* face = Control<wxComboBox>(GPRNDLG_FONT_FACE);
    auto* style = Control<wxComboBox>(GPRNDLG_FONT_STYLE);
    auto* size = Control<wxComboBox>(GPRNDLG_FONT_SIZE);
    if (list == nullptr || face == nullptr || style == nullptr || size == nullptr ||
        Control<wxCheckBox>(GPRNDLG_FONT_UNDERLINE) == nullptr || Control<wxCheckBox>(GPRNDLG_FONT_STRIKEOUT) == nullptr) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    for (const char* points : kGPrintPointSizes) size->Append(points);
    // The faces the PDF device prints as they are chosen.
    for (const std::string& family : GWx_ScalableFontFamilies()) face->Append(GWx_ToWx(family));
    for (const std::string& name : names) style->Append(GWx_ToWx(name));
    for (const GPrintFontItem& item : kGPrintFontItems) list->Append(GWx_ToWx(Text(item.listText)));
    list->SetSelection(0);
    GLOG_CHECK(ShowItem());

    // Choosing an entry updates the state and the sample, while typing only marks the sheet
    // modified. Typed text is read later by a check or by a change of item.
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Handle([this] { return OnSelectItem(); }); });
    for (wxComboBox* box : {face, style, size}) {
      box->Bind(wxEVT_COMBOBOX, [this, box](wxCommandEvent&) { Handle([this, box] { return OnChooseEntry(box); }); });
      box->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Handle([this] { return MarkModified(), STATUS_OK; }); });
    }
    for (int id : {GPRNDLG_FONT_UNDERLINE, GPRNDLG_FONT_STRIKEOUT}) {
      Control<wxCheckBox>(id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        Handle([this] {
          GLOG_CHECK(ExchangeStep(false));
          // Each check box change goes into the state at once, so the sample shows it.
          state_.StoreLenient(boxes_);
          GLOG_CHECK(MakeSample());
          MarkModified();
          return STATUS_OK;
        });
      });
    }
    for (int i = 0; i < 3; ++i) {
      // Radio i sets justification i: 0 for the first button, then 1 and 2. A missing radio is
      // skipped here, but ShowItem fails on it.
      if (auto* radio = Control<wxRadioButton>(GPRNDLG_FONT_LEFT + i)) {
        radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
          Handle([this, i] {
            MarkModified();
            GLOG_CHECK(state_.SetJustification(i));
            return STATUS_OK;
          });
        });
      }
    }
    return STATUS_OK;
  }
  [[nodiscard]] Status ExchangeStep(bool toControls) override {
    auto* face = Control<wxComboBox>(GPRNDLG_FONT_FACE);
    auto* style = Control<wxComboBox>(GPRNDLG_FONT_STYLE);
    auto* size = Control<wxComboBox>(GPRNDLG_FONT_SIZE);
    auto* underline = Control<wxCheckBox>(GPRNDLG_FONT_UNDERLINE);
    auto* strikeout = Control<wxCheckBox>(GPRNDLG_FONT_STRIKEOUT);
    if (face == nullptr || style == nullptr || size == nullptr || underline == nullptr || strikeout == nullptr) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    if (toControls) {
      // A text that matches no entry goes into the edit field with no entry chosen.
      for (const auto& [box, text] : {std::pair{face, &boxes_.face}, std::pair{style, &boxes_.style},
                                      std::pair{size, &boxes_.size}}) {
        // The search is case-sensitive. When the text is found, the selection alone shows the
        // entry; wxNOT_FOUND clears the selection before the text is written into the edit field.
        const int at = box->FindString(GWx_ToWx(*text), true);
        box->SetSelection(at);
        if (at == wxNOT_FOUND) box->ChangeValue(GWx_ToWx(*text));
      }
      underline->SetValue(boxes_.underline);
      strikeout->SetValue(boxes_.strikeout);
    } else {
      // The edit field's text is read rather than the list selection, so a typed value that
      // matches no entry still reaches the check.
      boxes_.face = GWx_FromWx(face->GetValue());
      boxes_.style = GWx_FromWx(style->GetValue());
      boxes_.size = GWx_FromWx(size->GetValue());
      boxes_.underline = underline->GetValue();
      boxes_.strikeout = strikeout->GetValue();
    }
    return STATUS_OK;
  }
  [[nodiscard]] Status CheckStep(bool* ok) override {
    GPrintCheck check;
    GLOG_CHECK(state_.Check(boxes_, &check));
    if (!check.ok) Warn(this, check);
    *ok = check.ok;
    return STATUS_OK;
  }
  [[nodiscard]] Status LeaveStep(bool* mayLeave) override { return CheckStep(mayLeave); }
  [[nodiscard]] Status Apply(GTablePrintOptions* options) override {
    GLOG_CHECK(state_.Apply(*options));
    return STATUS_OK;
  }

 private:
  Status ShowItem() {
    // The boxes are filled from the state's current item before the controls are set.
    boxes_ = state_.Boxes();
    GLOG_CHECK(ExchangeStep(true));
    const std::size_t item = state_.Current();
    for (int i = 0; i < 3; ++i) {
      auto* radio = Control<wxRadioButton>(GPRNDLG_FONT_LEFT + i);
      if (radio == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      // The radios are enabled only for items whose table entry allows a justification.
      radio->Enable(kGPrintFontItems[item].justification);
    }
    const std::int32_t justification = state_.Justification(item);
    // A justification outside 0 to 2 would name no radio button, so it fails before any is chosen.
    if (justification < 0 || justification > 2) return GLOG_TRACE(STATUS_FAILURE);
    Control<wxRadioButton>(GPRNDLG_FONT_LEFT + justification)->SetValue(true);
    GLOG_CHECK(MakeSample());
    if (auto* description = Control<wxStaticText>(GPRNDLG_FONT_DESCRIPTION)) {
      description->SetLabel(GWx_ToWx(Text(kGPrintFontItems[item].description)));
    }
    return ShowKind();
  }
  // Every face the list offers is a scalable one.
  Status ShowKind() {
    auto* face = Control<wxComboBox>(GPRNDLG_FONT_FACE);
    auto* kind = Control<wxStaticText>(GPRNDLG_FONT_KIND);
    if (face == nullptr || kind == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    // The kind label is shown only when the face matches a list entry; a typed face leaves it
    // blank.
    kind->SetLabel(face->GetSelection() == wxNOT_FOUND ? wxString() : GWx_ToWx(Text(GPRNDLG_TEXT_SCALABLE)));
    return STATUS_OK;
  }
  Status MakeSample() {
    auto* sample = Control<wxStaticText>(GPRNDLG_FONT_SAMPLE);
    if (sample == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    const GPrintAreaFont& f = state_.Font(state_.Current());
    // A height below 1 is raised to 1, so a zero height still gives a font with a valid size.
    wxFontInfo info(static_cast<double>(std::max(f.height, 1)));
    info.FaceName(GWx_ToWx(f.face)).Italic(f.italic).Underlined(f.underline).Strikethrough(f.strikeout);
    wxFont font(info);
    // The state's numeric weight is set on the font after it has been constructed from the info.
    font.SetNumericWeight(f.weight);
    sample->SetFont(font);
    sample->Refresh();
    return STATUS_OK;
  }
  Status OnSelectItem() {
    auto* list = Control<wxListBox>(GPRNDLG_FONT_LIST);
    const int selection = list->GetSelection();
    GLOG_CHECK(ExchangeStep(false));
    GPrintCheck check;
    GLOG_CHECK(state_.Check(boxes_, &check));
    if (!check.ok) {
      // This follows the same pattern as the spacing page: invalid values for the item being left
      // keep it selected.
      list->SetSelection(static_cast<int>(state_.Current()));
      Warn(this, check);
      return STATUS_OK;
    }
    if (selection < 0) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(state_.Select(static_cast<std::size_t>(selection), boxes_, &check));
    return ShowItem();
  }
  Status OnChooseEntry(wxComboBox* box) {
    const int chosen = box->GetSelection();
    // The chosen entry is copied into the edit field first, so the read that follows sees the
    // choice rather than earlier typing.
    if (chosen != wxNOT_FOUND) box->ChangeValue(box->GetString(static_cast<unsigned>(chosen)));
    GLOG_CHECK(ExchangeStep(false));
    state_.StoreLenient(boxes_);
    GLOG_CHECK(MakeSample());
    MarkModified();
    // The kind label depends only on the face, so it is refreshed only when the face box changes.
    if (box->GetId() == GPRNDLG_FONT_FACE) GLOG_CHECK(ShowKind());
    return STATUS_OK;
  }
  GPrintFontState state_;
  GPrintFontBoxes boxes_;
  GPrintOptions* printOptions_ = nullptr;
};

// ---- Texts ------------------------------------------------------------------------------------

// A text's limit. GTK takes a maximum length only for a one-line box; a box of several lines
// cuts what goes past the limit as it is typed.
void LimitText(wxTextCtrl* edit, unsigned long limit) {
  if (!edit->IsMultiLine()) {
    // GTK honours a maximum length only on a one-line box.
    edit->SetMaxLength(limit);
    return;
  }
  edit->Bind(wxEVT_TEXT, [edit, limit](wxCommandEvent& event) {
    // Skip lets the page's own wxEVT_TEXT handlers run too. ChangeValue raises no new event, so
    // the cut does not recurse.
    event.Skip();
    const wxString value = edit->GetValue();
    if (value.length() <= limit) return;
    // For example, with limit 5 a paste of "abcdefg" becomes "abcde", with the caret at the end.
    edit->ChangeValue(value.Left(limit));
    edit->SetInsertionPointEnd();
    // ChangeValue clears the modified flag, and MarkDirty sets it again, because Apply reads it to
    // tell own text from default text.
    edit->MarkDirty();
  });
}

class GPrintTextPage : public GPrintPage {
 public:
  GPrintTextPage() : GPrintPage(GPRNDLG_TEXT_TEMPLATE) {}

  [[nodiscard]] Status InitStep(bool*) override {
    auto* title = Control<wxTextCtrl>(GPRNDLG_TEXT_TITLE_EDIT);
    auto* source = Control<wxTextCtrl>(GPRNDLG_TEXT_SOURCE_EDIT);
    auto* row = Control<wxTextCtrl>(GPRNDLG_TEXT_ROW_TITLE_EDIT);
    auto* second = Control<wxTextCtrl>(GPRNDLG_TEXT_SECOND_EDIT);
    auto* titleDefault = Control<wxButton>(GPRNDLG_TEXT_TITLE_DEFAULT);
    auto* sourceDefault = Control<wxButton>(GPRNDLG_TEXT_SOURCE_DEFAULT);
    if (title == nullptr || source == nullptr || row == nullptr || second == nullptr || titleDefault == nullptr ||
        sourceDefault == nullptr) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    // The limits are attached before the texts are loaded, so loaded text is held to them too.
    LimitText(title, GPRNDLG_TITLE_LIMIT);
    LimitText(row, GPRNDLG_ROW_TITLE_LIMIT);
    LimitText(source, GPRNDLG_SOURCE_LIMIT);
    LimitText(second, GPRNDLG_SECOND_LIMIT);
    GLOG_CHECK(state_.Load(*options_));
    GLOG_CHECK(ExchangeStep(true));
    // An own title or source counts as changed from the start, so applying keeps it own.
    if (state_.titleOwn) title->MarkDirty();
    if (state_.sourceOwn) source->MarkDirty();
    // A default button is enabled only while its text is the user's own.
    titleDefault->Enable(state_.titleOwn);
    sourceDefault->Enable(state_.sourceOwn);
    GLOG_CHECK(SecondTitleState());
    GLOG_CHECK(PageNumberState());

    const auto modified = [this](wxCommandEvent&) { Handle([this] { return MarkModified(), STATUS_OK; }); };
    for (int id : {GPRNDLG_TEXT_AUTO_SECOND, GPRNDLG_TEXT_OWN_SECOND}) {
      FindWindow(id)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        // Toggling between the automatic and own second title re-reads the radios and enables the
        // matching controls.
        Handle([this] { return MarkModified(), SecondTitleState(); });
      });
    }
    FindWindow(GPRNDLG_TEXT_PAGE_NUMBERS)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      Handle([this] { return MarkModified(), PageNumberState(); });
    });
    for (int id : {GPRNDLG_TEXT_OTHER_LINE, GPRNDLG_TEXT_ROWS_LINE, GPRNDLG_TEXT_COLUMNS_LINE}) {
      FindWindow(id)->Bind(wxEVT_CHECKBOX, modified);
    }
    for (int id : {GPRNDLG_TEXT_IN_HEADER, GPRNDLG_TEXT_IN_FOOTER}) FindWindow(id)->Bind(wxEVT_RADIOBUTTON, modified);
    row->Bind(wxEVT_TEXT, modified);
    second->Bind(wxEVT_TEXT, modified);
    title->Bind(wxEVT_TEXT, [this, titleDefault](wxCommandEvent&) {
      // Typing into the title makes it the user's own text: it sets the modified flag that Apply
      // reads and enables the default button.
      Handle([this, titleDefault] { return MarkModified(), titleDefault->Enable(), STATUS_OK; });
    });
    source->Bind(wxEVT_TEXT, [this, sourceDefault](wxCommandEvent&) {
      Handle([this, sourceDefault] { return MarkModified(), sourceDefault->Enable(), STATUS_OK; });
    });
    titleDefault->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Handle([this] { return DefaultText(GAREA_TITLE, GPRNDLG_TEXT_TITLE_EDIT, GPRNDLG_TEXT_TITLE_DEFAULT); });
    });
    sourceDefault->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Handle([this] { return DefaultText(GAREA_SOURCE, GPRNDLG_TEXT_SOURCE_EDIT, GPRNDLG_TEXT_SOURCE_DEFAULT); });
    });
    return STATUS_OK;
  }
  [[nodiscard]] Status ExchangeStep(bool toControls) override {
    // The edit and flag helpers return false for a missing or wrong-typed control. The && chain
    // stops at the first one, and the fields before it have already moved.
    const auto edit = [&](int id, std::string* value) {
      auto* control = Control<wxTextCtrl>(id);
      if (control == nullptr) return false;
      if (toControls) {
        control->ChangeValue(GWx_ToWx(*value));
      } else {
        *value = GWx_FromWx(control->GetValue());
      }
      return true;
    };
    const auto flag = [&](int id, bool* value) {
      wxWindow* w = FindWindow(id);
      auto* box = dynamic_cast<wxCheckBox*>(w);
      auto* radio = dynamic_cast<wxRadioButton*>(w);
      if (box == nullptr && radio == nullptr) return false;
      if (toControls) {
        if (box != nullptr) box->SetValue(*value);
        // A radio is only ever switched on, because setting it true clears its siblings. For
        // example, automatic true selects the auto radio, and the own radio with false is left
        // alone.
        if (radio != nullptr && *value) radio->SetValue(true);
      } else {
        *value = box != nullptr ? box->GetValue() : radio->GetValue();
      }
      return true;
    };
    // automatic is a local that only feeds the auto radio; the radio's value read back into it is
    // not kept, and the own radio carries the choice.
    bool automatic = !state_.second.useOwnText;
    const bool ok = edit(GPRNDLG_TEXT_TITLE_EDIT, &state_.title) && edit(GPRNDLG_TEXT_SOURCE_EDIT, &state_.source) &&
                    edit(GPRNDLG_TEXT_ROW_TITLE_EDIT, &state_.rowTitle) &&
                    edit(GPRNDLG_TEXT_SECOND_EDIT, &state_.second.text) && flag(GPRNDLG_TEXT_AUTO_SECOND, &automatic) &&
                    flag(GPRNDLG_TEXT_OWN_SECOND, &state_.second.useOwnText) &&
                    flag(GPRNDLG_TEXT_ROWS_LINE, &state_.second.rowsLine) &&
                    flag(GPRNDLG_TEXT_COLUMNS_LINE, &state_.second.columnsLine) &&
                    flag(GPRNDLG_TEXT_OTHER_LINE, &state_.second.otherLine) &&
                    flag(GPRNDLG_TEXT_PAGE_NUMBERS, &state_.switches.master) &&
                    flag(GPRNDLG_TEXT_IN_HEADER, &state_.switches.header) &&
                    flag(GPRNDLG_TEXT_IN_FOOTER, &state_.switches.footer);
    return ok ? STATUS_OK : GLOG_TRACE(STATUS_FAILURE);
  }
  [[nodiscard]] Status Apply(GTablePrintOptions* options) override {
    auto* title = Control<wxTextCtrl>(GPRNDLG_TEXT_TITLE_EDIT);
    auto* source = Control<wxTextCtrl>(GPRNDLG_TEXT_SOURCE_EDIT);
    if (title == nullptr || source == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    // IsModified is true for typed text or for own text marked at start, and false after
    // DefaultText, so the state learns whether each text stays own.
    GLOG_CHECK(state_.Apply(*options, title->IsModified(), source->IsModified()));
    return STATUS_OK;
  }

 private:
  Status SecondTitleState() {
    // The controls are read first, so the radio just clicked is what decides.
    GLOG_CHECK(ExchangeStep(false));
    const bool own = state_.second.useOwnText;
    for (int id : {GPRNDLG_TEXT_ROWS_LINE, GPRNDLG_TEXT_COLUMNS_LINE, GPRNDLG_TEXT_OTHER_LINE}) FindWindow(id)->Enable(!own);
    FindWindow(GPRNDLG_TEXT_SECOND_EDIT)->Enable(own);
    return STATUS_OK;
  }
  Status PageNumberState() {
    GLOG_CHECK(ExchangeStep(false));
    // The header and footer choices are usable only while page numbers are switched on.
    for (int id : {GPRNDLG_TEXT_IN_HEADER, GPRNDLG_TEXT_IN_FOOTER}) FindWindow(id)->Enable(state_.switches.master);
    return STATUS_OK;
  }
  Status DefaultText(std::uint32_t area, int editId, int buttonId) {
    std::string text;
    // The default text is worked out from the options for the given area.
    GLOG_CHECK(GPrintTextState::DefaultText(*options_, area, &text));
    auto* edit = Control<wxTextCtrl>(editId);
    auto* button = Control<wxButton>(buttonId);
    if (edit == nullptr || button == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    edit->ChangeValue(GWx_ToWx(text));
    // DiscardEdits clears the modified flag, so Apply treats the restored text as the default and
    // not as own.
    edit->DiscardEdits();
    edit->SetFocus();
    edit->SelectAll();
    // OK becomes the default button, so Enter confirms the sheet.
    if (auto* ok = wxDynamicCast(wxGetTopLevelParent(this)->FindWindow(wxID_OK), wxButton)) ok->SetDefault();
    // The button stays disabled until the next typing in its box enables it again.
    button->Disable();
    MarkModified();
    return STATUS_OK;
  }
  GPrintTextState state_;
};

// ---- The sheet --------------------------------------------------------------------------------

class GPrintSetupSheet : public GPropertySheet {
 public:
  explicit GPrintSetupSheet(wxWindow* parent)
      : GPropertySheet(GPRNDLG_HELP, GPRNDLG_TEXT_CAPTION, parent, 0, false) {
    SetName("printsetup");
    // The save button is created later in InitStep; its click reaches this handler by its id.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, GPRNDLG_SAVE_BUTTON);
  }
  ~GPrintSetupSheet() override {
    // A page the book never took (its initialisation failed first) is still ours.
    for (wxWindow* page : {static_cast<wxWindow*>(fonts_), static_cast<wxWindow*>(spacing_),
                           static_cast<wxWindow*>(text_)}) {
      // A page that was added to the book has the book as its parent and is destroyed with it.
      if (page->GetParent() == nullptr) delete page;
    }
  }

  [[nodiscard]] Status Initialise(GPrintPrefsBase* store, GTablePrintOptions* options, GPrintOptions* printOptions) {
    if (initialised_) return GLOG_TRACE(STATUS_FAILURE);
    if (store == nullptr || options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    store_ = store;
    options_ = options;
    // Every page is bound before any is created, so their init steps find the options.
    GLOG_CHECK(fonts_->BindAll(options, printOptions));
    GLOG_CHECK(spacing_->Bind(options));
    GLOG_CHECK(text_->Bind(options));
    // The spacing page first.
    for (GPrintPage* page : {static_cast<GPrintPage*>(spacing_), static_cast<GPrintPage*>(fonts_),
                             static_cast<GPrintPage*>(text_)}) {
      // The creation order gives the tab order, with spacing first.
      GLOG_CHECK(page->CreateIn(this));
    }
    initialised_ = true;
    return STATUS_OK;
  }

  // Writes the sheet's title, each page's tab text, the shown page index, and each button's label
  // and enabled state as lines of text.
  std::string Dump() {
    std::ostringstream out;
    wxBookCtrlBase* book = GetBookCtrl();
    out << "sheet: " << GWx_FromWx(GetTitle()) << "\n";
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) out << "page " << i << ": " << GWx_FromWx(book->GetPageText(i)) << "\n";
    out << "shown: " << book->GetSelection() << "\n";
    for (int id : {static_cast<int>(wxID_OK), static_cast<int>(wxID_CANCEL), static_cast<int>(wxID_HELP),
                   GPRNDLG_SAVE_BUTTON}) {
      if (wxWindow* w = FindWindow(id)) out << "button " << id << ": " << GWx_FromWx(w->GetLabel()) << " enabled=" << w->IsEnabled() << "\n";
    }
    return out.str();
  }

 protected:
  [[nodiscard]] Status InitStep(bool*) override {
    auto* ok = wxDynamicCast(FindWindow(wxID_OK), wxButton);
    auto* cancel = wxDynamicCast(FindWindow(wxID_CANCEL), wxButton);
    auto* help = wxDynamicCast(FindWindow(wxID_HELP), wxButton);
    // The cancel button must sit in a sizer, since the save button is placed in that same sizer.
    if (ok == nullptr || cancel == nullptr || help == nullptr || cancel->GetContainingSizer() == nullptr) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    cancel->SetLabel(GWx_ToWx(Text(GPRNDLG_TEXT_CANCEL)));
    help->SetLabel(GWx_ToWx(Text(GPRNDLG_TEXT_HELP)));
    auto* save = new wxButton(cancel->GetParent(), GPRNDLG_SAVE_BUTTON, GWx_ToWx(Text(GPRNDLG_TEXT_SAVE)));
    save->SetFont(ok->GetFont());
    // In the tab order, the save button comes after help.
    save->MoveAfterInTabOrder(help);
    cancel->GetContainingSizer()->Add(save, 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, 6);
    // OK stays disabled until a page marks the sheet modified.
    ok->Disable();
    Layout();
    // The sheet is refitted so the added button has room.
    GetSizer()->Fit(this);
    return STATUS_OK;
  }

 private:
  void OnSave() {
    auto* page = dynamic_cast<GPrintPage*>(GetBookCtrl()->GetCurrentPage());
    Status st = page == nullptr ? GLOG_TRACE(STATUS_FAILURE) : STATUS_OK;
    bool ok = false;
    if (st == STATUS_OK) st = page->CheckAndApplyAll(&ok);
    // When a check fails, the page has already warned, and the sheet stays open.
    if (st == STATUS_OK && !ok) return;  // the page has warned; nothing is stored
    // When a handler has already ended the sheet, the sheet is no longer modal and nothing more is
    // done.
    if (!IsModal()) return;            // a page failed and ended the sheet
    // The options are stored only after the pages have checked and applied them; a store failure
    // ends the sheet as failed.
    if (st == STATUS_OK) st = store_->Save(*options_);
    if (st != STATUS_OK) {
      GLOG_TRACE(st);
      EndSheet(GDIALOG_END_FAILED, st);
      return;
    }
    EndSheet(wxID_OK);
  }

  bool initialised_ = false;
  // Owned by the book once created.
  GPrintFontPage* fonts_ = new GPrintFontPage();
  GPrintSpacingPage* spacing_ = new GPrintSpacingPage();
  GPrintTextPage* text_ = new GPrintTextPage();
  GPrintPrefsBase* store_ = nullptr;
  GTablePrintOptions* options_ = nullptr;
};

}  // namespace

GPropertySheet* GPrndlg_CurrentSheet() { return g_current; }

std::string GPrndlg_DumpSheet() {
  auto* sheet = dynamic_cast<GPrintSetupSheet*>(g_current);
  // Without an open print setup sheet, the dump is the fixed error text.
  return sheet != nullptr ? sheet->Dump() : "error no print setup";
}

Status GPrndlg_RunPrintSetup(GViewModel* view, GPrintOptions* printOptions, GPrintPrefsBase* store,
                             GTablePrintOptions* options) {
  if (options == nullptr || store == nullptr || printOptions == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The layout is begun before the sheet is built, because the pages take their texts from it.
  GLOG_CHECK(options->BeginLayout(view));
  Status st = STATUS_OK;
  {
    auto* sheet = new GPrintSetupSheet(nullptr);
    st = sheet->Initialise(store, options, printOptions);
    if (st == STATUS_OK) {
      g_current = sheet;
      st = sheet->Run();
      g_current = nullptr;
    }
    // The sheet is a wx top-level window, so it is released with Destroy on every path, including
    // a failed Initialise.
    sheet->Destroy();
  }
  // The layout was begun only for the pages' texts; the next print begins its own.
  const Status ended = options->EndLayout();
  // A failing EndLayout is only logged, so it does not hide the sheet's own result.
  if (ended != STATUS_OK) GLOG_TRACE(ended);
  // A cancel is returned untraced, like success, while other failures are traced.
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
