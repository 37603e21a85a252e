/*
 * Fills and applies the edit record behind the dialogs that add a dimension to a table view or
 * change an existing one. GDimdef_StartNew or GDimdef_StartProperties build a DimensionEditRecord
 * from the view, and GDimdef_ReadBuildLinks adds the build definition's code file and fields.
 * GMarvix_ImportDimensionDefinition can refill the record from a code file, a definition file or a
 * dimension table. GMarvix_ApplyNewDimension or GMarvix_ApplyDimensionProperties then write the
 * record into the view, its table and, when there is one, its build definition. Refusals made
 * through Refuse fill the optional GDimdefMessage and return status 2 untraced.
 */
#include "Items/dimdef.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>
#include <filesystem>

#include "Blddef/blddef.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Kview/kvlend.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Posix/profile.h"
#include "Shellutil/qxutils.h"

namespace {

constexpr FileKind kKindDefinition = 4;  // .qxn
constexpr FileKind kKindCodeFile = 10;   // .csv
// The only periodicities GDimdef_SetType keeps for a time-series dimension; any other value
// becomes 1.
constexpr std::array<std::int32_t, 6> kPeriodicities = {1, 2, 4, 12, 52, 365};
// ImportCodeFile reads at most this many bytes, keeps only the first kMaxHeaderNames header names
// and refuses any name after Code longer than kFieldNameLimit.
constexpr std::size_t kHeaderBytes = 32767;
constexpr std::size_t kMaxHeaderNames = 32;
constexpr std::size_t kFieldNameLimit = 16;

// The message is marked as an error, not a warning; the returned 2 lets ImportDimensionFile tell a
// refusal from a failure it traces.
Status Refuse(GDimdefMessage* message, TextId id, const std::string& argument) {
  if (message != nullptr) {
    message->id = id;
    message->argument = argument;
    message->warning = false;
  }
  return 2;
}

// Runs step on the view's build definition, lent for the step and given back; without a
// definition the step does not run.
template <class Step>
Status WithBuildDefinition(GViewModel& vm, Step&& step) {
  bool has = false;
  GLOG_CHECK(vm.HasBuildDefinition(&has));
  // A view without a build definition counts as success, so callers need not test for one before
  // running a step.
  if (!has) return STATUS_OK;
  return GKview_WithBuildDefinition(&vm, [&](GBuildDefinition* definition) { return step(*definition); });
}

bool SamePath(const std::string& a, const std::string& b) {
  // Compares character by character after tolower, with the unsigned char cast keeping negative
  // char values out of tolower; strings of different length never match, so no path normalisation
  // is done here.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The fields of dimension d of a table for the language: every user field of that language or of
// none goes to all; the same, not hidden, to the label list (the code field included).
Status ReadTableFields(TableHandle table, std::int32_t d, LanguageNumber language, std::vector<std::string>* all,
                       std::vector<std::string>* labels) {
  // Both lists are emptied first, so nothing the caller held before survives.
  all->clear();
  labels->clear();
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(table, d, &count));
  for (std::int32_t f = 0; f < count; ++f) {
    std::string name;
    LanguageNumber fieldLanguage = 0;
    GLOG_CHECK(GOrbis_GetFieldName(table, d, f, &name, 64));
    GLOG_CHECK(GOrbis_GetFieldLanguage(table, d, f, &fieldLanguage));
    // A field of language 0 belongs to every language; a field of another language is left out of
    // both lists.
    if (fieldLanguage != 0 && fieldLanguage != language) continue;
    all->push_back(name);
    labels->push_back(name);
  }
  return STATUS_OK;
}

// Names of a header line: commas separate, double quotes group (and are dropped).
std::vector<std::string> SplitHeader(const std::string& line) {
  // A quote toggles grouping, so the line Code,"Name, long",X gives the three names Code, Name,
  // long (one name) and X.
  std::vector<std::string> names;
  std::string current;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  names.push_back(current);
  // An empty line gives no names rather than one empty name; a line of just a comma still gives
  // two empty names.
  if (names.size() == 1 && names.front().empty()) names.clear();
  return names;
}

Status ImportCodeFile(const std::string& path, DimensionEditRecord* r, GDimdefMessage* message) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return Refuse(message, GDIMDEF_TEXT_CANNOT_OPEN, path);
  std::string text(kHeaderBytes, '\0');
  // The string shrinks to the bytes fread returned, so an empty file gives empty text and then the
  // no-code-column refusal.
  text.resize(std::fread(text.data(), 1, kHeaderBytes, f));
  std::fclose(f);
  // The header ends at the first CR or LF; with neither, find_first_of gives npos and substr takes
  // all the text read.
  const std::string header = text.substr(0, text.find_first_of("\r\n"));
  std::vector<std::string> names = SplitHeader(header);
  if (names.size() > kMaxHeaderNames) names.resize(kMaxHeaderNames);
  // The first column must be exactly Code, case included; only the names after it are checked for
  // length.
  if (names.empty() || names.front() != "Code") return Refuse(message, GDIMDEF_TEXT_NO_CODE_COLUMN, path);
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (names[i].size() > kFieldNameLimit) return Refuse(message, GDIMDEF_TEXT_FIELD_TOO_LONG, names[i]);
  }
  std::string base;
  GLOG_CHECK(GFnutil_GetBaseName(path, &base));
  std::string file;
  GLOG_CHECK(GFnutil_GetFileName(base, &file));
  // The description and name both come from the file name, each cut to its own limit.
  r->description = file.substr(0, static_cast<std::size_t>(GDIMDEF_DESCRIPTION_LIMIT));
  r->name = file.substr(0, static_cast<std::size_t>(GDIMDEF_NAME_LIMIT));
  // Every header name, Code included, goes to both field lists; type, periodicity and new codes
  // start at 0 and Code is the default label.
  r->allFields = names;
  r->labelFields = names;
  r->type = 0;
  r->periodicity = 0;
  r->newCodes = 0;
  r->defaultLabel = "Code";
  return STATUS_OK;
}

Status ImportDefinitionFile(const std::string& path, DimensionEditRecord* r, GDimdefMessage* message) {
  // Reads a key of the Options section in the record's language, falling back to def; the read's
  // status is ignored.
  auto option = [&](const char* key, const char* def) {
    std::string value;
    (void)GMarvix_GetLanguageProfileString("Options", key, def, &value, path, r->language);
    return value;
  };
  // Edits go to a copy written back only at the end, so a refusal or failure leaves the record as
  // it was.
  DimensionEditRecord next = *r;
  const std::string name = option("Name", "");
  if (!name.empty()) {
    if (name.size() > static_cast<std::size_t>(GDIMDEF_NAME_LIMIT))
      return Refuse(message, GDIMDEF_TEXT_NAME_TOO_LONG, path);
    next.name = name;
  }
  std::string label = option("Label", "");
  if (!label.empty()) {
    if (label.size() > static_cast<std::size_t>(GDIMDEF_DESCRIPTION_LIMIT)) {
      label.resize(static_cast<std::size_t>(GDIMDEF_DESCRIPTION_LIMIT));
      // A label too long is cut and reported as a warning naming the dimension, and the import
      // goes on.
      if (message != nullptr) *message = GDimdefMessage{GDIMDEF_TEXT_LABEL_TOO_LONG, next.name, true};
    }
    next.description = label;
  }
  int newCodes = 0;
  int type = 0;
  // A file without these keys parses the words Add and Normal.
  GLOG_CHECK(GMarvix_ParseNewCodesWord(option("NewCodes", "Add"), &newCodes));
  GLOG_CHECK(GMarvix_ParseDimensionTypeWord(option("Type", "Normal"), &type));
  next.newCodes = newCodes;
  next.type = type;
  next.periodicity = 0;
  // Only type 2, the time-series type, reads a periodicity; every other type gets 0.
  if (type == 2) {
    int periodicity = 0;
    GLOG_CHECK(GMarvix_ParsePeriodicityWord(option("Periodicity", ""), &periodicity));
    next.periodicity = periodicity;
  }
  // The first entry stands for the code field: Timeseries,Code for a time series, Code,Code
  // otherwise.
  std::vector<std::string> entries{type == 2 ? "Timeseries,Code" : "Code,Code"};
  // Field1, Field2 and on are read in order until the first empty or missing one, so a gap ends
  // the list: with no Field2, Field3 is not read.
  for (int n = 1;; ++n) {
    const std::string key = "Field" + std::to_string(n);
    std::string value = GPosix_GetPrivateProfileString("ExtraFields", key.c_str(), "", 256, path);
    if (value.empty()) break;
    entries.push_back(value);
  }
  next.allFields.clear();
  next.labelFields.clear();
  for (const std::string& entry : entries) {
    std::vector<std::string> parts = SplitHeader(entry);
    // Parts past the fifth are dropped; an entry of fewer than two parts fails the whole import.
    if (parts.size() > 5) parts.resize(5);
    if (parts.size() < 2) return GLOG_TRACE(STATUS_FAILURE);
    next.allFields.push_back(parts[0]);
    bool other = false;
    // The fifth part is a language code; the field leaves the label list only when the record has
    // a language and the code names a different one, and it always goes to allFields.
    if (next.language != 0 && parts.size() == 5 && !parts[4].empty()) {
      LanguageNumber language = 0;
      GLOG_CHECK(GLang_FromCode(parts[4], &language));
      other = language != next.language;
    }
    if (!other) next.labelFields.push_back(parts[0]);
  }
  next.defaultLabel = option("DefaultLabel", "Code");
  *r = next;
  return STATUS_OK;
}

Status ImportDimensionFile(const std::string& path, DimensionEditRecord* r, GDimdefMessage* message) {
  TableHandle source = ORBIS_NO_TABLE;
  // Each later step runs only while st is OK, so the table opened here is closed on every path
  // before returning.
  GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &source));
  Status st = STATUS_OK;
  DimensionEditRecord next = *r;
  std::int32_t type = 0;
  st = GOrbis_GetDimensionType(source, 0, &type);
  // The last place: for a new dimension the current count, for an existing one count minus 1; with
  // 3 dimensions that is 3 or 2, and a time-series source may only go there.
  const std::int32_t last = r->isNew ? r->dimensionCount : r->dimensionCount - 1;
  if (st == STATUS_OK && type == 2 && r->position != last) {
    st = Refuse(message, GDIMDEF_TEXT_TIME_SERIES_LAST, "");
  }
  LanguageNumber language = r->language;
  if (st == STATUS_OK) {
    bool has = false;
    st = GOrbis_HasLanguage(source, language, &has);
    // A table without the record's language falls back to its first language, or to 0 when it has
    // none.
    if (st == STATUS_OK && !has) {
      language = 0;
      std::int32_t count = 0;
      st = GOrbis_GetLanguageCount(source, &count);
      if (st == STATUS_OK && count > 0) st = GOrbis_GetFirstLanguage(source, &language);
    }
  }
  std::string name, description, labelName;
  std::int32_t flags = 0, periodicity = 0;
  if (st == STATUS_OK) st = GOrbis_GetDimensionName(source, 0, language, &name, 16);
  if (st == STATUS_OK) st = GOrbis_GetDimensionDescription(source, 0, language, &description, 50);
  if (st == STATUS_OK) st = GOrbis_GetDimensionFlags(source, 0, &flags);
  if (st == STATUS_OK && type == 2) st = GOrbis_GetTimeSeriesPeriodicity(source, &periodicity);
  std::int32_t labelField = 0;
  // A table without a label field is not an error: labelName stays empty and the record's default
  // label is kept.
  if (st == STATUS_OK && GOrbis_GetLabelField(source, 0, language, &labelField) == STATUS_OK)
    (void)GOrbis_GetFieldName(source, 0, labelField, &labelName, 64);
  // The field lists are read in the record's language, not in the fallback language used for the
  // texts.
  if (st == STATUS_OK) st = ReadTableFields(source, 0, r->language, &next.allFields, &next.labelFields);
  (void)GOrbis_CloseTable(&source);
  // A refusal status of 2 is passed on untraced; any other failure is traced.
  if (st != STATUS_OK) return st == 2 ? st : GLOG_TRACE(st);
  // Empty texts keep the record's own; type, periodicity and new codes are always taken from the
  // table, new codes from the dimension flags.
  if (!name.empty()) next.name = name;
  if (!description.empty()) next.description = description;
  if (!labelName.empty()) next.defaultLabel = labelName;
  next.periodicity = periodicity;
  next.type = type;
  next.newCodes = flags;
  *r = next;
  return STATUS_OK;
}

// The build definition of a properties run: the code file that gave the items, the source field
// (a series adds its members as items, which the view then reads again) and the code field.
Status ApplyBuildLinks(GViewModel& vm, TableHandle table, const DimensionEditRecord& r, bool newItems) {
  const std::int32_t d = r.position;
  GLOG_CHECK(vm.SaveAsTableView());
  bool seriesItems = false;
  // The first lend sets the link path only when items were imported, fails when the source field
  // is not in the definition, and adds a series source's members to the table as items.
  GLOG_CHECK(WithBuildDefinition(vm, [&](GBuildDefinition& definition) {
    if (newItems) GLOG_CHECK(definition.SetDimensionLinkPath(d, r.codeFile));
    if (r.sourceField.empty()) return STATUS_OK;
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(definition.FindField(r.sourceField, &index, &kind, &found));
    if (!found) return GLOG_TRACE(STATUS_FAILURE);
    if (kind == GBLDDEF_SERIES) {
      GLOG_CHECK(definition.AddSeriesItems(r.sourceField, table, d));
      seriesItems = true;
    }
    return STATUS_OK;
  }));
  // The layout is read again between the two lends, only when a series added items.
  if (seriesItems) GLOG_CHECK(GMarvix_RereadTableLayout(vm));
  // The second lend ties the dimension to the source and code fields and marks the definition
  // changed, only when a source field is named.
  return WithBuildDefinition(vm, [&](GBuildDefinition& definition) {
    if (r.sourceField.empty()) return STATUS_OK;
    GLOG_CHECK(definition.SetDimensionField(d, r.sourceField));
    GLOG_CHECK(definition.SetLookupField(d, r.codeField));
    definition.SetModified();
    return STATUS_OK;
  });
}

}  // namespace

Status GDimdef_StartNew(const GViewModel& vm, LanguageNumber interfaceLanguage, DimensionEditRecord* out,
                        bool* askPosition) {
  if (out == nullptr || askPosition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  DimensionEditRecord r;
  r.language = interfaceLanguage;
  r.isNew = true;
  GLOG_CHECK(vm.GetDimensionCount(&r.dimensionCount));
  // The position is asked only when the table has more than one dimension, or one that is not a
  // time series: with none, or only a time series, position 0 is used.
  bool single = r.dimensionCount == 0;
  if (r.dimensionCount == 1) {
    std::int32_t type = 0;
    GLOG_CHECK(vm.GetDimensionType(0, &type));
    single = type == 2;
  }
  r.position = 0;
  *askPosition = !single;
  // A new dimension starts with only the Code field, in both lists and as default label.
  r.labelFields = {"Code"};
  r.allFields = {"Code"};
  r.defaultLabel = "Code";
  r.title = GDIMDEF_TEXT_ADD_TITLE;
  *out = std::move(r);
  return STATUS_OK;
}

// The two lists run in parallel by dimension index, the second telling whether each dimension is
// of type 2.
Status GDimdef_PositionChoices(const GViewModel& vm, std::vector<std::string>* names, std::vector<bool>* timeSeries) {
  if (names == nullptr || timeSeries == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  names->clear();
  timeSeries->clear();
  std::int32_t count = 0;
  GLOG_CHECK(vm.GetDimensionCount(&count));
  for (std::int32_t d = 0; d < count; ++d) {
    std::string name;
    std::int32_t type = 0;
    GLOG_CHECK(vm.GetDimensionName(d, &name));
    GLOG_CHECK(vm.GetDimensionType(d, &type));
    names->push_back(name);
    timeSeries->push_back(type == 2);
  }
  return STATUS_OK;
}

std::int32_t GDimdef_InsertPosition(std::int32_t selected, bool after, bool selectedIsTimeSeries) {
  // Selecting dimension 2 with after gives 3; if dimension 2 is a time series, after still gives
  // 2, so the new dimension goes before it.
  return selected + ((after && !selectedIsTimeSeries) ? 1 : 0);
}

Status GDimdef_StartProperties(const GViewModel& vm, std::int32_t d, DimensionEditRecord* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  DimensionEditRecord r;
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  GLOG_CHECK(vm.GetCurrentLanguage(&r.language));
  GLOG_CHECK(vm.GetDimensionCount(&r.dimensionCount));
  r.position = d;
  r.isNew = false;
  bool hasSeries = false;
  GLOG_CHECK(vm.HasTimeSeriesDimension(&hasSeries));
  // The periodicity is read only when the view has a time-series dimension.
  if (hasSeries) GLOG_CHECK(GOrbis_GetTimeSeriesPeriodicity(table, &r.periodicity));
  GLOG_CHECK(vm.GetDimensionType(d, &r.type));
  // newCodes holds the dimension flags, which GMarvix_ApplyDimensionProperties writes back
  // unchanged in meaning.
  GLOG_CHECK(GOrbis_GetDimensionFlags(table, d, &r.newCodes));
  GLOG_CHECK(vm.GetLabelFieldNameIn(d, r.language, &r.defaultLabel));
  GLOG_CHECK(ReadTableFields(table, d, r.language, &r.allFields, &r.labelFields));
  GLOG_CHECK(GOrbis_GetDimensionName(table, d, r.language, &r.name, 16));
  GLOG_CHECK(GOrbis_GetDimensionDescription(table, d, r.language, &r.description, 50));
  r.title = GDIMDEF_TEXT_PROPERTIES_TITLE;
  *out = std::move(r);
  return STATUS_OK;
}

Status GDimdef_ReadBuildLinks(GViewModel& vm, DimensionEditRecord* r) {
  if (r == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // All three links are cleared first, so a view without a definition leaves them empty.
  r->codeFile.clear();
  r->sourceField.clear();
  r->codeField.clear();
  return WithBuildDefinition(vm, [&](GBuildDefinition& definition) {
    r->codeFile = definition.GetDimensionLink(r->position).path;
    bool has = false;
    GLOG_CHECK(definition.GetDimensionField(r->position, &r->sourceField, &has));
    // A dimension without a source field clears the name even if the call wrote one.
    if (!has) r->sourceField.clear();
    r->codeField = definition.GetLookupFieldName(r->position);
    return STATUS_OK;
  });
}

Status GDimdef_NameTaken(const GViewModel& vm, const DimensionEditRecord& r, bool* taken) {
  if (taken == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *taken = false;
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  bool any = false;
  GLOG_CHECK(GOrbis_HasDimensionName(table, r.name, &any));
  // For a new dimension any match means taken; for an existing one only a match on another
  // dimension does, so keeping its own name passes.
  if (!any || r.isNew) {
    *taken = any;
    return STATUS_OK;
  }
  std::int32_t languages = 0;
  std::int32_t other = -1;
  GLOG_CHECK(vm.GetLanguageCount(&languages));
  // With under two languages the name is looked up in the record's language, and a failed lookup
  // is cleared from the log and counts as not found.
  if (languages < 2) {
    if (GOrbis_FindDimensionByName(table, r.name, r.language, &other) != STATUS_OK) {
      (void)GLog_Clear();
      other = -1;
    }
  } else {
    bool found = false;
    GLOG_CHECK(GOrbis_FindDimensionInAnyLanguage(table, r.name, &found, &other));
    if (!found) other = -1;
  }
  *taken = other != -1 && other != r.position;
  return STATUS_OK;
}

Status GMarvix_RereadTableLayout(GViewModel& vm) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  ViewState* vs = nullptr;
  GLOG_CHECK(vm.GetViewState(&vs));
  // The re-read starts the view's map bookkeeping afresh; the open maps keep theirs.
  const auto mapBlocks = vs->mapBlocks;
  const auto mapWindows = vs->mapWindows;
  void* const mapMenu = vs->mapMenu;
  const Status read = vm.ReadTableLayout(table);
  // The saved values are put back before the read's status is checked, so a failed read restores
  // them too.
  vs->mapBlocks = mapBlocks;
  vs->mapWindows = mapWindows;
  vs->mapMenu = mapMenu;
  GLOG_CHECK(read);
  std::int32_t count = 0;
  GLOG_CHECK(vm.GetDimensionCount(&count));
  Status last = STATUS_OK;
  // Every dimension's display is reset even after a failure; the status returned is that of the
  // last dimension that failed.
  for (std::int32_t d = 0; d < count; ++d) {
    const Status st = vm.ResetDimensionDisplay(d);
    if (st != STATUS_OK) last = GLOG_TRACE(st);
  }
  return last;
}

void GDimdef_SetType(DimensionEditRecord* r, std::int32_t type) {
  // A null record or a type outside 0 to 2 changes nothing.
  if (r == nullptr || type < 0 || type > 2) return;
  r->type = type;
  // Switching to type 2 with periodicity 0 gives 1, while 12 is kept; other types leave the
  // periodicity as it was.
  if (type == 2 && std::find(kPeriodicities.begin(), kPeriodicities.end(), r->periodicity) == kPeriodicities.end())
    r->periodicity = 1;
}

Status GMarvix_ImportDimensionDefinition(const std::string& path, DimensionEditRecord* r, GDimdefFixed* fixed,
                                         GDimdefMessage* message) {
  if (r == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Outputs are reset first and codeFile cleared, so every early return leaves them at their
  // defaults.
  if (fixed != nullptr) *fixed = GDimdefFixed{};
  if (message != nullptr) *message = GDimdefMessage{};
  r->codeFile.clear();
  // An empty path, an unknown or other file kind, or a path that is not an existing regular file
  // imports nothing and still returns success.
  if (path.empty()) return STATUS_OK;
  FileKind kind = 0;
  if (GFnutil_GetKindOfPath(path, &kind) != STATUS_OK) return STATUS_OK;
  if (kind != FILEKIND_DIMENSION && kind != kKindDefinition && kind != kKindCodeFile) return STATUS_OK;
  std::error_code error;
  std::filesystem::path full(path);
  // The error_code overloads report a bad path through error instead of throwing; the path is made
  // absolute from the current directory and normalised lexically.
  if (full.is_relative()) full = std::filesystem::absolute(full, error);
  if (error || !std::filesystem::is_regular_file(full, error)) return STATUS_OK;
  const std::string absolute = full.lexically_normal().string();
  Status st = STATUS_OK;
  if (kind == kKindCodeFile) {
    st = ImportCodeFile(absolute, r, message);
  } else if (kind == kKindDefinition) {
    st = ImportDefinitionFile(absolute, r, message);
  } else {
    st = ImportDimensionFile(absolute, r, message);
  }
  // On failure codeFile stays empty, so a later apply imports no items.
  if (st != STATUS_OK) return st;
  r->codeFile = absolute;
  if (fixed != nullptr) {
    fixed->any = true;
    // fixed->name is set for definition and dimension files but not for a code file.
    fixed->name = kind != kKindCodeFile;
  }
  return STATUS_OK;
}

bool GDimdef_CanAccept(const DimensionEditRecord& r) { return !r.name.empty(); }

Status GMarvix_ApplyNewDimension(GViewModel& vm, DimensionEditRecord* r, GDimdefMessage* message) {
  if (r == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (message != nullptr) *message = GDimdefMessage{};
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  bool taken = false;
  GLOG_CHECK(GDimdef_NameTaken(vm, *r, &taken));
  // The name is checked before anything changes, so a refusal leaves the table untouched.
  if (taken) return Refuse(message, GDIMDEF_TEXT_NAME_TAKEN, r->name);
  const std::int32_t p = r->position;
  GLOG_CHECK(vm.InsertDimension(p, r->name, r->description, r->type, r->newCodes, r->periodicity));
  // The lists first: the items read next fill them.
  GLOG_CHECK(vm.ResetDimensionDisplay(p));
  GLOG_CHECK(vm.AllocateItemLists(p));
  std::int32_t count = 0;
  // The count is read after the insert, so it includes the new dimension.
  GLOG_CHECK(vm.GetDimensionCount(&count));
  // The definition's ties follow the dimensions the insert moved up.
  GLOG_CHECK(WithBuildDefinition(vm, [&](GBuildDefinition& definition) {
    return GKutil_MoveDimensionFields(&definition, p, count);
  }));
  if (!r->codeFile.empty()) {
    const Status st = vm.ImportDimensionItems(p, r->codeFile);
    if (st != STATUS_OK) {
      // The items could not be read: the new dimension goes again, the table is as it was.
      (void)GLOG_TRACE(st);
      (void)GKutil_DeleteFieldDimension(&vm, p);
      return Refuse(message, GDIMDEF_TEXT_ITEMS_FAILED, r->codeFile);
    }
    // A code file names only items: the record's texts stay the dimension's.
    if (!r->description.empty()) GLOG_CHECK(GOrbis_SetDimensionDescription(table, p, r->language, r->description));
  }
  // A table for the builder: the code file is the dimension's, and a dimension named like a
  // definition field is fed by it.
  GLOG_CHECK(WithBuildDefinition(vm, [&](GBuildDefinition& definition) {
    // The link path is written even when codeFile is empty.
    GLOG_CHECK(definition.SetDimensionLinkPath(p, r->codeFile));
    GLOG_CHECK(GKutil_MapDimensionsToFields(table, &definition));
    definition.SetModified();
    return STATUS_OK;
  }));
  // A time series gets its periodicity in both the table and the view.
  if (r->type == 2) {
    GLOG_CHECK(GOrbis_SetPeriodicity(table, r->periodicity));
    GLOG_CHECK(vm.SetTimeSeriesPeriodicity(r->periodicity));
  }
  std::int32_t columns = 0;
  GLOG_CHECK(vm.GetColumnDimensionCount(&columns));
  GLOG_CHECK(vm.SetCurrentDimension(p));  // before a move, which follows the current dimension
  std::int32_t axis = -1;
  std::int32_t place = -1;
  GLOG_CHECK(vm.FindDimensionPlace(p, &axis, &place));
  // The first dimension of a table goes to the rows unless already there; a second one goes to the
  // columns when no column dimension exists.
  if (count == 1 && axis != KVIEW_AXIS_ROWS) {
    GLOG_CHECK(vm.MoveDimension(p, KVIEW_AXIS_ROWS, 0, true));
  } else if (count == 2 && columns == 0) {
    GLOG_CHECK(vm.MoveDimension(p, KVIEW_AXIS_COLUMNS, 0, true));
  }
  return STATUS_OK;
}

Status GMarvix_ApplyDimensionProperties(GViewModel& vm, DimensionEditRecord* r, GDimdefMessage* message) {
  if (r == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (message != nullptr) *message = GDimdefMessage{};
  const std::int32_t d = r->position;
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  bool taken = false;
  GLOG_CHECK(GDimdef_NameTaken(vm, *r, &taken));
  if (taken) return Refuse(message, GDIMDEF_TEXT_NAME_TAKEN, r->name);
  bool hasDefinition = false;
  GLOG_CHECK(vm.HasBuildDefinition(&hasDefinition));
  std::string linkedFile;
  if (hasDefinition) {
    GLOG_CHECK(WithBuildDefinition(vm, [&](GBuildDefinition& definition) {
      linkedFile = definition.GetDimensionLink(d).path;
      return STATUS_OK;
    }));
  }
  // Items are imported only when the file differs from the linked one, compared ignoring case;
  // without a definition any named file is imported.
  const bool newItems = !r->codeFile.empty() && !(hasDefinition && SamePath(r->codeFile, linkedFile));
  // The items first: a file that cannot give them leaves the dimension as it was.
  if (newItems) {
    const Status st = vm.ImportDimensionItems(d, r->codeFile);
    if (st != STATUS_OK) {
      (void)GLOG_TRACE(st);
      return Refuse(message, GDIMDEF_TEXT_ITEMS_FAILED, r->codeFile);
    }
  }
  std::int32_t oldType = 0;
  GLOG_CHECK(vm.GetDimensionType(d, &oldType));
  // A time series is set again even when its type is unchanged, so its periodicity is always
  // written; leaving the time-series type drops a Timeseries default label back to Code.
  if (r->type != oldType || r->type == 2) {
    GLOG_CHECK(vm.SetDimensionType(d, r->type, r->periodicity));
    if (r->type == 2) {
      r->defaultLabel = "Timeseries";
    } else if (oldType == 2 && r->defaultLabel == "Timeseries") {
      r->defaultLabel = "Code";
    }
  }
  std::string oldName;
  GLOG_CHECK(GOrbis_GetDimensionName(table, d, r->language, &oldName, 16));
  // The name is written only when it changed; description and flags are always written.
  if (oldName != r->name) {
    GLOG_CHECK(GOrbis_SetDimensionName(table, d, r->language, r->name));
  }
  GLOG_CHECK(GOrbis_SetDimensionDescription(table, d, r->language, r->description));
  GLOG_CHECK(GOrbis_SetDimensionFlags(table, d, r->newCodes));
  if (hasDefinition) GLOG_CHECK(ApplyBuildLinks(vm, table, *r, newItems));
  // The display starts again from the dimension's fields as they are now; the default label is
  // set after that, for reloading the fields reads the label fields back from the table and would
  // drop the one chosen here.
  GLOG_CHECK(vm.ResetDimensionDisplay(d));
  bool hasLanguage = false;
  GLOG_CHECK(vm.HasLanguage(r->language, &hasLanguage));
  // The default label is set only when the view has the record's language, or the language is 0;
  // the field must then be of that language or of none.
  if ((hasLanguage || r->language == 0) && !r->defaultLabel.empty()) {
    TableHandle t = table;
    std::int32_t field = 0;
    // A default label naming no field of the dimension ends the apply with a failure after the
    // other changes are made.
    GLOG_CHECK(GOrbis_FindFieldByName(t, d, r->defaultLabel, &field));
    LanguageNumber fieldLanguage = 0;
    GLOG_CHECK(GOrbis_GetFieldLanguage(t, d, field, &fieldLanguage));
    if (fieldLanguage == 0 || fieldLanguage == r->language)
      GLOG_CHECK(vm.SetLabelFieldByName(d, r->language, r->defaultLabel));
  }
  GLOG_CHECK(vm.SetCurrentDimension(d));
  return STATUS_OK;
}
