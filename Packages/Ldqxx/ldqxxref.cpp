// Bringing extract definition files back in line with the field data files of their folder.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Bndtxt/bndtxt.h"
#include "Dt/dt.h"
#include "Findf/findf.h"
#include "Fnutil/fnutil.h"
#include "Ldqxx/ldqxx.h"
#include "Langm/langm.h"
#include "Linef/linef.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"
#include "Str/str.h"
#include "Str/strclass.h"

namespace {

// Field and dimension names are cut to this many characters, so a 20-character dimension name
// keeps its first 16.
constexpr std::int32_t kNameRoom = 16;
// Titles, categories and authors taken from a data file are cut to this many characters.
constexpr std::size_t kTextRoom = 255;
// Distinct extract pairs GLdqxx_RecreateDefinitions will handle in one call; the 101st distinct
// pair fails the whole call before any definition is written.
constexpr std::size_t kMaxPairs = 100;
// Numbers 0 to 9999 are tried for a new definition name, 10000 names in all, each fitting in the
// four-character stem.
constexpr int kMaxNumberedNames = 9999;

// The comparison's own status is discarded; only the flag is used, which stays false unless the
// call sets it.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// Cuts by bytes, not characters; a text of room bytes or fewer is returned unchanged.
std::string Cut(std::string text, std::size_t room) {
  if (text.size() > room) text.resize(room);
  return text;
}

// A table opened read-only, closed when the holder goes.
class OpenTable {
 public:
  OpenTable() = default;
  // Closes a table still open when an early GLOG_CHECK return leaves the scope; that close's
  // status is discarded, so callers that care call Close themselves first.
  ~OpenTable() { (void)Close(); }
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  [[nodiscard]] Status Open(const std::string& path) { return GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &handle_); }
  [[nodiscard]] Status Close() {
    // Nothing was opened (or Open failed before setting the handle): closing is a no-op.
    if (handle_ == ORBIS_NO_TABLE) return STATUS_OK;
    return GOrbis_CloseTable(&handle_);
  }
  TableHandle get() const { return handle_; }

 private:
  TableHandle handle_ = ORBIS_NO_TABLE;
};

// Whether the table is an extract carrying the numbers; *words gets them for an extract.
Status ExtractNumbers(TableHandle table, bool* isExtract, std::int32_t* serial, std::int32_t* process) {
  // serial and process are left untouched for a table that is not an extract.
  std::uint8_t extract = 0;
  GLOG_CHECK(GOrbis_IsExtract(table, &extract));
  *isExtract = extract != 0;
  if (!*isExtract) return STATUS_OK;
  GLOG_CHECK(GOrbis_GetExtractInfoWord0(table, serial));
  GLOG_CHECK(GOrbis_GetExtractInfoWord1(table, process));
  return STATUS_OK;
}

// Both numbers must match. A definition with SerialID 7 and ProcessID 2 owns a file reading 7 and
// 2, but not one reading 7 and 3 or a non-extract table.
Status BelongsTo(TableHandle table, const GBuildDefinition& def, bool* belongs) {
  bool extract = false;
  std::int32_t serial = 0, process = 0;
  GLOG_CHECK(ExtractNumbers(table, &extract, &serial, &process));
  *belongs = extract && serial == def.GetSerialId() && process == def.GetProcessId();
  return STATUS_OK;
}

// The texts a kept field takes from its data file, in each language of the file: the name of
// dimension 0, the title as description, the category as label and the author.
struct TextsVisit {
  // The open data file the texts are read from.
  TableHandle table;
  // The kept field's text store, filled in place.
  GMultiLangText* store;
};

// Called by GOrbis_ForEachLanguage for each language of the file. stop is never set, so every
// language is visited. A language the store lacks is added first so the SetText calls have a slot
// to write to.
Status KeptFieldLanguage(LanguageNumber language, void* user, bool* /*stop*/) {
  auto* visit = static_cast<TextsVisit*>(user);
  bool has = false;
  GLOG_CHECK(visit->store->HasLanguage(language, &has));
  if (!has) GLOG_CHECK(visit->store->AddLanguage(language));
  std::string text;
  GLOG_CHECK(GOrbis_GetDimensionName(visit->table, 0, language, &text, kNameRoom));
  GLOG_CHECK(visit->store->SetText(language, GLNGDAT_DIMENSION_NAME, Cut(text, kNameRoom)));
  GLOG_CHECK(GOrbis_GetTableTitle(visit->table, language, &text, static_cast<std::int32_t>(kTextRoom)));
  GLOG_CHECK(visit->store->SetText(language, GLNGDAT_TITLE, Cut(text, kTextRoom)));
  GLOG_CHECK(GOrbis_GetTableCategory(visit->table, language, &text));
  GLOG_CHECK(visit->store->SetText(language, GLNGDAT_CATEGORY, Cut(text, kTextRoom)));
  GLOG_CHECK(GOrbis_GetTableAuthor(visit->table, language, &text));
  GLOG_CHECK(visit->store->SetText(language, GLNGDAT_AUTHOR, Cut(text, kTextRoom)));
  return STATUS_OK;
}

// Step 1 of the rebuild: fields whose data file is gone or belongs to another extract are removed;
// the others take their texts from the data file again.
Status ReviewFields(GBuildDefinition& def) {
  // Walks from the last field down so that deleting field i never shifts a field not yet visited;
  // with 3 fields i runs 2, 1, 0.
  for (std::int32_t i = def.GetSourceFieldCount(); i-- > 0;) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(def.GetSourceField(i, &field));
    bool keep = false;
    // A field with no data file, or an empty path, leaves keep false and is removed below.
    if (field->hasCodeFile && !field->codeFile.empty()) {
      bool exists = false;
      GLOG_CHECK(GNfile_Exists(field->codeFile, &exists));
      if (exists) {
        OpenTable table;
        // An existing file that does not open as a table ends the rebuild with that status, unlike
        // in step 3, where such files are passed over.
        GLOG_CHECK(table.Open(field->codeFile));
        GLOG_CHECK(BelongsTo(table.get(), def, &keep));
        if (keep) {
          TextsVisit visit{table.get(), field->texts.get()};
          bool stop = false;
          GLOG_CHECK(GOrbis_ForEachLanguage(table.get(), &KeptFieldLanguage, &visit, &stop));
        }
        // Closed explicitly so a close failure is reported rather than dropped by the destructor.
        GLOG_CHECK(table.Close());
      }
    }
    if (!keep) GLOG_CHECK(def.DeleteField(i, GBLDDEF_SOURCE_FIELD));
  }
  return STATUS_OK;
}

// A field name not yet used by any entry of the definition: the name itself, else the name with
// a number 0 to 255 on its end; 8636 when every one is taken.
Status FreeFieldName(const GBuildDefinition& def, const std::string& wanted, std::string* out) {
  // n = -1 tries the wanted name itself; 0 to 255 then try numbered forms, 257 candidates at most.
  std::string name = wanted;
  for (std::int32_t n = -1; n <= 255; ++n) {
    if (n >= 0) {
      name = wanted;
      // Each try starts again from the wanted name, so suffixes never pile up; the suffix is
      // fitted within kNameRoom characters.
      GLOG_CHECK(GStr_SetNumberSuffix(static_cast<std::uint32_t>(n), &name, kNameRoom));
    }
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    // FindField looks at every entry of the definition, whatever its kind, so a name used by any
    // entry counts as taken.
    GLOG_CHECK(def.FindField(name, &index, &kind, &found));
    if (!found) {
      *out = name;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_LDQXX_NO_FREE_NAME);
}

// Step 3 for one data file that belongs to the definition: its field is found (by data file) or
// added, and takes every text of the file, its data type and periodicity.
Status TakeDataFile(GBuildDefinition& def, TableHandle table, const std::string& path, bool* weightSeen) {
  // The first language's dimension name is the name a new field gets and the one compared with the
  // weight field name.
  LanguageNumber first = 0;
  GLOG_CHECK(GOrbis_GetFirstLanguage(table, &first));
  std::string dimensionName;
  GLOG_CHECK(GOrbis_GetDimensionName(table, 0, first, &dimensionName, kNameRoom));
  dimensionName = Cut(dimensionName, kNameRoom);
  std::int32_t extractKind = 0;
  GLOG_CHECK(GOrbis_GetExtractKind(table, &extractKind));
  SourceDataType dataType = 0;
  // Coded extracts become coded fields and numeric ones raw fields; any other extract kind fails
  // the whole rebuild with STATUS_FAILURE.
  if (extractKind == ORBIS_EXTRACT_CODED) {
    dataType = GDT_CODED;
  } else if (extractKind == ORBIS_EXTRACT_NUMERIC) {
    dataType = GDT_RAW;
  } else {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  std::int32_t dimensionType = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, 0, &dimensionType));
  std::int32_t periodicity = 0;
  // Periodicity is read only for a time-series dimension 0; any other file keeps periodicity 0.
  if (dimensionType == ORBIS_DIM_TIME_SERIES) GLOG_CHECK(GOrbis_GetPeriodicity(table, &periodicity));

  SourceFieldEntry* field = nullptr;
  for (std::int32_t i = 0; i < def.GetSourceFieldCount() && field == nullptr; ++i) {
    SourceFieldEntry* candidate = nullptr;
    GLOG_CHECK(def.GetSourceField(i, &candidate));
    // A field is matched by its data file path, compared without case against folder plus short
    // name as FindFiles builds it.
    if (candidate->hasCodeFile && EqualNoCase(candidate->codeFile, path)) field = candidate;
  }
  if (field == nullptr) {
    std::string name;
    GLOG_CHECK(FreeFieldName(def, dimensionName, &name));
    std::string typeName;
    GLOG_CHECK(GDt_GetTypeName(dataType, &typeName, GLANG_ENGLISH));
    std::string base;
    GLOG_CHECK(def.GetFilePath(&base));
    // A new field gets the English name of its data type and the definition's own path as base for
    // the data file path.
    GLOG_CHECK(def.AddSourceField(name, typeName, "0", "0", "0", "0", path, base, periodicity, 0, &field, true));
  }
  // The summary fills every text of the field from the file; the loop below then overwrites the
  // name text per language.
  GLOG_CHECK(GOrbisu_GetTableSummary(table, ORBISU_TEXT_ALL, field->texts.get()));
  // The field's name text in each language is the name of the file's dimension 0.
  std::int32_t position = 0;
  LanguageNumber language = 0;
  bool any = false;
  // position++ advances through the file's languages until GOrbis_GetLanguageAt reports none at
  // that position.
  while (GOrbis_GetLanguageAt(table, position++, nullptr, nullptr, &language)) {
    any = true;
    std::string text;
    GLOG_CHECK(GOrbis_GetDimensionName(table, 0, language, &text, kNameRoom));
    GLOG_CHECK(field->texts->SetText(language, GLNGDAT_DIMENSION_NAME, Cut(text, kNameRoom)));
  }
  // A file reporting no languages still gives the field a name text, in language 0.
  if (!any) GLOG_CHECK(field->texts->SetText(0, GLNGDAT_DIMENSION_NAME, dimensionName));
  field->dataType = dataType;
  field->periodicity = periodicity;

  const std::string& weight = def.GetWeightFieldName();
  // The weight counts as seen only when this file's dimension 0 carries the weight name and some
  // source field now holds that name; the caller uses this to keep the weight.
  if (!weight.empty() && EqualNoCase(weight, dimensionName)) {
    SourceFieldEntry* named = nullptr;
    for (std::int32_t i = 0; i < def.GetSourceFieldCount() && named == nullptr; ++i) {
      SourceFieldEntry* candidate = nullptr;
      GLOG_CHECK(def.GetSourceField(i, &candidate));
      if (EqualNoCase(candidate->name, weight)) named = candidate;
    }
    if (named != nullptr) *weightSeen = true;
  }
  return STATUS_OK;
}

Status FolderOf(const GBuildDefinition& def, std::string* folder) {
  std::string path;
  GLOG_CHECK(def.GetFilePath(&path));
  GLOG_CHECK(GFnutil_GetFolder(path, folder));
  return STATUS_OK;
}

// The SerialID and ProcessID of an extract definition file's [Summary] (-1 when missing).
Status DefinitionNumbers(const std::string& path, double* serial, double* process) {
  // Reads only the two keys of [Summary]; the rest of the file is not examined.
  KeywordReader reader;
  GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
  std::string p, s;
  // ProcessID is read first; each value is limited to 32 characters, and a missing key gives "-1".
  Status st = GLinef_GetProfileString("Summary", "ProcessID", "-1", &p, 32, &reader);
  if (st == STATUS_OK) st = GLinef_GetProfileString("Summary", "SerialID", "-1", &s, 32, &reader);
  (void)GLinef_Close(&reader);
  GLOG_CHECK(st);
  *serial = GBndtxt_LeadingNumber(s);
  *process = GBndtxt_LeadingNumber(p);
  return STATUS_OK;
}

// A temporary file of the program's writers ("~qx<number>.<extension>"): a field data file that
// a save is still writing (or that a stopped one left, which its next run removes) is no file of
// the extract yet.
bool IsWorkTempName(std::string_view name) {
  // Examples: "~qx12.qxd" has its dot at 5 and digits "12", so it is a temporary file; "~qx.qxd"
  // (dot at 3) and "~qxab.tmp" are not.
  const std::size_t dot = name.rfind('.');
  if (name.substr(0, 3) != "~qx" || dot == std::string_view::npos || dot <= 3) return false;
  const std::string_view digits = name.substr(3, dot - 3);
  // rfind takes the last dot, so "~qx1.a.qxd" gives "1.a" and is not a temporary file; the prefix
  // test is case-sensitive.
  return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The paths of the folder's entries that match the pattern, in the order found, but temporary
// files of the program's writers.
Status FindFiles(const std::string& pattern, std::vector<std::string>* out) {
  std::string folder;
  GLOG_CHECK(GFnutil_GetFolder(pattern, &folder));
  GFileFinder finder;
  GLOG_CHECK(finder.SetPattern(pattern));
  GFileStatus status;
  bool found = false;
  GLOG_CHECK(finder.FindFirst(&status, &found));
  while (found) {
    std::string name;
    GLOG_CHECK(status.GetShortName(&name));
    // Each path is rebuilt from the pattern's folder and the entry's short name, so later
    // comparisons see that form.
    if (!IsWorkTempName(name)) out->push_back(folder + name);
    GLOG_CHECK(finder.FindNext(&status, &found));
  }
  return STATUS_OK;
}

// A definition file name of the folder that is not taken: the first four characters of the base
// name filled up with '0', then with 1, 2, 3 ... written over their end.
Status FreeDefinitionName(const std::string& folder, const std::string& dataPath, std::string* out) {
  std::string base;
  GLOG_CHECK(GFnutil_GetFileName(dataPath, &base));
  GLOG_CHECK(GFnutil_GetBaseName(base, &base));
  // The base name is padded with '0' and cut to four: "AB" gives "AB00", "Sales2020" gives "Sale".
  const std::string stem = (base + "0000").substr(0, 4);
  for (int n = 0; n <= kMaxNumberedNames; ++n) {
    std::string name = stem;
    if (n > 0) {
      const std::string digits = std::to_string(n);
      // n's digits overwrite the stem's end: n = 1 gives "AB01", 12 gives "AB12", 123 gives
      // "A123", 1234 gives "1234".
      name.replace(name.size() - digits.size(), digits.size(), digits);
    }
    const std::string path = folder + name + ".qxx";
    bool exists = false;
    GLOG_CHECK(GNfile_Exists(path, &exists));
    if (!exists) {
      *out = path;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

struct ExtractPair {
  std::int32_t serial;
  std::int32_t process;
  // Used only to name a new definition and to take its languages.
  std::string dataFile;  // the first file found that carries the pair
};

Status RecreateOne(const std::string& folder, const ExtractPair& pair, std::string* outPath,
                   Callback<std::string>* handler) {
  std::vector<std::string> definitions;
  GLOG_CHECK(FindFiles(folder + "*.qxx", &definitions));
  std::string existing;
  // The first definition in the folder carrying the pair is used; any later one with the same
  // numbers is left alone.
  for (const std::string& path : definitions) {
    double serial = -1, process = -1;
    GLOG_CHECK(DefinitionNumbers(path, &serial, &process));
    if (serial == pair.serial && process == pair.process) {
      existing = path;
      break;
    }
  }
  auto def = std::make_unique<GBuildDefinition>();
  if (!existing.empty()) {
    // Refresh mode: the existing definition's missing data files do not stop the read.
    GLOG_CHECK(GLdqxx_ReadDefinition(existing, def.get(), GLDQXX_REFRESH_READ));
    *outPath = existing;
  } else {
    std::string path;
    GLOG_CHECK(FreeDefinitionName(folder, pair.dataFile, &path));
    GMultiLangText* store = nullptr;
    GLOG_CHECK(def->GetTextStore(&store));
    OpenTable table;
    GLOG_CHECK(table.Open(pair.dataFile));
    // The new definition's text store takes the languages of the data file's summary, so each
    // language gets its texts.
    GLOG_CHECK(GOrbisu_GetSummaryLanguages(table.get(), store));
    GLOG_CHECK(table.Close());
    def->SetExtractIds(pair.serial, pair.process);
    def->SetKind(GBLDDEF_EXTRACT);
    def->SetExtractPath(path);
    *outPath = path;
    // Written at once so that the name is taken.
    GLOG_CHECK(GLdqxx_SaveDefinition(path, def.get()));
  }
  GLOG_CHECK(GLdqxx_RebuildFields(def.get(), folder + "*.qxd"));
  // Unlike GLdqxx_RefreshDefinition, a definition left with no fields is deleted here, including
  // one just written above.
  const Status st = GLdqxx_SaveOrDelete(def.get(), handler);
  // Cancellation is returned as is, without GLOG_CHECK, so callers can tell it apart from a
  // failure.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

}  // namespace

Status GLdqxx_IsFieldDataFileOf(const GBuildDefinition& definition, const std::string& path, bool* belongs) {
  if (belongs == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *belongs = false;
  // An empty path belongs to no definition; *belongs stays false.
  if (path.empty()) return STATUS_OK;
  OpenTable table;
  if (table.Open(path) != STATUS_OK) {
    (void)GLog_Clear();
    return STATUS_OK;
  }
  GLOG_CHECK(BelongsTo(table.get(), definition, belongs));
  GLOG_CHECK(table.Close());
  return STATUS_OK;
}

Status GLdqxx_RebuildFields(GBuildDefinition* definition, const std::string& pattern) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GBuildDefinition& def = *definition;
  try {
    // Step 1: prune and refresh existing fields. Step 2: note whether the weight field survived.
    // Step 3: take the folder's data files.
    GLOG_CHECK(ReviewFields(def));
    bool weightKept = false;
    const std::string weight = def.GetWeightFieldName();
    if (!weight.empty()) {
      std::int32_t index = 0;
      EntryKind kind = 0;
      // Checked after step 1, so a weight whose field was just removed counts as not kept.
      GLOG_CHECK(def.FindField(weight, &index, &kind, &weightKept));
    }
    std::string search = pattern;
    if (search.empty()) {
      std::string folder;
      GLOG_CHECK(FolderOf(def, &folder));
      // An empty pattern searches the definition's own folder for "*.qxd".
      search = folder + "*.qxd";
    }
    std::vector<std::string> files;
    GLOG_CHECK(FindFiles(search, &files));
    bool weightSeen = false;
    for (const std::string& path : files) {
      OpenTable table;
      if (table.Open(path) != STATUS_OK) {
        (void)GLog_Clear();  // not a table this definition can use: passed over
        continue;
      }
      bool belongs = false;
      GLOG_CHECK(BelongsTo(table.get(), def, &belongs));
      if (belongs) GLOG_CHECK(TakeDataFile(def, table.get(), path, &weightSeen));
      GLOG_CHECK(table.Close());
    }
    // The weight is cleared only when no entry kept its name and no data file of step 3 supplied
    // it.
    if (!weight.empty() && !weightKept && !weightSeen) GLOG_CHECK(def.ClearWeightField());
  }
  // Exceptions thrown inside are turned into a status here rather than escaping to the caller.
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLdqxx_SaveOrDelete(GBuildDefinition* definition, Callback<std::string>* handler) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string path;
  GLOG_CHECK(definition->GetFilePath(&path));
  // With at least one source field the file is written; a cancel from the duplicate-name handler
  // is returned unchanged.
  if (definition->GetSourceFieldCount() > 0) {
    const Status st = GLdqxx_SaveDefinition(path, definition, handler);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    return STATUS_OK;
  }
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  // With no source fields the file is deleted; an already missing file is not an error.
  if (exists) GLOG_CHECK(GNfile_Delete(path));
  return STATUS_OK;
}

Status GLdqxx_RefreshDefinition(const std::string& path, Callback<std::string>* handler) {
  try {
    auto def = std::make_unique<GBuildDefinition>();
    GLOG_CHECK(GLdqxx_ReadDefinition(path, def.get(), GLDQXX_REFRESH_READ));
    std::string folder;
    GLOG_CHECK(GFnutil_GetFolder(path, &folder));
    GLOG_CHECK(GLdqxx_RebuildFields(def.get(), folder + "*.qxd"));
    // Nothing has been written at this point, so the file on disk keeps its old contents when no
    // field survives.
    if (def->GetSourceFieldCount() == 0)
      return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_LDQXX_NO_DATA_FILES), STATUS_LDQXX_NO_DATA_FILES, path));
    const Status st = GLdqxx_SaveDefinition(path, def.get(), handler);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// outPath is overwritten for each pair, so it ends with the last definition handled.
Status GLdqxx_RecreateDefinitions(const std::string& pattern, std::string* outPath, Callback<std::string>* handler) {
  if (outPath == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string folder;
    GLOG_CHECK(GFnutil_GetFolder(pattern, &folder));
    std::vector<std::string> files;
    GLOG_CHECK(FindFiles(pattern, &files));
    std::vector<ExtractPair> pairs;
    for (const std::string& path : files) {
      OpenTable table;
      // Unlike the rebuild, any found file that fails to open as a table ends the whole call.
      GLOG_CHECK(table.Open(path));
      bool extract = false;
      std::int32_t serial = 0, process = 0;
      GLOG_CHECK(ExtractNumbers(table.get(), &extract, &serial, &process));
      GLOG_CHECK(table.Close());
      // Non-extracts and pairs with a negative number are skipped; only the first file found per
      // pair is kept.
      if (!extract || serial < 0 || process < 0) continue;
      const bool known = std::any_of(pairs.begin(), pairs.end(), [&](const ExtractPair& p) {
        return p.serial == serial && p.process == process;
      });
      if (known) continue;
      if (pairs.size() == kMaxPairs) return GLOG_TRACE(STATUS_FAILURE);
      pairs.push_back({serial, process, path});
    }
    for (const ExtractPair& pair : pairs) {
      // Pairs are handled in the order their first files were found; files already written stay
      // when a later pair fails.
      const Status st = RecreateOne(folder, pair, outPath, handler);
      if (st == STATUS_CANCELLED) return st;
      GLOG_CHECK(st);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
