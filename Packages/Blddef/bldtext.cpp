// The texts of a definition's entries: from a source field's own text store or from its code file.
#include <vector>

#include "Blddef/bldeng.h"
#include "Blddef/blddef.h"
#include "Fnutil/fnkind.h"
#include "Ldqxn/ldqxn.h"
#include "Log/log.h"
#include "memarr.h"

namespace {

// Whether the engine can tell a table's languages: calls that cannot answer 5012 whatever the
// table, so no table needs opening to learn it.
bool EngineKnowsLanguages() {
  // Probing with ORBIS_NO_TABLE works because the engine's call answers STATUS_FAILURE there and
  // the stub answers STATUS_NOT_SUPPORTED, so only the stub makes this false.
  std::vector<LanguageNumber> probe;
  return GBlddef_EngineCalls.getLanguages(ORBIS_NO_TABLE, &probe) != STATUS_NOT_SUPPORTED;
}

// ChooseAmong and OwnLanguage fall back to other languages only when the mode is the
// dimension-name text; the other texts need the exact language.
constexpr std::uint32_t kModeChoose = GLNGDAT_DIMENSION_NAME;
constexpr FileKind kDimensionDefinition = 4;  // .qxn

FileKind KindOf(const std::string& path) {
  FileKind kind = 0;
  bool known = false;
  // A failed lookup or an unknown kind gives 0, so such a path is never taken for a dimension
  // definition file.
  if (GFnutil_FindKindOfPath(path, &kind, &known) != STATUS_OK || !known) return 0;
  return kind;
}

// The language of a code file's texts from its list of languages (a table's or a dimension
// definition file's): its first when it has none or the asked language is 0, the asked one when it
// has it, else with mode 8 the first of the definition's languages it has, else its first.
void ChooseAmong(const std::vector<LanguageNumber>& held, const std::vector<LanguageNumber>& preferred,
                 std::uint32_t mode, LanguageNumber language, bool* found, LanguageNumber* chosen);

// Rejects any text bit outside the six known ones before the field is looked up.
Status CheckBit(std::uint32_t bit) {
  switch (bit) {
    case GLNGDAT_AUTHOR: case GLNGDAT_CATEGORY: case GLNGDAT_KEYWORDS:
    case GLNGDAT_DIMENSION_NAME: case GLNGDAT_NOTES: case GLNGDAT_TITLE:
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

std::vector<LanguageNumber> Languages(const GMultiLangText& store) {
  std::vector<LanguageNumber> out;
  // The bound is inclusive, so both language 0 and GLANG_COUNT are tried; a failing HasLanguage
  // counts as absent, and the result comes out in ascending order.
  for (LanguageNumber l = 0; l <= GLANG_COUNT; ++l) {
    bool has = false;
    if (store.HasLanguage(l, &has) == STATUS_OK && has) out.push_back(l);
  }
  return out;
}

// The first of the list that the store holds, else its fallback language; 6911 without rows.
Status Pick(const GMultiLangText& store, const std::vector<LanguageNumber>& list, LanguageNumber* out) {
  MemArray<LanguageNumber> preferences;
  // The list is copied into a MemArray because GetPreferredLanguage takes one, and any append
  // failure is passed up.
  for (LanguageNumber l : list) GLOG_CHECK(preferences.Append(&l));
  GLOG_CHECK(store.GetPreferredLanguage(&preferences, out));
  return STATUS_OK;
}

bool Contains(const std::vector<LanguageNumber>& list, LanguageNumber l) {
  for (LanguageNumber x : list)
    if (x == l) return true;
  return false;
}

// Example: with held {3,5}, preferred {2,5} and language 7, 7 is not held, so in the
// dimension-name mode chosen becomes 5, and in any other mode found is false. Language 0 gives 3,
// and an empty held list gives 0 with found true.
void ChooseAmong(const std::vector<LanguageNumber>& held, const std::vector<LanguageNumber>& preferred,
                 std::uint32_t mode, LanguageNumber language, bool* found, LanguageNumber* chosen) {
  *found = true;
  const LanguageNumber first = held.empty() ? 0 : held[0];
  if (held.empty() || language == 0) {
    *chosen = first;
    return;
  }
  if (Contains(held, language)) {
    *chosen = language;
    return;
  }
  if (mode != kModeChoose) {
    *found = false;
    return;
  }
  for (LanguageNumber l : preferred) {
    if (Contains(held, l)) {
      *chosen = l;
      return;
    }
  }
  *chosen = first;
}

}  // namespace

Status GBuildDefinition::OwnLanguage(const GMultiLangText& store, std::uint32_t mode, LanguageNumber language,
                                     LanguageNumber fallback, bool consult, bool* found, LanguageNumber* chosen) const {
  const std::vector<LanguageNumber> held = Languages(store);
  *found = true;
  // A store that holds only language 0 answers 0 for every request.
  if (held.size() == 1 && held[0] == 0) {
    *chosen = 0;
    return STATUS_OK;
  }
  // When no language is asked for, the fallback is taken if consult is false and the store holds
  // it; otherwise Pick with an empty list leaves the choice to the store.
  if (language == 0) {
    if (!consult && Contains(held, fallback)) {
      *chosen = fallback;
      return STATUS_OK;
    }
    GLOG_CHECK(Pick(store, {}, chosen));
    return STATUS_OK;
  }
  if (mode == kModeChoose) {
    // Example: with language 7, consult true and definition languages {1,2}, the list is 7,1,2 and
    // the first of these the store holds wins; with consult false the list is 7 followed by the
    // fallback.
    std::vector<LanguageNumber> list{language};
    if (consult && texts_ != nullptr) {
      for (LanguageNumber l : Languages(*texts_)) list.push_back(l);
    } else {
      list.push_back(fallback);
    }
    GLOG_CHECK(Pick(store, list, chosen));
    return STATUS_OK;
  }
  *found = Contains(held, language);
  if (*found) *chosen = language;
  return STATUS_OK;
}

// Sources are tried in order: a .qxn code file's language list, then a dimension table code file
// when the engine can tell languages, then the field's own text store. Entries that are not source
// fields answer language 0.
Status GBuildDefinition::ChooseFieldLanguage(std::string_view name, std::uint32_t mode, LanguageNumber language,
                                             bool* found, LanguageNumber* chosen) const {
  if (found == nullptr || chosen == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(FindFieldOrFail(name, &index, &kind));
  if (kind != GBLDDEF_SOURCE_FIELD) {
    *found = true;
    *chosen = 0;
    return STATUS_OK;
  }
  const SourceFieldEntry& field = *sourceFields_[static_cast<std::size_t>(index)];
  if (field.hasCodeFile && KindOf(field.codeFile) == kDimensionDefinition) {
    std::vector<LanguageNumber> held;
    GLOG_CHECK(GLdqxn_GetLanguages(field.codeFile, &held));
    ChooseAmong(held, texts_ != nullptr ? Languages(*texts_) : std::vector<LanguageNumber>{}, mode, language, found,
                chosen);
    return STATUS_OK;
  }
  if (field.hasCodeFile && EngineKnowsLanguages()) {
    FileKind fileKind = 0;
    bool known = false;
    if (GFnutil_FindKindOfPath(field.codeFile, &fileKind, &known) == STATUS_OK && known &&
        fileKind == FILEKIND_DIMENSION) {
      TableHandle table = ORBIS_NO_TABLE;
      // A failure to open the table is not an error here; the field's own store answers instead.
      if (GOrbis_OpenTable(field.codeFile, ORBIS_OPEN_READ_ONLY, &table) == STATUS_OK) {
        const Status st = GetCodeFileLanguage(table, mode, language, found, chosen);
        const Status closed = GOrbis_CloseTable(&table);
        if (st == STATUS_OK) {
          // A close failure is reported only after a successful choice; STATUS_NOT_SUPPORTED falls
          // through to the own store, and any other error is returned.
          if (closed != STATUS_OK) return GLOG_TRACE(closed);
          return STATUS_OK;
        }
        if (st != STATUS_NOT_SUPPORTED) return GLOG_TRACE(st);
      }
    }
  }
  // Fallback 0 with consult true means that in the dimension-name mode the definition's languages
  // follow the asked one when the definition has a text store.
  GLOG_CHECK(OwnLanguage(*field.texts, mode, language, 0, true, found, chosen));
  return STATUS_OK;
}

Status GBuildDefinition::ChooseFieldLanguageEx(std::string_view name, std::uint32_t mode, LanguageNumber language,
                                               LanguageNumber fallback, bool* found, LanguageNumber* chosen) const {
  if (found == nullptr || chosen == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(FindFieldOrFail(name, &index, &kind));
  if (kind != GBLDDEF_SOURCE_FIELD) {
    *found = true;
    *chosen = 0;
    return STATUS_OK;
  }
  // Only the field's own store is asked, and consult false lets the caller's fallback stand in
  // when no language is asked or when the mode extends the list.
  GLOG_CHECK(OwnLanguage(*sourceFields_[static_cast<std::size_t>(index)]->texts, mode, language, fallback, false,
                         found, chosen));
  return STATUS_OK;
}

// The table's languages through the engine calls; 5012 (not traced) while the engine cannot tell.
Status GBuildDefinition::GetCodeFileLanguage(TableHandle table, std::uint32_t mode, LanguageNumber language,
                                             bool* found, LanguageNumber* chosen) const {
  if (found == nullptr || chosen == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<LanguageNumber> held;
  const Status st = GBlddef_EngineCalls.getLanguages(table, &held);
  // This status bypasses GLOG_CHECK because callers read it as a signal to fall back to the
  // field's own texts.
  if (st == STATUS_NOT_SUPPORTED) return st;
  GLOG_CHECK(st);
  ChooseAmong(held, texts_ != nullptr ? Languages(*texts_) : std::vector<LanguageNumber>{}, mode, language, found,
              chosen);
  return STATUS_OK;
}

// Sets answered only when the code file supplied the text, whether or not the language was found;
// answered false tells GetFieldText to use the field's own store. The text kind also serves as the
// mode, so only the dimension name may fall back to another language.
Status GBuildDefinition::TableText(const SourceFieldEntry& field, std::uint32_t kind, LanguageNumber language,
                                   std::string* out, bool* answered) const {
  *answered = false;
  if (KindOf(field.codeFile) == kDimensionDefinition) {
    std::vector<LanguageNumber> held;
    GLOG_CHECK(GLdqxn_GetLanguages(field.codeFile, &held));
    bool found = false;
    LanguageNumber chosen = 0;
    ChooseAmong(held, texts_ != nullptr ? Languages(*texts_) : std::vector<LanguageNumber>{}, kind, language, &found,
                &chosen);
    out->clear();
    // A .qxn file without the language leaves out empty, yet still counts as answered.
    if (found) GLOG_CHECK(GLdqxn_GetDimensionText(field.codeFile, kind, chosen, out));
    *answered = true;
    return STATUS_OK;
  }
  if (!EngineKnowsLanguages()) return STATUS_OK;
  FileKind fileKind = 0;
  bool known = false;
  if (GFnutil_FindKindOfPath(field.codeFile, &fileKind, &known) != STATUS_OK || !known ||
      fileKind != FILEKIND_DIMENSION)
    return STATUS_OK;
  TableHandle table = ORBIS_NO_TABLE;
  // Unlike in ChooseFieldLanguage, a table that cannot be opened is an error here.
  GLOG_CHECK(GOrbis_OpenTable(field.codeFile, ORBIS_OPEN_READ_ONLY, &table));
  bool found = false;
  LanguageNumber chosen = 0;
  Status st = GetCodeFileLanguage(table, kind, language, &found, &chosen);
  if (st == STATUS_OK && found) {
    switch (kind) {
      // The dimension name comes from dimension 0 and keywords come from the engine directly; the
      // other kinds go through the engine-call table, which may answer STATUS_NOT_SUPPORTED.
      case GLNGDAT_DIMENSION_NAME: st = GOrbis_GetDimensionName(table, 0, chosen, out, 16); break;
      case GLNGDAT_KEYWORDS: st = GOrbis_GetKeywords(table, chosen, out, 1025); break;
      default: st = GBlddef_EngineCalls.getTableText(table, chosen, kind, out); break;
    }
  }
  const Status closed = GOrbis_CloseTable(&table);
  // Not supported leaves answered false so the own store answers, provided the close succeeded; an
  // error from the read takes precedence over a close error.
  if (st == STATUS_NOT_SUPPORTED) return closed == STATUS_OK ? STATUS_OK : GLOG_TRACE(closed);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (closed != STATUS_OK) return GLOG_TRACE(closed);
  // Without a found language no read ran, so out is cleared rather than keeping earlier contents.
  if (!found) out->clear();
  *answered = true;
  return STATUS_OK;
}

// Checks the text bit, finds the field and clears out. entry stays null when the name is not a
// source field, and out then already holds the final answer: the name itself for the
// dimension-name text, or empty for any other text.
Status GBuildDefinition::FieldTextEntry(std::string_view name, std::uint32_t kind, std::string* out,
                                        const SourceFieldEntry** entry) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckBit(kind));
  std::int32_t index = 0;
  EntryKind entryKind = 0;
  GLOG_CHECK(FindFieldOrFail(name, &index, &entryKind));
  *entry = nullptr;
  try {
    out->clear();
    if (entryKind != GBLDDEF_SOURCE_FIELD) {
      if (kind == GLNGDAT_DIMENSION_NAME) *out = name;
      return STATUS_OK;
    }
    *entry = sourceFields_[static_cast<std::size_t>(index)].get();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The code file answers first; the own store, with the definition's languages consulted, answers
// only when the code file gave nothing.
Status GBuildDefinition::GetFieldText(std::string_view name, std::uint32_t kind, LanguageNumber language,
                                      std::string* out) const {
  const SourceFieldEntry* entry = nullptr;
  GLOG_CHECK(FieldTextEntry(name, kind, out, &entry));
  if (entry == nullptr) return STATUS_OK;
  try {
    const SourceFieldEntry& field = *entry;
    if (field.hasCodeFile) {
      bool answered = false;
      GLOG_CHECK(TableText(field, kind, language, out, &answered));
      if (answered) return STATUS_OK;
    }
    bool found = false;
    LanguageNumber chosen = 0;
    GLOG_CHECK(OwnLanguage(*field.texts, kind, language, 0, true, &found, &chosen));
    // When no acceptable language is found, out stays empty from FieldTextEntry.
    if (found) GLOG_CHECK(field.texts->GetTextWithFallback(chosen, kind, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Reads only the field's own store and chooses with the caller's fallback rather than consulting
// the definition's languages.
Status GBuildDefinition::GetFieldCodeText(std::string_view name, std::uint32_t kind, LanguageNumber language,
                                          LanguageNumber fallback, std::string* out) const {
  const SourceFieldEntry* entry = nullptr;
  GLOG_CHECK(FieldTextEntry(name, kind, out, &entry));
  if (entry == nullptr) return STATUS_OK;
  try {
    const SourceFieldEntry& field = *entry;
    bool found = false;
    LanguageNumber chosen = 0;
    GLOG_CHECK(OwnLanguage(*field.texts, kind, language, fallback, false, &found, &chosen));
    if (found) GLOG_CHECK(field.texts->GetTextWithFallback(chosen, kind, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBuildDefinition::GetOwnFieldText(std::string_view name, std::uint32_t kind, LanguageNumber language,
                                         std::string* out) const {
  const SourceFieldEntry* entry = nullptr;
  GLOG_CHECK(FieldTextEntry(name, kind, out, &entry));
  if (entry == nullptr) return STATUS_OK;
  try {
    // No language choice happens here; the asked language goes straight to the store.
    GLOG_CHECK(entry->texts->GetTextWithFallback(language, kind, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
