/*
 * Provides the summary-information dialog and the command that runs it on a view's table.
 * GMarvix_RunTableSummaryDialog reads the table's texts in the view's current language, loads them
 * into the dialog with their limits and runs it. The dialog tracks edits in a changed_ bit mask.
 * InitStep fills and clears the edit controls. OkStep validates keywords and copies the edited
 * texts back. Cancel with unsaved typing asks first. After a successful run only the texts whose
 * bits are set are written back to the table.
 */
#include "Marvix/suminfo.h"

#include <wx/textctrl.h>

#include "Fnutil/fnutil.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/qxutils.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Wx/wxtext.h"

namespace {

// Trims only spaces and tabs at both ends; other whitespace is kept.
std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// The ids of the table variant: its template with the help context of the summary dialogs.
const GResid& IdsOf(int templateId) {
  // The ids are set once on first use; a failed setup is traced and the same object is still
  // returned.
  static GResid table;
  static const bool set = [] {
    const bool ok = table.SetTemplateId(GSUMINFO_TABLE_TEMPLATE) == STATUS_OK && table.SetHelpId(GSUMINFO_HELP) == STATUS_OK;
    if (!ok) GLOG_TRACE(STATUS_FAILURE);
    return ok;
  }();
  (void)set;
  // Any other template id is traced as a failure, yet the table ids are returned.
  if (templateId != GSUMINFO_TABLE_TEMPLATE) GLOG_TRACE(STATUS_FAILURE);
  return table;
}

// Gives the stored text and whether its bit is set in the changed mask.
Status Take(const std::string& value, std::uint8_t changed, std::uint8_t flag, std::string* text, bool* isChanged) {
  if (text == nullptr || isChanged == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *text = value;
  *isChanged = (changed & flag) != 0;
  return STATUS_OK;
}

}  // namespace

TextId GSummaryInfo_CheckKeywords(const std::string& typed, int maxLength, int maxCount, std::string* out) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = typed.find(',', start);
    // Splits on every comma and keeps empty pieces; "a, b" becomes "a" and "b".
    pieces.push_back(Trimmed(typed.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::string joined;
  int kept = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Empty pieces are skipped and do not count towards maxCount.
    if (pieces[i].empty()) continue;
    if (static_cast<int>(pieces[i].size()) > maxLength) return GSUMINFO_TEXT_KEYWORD_TOO_LONG;
    // The count is checked only for non-empty pieces, so the 33rd keyword with a maximum of 32 is
    // refused.
    if (++kept > maxCount) return GSUMINFO_TEXT_TOO_MANY_KEYWORDS;
    joined += pieces[i];
    if (i + 1 < pieces.size()) joined += ',';
  }
  *out = joined;
  // TextId 0 means accepted; out is written only in that case.
  return TextId{0};
}

GSummaryInfoDialog::GSummaryInfoDialog(int templateId, wxWindow* parent) : GDialog(IdsOf(templateId), parent) {}

// The setters only store text and limits; InitStep puts them into the controls.
Status GSummaryInfoDialog::SetTextKind32(const std::string& title, int limit) {
  title_ = title;
  titleLimit_ = limit;
  return STATUS_OK;
}
Status GSummaryInfoDialog::SetTextKind1(const std::string& author, int limit) {
  author_ = author;
  authorLimit_ = limit;
  return STATUS_OK;
}
Status GSummaryInfoDialog::SetTextKind2(const std::string& category, int limit) {
  category_ = category;
  categoryLimit_ = limit;
  return STATUS_OK;
}
Status GSummaryInfoDialog::SetLongText(const std::string& description, int limit) {
  description_ = description;
  descriptionLimit_ = limit;
  return STATUS_OK;
}
Status GSummaryInfoDialog::SetKeywords(const std::string& keywords, int longest, int most) {
  keywords_ = keywords;
  keywordLength_ = longest;
  keywordCount_ = most;
  return STATUS_OK;
}

Status GSummaryInfoDialog::GetTextKind1(std::string* t, bool* c) const { return Take(author_, changed_, GSUMINFO_CHANGED_AUTHOR, t, c); }
Status GSummaryInfoDialog::GetTextKind2(std::string* t, bool* c) const { return Take(category_, changed_, GSUMINFO_CHANGED_CATEGORY, t, c); }
Status GSummaryInfoDialog::GetKeywords(std::string* t, bool* c) const { return Take(keywords_, changed_, GSUMINFO_CHANGED_KEYWORDS, t, c); }
Status GSummaryInfoDialog::GetLongText(std::string* t, bool* c) const { return Take(description_, changed_, GSUMINFO_CHANGED_DESCRIPTION, t, c); }
Status GSummaryInfoDialog::GetTextKind32(std::string* t, bool* c) const { return Take(title_, changed_, GSUMINFO_CHANGED_TITLE, t, c); }

Status GSummaryInfoDialog::InitStep(bool*) {
  // The mask is cleared each time the dialog starts, so earlier runs cannot report changes.
  changed_ = 0;
  SetTitle(GWx_ToWx(caption_));
  std::string name, folder;
  GLOG_CHECK(GFnutil_GetFileName(path_, &name));
  GLOG_CHECK(GFnutil_GetFolder(path_, &folder));
  auto label = [this](int id, const std::string& text) {
    if (wxWindow* w = FindWindow(id)) w->SetLabel(GWx_ToWx(GMarvix_LiteralControlText(text)));
  };
  label(GSUMINFO_FILE_NAME, name);
  label(GSUMINFO_FOLDER, folder);
  const struct {
    int id;
    const std::string* text;
    int limit;
  } edits[] = {{GSUMINFO_TITLE, &title_, titleLimit_},
               {GSUMINFO_AUTHOR, &author_, authorLimit_},
               {GSUMINFO_CATEGORY, &category_, categoryLimit_},
               {GSUMINFO_KEYWORDS, &keywords_, (keywordLength_ + 2) * keywordCount_},
               {GSUMINFO_DESCRIPTION, &description_, descriptionLimit_}};
  for (const auto& e : edits) {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(e.id));
    // Every edit control must exist, or initialisation fails.
    if (edit == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    edit->ChangeValue(GWx_ToWx(*e.text));
    GWx_LimitText(edit, static_cast<unsigned long>(e.limit));
    edit->SetEditable(!readOnly_);
    // Clearing the modified flag after loading makes IsModified report only what the user typed.
    edit->DiscardEdits();
  }
  GLOG_CHECK(InitExtraFields());
  // bound_ keeps the cancel and close handlers from being bound again when InitStep runs more than
  // once.
  if (!bound_) {
    bound_ = true;
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      // Skip lets the default cancel or close go ahead; not skipping keeps the dialog open.
      if (!KeepOpenOnCancel()) e.Skip();
    }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (!KeepOpenOnCancel()) e.Skip();
    });
  }
  return STATUS_OK;
}

Status GSummaryInfoDialog::OkStep(bool* close) {
  auto edit = [this](int id) { return dynamic_cast<wxTextCtrl*>(FindWindow(id)); };
  std::uint8_t changed = 0;
  std::string keywords = keywords_;
  // Keywords are checked first; a refusal shows the limit it broke, keeps the dialog open and
  // stores none of the edits.
  if (wxTextCtrl* k = edit(GSUMINFO_KEYWORDS); k != nullptr && k->IsModified()) {
    const TextId refused = GSummaryInfo_CheckKeywords(GWx_FromWx(k->GetValue()), keywordLength_, keywordCount_, &keywords);
    if (refused.value != 0) {
      const int limit = refused == GSUMINFO_TEXT_TOO_MANY_KEYWORDS ? keywordCount_ : keywordLength_;
      const Status shown = GLangm_MessageBox(1, refused, limit);
      if (shown != STATUS_OK) GLOG_TRACE(shown);
      *close = false;
      return STATUS_OK;
    }
    changed |= GSUMINFO_CHANGED_KEYWORDS;
  }
  const struct {
    int id;
    std::string* text;
    std::uint8_t flag;
  } fields[] = {{GSUMINFO_AUTHOR, &author_, GSUMINFO_CHANGED_AUTHOR},
                {GSUMINFO_CATEGORY, &category_, GSUMINFO_CHANGED_CATEGORY},
                {GSUMINFO_DESCRIPTION, &description_, GSUMINFO_CHANGED_DESCRIPTION},
                {GSUMINFO_TITLE, &title_, GSUMINFO_CHANGED_TITLE}};
  for (const auto& f : fields) {
    wxTextCtrl* e = edit(f.id);
    if (e == nullptr || !e->IsModified()) continue;
    *f.text = GWx_FromWx(e->GetValue());
    changed |= f.flag;
  }
  // Texts and the mask are stored only when every check passed.
  keywords_ = keywords;
  changed_ = changed;
  *close = true;
  return STATUS_OK;
}

// Cancel after typing asks first; No keeps the dialog open with what was typed.
bool GSummaryInfoDialog::KeepOpenOnCancel() {
  bool modified = false;
  for (int id : {GSUMINFO_TITLE, GSUMINFO_AUTHOR, GSUMINFO_CATEGORY, GSUMINFO_KEYWORDS, GSUMINFO_DESCRIPTION}) {
    if (auto* e = dynamic_cast<wxTextCtrl*>(FindWindow(id)); e != nullptr && e->IsModified()) modified = true;
  }
  if (!modified) return false;
  int answer = GLANGM_ANSWER_NO;
  const Status st = GLangm_Question(GLANGM_ASK_YES_NO, &answer, GSUMINFO_TEXT_DISCARD);
  if (st != STATUS_OK) GLOG_TRACE(st);
  // A failed question leaves the answer at No, so the dialog stays open.
  if (answer != GLANGM_ANSWER_YES) return true;
  // Discarding clears the mask so nothing counts as changed.
  changed_ = 0;
  return false;
}

Status GSummaryInfoDialog::CancelStep() { return STATUS_OK; }

Status GMarvix_RunTableSummaryDialog(wxWindow* parent, GViewModel* model) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  LanguageNumber language = 0;
  GLOG_CHECK(model->GetCurrentLanguage(&language));
  bool readOnly = true;
  GLOG_CHECK(model->IsReadOnly(&readOnly));
  std::string path, title, author, category, keywords, notes;
  GLOG_CHECK(model->GetTablePath(&path));
  // The title is read up to 255 characters; a cut title is accepted.
  Status st = GOrbis_GetTableTitle(table, language, &title, 255);
  if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
  GLOG_CHECK(GOrbis_GetTableAuthor(table, language, &author));
  GLOG_CHECK(GOrbis_GetTableCategory(table, language, &category));
  // 32 × 34 matches the keyword limit the dialog gets from SetKeywords(32, 32).
  GLOG_CHECK(GOrbis_GetKeywords(table, language, &keywords, 32 * 34));
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetTableNotesLength(table, language, &length));
  // Notes are read only when present, with one extra for the length.
  if (length > 0) GLOG_CHECK(GOrbis_GetTableNotes(table, language, &notes, length + 1));
  GTableInfoDialog dialog(parent);
  dialog.SetFileName(path);
  std::string caption;
  GLOG_CHECK(GLangm_GetText(GSUMINFO_TEXT_CAPTION, &caption));
  dialog.SetCaption(caption);
  (void)dialog.SetTextKind32(title, 255);
  (void)dialog.SetTextKind1(author, ORBIS_MAX_ID_TEXT_READ);
  (void)dialog.SetTextKind2(category, ORBIS_MAX_ID_TEXT_READ);
  (void)dialog.SetKeywords(keywords, 32, 32);
  (void)dialog.SetLongText(notes, 32000);
  dialog.SetReadOnly(readOnly);
  st = dialog.Run();
  // Cancelling the dialog is not an error for the command.
  if (st == STATUS_CANCELLED) return STATUS_OK;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  bool changed = false;
  std::string text;
  (void)dialog.GetTextKind32(&text, &changed);
  // Only texts flagged as changed are written back; the first failing write stops the rest.
  if (changed) GLOG_CHECK(GOrbis_SetTableTitle(table, language, text));
  (void)dialog.GetTextKind1(&text, &changed);
  if (changed) GLOG_CHECK(GOrbis_SetTableAuthor(table, language, text));
  (void)dialog.GetTextKind2(&text, &changed);
  if (changed) GLOG_CHECK(GOrbis_SetTableCategory(table, language, text));
  (void)dialog.GetKeywords(&text, &changed);
  if (changed) GLOG_CHECK(GOrbis_SetKeywords(table, language, text));
  (void)dialog.GetLongText(&text, &changed);
  if (changed) GLOG_CHECK(GOrbis_SetTableNotes(table, language, text));
  return STATUS_OK;
}
