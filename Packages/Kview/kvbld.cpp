// The view's build definition (owned, lent out, loaded, used to fill dimensions and to start over
// with a new table) and the refilling of a dimension from a dimension file or a dimension
// definition file.
//
// Refilling keeps the dimension as it was until its new contents are complete: a dimension file
// is opened (and so checked) before anything changes, a dimension definition file is read into a
// dimension of a scratch table first, and the engine's dimension copy replaces the dimension in one
// step that puts everything back when it fails.
#include <cstdio>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Jdate/jdate.h"
#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Ldcsv/ldcsv.h"
#include "Ldqxn/ldqxn.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbiscopy.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"

namespace {

// Keeps one build definition per view, lends it out by counting loans, and uses it to fill and
// check the table's dimensions. Loading replaces the definition only while no loan is out, then
// gives the table the definition's languages. ReplaceTable takes the definition out of its slot,
// empties its dimension fields, series and user fields, and rebuilds the view on a new table with
// the same languages. Refilling goes through CopyDimensionFrom, which adds the source's missing
// languages and removes them again when the copy fails, then RefreshAfterImport brings the
// language count, current language and layout up to date. The GViewModel methods check impl_ and
// forward.
constexpr std::uint32_t kUsedAsDimension = 1;
// The kUsed values are bits of the flags given to IsSourceFieldUsed and can be combined; for
// example 5 asks for weight use and dimension use together.
constexpr std::uint32_t kUsedAsWeight = 4;
constexpr std::uint32_t kUsedThroughSeries = 8;
constexpr std::uint32_t kUsedAsSeries = 16;
// Room for a path, passed as the size limit when a table or map path is read.
constexpr std::int32_t kPathRoom = 260;
// File kinds that ImportDimensionItems accepts besides FILEKIND_DIMENSION; both are read through a
// scratch table.
constexpr FileKind kKindDimensionDefinition = 4;
constexpr FileKind kKindCodeFile = 10;
// Texts of a dimension carried over to the scratch table when a code file, which names only items,
// refills the dimension.
constexpr std::uint32_t kKeptDimensionTexts = GLNGDAT_DIMENSION_NAME | GLNGDAT_NOTES | GLNGDAT_TITLE;

// The languages of a text store, in its order.
Status TextLanguages(GMultiLangText* texts, std::vector<LanguageNumber>* out) {
  // Visitor that appends each language it is given, so the vector keeps the store's own order; it
  // never sets the stop flag.
  struct Collect : Callback<LanguageNumber> {
    std::vector<LanguageNumber>* out;
    explicit Collect(std::vector<LanguageNumber>* o) : out(o) {}
    Status Visit(LanguageNumber* language, bool*) override {
      out->push_back(*language);
      return STATUS_OK;
    }
  } collect(out);
  bool stop = false;
  GLOG_CHECK(texts->ForEachLanguage(&collect, &stop));
  return STATUS_OK;
}

// The languages of the definition's texts (language 0, the texts of a one-language file, is none).
Status DefinitionLanguages(const GBuildDefinition& definition, std::vector<LanguageNumber>* out) {
  GMultiLangText* texts = nullptr;
  GLOG_CHECK(definition.GetTextStore(&texts));
  GLOG_CHECK(TextLanguages(texts, out));
  // Language 0 may appear anywhere in the list; erase removes every copy of it and keeps the rest
  // in order.
  std::erase(*out, LanguageNumber{0});
  return STATUS_OK;
}

// The name of the source or user-defined field an entry names; 5000 for another kind.
Status EntryFieldName(const GBuildDefinition& definition, std::int32_t index, EntryKind kind, std::string* out) {
  if (kind == GBLDDEF_SOURCE_FIELD) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition.GetSourceField(index, &field));
    *out = field->name;
    return STATUS_OK;
  }
  if (kind == GBLDDEF_USER_FIELD) {
    UserFieldEntry* field = nullptr;
    GLOG_CHECK(definition.GetUserField(index, &field));
    *out = field->name;
    return STATUS_OK;
  }
  // Series, recodes and any other kinds have no field name here, so the call fails.
  return GLOG_TRACE(STATUS_FAILURE);
}

// The entry of a name the definition must know: 6051 (with its text) otherwise.
Status FindKnown(const GBuildDefinition& definition, std::string_view name, std::int32_t* index, EntryKind* kind) {
  bool found = false;
  GLOG_CHECK(definition.FindField(name, index, kind, &found));
  if (!found) {
    (void)GLangm_SetErrorText(TextId{STATUS_BLDDEF_NO_SUCH_NAME}, STATUS_BLDDEF_NO_SUCH_NAME, std::string(name));
    return GLOG_TRACE(STATUS_BLDDEF_NO_SUCH_NAME);
  }
  return STATUS_OK;
}

// The source or user field a series member stands for.
Status SeriesMemberField(const GBuildDefinition& definition, const SeriesMember& member, std::string* out) {
  std::int32_t index = 0;
  EntryKind kind = 0;
  // A member's field name may be a user field as well as a source field, so it is looked up first
  // to learn which list of entries holds it.
  GLOG_CHECK(FindKnown(definition, member.fieldName, &index, &kind));
  GLOG_CHECK(EntryFieldName(definition, index, kind, out));
  return STATUS_OK;
}

// The folder of a path ("." without one).
std::string FolderOf(const std::string& path) {
  // Examples: "/data/t.tab" gives "/data", "/t.tab" gives "/" rather than an empty folder, and
  // "t.tab" gives ".".
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Deleter of the definition's unique_ptr, so every owner, including the copy ReplaceTable keeps
// aside, destroys it with plain delete.
void KvDefinitionDelete::operator()(GBuildDefinition* definition) const { delete definition; }

void GViewModelImpl::SetDefinition(std::unique_ptr<GBuildDefinition, KvDefinitionDelete> made) {
  definition = std::move(made);
  // The view state holds its own raw pointer to the definition; it is set here on every change,
  // including to null, so the two stay in step.
  if (state) state->buildDefinition = definition.get();
}

Status GViewModelImpl::AddTableLanguages(const std::vector<LanguageNumber>& languages) {
  // Only languages the table lacks are added, so repeats in the list or languages already present
  // are harmless.
  for (LanguageNumber language : languages) {
    bool has = false;
    GLOG_CHECK(GOrbis_HasLanguage(table, language, &has));
    if (!has) GLOG_CHECK(GOrbis_AddLanguage(table, language));
  }
  return STATUS_OK;
}

Status GViewModelImpl::LoadBuildDefinition(const std::string& path) {
  GLOG_CHECK(RequireState());
  // A borrower still holds the present definition.
  if (definitionLoans > 0) return GLOG_TRACE(STATUS_FAILURE);
  std::unique_ptr<GBuildDefinition, KvDefinitionDelete> made;
  try {
    made.reset(new GBuildDefinition);
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  // The old definition is dropped before loading, so when the load below fails the view is left
  // with no definition rather than the old one.
  SetDefinition(nullptr);
  GLOG_CHECK(GLdqxx_LoadDefinition(path, made.get()));
  // The definition is pointed at the view's table before it is installed.
  made->SetOutputTable(table);
  SetDefinition(std::move(made));
  GLOG_CHECK(GOrbis_SetMissingMode(table, 1, 1));
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(DefinitionLanguages(*definition, &languages));
  GLOG_CHECK(AddTableLanguages(languages));
  std::vector<LanguageNumber> tableLanguages;
  GLOG_CHECK(KvEngine_GetLanguages(table, &tableLanguages));
  // The count is taken from the table after the additions, so it includes languages the table
  // already had as well as the definition's.
  languageCount = static_cast<std::int32_t>(tableLanguages.size());
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbisu_GetFirstLanguage(table, &first));
  // A first language of 0 is passed over, leaving the current language unchanged.
  if (first != 0) GLOG_CHECK(SetLanguage(first));
  return STATUS_OK;
}

Status GViewModelImpl::IsSourceFieldUsed(std::string_view name, std::uint32_t flags, bool* used,
                                         bool* throughSeries) const {
  // Both outputs are reset before the definition is checked, so they read false on any failure
  // from here on.
  if (used == nullptr || throughSeries == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *used = false;
  *throughSeries = false;
  if (!definition) return GLOG_TRACE(KVIEW_NO_DEFINITION);
  const GBuildDefinition& def = *definition;
  std::int32_t index = 0;
  EntryKind kind = 0;
  // The name must be known to the definition or the call fails; its kind is needed later for the
  // kUsedAsSeries test.
  GLOG_CHECK(FindKnown(def, name, &index, &kind));
  // Weight use: true when the definition's weight field is the source field with exactly this
  // name.
  if ((flags & kUsedAsWeight) != 0) {
    std::int32_t weight = 0;
    bool found = false;
    GLOG_CHECK(def.GetWeightField(&weight, &found));
    if (found) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(def.GetSourceField(weight, &field));
      if (field->name == name) *used = true;
    }
  }
  // Without a dimension or series flag the dimension scan has nothing to look for.
  if ((flags & (kUsedAsDimension | kUsedThroughSeries | kUsedAsSeries)) == 0) return STATUS_OK;
  // The scan stops at the first dimension that shows a use; dimensions with no field, or whose
  // field the definition does not know, are passed over.
  for (std::int32_t d = 0; d < dimensionCount && !*used; ++d) {
    std::string dimensionField;
    bool has = false;
    GLOG_CHECK(def.GetDimensionField(d, &dimensionField, &has));
    if (!has) continue;
    std::int32_t dimensionIndex = 0;
    EntryKind dimensionKind = 0;
    bool found = false;
    GLOG_CHECK(def.FindField(dimensionField, &dimensionIndex, &dimensionKind, &found));
    if (!found) continue;
    // Direct use: the dimension is built from the field named.
    if ((flags & kUsedAsDimension) != 0 && dimensionField == name) {
      *used = true;
      break;
    }
    // Use through a series: the dimension is built from a series one of whose non-count members
    // stands for the field named; only this case sets throughSeries.
    if ((flags & kUsedThroughSeries) != 0 && dimensionKind == GBLDDEF_SERIES) {
      SeriesEntry* series = nullptr;
      GLOG_CHECK(def.GetSeries(dimensionIndex, &series));
      for (const SeriesMember& member : series->members) {
        // Count members stand for no field and are skipped.
        if (member.dataType == GDT_COUNTS) continue;
        std::string memberField;
        GLOG_CHECK(SeriesMemberField(def, member, &memberField));
        if (memberField == name) {
          *used = true;
          *throughSeries = true;
          break;
        }
      }
      if (*used) break;
    }
    // The name is itself a series and counts as used when any of its non-count members is some
    // dimension's field. The nested call asks only for kUsedAsDimension, so it never recurses
    // further. This test runs only while the current dimension is built from a plain source or
    // user field.
    if ((flags & kUsedAsSeries) != 0 && kind == GBLDDEF_SERIES &&
        (dimensionKind == GBLDDEF_SOURCE_FIELD || dimensionKind == GBLDDEF_USER_FIELD)) {
      SeriesEntry* series = nullptr;
      GLOG_CHECK(def.GetSeries(index, &series));
      for (const SeriesMember& member : series->members) {
        if (member.dataType == GDT_COUNTS) continue;
        std::string memberField;
        GLOG_CHECK(SeriesMemberField(def, member, &memberField));
        bool memberUsed = false;
        bool ignored = false;
        GLOG_CHECK(IsSourceFieldUsed(memberField, kUsedAsDimension, &memberUsed, &ignored));
        if (memberUsed) {
          *used = true;
          break;
        }
      }
    }
  }
  return STATUS_OK;
}

Status GViewModelImpl::AddItemsFromDefinitionField(std::int32_t d, std::string_view seriesName) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  if (!definition) return GLOG_TRACE(KVIEW_NO_DEFINITION);
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(definition->FindField(seriesName, &index, &kind, &found));
  // Only a series can give items; a missing name or another kind fails before the table changes.
  if (!found || kind != GBLDDEF_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  SeriesEntry* series = nullptr;
  GLOG_CHECK(definition->GetSeries(index, &series));
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  // On a time-series dimension members are dates in the series' date format, parsed in English; on
  // any other dimension they are item codes.
  const bool dated = type == ORBIS_DIM_TIME_SERIES;
  std::int32_t periodicity = 0;
  if (dated) GLOG_CHECK(GOrbis_GetPeriodicity(table, &periodicity));
  bool datesAdded = false;
  std::vector<std::pair<SeriesMember*, JulianDay>> dates;
  for (SeriesMember& member : series->members) {
    bool expression = false;
    GLOG_CHECK(GBlddef_ContainsBrace(member.text, &expression));
    // Members holding a brace are expressions, not items; they get no item and their item field is
    // left as it was.
    if (expression) continue;
    std::int32_t item = -1;
    bool exists = false;
    if (dated) {
      JulianDay day = 0;
      GLOG_CHECK(GJdate_ParseDate(periodicity, member.text, series->dateFormat, GLANG_ENGLISH, &day));
      GLOG_CHECK(GOrbis_FindItemByDate(table, d, day, &item, &exists));
      if (!exists) {
        GLOG_CHECK(GOrbis_AddDateItem(table, d, day, &item));
        datesAdded = true;
      }
      // Each dated member is remembered with its day, whether found or added, because the sort
      // below may renumber any item.
      dates.emplace_back(&member, day);
    } else {
      GLOG_CHECK(GOrbis_FindItemByCode(table, d, member.text, &item, &exists));
      if (!exists) {
        GLOG_CHECK(AddItem(d, member.text, &item));
        // Adding an item also makes this the current dimension when the view had none.
        if (currentDimension < 0) GLOG_CHECK(SetCurrentDimension(d));
      }
    }
    member.item = item;
  }
  // When no date was added the order is unchanged and the layout is not re-read here; added codes
  // went through AddItem.
  if (!datesAdded) return STATUS_OK;
  // Date order; the sort may move the items themselves, so the members look their items up again.
  GLOG_CHECK(GOrbisu_SortTimeSeriesItems(table));
  for (auto& [member, day] : dates) {
    bool exists = false;
    GLOG_CHECK(GOrbis_FindItemByDate(table, d, day, &member->item, &exists));
  }
  // The layout is re-read once, after the sort, so it sees the final order.
  GLOG_CHECK(ReadDimensionLayout(d));
  return STATUS_OK;
}

Status GViewModelImpl::ReplaceTable(const std::string& path, bool deleteOld) {
  GLOG_CHECK(RequireState());
  // Only an extract definition can start over on a new table.
  if (!definition || definition->GetKind() != GBLDDEF_EXTRACT) return GLOG_TRACE(STATUS_FAILURE);
  // The definition leaves the slot while the view starts over, and comes back whatever happens
  // (a borrower may still hold it).
  std::unique_ptr<GBuildDefinition, KvDefinitionDelete> kept = std::move(definition);
  // restore puts back both the definition and the loan count taken here; it runs on success and on
  // the failure path.
  const std::int32_t loans = definitionLoans;
  GViewModelImpl* self = this;
  auto restore = [&]() {
    self->SetDefinition(std::move(kept));
    self->definitionLoans = loans;
  };
  Status st = STATUS_OK;
  // Each step runs only while all before it succeeded; st keeps the first failure. The definition
  // loses its dimension fields, series and user fields before the view itself changes.
  for (std::int32_t d = 0; d < dimensionCount && st == STATUS_OK; ++d) st = kept->ClearDimensionField(d);
  if (st == STATUS_OK) st = kept->ClearSeries();
  if (st == STATUS_OK) st = kept->ClearUserFields();
  std::vector<LanguageNumber> languages;
  // Languages are read from the definition before the old table goes, so the new table gets the
  // same ones.
  if (st == STATUS_OK) st = DefinitionLanguages(*kept, &languages);
  // Close, Init and AttachTable all run with the definition out of its slot, so they see the view
  // as having none.
  if (st == STATUS_OK) st = Close();
  TableHandle old = table;
  if (st == STATUS_OK && old != ORBIS_NO_TABLE)
    st = deleteOld ? GOrbis_CloseAndDeleteTable(&old) : GOrbis_CloseTable(&old);
  TableHandle made = ORBIS_NO_TABLE;
  if (st == STATUS_OK) {
    // The handle is cleared only once the old table closed, so the view does not keep a closed
    // handle.
    table = ORBIS_NO_TABLE;
    st = GOrbis_CreateTable(path, &made, ORBIS_FORMAT_LONG);
  }
  if (st == STATUS_OK) st = GOrbis_SetMissingMode(made, 1, 1);
  for (LanguageNumber language : languages) {
    if (st == STATUS_OK) st = GOrbis_AddLanguage(made, language);
  }
  if (st == STATUS_OK) st = Init();
  LanguageNumber first = 0;
  if (st == STATUS_OK) st = GOrbisu_GetFirstLanguage(made, &first);
  // The new table is attached in its first language.
  if (st == STATUS_OK) st = AttachTable(made, first);
  // On failure the definition returns with its fields already cleared; steps already done, such as
  // closing the old table, are not undone.
  if (st != STATUS_OK) {
    restore();
    return GLOG_TRACE(st);
  }
  // On success the definition counts as unmodified and writes to the new table.
  kept->ClearModified();
  kept->SetOutputTable(made);
  restore();
  return STATUS_OK;
}

Status GViewModelImpl::FindDefinitionDimensions(std::string_view name, std::vector<std::int32_t>* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  // No definition or no dimensions gives an empty list, not a failure.
  if (!definition || dimensionCount == 0) return STATUS_OK;
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(definition->FindFieldOrFail(name, &index, &kind));
  std::vector<std::string> names;
  // A source field may have a dimension-name text in each language of its text store, and each is
  // a candidate; a source field without texts gives none.
  if (kind == GBLDDEF_SOURCE_FIELD) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition->GetSourceField(index, &field));
    std::vector<LanguageNumber> languages;
    if (field->texts != nullptr) GLOG_CHECK(TextLanguages(field->texts.get(), &languages));
    for (LanguageNumber language : languages) {
      std::string text;
      GLOG_CHECK(definition->GetFieldText(field->name, GLNGDAT_DIMENSION_NAME, language, &text));
      names.push_back(std::move(text));
    }
  } else if (kind == GBLDDEF_USER_FIELD || kind == GBLDDEF_SERIES) {
    std::string text;
    if (kind == GBLDDEF_USER_FIELD) {
      GLOG_CHECK(EntryFieldName(*definition, index, kind, &text));
    } else {
      SeriesEntry* series = nullptr;
      GLOG_CHECK(definition->GetSeries(index, &series));
      text = series->name;
    }
    names.push_back(std::move(text));
  } else if (kind == GBLDDEF_RECODE) {
    // A recode is looked for under the name given.
    names.emplace_back(name);
  } else {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  // Each candidate is matched against dimension names in any of the table's languages; a dimension
  // matched by several candidates is listed once per match.
  for (const std::string& text : names) {
    bool found = false;
    std::int32_t d = -1;
    GLOG_CHECK(GOrbis_FindDimensionInAnyLanguage(table, text, &found, &d));
    if (found) out->push_back(d);
  }
  return STATUS_OK;
}

Status GViewModelImpl::AddTotalItem(std::int32_t d) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  GLOG_CHECK(GOrbisu_AddTotalItem(table, d));
  // The layout is re-read so the view includes the new item.
  GLOG_CHECK(ReadDimensionLayout(d));
  return STATUS_OK;
}

// --- Refilling a dimension ------------------------------------------------------------------------

Status GViewModelImpl::RefreshAfterImport(std::int32_t d) {
  // Every step runs even after a failure; first keeps the earliest failure, which is the one
  // returned.
  Status first = STATUS_OK;
  std::vector<LanguageNumber> languages;
  Status st = KvEngine_GetLanguages(table, &languages);
  if (st == STATUS_OK) languageCount = static_cast<std::int32_t>(languages.size());
  if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
  // A view with no current language (0) takes the table's first one, which the import may just
  // have added.
  if (currentLanguage == 0 && !languages.empty()) {
    st = SetLanguage(languages.front());
    if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
  }
  st = ReadDimensionLayout(d);
  if (st != STATUS_OK && first == STATUS_OK) first = GLOG_TRACE(st);
  return first;
}

// The source's first dimension replaces dimension d (the source's languages are added first; when
// the copy fails the languages added for it go again).
Status GViewModelImpl::CopyDimensionFrom(std::int32_t d, TableHandle source) {
  std::vector<LanguageNumber> wanted;
  GLOG_CHECK(KvEngine_GetLanguages(source, &wanted));
  // Only languages this call adds are recorded, so a failure removes those and leaves the table's
  // earlier languages in place.
  std::vector<LanguageNumber> added;
  Status st = STATUS_OK;
  for (LanguageNumber language : wanted) {
    bool has = false;
    st = GOrbis_HasLanguage(table, language, &has);
    if (st == STATUS_OK && !has) {
      st = GOrbis_AddLanguage(table, language);
      if (st == STATUS_OK) added.push_back(language);
    }
    if (st != STATUS_OK) break;
  }
  if (st == STATUS_OK) st = GOrbis_CopyDimension(source, 0, table, d, 0);
  if (st != STATUS_OK) {
    // Added languages are removed in reverse order of adding; failures here are ignored so the
    // copy's own error is returned.
    for (auto it = added.rbegin(); it != added.rend(); ++it) (void)GOrbis_DeleteLanguage(table, *it);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GViewModelImpl::CopyDimensionFromTable(std::int32_t d, const std::string& path) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  TableHandle source = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &source));
  Status st = CopyDimensionFrom(d, source);
  if (st == STATUS_OK) st = RefreshAfterImport(d);
  std::int32_t type = 0;
  if (st == STATUS_OK) st = GOrbis_GetDimensionType(table, d, &type);
  // A geographic dimension takes the map file path and link field of the source's dimension 0 when
  // the source has linked or embedded maps; hasMap is then worked out again.
  if (st == STATUS_OK && type == ORBIS_DIM_GEOGRAPHIC) {
    bool linked = false;
    bool embedded = false;
    st = GOrbis_HasMaps(source, &linked, &embedded);
    if (st == STATUS_OK && (linked || embedded)) {
      std::string mapPath;
      std::int32_t field = 0;
      st = GOrbis_GetMapFilePath(source, 0, &mapPath, kPathRoom + 1);
      if (st == STATUS_OK) st = GOrbis_GetMapLinkField(source, 0, &field);
      if (st == STATUS_OK) st = GOrbis_SetMapFilePath(table, d, mapPath);
      if (st == STATUS_OK) st = GOrbis_SetMapLinkField(table, d, field);
    }
    if (st == STATUS_OK) st = DetectMap(&hasMap);
  }
  // The source is closed on every path once it opened; a close failure is reported only when
  // nothing failed before.
  const Status closed = GOrbis_CloseTable(&source);
  if (st == STATUS_OK) st = closed;
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

Status GViewModelImpl::ImportDimensionItems(std::int32_t d, const std::string& path) {
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  FileKind kind = 0;
  GLOG_CHECK(GFnutil_GetKindOfPath(path, &kind));
  // Other kinds cannot be imported. Nothing has changed yet.
  if (kind != FILEKIND_DIMENSION && kind != kKindDimensionDefinition && kind != kKindCodeFile)
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  bool noData = false;
  GLOG_CHECK(GOrbis_HasNoData(table, &noData));
  // Items are replaced only while the table holds no data; a table with data fails before anything
  // changes.
  if (!noData) return GLOG_TRACE(ORBIS_HAS_DATA);
  if (kind == FILEKIND_DIMENSION) {
    GLOG_CHECK(CopyDimensionFromTable(d, path));
    return STATUS_OK;
  }
  // A dimension definition file or a code file is read into a scratch table beside the view's
  // table, in a dimension shaped like the one it replaces, and copied over from there. A code
  // file names only items, so the dimension keeps its names, notes and descriptions.
  std::string tablePath;
  GLOG_CHECK(KvEngine_GetTablePath(table, &tablePath));
  std::string scratchPath;
  // The scratch table is placed in the folder of the view's table.
  GLOG_CHECK(GFnutil_MakeTempPathIn(&scratchPath, FolderOf(tablePath), FILEKIND_TEMPORARY));
  (void)std::remove(scratchPath.c_str());
  TableHandle scratch = ORBIS_NO_TABLE;
  Status st = GOrbis_CreateTableWithoutData(scratchPath, &scratch, ORBIS_FORMAT_LONG);
  std::vector<LanguageNumber> languages;
  // The scratch table gets the view's languages and dimension d's header, so the copy back meets a
  // dimension of the same shape.
  if (st == STATUS_OK) st = KvEngine_GetLanguages(table, &languages);
  for (LanguageNumber language : languages) {
    if (st == STATUS_OK) st = GOrbis_AddLanguage(scratch, language);
  }
  if (st == STATUS_OK) st = GOrbisu_CopyDimensionHeader(scratch, 0, table, d);
  bool units = false;
  if (kind == kKindCodeFile) {
    GMultiLangText kept;
    if (st == STATUS_OK) st = GOrbisu_GetDimensionSummary(table, d, kKeptDimensionTexts, &kept);
    if (st == STATUS_OK) st = GOrbisu_SetDimensionSummary(scratch, 0, kKeptDimensionTexts, kept);
    if (st == STATUS_OK) st = GLdcsv_LoadCodeFile(scratch, 0, path);
  } else if (st == STATUS_OK) {
    // A dimension definition file is read into scratch dimension 0 using the view's first
    // language, or 0 when the table has none.
    st = GLdqxn_ReadDimensionDefinition(scratch, 0, path, &units, languages.empty() ? 0 : languages.front(), true);
  }
  if (st == STATUS_OK) st = CopyDimensionFrom(d, scratch);
  // The scratch table is closed and its file deleted whether or not the import worked; when it was
  // never created only the path is removed.
  if (scratch != ORBIS_NO_TABLE) {
    (void)GOrbis_CloseAndDeleteTable(&scratch);
  } else {
    (void)std::remove(scratchPath.c_str());
  }
  // RefreshAfterImport runs only after a successful copy.
  if (st == STATUS_OK) st = RefreshAfterImport(d);
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

// --- Facade ------------------------------------------------------------------------------------------

Status GViewModel::GetBuildDefinition(GBuildDefinition** out) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GBuildDefinition* definition = impl_->definition.get();
  if (definition == nullptr) return GLOG_TRACE(KVIEW_NO_DEFINITION);
  // Each call lends the definition: the count rises by one and must be matched by
  // ReleaseBuildDefinition before LoadBuildDefinition can run again.
  ++impl_->definitionLoans;
  *out = definition;
  // The output table path and table state flag are refreshed on every loan; the path stays empty
  // while the view's table is not open.
  definition->outputTablePath.clear();
  if (GOrbis_IsHandleOpen(impl_->table)) {
    const Status st = GOrbis_GetTablePath(impl_->table, &definition->outputTablePath, kPathRoom);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  definition->tableStateFlag = impl_->tableStateFlag;
  return STATUS_OK;
}

Status GViewModel::HasBuildDefinition(bool* out) const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = impl_->definition != nullptr;
  return STATUS_OK;
}

Status GViewModel::ReleaseBuildDefinition(GBuildDefinition** definition) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A release with no loan outstanding fails and leaves the count as it is.
  if (impl_->definitionLoans <= 0) return GLOG_TRACE(KVIEW_NOT_LENT);
  --impl_->definitionLoans;
  *definition = nullptr;
  return STATUS_OK;
}

Status GViewModel::LoadBuildDefinition(const std::string& path) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->LoadBuildDefinition(path));
  return STATUS_OK;
}

Status GViewModel::IsSourceFieldUsed(std::string_view name, std::uint32_t flags, bool* used, bool* throughSeries) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->IsSourceFieldUsed(name, flags, used, throughSeries));
  return STATUS_OK;
}

Status GViewModel::AddItemsFromDefinitionField(std::int32_t dimension, std::string_view series) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->AddItemsFromDefinitionField(dimension, series));
  return STATUS_OK;
}

Status GViewModel::ReplaceTable(const std::string& path, bool deleteOld) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->ReplaceTable(path, deleteOld));
  // After a successful replace the view state's owner is set to this facade.
  impl_->state->owner = this;
  return STATUS_OK;
}

Status GViewModel::FindDefinitionDimensions(std::string_view name, std::vector<std::int32_t>* out) const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->FindDefinitionDimensions(name, out));
  return STATUS_OK;
}

Status GViewModel::RedefineDimension(std::int32_t dimension, std::string_view name, std::string_view description,
                                     std::int32_t type, std::int32_t flags, std::int32_t periodicity) {
  if (!impl_ || !impl_->state) return GLOG_TRACE(STATUS_FAILURE);
  // The dimension is cleared first; then, for an extract definition, the series it was built from
  // is deleted from the definition, and only after that is the dimension defined anew.
  GLOG_CHECK(impl_->ClearDimension(dimension));
  GBuildDefinition* definition = impl_->definition.get();
  if (definition != nullptr && definition->GetKind() == GBLDDEF_EXTRACT) {
    // The series the dimension was built from goes with its items.
    std::string field;
    bool has = false;
    GLOG_CHECK(definition->GetDimensionField(dimension, &field, &has));
    // A dimension with no field, an empty one, or one built from a plain field leaves the
    // definition as it is.
    if (has && !field.empty()) {
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(definition->FindField(field, &index, &kind, &found));
      if (found && kind == GBLDDEF_SERIES) GLOG_CHECK(definition->DeleteField(index, kind));
    }
  }
  GLOG_CHECK(impl_->DefineDimension(dimension, name, description, type, flags, periodicity));
  return STATUS_OK;
}

Status GViewModel::AddTotalItem(std::int32_t dimension) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->AddTotalItem(dimension));
  return STATUS_OK;
}

Status GViewModel::ImportDimensionItems(std::int32_t dimension, const std::string& path) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->ImportDimensionItems(dimension, path));
  return STATUS_OK;
}
