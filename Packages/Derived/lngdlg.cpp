/*
 * Runs the table-languages dialog without a window. GLngdlg_ReadTable fills a GLngCommand with the
 * table's missing mode, its first language and its build-definition flags. GLngdlg_Start prepares
 * a GLngDialogState from these, and GLngdlg_ChooseFirstLanguage and GLngdlg_Ok apply the user's
 * choices through a language editor. GLngdlg_WriteTable then takes the command as its before and
 * the final state as its after. GTableLanguageEditor keeps a per-language flag array beside the
 * view model: Has asks the table itself, while Flag answers from the array.
 */
#include "Derived/lngdlg.h"

#include "Blddef/blddef.h"
#include "Dimf/dimf.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Marvix/marvixdoc.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"

namespace {

constexpr unsigned kNameRoom = 65;  // names of at most 64 characters

// Language numbers run from 1 to GLNGDLG_LANGUAGES, and flags_ is indexed directly by the number,
// so this check guards every index into it.
bool Valid(LanguageNumber language) { return language >= 1 && language <= GLNGDLG_LANGUAGES; }

// Rebuilds the dialog's list from every language GLang_ForEach yields except the first language.
// Each line carries the language's name in the interface language and is selected when the table
// already has that language.
Status FillList(GLngDialogState* s, const GLanguageEditor& editor) {
  s->list.clear();
  bool stop = false;
  return GLang_ForEach([&](LanguageNumber language, bool*) -> Status {
    if (language == s->firstLanguage) return STATUS_OK;
    GLngLine line;
    line.language = language;
    GLOG_CHECK(GLang_GetName(language, s->interfaceLanguage, &line.name, kNameRoom));
    GLOG_CHECK(editor.Has(language, &line.selected));
    s->list.push_back(std::move(line));
    return STATUS_OK;
  }, &stop);
}

// Callback for EditItemFields with the first language as context. A field whose low type byte is a
// code or date kind keeps its language, and every other field is set to the first language.
Status TieToFirstLanguage(GDimField* field, void* context, bool*) {
  std::uint32_t type = 0;
  GLOG_CHECK(field->GetType(&type));
  const std::uint32_t kind = type & 0xFF;
  if (kind == ORBIS_FIELD_CODE || kind == ORBIS_FIELD_DATE) return STATUS_OK;
  GLOG_CHECK(field->SetLanguage(*static_cast<const LanguageNumber*>(context)));
  return STATUS_OK;
}

}  // namespace

// --- The editor ---------------------------------------------------------------------------------

Status GTableLanguageEditor::Load() {
  // Fills flags_ from the view model's languages; a language number outside 1..GLNGDLG_LANGUAGES
  // fails the load.
  bool stop = false;
  return GLang_ForEach([this](LanguageNumber language, bool*) -> Status {
    if (!Valid(language)) return GLOG_TRACE(STATUS_FAILURE);
    bool has = false;
    GLOG_CHECK(vm_.HasLanguage(language, &has));
    flags_[static_cast<std::size_t>(language)] = has;
    return STATUS_OK;
  }, &stop);
}

// The view model changes first, and the flag follows only a successful change.
Status GTableLanguageEditor::Add(LanguageNumber language) {
  if (!Valid(language)) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm_.AddLanguage(language));
  flags_[static_cast<std::size_t>(language)] = true;
  return STATUS_OK;
}

Status GTableLanguageEditor::Remove(LanguageNumber language) {
  if (!Valid(language)) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm_.DeleteLanguage(language));
  flags_[static_cast<std::size_t>(language)] = false;
  return STATUS_OK;
}

// Asks the table itself rather than flags_, so it reflects the table's current languages; FillList
// and GLngdlg_Ok use it.
Status GTableLanguageEditor::Has(LanguageNumber language, bool* out) const {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm_.GetTableHandle(&table));
  GLOG_CHECK(GOrbis_HasLanguage(table, language, out));
  return STATUS_OK;
}

// The cached answer from Load, Add and Remove; false for an out-of-range number instead of
// indexing flags_.
bool GTableLanguageEditor::Flag(LanguageNumber language) const {
  return Valid(language) && flags_[static_cast<std::size_t>(language)];
}

// --- The dialog ---------------------------------------------------------------------------------

Status GLngdlg_Start(GLngDialogState* s, const GLanguageEditor& editor) {
  if (s->mode < 0 || s->mode > 2) return GLOG_TRACE(STATUS_FAILURE);
  // Mode 1 is disabled when the definition is changeable (see modeEnabled), so a mode of 1 becomes
  // 2.
  if (s->mode == 1 && s->definitionChangeable) s->mode = 2;
  // The mode buttons are enabled only for a table without data, and mode 1 also needs a definition
  // that can't change. Read-only is offered only for an extract.
  s->modeEnabled = {s->noData, s->noData && !s->definitionChangeable, s->noData};
  s->readOnlyEnabled = s->extract;
  s->comboLines.clear();
  s->list.clear();
  // With a first language fixed, the combo shows just that language, locked, and the list offers
  // the others. Without one, the combo lists every language to choose from and the list stays
  // disabled.
  if (s->firstLanguage != 0) {
    std::string name;
    GLOG_CHECK(GLang_GetName(s->firstLanguage, s->interfaceLanguage, &name, kNameRoom));
    s->comboLines.push_back(name);
    s->comboEnabled = false;
    s->listEnabled = true;
    GLOG_CHECK(FillList(s, editor));
  } else {
    s->comboEnabled = true;
    s->listEnabled = false;
    bool stop = false;
    GLOG_CHECK(GLang_ForEach([s](LanguageNumber language, bool*) -> Status {
      std::string name;
      GLOG_CHECK(GLang_GetName(language, s->interfaceLanguage, &name, kNameRoom));
      s->comboLines.push_back(std::move(name));
      return STATUS_OK;
    }, &stop));
  }
  return STATUS_OK;
}

Status GLngdlg_ChooseFirstLanguage(GLngDialogState* s, GLanguageEditor& editor, const std::string& name,
                                   bool* chosen) {
  *chosen = false;
  // The first language is chosen once; a call when one is already set fails.
  if (s->firstLanguage != 0) return GLOG_TRACE(STATUS_FAILURE);
  int answer = GLANGM_ANSWER_CANCEL;
  // The first question asks whether to tie fields to the new language, and cancel leaves
  // everything unchanged. A confirmation naming the language follows; any answer but OK also
  // changes nothing, though fieldsAnswer is already stored by then.
  GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO_CANCEL, &answer, GLNGDLG_TEXT_TIE_FIELDS));
  if (answer == GLANGM_ANSWER_CANCEL) return STATUS_OK;
  s->fieldsAnswer = answer == GLANGM_ANSWER_YES;
  GLOG_CHECK(GLangm_Question(GLANGM_ASK_OK_CANCEL, &answer, GLNGDLG_TEXT_CONFIRM_FIRST, name));
  if (answer != GLANGM_ANSWER_OK) return STATUS_OK;
  LanguageNumber language = 0;
  GLOG_CHECK(GLang_FromName(name.c_str(), s->interfaceLanguage, &language));
  // The state takes the language and switches from combo to list only after AddFirst succeeds.
  GLOG_CHECK(editor.AddFirst(language));
  s->firstLanguage = language;
  s->comboEnabled = false;
  s->listEnabled = true;
  GLOG_CHECK(FillList(s, editor));
  *chosen = true;
  return STATUS_OK;
}

Status GLngdlg_Ok(GLngDialogState* s, GLanguageEditor& editor, std::int32_t checkedMode, bool readOnly,
                  const std::vector<bool>& selected, bool* close) {
  *close = false;
  // A checkedMode of -1 keeps the stored mode, and selected must match the list line for line.
  if (selected.size() != s->list.size() || checkedMode < -1 || checkedMode > 2) return GLOG_TRACE(STATUS_FAILURE);
  if (checkedMode >= 0) s->mode = checkedMode;
  s->readOnly = readOnly;
  // Presence is read before any change, so the question and the changes below compare against the
  // same starting state.
  std::vector<bool> has(s->list.size());
  for (std::size_t i = 0; i < s->list.size(); ++i) {
    bool h = false;
    GLOG_CHECK(editor.Has(s->list[i].language, &h));
    has[i] = h;
  }
  // One question covers all removals and is asked at the first line to be removed. Any answer but
  // yes returns with close false, leaving the dialog open, though mode and readOnly are already
  // stored.
  for (std::size_t i = 0; i < s->list.size(); ++i) {
    if (!selected[i] && has[i]) {
      int answer = GLANGM_ANSWER_NO;
      GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer, GLNGDLG_TEXT_REMOVE));
      if (answer != GLANGM_ANSWER_YES) return STATUS_OK;
      break;
    }
  }
  // A line is added or removed only when its choice differs from the table. An error stops the
  // loop partway, with earlier lines already changed.
  for (std::size_t i = 0; i < s->list.size(); ++i) {
    if (selected[i] && !has[i]) GLOG_CHECK(editor.Add(s->list[i].language));
    if (!selected[i] && has[i]) GLOG_CHECK(editor.Remove(s->list[i].language));
    s->list[i].selected = selected[i];
  }
  *close = true;
  return STATUS_OK;
}

// --- The command --------------------------------------------------------------------------------

Status GLngdlg_ReadTable(GViewModel& vm, bool temporary, GLngCommand* out) {
  GLngCommand c;
  c.temporary = temporary;
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  GLOG_CHECK(vm.HasNoData(&c.noData));
  GLOG_CHECK(vm.HasBuildDefinition(&c.hasDefinition));
  // Definition flags are read only when the table has a definition; otherwise extract and readOnly
  // keep their values from a default GLngCommand.
  if (c.hasDefinition) {
    GBuildDefinition* definition = nullptr;
    GLOG_CHECK(vm.GetBuildDefinition(&definition));
    c.extract = definition->GetKind() == GBLDDEF_EXTRACT;
    // An extract definition has its read-only flag cleared before the flag is read.
    if (c.extract) definition->SetReadOnly(false);
    c.readOnly = definition->GetReadOnly();
    GLOG_CHECK(vm.ReleaseBuildDefinition(&definition));
  }
  GLOG_CHECK(GOrbis_GetMissingMode(table, &c.enabled, &c.secondFlag));
  // Example: enabled 1 with second 0 gives mode 1. A second flag without the first has no mode and
  // fails.
  if (c.enabled == 0 && c.secondFlag == 0) c.mode = 0;
  else if (c.enabled != 0 && c.secondFlag == 0) c.mode = 1;
  else if (c.enabled != 0 && c.secondFlag != 0) c.mode = 2;
  else return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_GetFirstLanguage(table, &c.firstLanguage));
  *out = c;
  return STATUS_OK;
}

Status GLngdlg_WriteTable(GViewModel& vm, const GLngCommand& before, const GLngDialogState& after,
                          const GTableLanguageEditor& editor) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  // The missing mode starts as read, and only a table without data takes the dialog's mode,
  // matching when the mode buttons were enabled.
  std::int32_t enabled = before.enabled, second = before.secondFlag;
  if (before.noData) {
    switch (after.mode) {
      case 0: enabled = 0; second = 0; break;
      case 1: enabled = 1; second = 0; break;
      case 2: enabled = 1; second = 1; break;
      default: return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  // With a definition, read-only and the missing mode go to the definition instead of the table.
  if (before.hasDefinition) {
    GBuildDefinition* definition = nullptr;
    GLOG_CHECK(vm.GetBuildDefinition(&definition));
    Status st = STATUS_OK;
    definition->SetReadOnly(after.readOnly);
    st = definition->SetMissingMode(enabled, second);
    // For an extract, each language flagged in the editor that the text store lacks is added, with
    // the author setting written when it is non-empty. st keeps the first failure and ends the
    // loop.
    if (st == STATUS_OK && definition->GetKind() == GBLDDEF_EXTRACT) {
      GMultiLangText* store = nullptr;
      std::string author;
      st = definition->GetTextStore(&store);
      if (st == STATUS_OK) st = GMarvixDoc::ReadAuthorSetting(&author);
      for (LanguageNumber language = 1; st == STATUS_OK && language <= GLNGDLG_LANGUAGES; ++language) {
        if (!editor.Flag(language)) continue;
        bool has = false;
        st = store->HasLanguage(language, &has);
        if (st != STATUS_OK || has) continue;
        st = store->AddLanguage(language);
        if (st == STATUS_OK && !author.empty()) st = store->SetText(language, 1, author);  // bit 1: the author
      }
      if (st == STATUS_OK) definition->SetModified();
    }
    // The definition is released even after a failure, and the earlier failure is reported ahead
    // of the release's.
    const Status released = vm.ReleaseBuildDefinition(&definition);
    GLOG_CHECK(st);
    GLOG_CHECK(released);
  } else if (enabled != before.enabled || second != before.secondFlag) {
    GLOG_CHECK(GOrbis_SetMissingMode(table, enabled, second));
  }
  // This runs only after a yes to tying fields and with a first language set, and it walks every
  // dimension's item fields through TieToFirstLanguage.
  if (after.fieldsAnswer && after.firstLanguage != 0) {
    std::int32_t count = 0;
    GLOG_CHECK(vm.GetDimensionCount(&count));
    LanguageNumber language = after.firstLanguage;
    for (std::int32_t d = 0; d < count; ++d) {
      bool stop = false;
      GLOG_CHECK(vm.EditItemFields(d, TieToFirstLanguage, &language, &stop, true, true, true));
    }
  }
  return STATUS_OK;
}
