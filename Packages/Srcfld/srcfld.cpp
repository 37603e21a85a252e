/*
 * Implements the source field cursor over a build definition's source fields, optionally skipping
 * the fields that are not numeric. AttachEx or Attach must come first, since every getter checks
 * Bound before it touches the definition. Reset and Next walk the offered indices through Advance.
 * Select keeps one code file open in Impl::table until another field is selected or the cursor is
 * destroyed, and the code, label and language getters read from that open table. Free functions
 * read an item's code and label from any code file and derive unused field names.
 */
#include "Srcfld/srcfld.h"

#include "Orbis/orbisfmt.h"

#include <new>
#include <vector>

#include "Blddef/bldeng.h"
#include "Langm/fmt.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisview.h"
#include "Str/str.h"

struct GSourceFieldList::Impl {
  // Language of the names and descriptions; fallback is used only by the code-text lookups.
  LanguageNumber language = 0;
  LanguageNumber fallback = 0;
  const GBuildDefinition* definition = nullptr;
  // Index that Next hands out next. Advance keeps it on an offered field, or at the field count
  // when none is left.
  std::int32_t position = 0;
  bool selected = false;
  // Meaningful only while selected is true, and table is open only then; the destructor and Select
  // close it on that flag alone.
  std::int32_t selectedIndex = 0;
  TableHandle table = ORBIS_NO_TABLE;
  bool numericOnly = false;
  std::int32_t textMode = GSRCFLD_OWN_TEXTS;
};

namespace {

// A type whose check fails counts as not numeric, so such a field is skipped by a numeric cursor
// rather than ending the walk.
bool IsNumeric(const SourceFieldEntry& field) {
  bool numeric = false;
  return GDt_IsNumericType(field.dataType, &numeric) == STATUS_OK && numeric;
}

// The label field of dimension 0 for the language: its label field when that is a text field,
// else the first text field tied to the language; 0 for none.
Status LabelField(TableHandle table, LanguageNumber language, std::int32_t* out) {
  *out = 0;
  // The table's own label field is used only when the lookup succeeds, names a field above 0 and
  // that field has type 0x01. Any failure here falls through to the scan below instead of being
  // returned.
  std::int32_t field = 0, type = 0;
  if (GOrbis_GetLabelField(table, 0, language, &field) == STATUS_OK && field > 0 &&
      GOrbis_GetFieldType(table, 0, field, &type) == STATUS_OK && type == 0x01) {
    *out = field;
    return STATUS_OK;
  }
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(table, 0, &count));
  // The scan starts at field 1, so field 0 is never taken as a label. The first field of type 0x01
  // whose language equals the one asked wins. With no match *out stays 0 and the status is still
  // OK, so the caller leaves the label empty.
  for (std::int32_t f = 1; f < count; ++f) {
    LanguageNumber l = 0;
    if (GOrbis_GetFieldType(table, 0, f, &type) != STATUS_OK || type != 0x01) continue;
    if (GOrbis_GetFieldLanguage(table, 0, f, &l) == STATUS_OK && l == language) {
      *out = f;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

}  // namespace

GSourceFieldList::GSourceFieldList(bool numericOnly) {
  // A failed allocation leaves impl_ null. Bound and AttachEx then answer STATUS_FAILURE instead
  // of dereferencing it.
  impl_ = std::unique_ptr<Impl>(new (std::nothrow) Impl);
  if (impl_ == nullptr) {
    (void)GLOG_TRACE(STATUS_NO_MEMORY);
    return;
  }
  impl_->numericOnly = numericOnly;
}

GSourceFieldList::~GSourceFieldList() {
  // Closing errors are dropped because a destructor cannot report them.
  if (impl_ != nullptr && impl_->selected) (void)GOrbis_CloseTable(&impl_->table);
}

Status GSourceFieldList::Bound() const {
  if (impl_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Returned untraced: being unbound is an expected answer, for example in the tests before
  // Attach.
  if (impl_->definition == nullptr) return STATUS_SRCFLD_UNBOUND;
  return STATUS_OK;
}

Status GSourceFieldList::Selected() const {
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  if (!impl_->selected) return GLOG_TRACE(STATUS_SRCFLD_NO_SELECTION);
  return STATUS_OK;
}

Status GSourceFieldList::Field(std::int32_t index, SourceFieldEntry** out) const {
  GLOG_CHECK(impl_->definition->GetSourceField(index, out));
  return STATUS_OK;
}

// out is taken as const void* only so that each string getter can share the null check before its
// own lookup.
Status GSourceFieldList::Listed(std::int32_t index, const void* out, SourceFieldEntry** entry) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  GLOG_CHECK(CheckIndex(index));
  GLOG_CHECK(Field(index, entry));
  return STATUS_OK;
}

Status GSourceFieldList::CheckIndex(std::int32_t index) const {
  bool ok = false;
  GLOG_CHECK(IsSelectable(index, &ok));
  if (!ok) return GLOG_TRACE(STATUS_SRCFLD_BAD_FIELD);
  return STATUS_OK;
}

Status GSourceFieldList::AttachEx(const GBuildDefinition* definition, LanguageNumber language, LanguageNumber fallback,
                                  std::int32_t textMode) {
  if (impl_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // A cursor binds once: a second AttachEx or Attach fails with 7291 and keeps the first
  // definition and languages.
  if (impl_->definition != nullptr) return GLOG_TRACE(STATUS_SRCFLD_BOUND);
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  impl_->definition = definition;
  impl_->language = language;
  impl_->fallback = fallback;
  impl_->textMode = textMode;
  return STATUS_OK;
}

Status GSourceFieldList::Attach(const GBuildDefinition* definition, LanguageNumber language, LanguageNumber fallback) {
  GLOG_CHECK(AttachEx(definition, language, fallback, GSRCFLD_OWN_TEXTS));
  return STATUS_OK;
}

Status GSourceFieldList::Advance(std::int32_t from) {
  std::int32_t p = from;
  const std::int32_t count = impl_->definition->GetSourceFieldCount();
  // An all-fields cursor stops at from itself. A numeric one steps past non-numeric fields. For
  // example, with fields 0 to 3 where only 2 is numeric, Advance(0) sets position 2 and Advance(3)
  // sets 4, the field count.
  while (impl_->numericOnly && p < count) {
    SourceFieldEntry* f = nullptr;
    GLOG_CHECK(Field(p, &f));
    if (IsNumeric(*f)) break;
    ++p;
  }
  impl_->position = p;
  return STATUS_OK;
}

Status GSourceFieldList::Reset() {
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  GLOG_CHECK(Advance(0));
  return STATUS_OK;
}

Status GSourceFieldList::Next(bool* more, std::int32_t* index, std::string* name) {
  if (more == nullptr || index == nullptr || name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  *more = impl_->position < impl_->definition->GetSourceFieldCount();
  if (!*more) return STATUS_OK;
  *index = impl_->position;
  GLOG_CHECK(GetFieldName(*index, name));
  // Moves past the field just handed out, to the next offered one.
  GLOG_CHECK(Advance(impl_->position + 1));
  return STATUS_OK;
}

Status GSourceFieldList::IsSelectable(std::int32_t index, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  *out = false;
  // An index out of range is not an error: *out simply stays false, and CheckIndex turns that into
  // 7293.
  if (index < 0 || index >= impl_->definition->GetSourceFieldCount()) return STATUS_OK;
  SourceFieldEntry* f = nullptr;
  GLOG_CHECK(Field(index, &f));
  *out = !impl_->numericOnly || IsNumeric(*f);
  return STATUS_OK;
}

Status GSourceFieldList::Select(std::int32_t index) {
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  GLOG_CHECK(CheckIndex(index));
  // Skips the close and reopen, so selecting the same index twice opens its file only once.
  if (impl_->selected && impl_->selectedIndex == index) return STATUS_OK;
  if (impl_->selected) {
    // A failed close returns here with selected still true, so the old selection remains.
    GLOG_CHECK(GOrbis_CloseTable(&impl_->table));
    impl_->selected = false;
  }
  SourceFieldEntry* f = nullptr;
  GLOG_CHECK(Field(index, &f));
  // If the open fails, selected is already false, so the cursor is left with no selection.
  GLOG_CHECK(GOrbis_OpenTable(f->codeFile, ORBIS_OPEN_READ_ONLY, &impl_->table));
  impl_->selected = true;
  impl_->selectedIndex = index;
  return STATUS_OK;
}

Status GSourceFieldList::GetSelection(bool* selected, std::int32_t* index) const {
  if (selected == nullptr || index == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Bound();
  if (st != STATUS_OK) return st;
  *selected = impl_->selected;
  *index = impl_->selectedIndex;
  return STATUS_OK;
}

Status GSourceFieldList::GetSelectedTable(TableHandle* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Selected();
  if (st != STATUS_OK) return st;
  *out = impl_->table;
  return STATUS_OK;
}

Status GSourceFieldList::GetSelectedDataKind(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Selected();
  if (st != STATUS_OK) return st;
  GLOG_CHECK(GBlddef_EngineCalls.getExtractKind(impl_->table, out));
  return STATUS_OK;
}

Status GSourceFieldList::GetCodeCount(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Selected();
  if (st != STATUS_OK) return st;
  GLOG_CHECK(GOrbis_GetItemCount(impl_->table, 0, out));
  return STATUS_OK;
}

Status GSourceFieldList::GetLabelLanguage(LanguageNumber* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Selected();
  if (st != STATUS_OK) return st;
  bool found = false;
  // The label language is the code file's language chosen for impl_->language; none fitting gives
  // 5000.
  GLOG_CHECK(impl_->definition->GetCodeFileLanguage(impl_->table, GLNGDAT_DIMENSION_NAME, impl_->language, &found, out));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GSourceFieldList::GetCodeAndLabel(std::int32_t item, std::string* code, std::string* label) const {
  LanguageNumber language = 0;
  GLOG_CHECK(GetLabelLanguage(&language));
  GLOG_CHECK(GSrcfld_GetCodeAndLabel(impl_->table, language, item, code, label));
  return STATUS_OK;
}

namespace {

struct CodeWalk {
  TableHandle table;
  LanguageNumber language;
  const GSrcfldCodeVisitor* visit;
};

Status VisitItem(std::int32_t item, void* user, bool* stop) {
  const auto* walk = static_cast<const CodeWalk*>(user);
  std::string code, label;
  GLOG_CHECK(GSrcfld_GetCodeAndLabel(walk->table, walk->language, item, &code, &label));
  GLOG_CHECK((*walk->visit)(item, code, label, stop));
  return STATUS_OK;
}

}  // namespace

Status GSourceFieldList::ForEachCode(const GSrcfldCodeVisitor& visit, bool* stop) const {
  // An empty std::function counts as a missing visitor.
  if (stop == nullptr || !visit) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Selected();
  if (st != STATUS_OK) return st;
  SourceFieldEntry* f = nullptr;
  GLOG_CHECK(Field(impl_->selectedIndex, &f));
  TableHandle table = ORBIS_NO_TABLE;
  // A second, separate handle on the selected field's code file is opened for the walk and closed
  // below, so impl_->table is never involved in it.
  GLOG_CHECK(GOrbis_OpenTable(f->codeFile, ORBIS_OPEN_READ_ONLY, &table));
  bool found = false;
  LanguageNumber language = 0;
  Status result = impl_->definition->GetCodeFileLanguage(table, GLNGDAT_DIMENSION_NAME, impl_->language, &found,
                                                         &language);
  // A code file without a fitting language fails before any item is visited.
  if (result == STATUS_OK && !found) result = GLOG_TRACE(STATUS_FAILURE);
  if (result == STATUS_OK) {
    CodeWalk walk{table, language, &visit};
    *stop = false;
    // *stop is reset first, so a caller's earlier value cannot cut the walk short. VisitItem
    // passes the same flag on to the visitor.
    result = GOrbis_ForEachItem(table, 0, VisitItem, &walk, stop);
  }
  // The walk's handle is closed whether or not the walk succeeded. A walk failure is reported in
  // preference to a close failure.
  const Status closed = GOrbis_CloseTable(&table);
  if (result != STATUS_OK) return GLOG_TRACE(result);
  GLOG_CHECK(closed);
  return STATUS_OK;
}

Status GSourceFieldList::GetFieldName(std::int32_t index, std::string* out) const {
  SourceFieldEntry* f = nullptr;
  const Status st = Listed(index, out, &f);
  if (st != STATUS_OK) return st;
  // Own-text mode reads the field's code text with the fallback language; every other mode reads
  // the field text in the language alone, without a fallback.
  if (impl_->textMode == GSRCFLD_OWN_TEXTS)
    GLOG_CHECK(impl_->definition->GetFieldCodeText(f->name, GLNGDAT_DIMENSION_NAME, impl_->language, impl_->fallback, out));
  else
    GLOG_CHECK(impl_->definition->GetFieldText(f->name, GLNGDAT_DIMENSION_NAME, impl_->language, out));
  return STATUS_OK;
}

Status GSourceFieldList::GetFieldOwnName(std::int32_t index, std::string* out) const {
  SourceFieldEntry* f = nullptr;
  const Status st = Listed(index, out, &f);
  if (st != STATUS_OK) return st;
  GLOG_CHECK(impl_->definition->GetFieldCodeText(f->name, GLNGDAT_DIMENSION_NAME, impl_->language, impl_->fallback, out));
  return STATUS_OK;
}

Status GSourceFieldList::GetFieldDescription(std::int32_t index, std::string* out) const {
  SourceFieldEntry* f = nullptr;
  const Status st = Listed(index, out, &f);
  if (st != STATUS_OK) return st;
  // A text mode other than the two constants leaves *out exactly as the caller passed it.
  if (impl_->textMode == GSRCFLD_OWN_TEXTS)
    GLOG_CHECK(impl_->definition->GetFieldCodeText(f->name, GLNGDAT_TITLE, impl_->language, impl_->fallback, out));
  else if (impl_->textMode == GSRCFLD_CODE_FILE_TEXTS)
    GLOG_CHECK(impl_->definition->GetFieldText(f->name, GLNGDAT_TITLE, impl_->language, out));
  return STATUS_OK;
}

Status GSourceFieldList::GetStoredFieldName(std::int32_t index, std::string* out) const {
  SourceFieldEntry* f = nullptr;
  const Status st = Listed(index, out, &f);
  if (st != STATUS_OK) return st;
  // The stored name is the entry's name as held in the definition, independent of language or text
  // mode.
  try {
    *out = f->name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

const GBuildDefinition* GSourceFieldList::Definition() const { return impl_->definition; }

Status GSourceFieldList::MakeUniqueFieldName(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = Selected();
  if (st != STATUS_OK) return st;
  // The stem is the field's own text, not its stored name, so the result follows the cursor's
  // language.
  GLOG_CHECK(GetFieldOwnName(impl_->selectedIndex, out));
  GLOG_CHECK(GSrcfld_MakeUniqueName(*impl_->definition, out));
  return STATUS_OK;
}

Status GSrcfld_MakeUniqueName(const GBuildDefinition& definition, std::string* name) {
  if (name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // Keeps at most 13 characters, so the longest form, stem plus "_99", is 16. For example,
    // "Revenu, annuel" gives the stem "Revenu, annue" and then "Revenu, annue_1".
    const std::string stem = name->substr(0, 13);
    for (unsigned n = 1; n <= 99; ++n) {
      std::string candidate;
      GLOG_CHECK(GFmt_Format(&candidate, "%s_%u", stem, n));
      bool taken = false;
      // Stops at the first stored name equal to the candidate, ignoring case; the comparison's own
      // status is ignored.
      for (std::int32_t i = 0; i < definition.GetSourceFieldCount() && !taken; ++i) {
        SourceFieldEntry* f = nullptr;
        GLOG_CHECK(definition.GetSourceField(i, &f));
        (void)GStr_EqualNoCase(f->name, candidate, &taken);
      }
      if (!taken) {
        *name = std::move(candidate);
        return STATUS_OK;
      }
    }
    // Reached only when all 99 numbered forms are taken.
    name->clear();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GSrcfld_GetCodeAndLabel(TableHandle table, LanguageNumber language, std::int32_t item, std::string* code,
                               std::string* label) {
  if (code == nullptr || label == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The code text is capped at ORBIS_CODE_LENGTH characters.
  GLOG_CHECK(GOrbis_GetItemCodeText(table, 0, language, item, code, ORBIS_CODE_LENGTH));
  std::int32_t field = 0;
  GLOG_CHECK(LabelField(table, language, &field));
  // Cleared first, so a table without a label field for the language gives an empty label, not the
  // caller's old text.
  label->clear();
  // A label longer than 255 characters is cut to 255.
  if (field > 0) GLOG_CHECK(GOrbis_GetItemTextField(table, 0, field, item, label, 255));
  return STATUS_OK;
}
