/*
 * Shows the summary texts of a table, of a build definition or of one source field of a definition
 * in a summary dialog, and writes back only the texts the user changed. A TableSummaryRecord
 * carries the path, texts, limits and read-only flag into RunSummaryDialog, which hands them to
 * the dialog's setters, runs it, and copies back each text whose change bit the dialog set,
 * marking its kind in record.changed. The dialog fills its edits in InitStep, clears its change
 * mask there, and sets a bit in OkStep for each edit the user modified. The callers then write the
 * changed texts to the table, or to the definition's multi-language text store, and save an
 * extract definition's file (for a field also its code file's table). Cancel after typing asks
 * before discarding.
 */
#include "Files/suminfo.h"

#include <wx/textctrl.h>

#include <memory>
#include <vector>

#include "Blddef/blddef.h"
#include "Fnutil/fnutil.h"
#include "Kview/kview.h"
#include "Kview/kvlend.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Shellutil/qxutils.h"
#include "Wx/wxtext.h"

namespace {

// Only spaces and tabs are stripped from both ends, so " a\t" gives "a" and a piece of blanks
// gives "".
std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// The ids of a variant: its template with a help context (the summary dialogs' own by default).
const GResid& IdsOf(int templateId, int helpId) {
  struct Made {
    int templateId;
    int helpId;
    GResid ids;
  };
  // Each template and help pair is made once and kept for the program's life; the entries are held
  // by unique_ptr so the returned reference stays valid when the vector grows. A failing setter is
  // only logged, and the entry is still cached and returned.
  static std::vector<std::unique_ptr<Made>> made;
  for (const auto& m : made) {
    if (m->templateId == templateId && m->helpId == helpId) return m->ids;
  }
  auto m = std::make_unique<Made>();
  m->templateId = templateId;
  m->helpId = helpId;
  if (m->ids.SetTemplateId(templateId) != STATUS_OK || m->ids.SetHelpId(helpId) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
  made.push_back(std::move(m));
  return made.back()->ids;
}

// Set by InitStep of the dialog being shown; the destructor clears it only when it still points at
// that dialog, and Current() returns it (null when none).
GSummaryInfoDialog* g_current = nullptr;

// Copies the stored text out and reports whether the field's bit is set in the change mask, so a
// getter tells both the value and whether OK changed it.
Status Take(const std::string& value, std::uint8_t changed, std::uint8_t flag, std::string* text, bool* isChanged) {
  if (text == nullptr || isChanged == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *text = value;
  *isChanged = (changed & flag) != 0;
  return STATUS_OK;
}

}  // namespace

// Splits the typed text at commas, trims each piece, skips empty ones and joins the rest with
// commas; returns text id 0 with *out set, or a refusal text id with *out left untouched. Example:
// " a, ,b" with limits 32 and 32 gives pieces "a", "", "b" and the result "a,b".
TextId GSummaryInfo_CheckKeywords(const std::string& typed, int maxLength, int maxCount, std::string* out) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = typed.find(',', start);
    // Without a further comma the rest of the text is the last piece.
    pieces.push_back(Trimmed(typed.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::string joined;
  int kept = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    if (static_cast<int>(pieces[i].size()) > maxLength) return GSUMINFO_TEXT_KEYWORD_TOO_LONG;
    // Only non-empty pieces count: with maxCount 2 the third non-empty keyword is refused. The
    // length check comes first, so a too-long piece is reported even when the count would also be
    // exceeded.
    if (++kept > maxCount) return GSUMINFO_TEXT_TOO_MANY_KEYWORDS;
    joined += pieces[i];
    if (i + 1 < pieces.size()) joined += ',';
  }
  *out = joined;
  return TextId{0};
}

// Variants share their resource ids through IdsOf, one per template and help pair.
GSummaryInfoDialog::GSummaryInfoDialog(int templateId, wxWindow* parent, int helpId)
    : GDialog(IdsOf(templateId, helpId), parent), templateId_(templateId) {}

GSummaryInfoDialog::~GSummaryInfoDialog() {
  if (g_current == this) g_current = nullptr;
}

GSummaryInfoDialog* GSummaryInfoDialog::Current() { return g_current; }

// A text picture of the dialog: template, caption and each control that exists, with an edit's
// value or another control's label, converted from code page 1252 to UTF-8; readonly is 1 only
// when the title edit exists and cannot be edited.
std::string GSummaryInfoDialog::Dump() const {
  std::string out = "template: " + std::to_string(templateId_) + "\n";
  out += "caption: " + GWx_Cp1252ToUtf8(GWx_FromWx(GetTitle())) + "\n";
  const struct {
    const char* name;
    int id;
  } controls[] = {{"file", GSUMINFO_FILE_NAME},   {"folder", GSUMINFO_FOLDER},     {"name", GSUMINFO_ELEMENT_NAME},
                  {"title", GSUMINFO_TITLE},      {"author", GSUMINFO_AUTHOR},     {"category", GSUMINFO_CATEGORY},
                  {"keywords", GSUMINFO_KEYWORDS}, {"description", GSUMINFO_DESCRIPTION}};
  for (const auto& c : controls) {
    wxWindow* w = FindWindow(c.id);
    if (w == nullptr) continue;
    auto* edit = dynamic_cast<wxTextCtrl*>(w);
    const wxString text = edit != nullptr ? edit->GetValue() : w->GetLabel();
    out += std::string(c.name) + ": " + GWx_Cp1252ToUtf8(GWx_FromWx(text)) + "\n";
  }
  const auto* title = dynamic_cast<wxTextCtrl*>(FindWindow(GSUMINFO_TITLE));
  out += std::string("readonly: ") + (title != nullptr && !title->IsEditable() ? "1" : "0") + "\n";
  return out;
}

// The setters only keep the text and its limit; the controls receive them when InitStep runs.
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
// The longest keyword length and the most keywords set both the keyword edit's limit in InitStep
// and the check in OkStep.
Status GSummaryInfoDialog::SetKeywords(const std::string& keywords, int longest, int most) {
  keywords_ = keywords;
  keywordLength_ = longest;
  keywordCount_ = most;
  return STATUS_OK;
}

// The getters report the values and change bits OkStep left; after a discarding Cancel the mask is
// 0.
Status GSummaryInfoDialog::GetTextKind1(std::string* t, bool* c) const { return Take(author_, changed_, GSUMINFO_CHANGED_AUTHOR, t, c); }
Status GSummaryInfoDialog::GetTextKind2(std::string* t, bool* c) const { return Take(category_, changed_, GSUMINFO_CHANGED_CATEGORY, t, c); }
Status GSummaryInfoDialog::GetKeywords(std::string* t, bool* c) const { return Take(keywords_, changed_, GSUMINFO_CHANGED_KEYWORDS, t, c); }
Status GSummaryInfoDialog::GetLongText(std::string* t, bool* c) const { return Take(description_, changed_, GSUMINFO_CHANGED_DESCRIPTION, t, c); }
Status GSummaryInfoDialog::GetTextKind32(std::string* t, bool* c) const { return Take(title_, changed_, GSUMINFO_CHANGED_TITLE, t, c); }

// Runs when the dialog opens: it becomes the current dialog, forgets earlier changes and fills the
// labels and edits.
Status GSummaryInfoDialog::InitStep(bool* focusSet) {
  g_current = this;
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
  // The keyword edit's limit leaves room for two separator characters per keyword: 32 keywords of
  // 32 characters allow (32 + 2) * 32 = 1088 characters.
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
    // Each of the five texts needs a text control in the template, else the dialog fails to open.
    if (edit == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    edit->ChangeValue(GWx_ToWx(*e.text));
    GWx_LimitText(edit, static_cast<unsigned long>(e.limit));
    edit->SetEditable(!readOnly_);
    // ChangeValue followed by DiscardEdits leaves the edit unmodified, so only the user's typing
    // counts in OkStep and KeepOpenOnCancel.
    edit->DiscardEdits();
  }
  // The hook of a variant for its further controls; the element dialog fills the element name
  // here.
  GLOG_CHECK(InitExtraFields());
  // The caret at the start of the title.
  if (auto* title = dynamic_cast<wxTextCtrl*>(FindWindow(GSUMINFO_TITLE))) {
    title->SetFocus();
    title->SetInsertionPoint(0);
    *focusSet = true;
  }
  // The handlers are bound once even when InitStep runs again; the Cancel button and closing the
  // window both ask KeepOpenOnCancel, and skipping the event lets the default handling close the
  // dialog.
  if (!bound_) {
    bound_ = true;
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      if (!KeepOpenOnCancel()) e.Skip();
    }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (!KeepOpenOnCancel()) e.Skip();
    });
  }
  return STATUS_OK;
}

// The keywords are checked first; a refusal shows the limit that was broken (the count or the
// length), keeps the dialog open and leaves every stored text and the change mask as they were.
Status GSummaryInfoDialog::OkStep(bool* close) {
  auto edit = [this](int id) { return dynamic_cast<wxTextCtrl*>(FindWindow(id)); };
  std::uint8_t changed = 0;
  std::string keywords = keywords_;
  if (wxTextCtrl* k = edit(GSUMINFO_KEYWORDS); k != nullptr && k->IsModified()) {
    const TextId refused = GSummaryInfo_CheckKeywords(GWx_FromWx(k->GetValue()), keywordLength_, keywordCount_, &keywords);
    if (refused.value != 0) {
      const int limit = refused == GSUMINFO_TEXT_TOO_MANY_KEYWORDS ? keywordCount_ : keywordLength_;
      const Status shown = GLangm_MessageBox(1, refused, limit);
      if (shown != STATUS_OK) GLOG_TRACE(shown);
      *close = false;
      return STATUS_OK;
    }
    // A modified keyword edit is marked changed even when its normalised text equals the old one.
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
  // Unmodified edits keep their stored text and set no bit.
  for (const auto& f : fields) {
    wxTextCtrl* e = edit(f.id);
    if (e == nullptr || !e->IsModified()) continue;
    *f.text = GWx_FromWx(e->GetValue());
    changed |= f.flag;
  }
  // When the keyword edit was not modified, keywords still holds the old text, so this leaves it
  // unchanged.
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
  // If the question fails, the answer stays No and the dialog stays open.
  if (answer != GLANGM_ANSWER_YES) return true;
  // Discarding clears the mask, so the getters report nothing changed.
  changed_ = 0;
  return false;
}

Status GSummaryInfoDialog::CancelStep() { return STATUS_OK; }

// The element name control may be an edit, made read-only, or a static control whose label is set.
Status GElementInfoDialog::InitExtraFields() {
  wxWindow* w = FindWindow(GSUMINFO_ELEMENT_NAME);
  if (w == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
    edit->ChangeValue(GWx_ToWx(name_));
    edit->SetEditable(false);
  } else {
    w->SetLabel(GWx_ToWx(GMarvix_LiteralControlText(name_)));
  }
  return STATUS_OK;
}

namespace {

// The texts of the record and of the dialog, by their kinds, in the order they are taken back.
struct RecordText {
  // The kind is both the bit set in record.changed and the text's kind in a multi-language store;
  // get is the dialog getter for the same text.
  std::uint32_t kind;
  std::string TableSummaryRecord::*text;
  Status (GSummaryInfoDialog::*get)(std::string*, bool*) const;
};
constexpr RecordText kRecordTexts[] = {
    {GLNGDAT_NOTES, &TableSummaryRecord::notes, &GSummaryInfoDialog::GetLongText},
    {GLNGDAT_KEYWORDS, &TableSummaryRecord::keywords, &GSummaryInfoDialog::GetKeywords},
    {GLNGDAT_AUTHOR, &TableSummaryRecord::author, &GSummaryInfoDialog::GetTextKind1},
    {GLNGDAT_CATEGORY, &TableSummaryRecord::category, &GSummaryInfoDialog::GetTextKind2},
    {GLNGDAT_TITLE, &TableSummaryRecord::title, &GSummaryInfoDialog::GetTextKind32}};

// Shows the record's texts in the dialog under caption 893; after OK the texts the user changed
// are in the record and their kinds in its changed word. 0 for OK, 2 for Cancel.
Status RunSummaryDialog(GSummaryInfoDialog& dialog, TableSummaryRecord* record) {
  // The limits are fixed here: title 255, author and category the record's textLimit, up to 32
  // keywords of 32 characters, notes 32000.
  dialog.SetFileName(record->path);
  std::string caption;
  GLOG_CHECK(GLangm_GetText(GSUMINFO_TEXT_CAPTION, &caption));
  dialog.SetCaption(caption);
  (void)dialog.SetTextKind32(record->title, 255);
  (void)dialog.SetTextKind2(record->category, record->textLimit);
  (void)dialog.SetTextKind1(record->author, record->textLimit);
  (void)dialog.SetKeywords(record->keywords, 32, 32);
  (void)dialog.SetLongText(record->notes, 32000);
  dialog.SetReadOnly(record->readOnly);
  // Cleared before the dialog runs, so a Cancel leaves the record marked unchanged.
  record->changed = 0;
  const Status st = dialog.Run();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  for (const RecordText& t : kRecordTexts) {
    std::string text;
    bool changed = false;
    // Calls the dialog's getter through its member pointer; the table's order sets the order the
    // texts are taken back.
    GLOG_CHECK((dialog.*t.get)(&text, &changed));
    if (!changed) continue;
    record->*t.text = std::move(text);
    record->changed |= t.kind;
  }
  return STATUS_OK;
}

// The texts the record marks changed, into the store for the language.
Status StoreChangedTexts(const TableSummaryRecord& record, LanguageNumber language, GMultiLangText* store) {
  // The language is added to the store only when at least one text changed; language 0 is the
  // store's language-free row.
  for (const RecordText& t : kRecordTexts) {
    if ((record.changed & t.kind) == 0) continue;
    bool has = false;
    GLOG_CHECK(store->HasLanguage(language, &has));
    if (!has) GLOG_CHECK(store->AddLanguage(language));
    GLOG_CHECK(store->SetText(language, t.kind, record.*t.text));
  }
  return STATUS_OK;
}

}  // namespace

// Opens the table variant of the dialog with the record's help topic.
Status GMarvix_ShowTableSummaryDialog(wxWindow* parent, TableSummaryRecord* record) {
  if (record == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GTableInfoDialog dialog(parent, record->helpId);
  return RunSummaryDialog(dialog, record);
}

// Writes only the flagged texts; it stops at the first failure, and the texts already written stay
// written.
Status GMarvix_StoreTableSummary(TableHandle table, LanguageNumber language, const TableSummaryRecord& record) {
  if ((record.changed & GLNGDAT_TITLE) != 0) GLOG_CHECK(GOrbis_SetTableTitle(table, language, record.title));
  if ((record.changed & GLNGDAT_AUTHOR) != 0) GLOG_CHECK(GOrbis_SetTableAuthor(table, language, record.author));
  if ((record.changed & GLNGDAT_CATEGORY) != 0) GLOG_CHECK(GOrbis_SetTableCategory(table, language, record.category));
  if ((record.changed & GLNGDAT_KEYWORDS) != 0) GLOG_CHECK(GOrbis_SetKeywords(table, language, record.keywords));
  if ((record.changed & GLNGDAT_NOTES) != 0) GLOG_CHECK(GOrbis_SetTableNotes(table, language, record.notes));
  return STATUS_OK;
}

Status GMarvix_RunTableSummaryDialog(wxWindow* parent, GViewModel* model) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  LanguageNumber language = 0;
  GLOG_CHECK(model->GetCurrentLanguage(&language));
  TableSummaryRecord record;
  GLOG_CHECK(model->IsReadOnly(&record.readOnly));
  GLOG_CHECK(model->GetTablePath(&record.path));
  // A title cut to 255 characters is accepted; other failures end the command.
  const Status title = GOrbis_GetTableTitle(table, language, &record.title, 255);
  if (title != STATUS_OK && title != ORBIS_TEXT_CUT) return GLOG_TRACE(title);
  GLOG_CHECK(GOrbis_GetTableAuthor(table, language, &record.author));
  GLOG_CHECK(GOrbis_GetTableCategory(table, language, &record.category));
  // The keyword buffer of 32 * 34 = 1088 characters matches the keyword edit's limit.
  GLOG_CHECK(GOrbis_GetKeywords(table, language, &record.keywords, 32 * 34));
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetTableNotesLength(table, language, &length));
  // The length plus one leaves room for the terminator; with no notes the record's notes stay
  // empty.
  if (length > 0) GLOG_CHECK(GOrbis_GetTableNotes(table, language, &record.notes, length + 1));
  record.textLimit = ORBIS_MAX_ID_TEXT_READ;
  const Status st = GMarvix_ShowTableSummaryDialog(parent, &record);
  // Cancel is not a failure of the command.
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);
  GLOG_CHECK(GMarvix_StoreTableSummary(table, language, record));
  return STATUS_OK;
}

namespace {

// Fails when the name belongs to an entry that is not a source field.
Status SourceFieldOf(GBuildDefinition* def, const std::string& name, SourceFieldEntry** out) {
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(def->FindFieldOrFail(name, &index, &kind));
  if (kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(def->GetSourceField(index, out));
  return STATUS_OK;
}

// Passes the open table and the field's texts to the per-language visitor.
struct StoreVisit {
  TableHandle table;
  const GMultiLangText* texts;
};

// Writes all five texts of each language the table has, taking each through the store's fallback;
// it never asks to stop.
Status StoreLanguage(LanguageNumber language, void* user, bool* /*stop*/) {
  const auto* v = static_cast<StoreVisit*>(user);
  std::string text;
  GLOG_CHECK(v->texts->GetTextWithFallback(language, GLNGDAT_TITLE, &text));
  GLOG_CHECK(GOrbis_SetTableTitle(v->table, language, text));
  GLOG_CHECK(v->texts->GetTextWithFallback(language, GLNGDAT_AUTHOR, &text));
  GLOG_CHECK(GOrbis_SetTableAuthor(v->table, language, text));
  GLOG_CHECK(v->texts->GetTextWithFallback(language, GLNGDAT_CATEGORY, &text));
  GLOG_CHECK(GOrbis_SetTableCategory(v->table, language, text));
  GLOG_CHECK(v->texts->GetTextWithFallback(language, GLNGDAT_KEYWORDS, &text));
  GLOG_CHECK(GOrbis_SetKeywords(v->table, language, text));
  GLOG_CHECK(v->texts->GetTextWithFallback(language, GLNGDAT_NOTES, &text));
  GLOG_CHECK(GOrbis_SetTableNotes(v->table, language, text));
  return STATUS_OK;
}

}  // namespace

Status GMarvix_EditDefinitionSummary(wxWindow* parent, GViewModel* model) {
  return GKview_WithBuildDefinition(model, [&](GBuildDefinition* def) -> Status {
    GMultiLangText* store = nullptr;
    GLOG_CHECK(def->GetTextStore(&store));
    if (store == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    // The view's language when the texts hold it, else the texts' language-free row.
    LanguageNumber language = 0;
    GLOG_CHECK(model->GetCurrentLanguage(&language));
    std::int32_t languages = 0;
    GLOG_CHECK(store->GetLanguageCount(&languages));
    bool holds = false;
    if (languages > 0) GLOG_CHECK(store->HasLanguage(language, &holds));
    // Language 0 is also used when the store has no languages at all.
    if (!holds) language = 0;
    TableSummaryRecord record;
    GLOG_CHECK(def->GetFilePath(&record.path));
    GLOG_CHECK(store->GetTextWithFallback(language, GLNGDAT_TITLE, &record.title));
    GLOG_CHECK(store->GetTextWithFallback(language, GLNGDAT_CATEGORY, &record.category));
    GLOG_CHECK(store->GetTextWithFallback(language, GLNGDAT_AUTHOR, &record.author));
    GLOG_CHECK(store->GetTextWithFallback(language, GLNGDAT_KEYWORDS, &record.keywords));
    GLOG_CHECK(store->GetTextWithFallback(language, GLNGDAT_NOTES, &record.notes));
    bool writable = true;
    // Only an extract definition is read-only when its file cannot be written; other definitions
    // can always be edited.
    if (def->GetKind() == GBLDDEF_EXTRACT) GLOG_CHECK(GNfile_IsWritable(record.path, &writable));
    record.readOnly = !writable;
    const Status st = GMarvix_ShowTableSummaryDialog(parent, &record);
    if (st == STATUS_CANCELLED) return STATUS_OK;
    GLOG_CHECK(st);
    GLOG_CHECK(StoreChangedTexts(record, language, store));
    // Nothing is marked modified or saved when no text changed.
    if (record.changed == 0) return STATUS_OK;
    def->SetModified();
    // An extract definition is saved to its own file at once.
    if (def->GetKind() == GBLDDEF_EXTRACT) GLOG_CHECK(GLdqxx_SaveDefinition(record.path, def));
    return STATUS_OK;
  });
}

Status GMarvix_EditViewFieldTexts(wxWindow* parent, GViewModel* model, const std::string& fieldName) {
  return GKview_WithBuildDefinition(model, [&](GBuildDefinition* def) -> Status {
    LanguageNumber language = 0;
    GLOG_CHECK(model->GetCurrentLanguage(&language));
    LanguageNumber interfaceLanguage = 0;
    GLOG_CHECK(GLangm_GetLanguage(&interfaceLanguage));
    GLOG_CHECK(GMarvix_EditExtractFieldTexts(fieldName, language, interfaceLanguage, def, parent));
    return STATUS_OK;
  });
}

Status GMarvix_StoreFieldTextsInDataFile(GBuildDefinition* def, const std::string& fieldName) {
  if (def == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(SourceFieldOf(def, fieldName, &field));
  TableHandle table = ORBIS_NO_TABLE;
  // The field's code file is opened refusing a locked table.
  GLOG_CHECK(GOrbis_OpenTable(field->codeFile, ORBIS_OPEN_REFUSE_LOCKED, &table));
  StoreVisit visit{table, field->texts.get()};
  bool stop = false;
  const Status st = GOrbis_ForEachLanguage(table, &StoreLanguage, &visit, &stop);
  // The table is closed even when the loop failed; the loop's failure is reported before the
  // closing's.
  const Status closed = GOrbis_CloseTable(&table);
  GLOG_CHECK(st);
  GLOG_CHECK(closed);
  return STATUS_OK;
}

Status GMarvix_EditExtractFieldTexts(const std::string& fieldName, LanguageNumber tableLanguage,
                                     LanguageNumber interfaceLanguage, GBuildDefinition* def, wxWindow* parent) {
  if (def == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(SourceFieldOf(def, fieldName, &field));
  GMultiLangText& store = *field->texts;
  bool found = false;
  LanguageNumber language = 0;
  // The field's language comes from the table language and the interface language; without one the
  // command fails.
  GLOG_CHECK(def->ChooseFieldLanguageEx(fieldName, GLNGDAT_DIMENSION_NAME, tableLanguage, interfaceLanguage, &found,
                                        &language));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  TableSummaryRecord record;
  record.path = field->codeFile;
  GLOG_CHECK(store.GetTextWithFallback(language, GLNGDAT_TITLE, &record.title));
  // Category and author are read from the definition in the table language, the other texts from
  // the field's store in the chosen language.
  GLOG_CHECK(def->GetFieldText(fieldName, GLNGDAT_CATEGORY, tableLanguage, &record.category));
  GLOG_CHECK(def->GetFieldText(fieldName, GLNGDAT_AUTHOR, tableLanguage, &record.author));
  GLOG_CHECK(store.GetTextWithFallback(language, GLNGDAT_KEYWORDS, &record.keywords));
  GLOG_CHECK(store.GetTextWithFallback(language, GLNGDAT_NOTES, &record.notes));
  GElementInfoDialog dialog(parent);
  std::string name;
  GLOG_CHECK(store.GetTextWithFallback(language, GLNGDAT_DIMENSION_NAME, &name));
  (void)dialog.SetTextKind8(name);
  bool writable = false;
  GLOG_CHECK(GNfile_IsWritable(field->codeFile, &writable));
  record.readOnly = !writable;
  const Status st = RunSummaryDialog(dialog, &record);
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);

  GLOG_CHECK(StoreChangedTexts(record, language, &store));
  if (record.changed == 0) return STATUS_OK;
  // A definition of another kind is only marked modified.
  if (def->GetKind() != GBLDDEF_EXTRACT) {
    def->SetModified();
    return STATUS_OK;
  }
  std::string path;
  GLOG_CHECK(def->GetFilePath(&path));
  // The field's texts go into its code file's table before the definition itself is saved.
  GLOG_CHECK(GMarvix_StoreFieldTextsInDataFile(def, fieldName));
  GLOG_CHECK(GLdqxx_SaveDefinition(path, def));
  return STATUS_OK;
}
