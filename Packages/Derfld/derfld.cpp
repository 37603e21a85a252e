/*
 * Runs the derived-field dialog on a working copy of the field request. InitStep finds the
 * controls by id, fills them from the request, lists the definition's source fields by their name
 * texts and binds the events. OkStep refuses a name the definition already has, then reads and
 * binds the expression through GBld_CheckDerivedExpression, showing any error at its place, and
 * only then asks for confirmation. GDerfld_RunDialog copies the typed name and expression back to
 * the caller whatever the outcome.
 */
#include "Derfld/derfld.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "Blddef/blddef.h"
#include "Dialog/dialog.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Parse/parse.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTemplate = 7370;
constexpr int kName = 7371, kInsert = 7372, kExpression = 7373, kFields = 7374;
// Character limits for the name and expression controls; a stored name over kNameRoom is refused
// in InitStep, not cut.
constexpr std::size_t kNameRoom = 16, kExpressionRoom = 255;
constexpr std::uint32_t kNameText = 8;

// Only blanks are removed; tabs and line ends stay.
std::string Trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

class GDerivedFieldDialog : public GDialog {
 public:
  GDerivedFieldDialog(LanguageNumber view, LanguageNumber fallback, GBuildDefinition* definition, GUserFieldSpec* spec)
      : GDialog(DialogTemplateId(kTemplate)), view_(view), fallback_(fallback), definition_(definition), spec_(spec) {}

 protected:
  Status InitStep(bool* focusSet) override {
    // dynamic_cast gives null when a window with that id is missing or of another type; every
    // control must exist before any event is bound.
    name_ = dynamic_cast<wxTextCtrl*>(FindWindow(kName));
    expression_ = dynamic_cast<wxTextCtrl*>(FindWindow(kExpression));
    fields_ = dynamic_cast<wxListBox*>(FindWindow(kFields));
    if (name_ == nullptr || expression_ == nullptr || fields_ == nullptr || FindWindow(kInsert) == nullptr)
      return GLOG_TRACE(STATUS_FAILURE);
    if (spec_->name.size() > kNameRoom) {
      (void)GLangm_WarnWithNumber(GDERFLD_TEXT_NAME_TOO_LONG, static_cast<long>(kNameRoom), STATUS_FAILURE);
      return GLOG_TRACE(STATUS_FAILURE);
    }
    name_->SetMaxLength(kNameRoom);
    name_->SetValue(GWx_ToWx(spec_->name));
    name_->SetFocus();
    // A text of several lines keeps its limit through its change events (the toolkit has none).
    GWx_LimitText(expression_, kExpressionRoom);
    expression_->SetValue(GWx_ToWx(spec_->expression));
    *focusSet = true;
    // -1 marks a request with no error position; otherwise the place found by an earlier run is
    // selected and focus moves from the name to the expression.
    if (spec_->errorStart != -1) {
      expression_->SetFocus();
      expression_->SetSelection(spec_->errorStart, spec_->errorEnd);
      expression_->ShowPosition(spec_->errorStart);
    }
    // Row i of the list is source field i; Insert relies on this same order to map a selection
    // back to a field.
    for (std::int32_t i = 0; i < definition_->GetSourceFieldCount(); ++i) {
      std::string text;
      GLOG_CHECK(NameText(i, &text));
      fields_->Append(GWx_ToWx(text));
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Insert(); }, kInsert);
    fields_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Insert(); });
    fields_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    name_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateButtons(); });
    expression_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateButtons(); });
    name_->Bind(wxEVT_TEXT_MAXLEN, [](wxCommandEvent&) {
      (void)GLangm_WarnWithNumber(GDERFLD_TEXT_NAME_TOO_LONG, static_cast<long>(kNameRoom), STATUS_FAILURE);
    });
    UpdateButtons();
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    // Written into the request before any check, so a rejected OK or a later cancel still carries
    // what was typed.
    spec_->name = Trimmed(GWx_FromWx(name_->GetValue()));
    spec_->expression = Trimmed(GWx_FromWx(expression_->GetValue()));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(definition_->FindField(spec_->name, &index, &kind, &found));
    if (found) {
      (void)GLangm_WarnWithText(GDERFLD_TEXT_NAME_TAKEN, spec_->name.c_str(), STATUS_FAILURE);
      name_->SetFocus();
      // The dialog stays open, since close is still false.
      return STATUS_OK;
    }
    // The expression is read and bound before the field is confirmed: an error is shown with its
    // place selected, and the dialog stays open.
    DefinitionFieldSource inputs;
    inputs.SetDefinition(definition_);
    // The check runs on a copy with its error positions cleared, so a position left from an
    // earlier run cannot be taken for this one.
    GUserFieldSpec check = *spec_;
    check.errorStart = check.errorEnd = -1;
    const Status checked = GBld_CheckDerivedExpression(&inputs, &check);
    if (checked != STATUS_OK) {
      std::string message;
      bool found = false;
      // The text comes from the parse error table, else from the log's message; both are cleared
      // afterwards so the shown error does not linger in the log.
      if (GParse_GetErrorText(checked, &found, &message) != STATUS_OK || !found) {
        message.clear();
        if (GLog_GetMessage(&message) != STATUS_OK) message.clear();
      }
      (void)GLog_SetMessage("");
      (void)GLog_Clear();
      // With no text to show, the status is passed on as a failure.
      if (message.empty()) return GLOG_TRACE(checked);
      GBoxResult pressed = GBoxResult::Ok;
      GLOG_CHECK(GLangm_ShowBox(message, GBoxButtons::Ok, GBoxIcon::Warning, &pressed));
      expression_->SetFocus();
      if (check.errorStart != -1 && check.errorEnd != -1) {
        expression_->SetSelection(check.errorStart, check.errorEnd);
        expression_->ShowPosition(check.errorStart);
      }
      return STATUS_OK;
    }
    int answer = 0;
    // Only an answer of 0 closes the dialog; any other answer leaves it open for further editing.
    GLOG_CHECK(GLangm_Question(0, &answer, GDERFLD_TEXT_CONFIRM));
    *close = answer == 0;
    return STATUS_OK;
  }

 private:
  Status NameText(std::int32_t index, std::string* out) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition_->GetSourceField(index, &field));
    // A failed lookup or an empty name text falls back to the stored name, and the log entry from
    // the failed lookup is cleared.
    if (definition_->GetFieldCodeText(field->name, kNameText, view_, fallback_, out) != STATUS_OK || out->empty()) {
      (void)GLog_Clear();
      *out = field->name;
    }
    return STATUS_OK;
  }

  // The list shows each field's name text, but the expression names a field by its stored name,
  // the one the transform looks up: the chosen field goes in under that name.
  void Insert() {
    const int at = fields_->GetSelection();
    if (at == wxNOT_FOUND) return;
    SourceFieldEntry* field = nullptr;
    if (definition_->GetSourceField(at, &field) != STATUS_OK) return;
    expression_->WriteText(GWx_ToWx(GDerfld_InsertionText(field->name)));
    expression_->SetFocus();
  }

  void UpdateButtons() {
    // Insert needs a selected field; OK needs both name and expression non-empty after trimming.
    FindWindow(kInsert)->Enable(fields_->GetSelection() != wxNOT_FOUND);
    FindWindow(wxID_OK)->Enable(!Trimmed(GWx_FromWx(name_->GetValue())).empty() &&
                                !Trimmed(GWx_FromWx(expression_->GetValue())).empty());
  }

  LanguageNumber view_, fallback_;
  GBuildDefinition* definition_;
  GUserFieldSpec* spec_;
  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* expression_ = nullptr;
  wxListBox* fields_ = nullptr;
};

}  // namespace

std::string GDerfld_InsertionText(const std::string& name) {
  for (const char c : name) {
    // Only ASCII letters and digits count, so "Net income" or a name with a byte beyond ASCII is
    // bracketed; an empty name comes back empty.
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return "[" + name + "]";
  }
  return name;
}

Status GDerfld_RunDialog(LanguageNumber view, LanguageNumber fallback, GBuildDefinition* definition,
                         GUserFieldSpec* spec) {
  if (definition == nullptr || spec == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // Only name and expression are copied back, so the caller's error positions are never changed
    // by the dialog.
    GUserFieldSpec working = *spec;
    GDerivedFieldDialog dialog(view, fallback, definition, &working);
    const Status st = dialog.Run();
    // What the user typed survives a cancel too: the command reopens with it after an error.
    spec->name = working.name;
    spec->expression = working.expression;
    // A cancel is returned as it is, without a trail entry; any other failure is traced.
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
