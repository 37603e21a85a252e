/*
 * Reads a dimension definition file into one dimension of an open table. The file is made of
 * bracketed sections (OPTIONS, EXTRAFIELDS, SERIES, GROUPS, NOTES), and each may be tagged with a
 * language. A first pass (GLdqxn_ScanOptions) reads only the leading OPTIONS sections to collect
 * the file's languages, its default language and its default name. A second pass (ReadBody) sends
 * each line to a handler for its section, gathering state in a Reading, and Finish then applies
 * what needs the whole file. The smaller entry points scan the same file for its languages, its
 * type or one text, without changing a table.
 */
#include "Ldqxn/ldqxn.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Blddef/bldeng.h"
#include "Bndtxt/bndtxt.h"
#include "Ctrans/ctrans.h"
#include "Ft/ft.h"
#include "Group/group.h"
#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Linef/linef.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Str/str.h"
#include "Str/strclass.h"
#include "memarr.h"

namespace {

// These values are positions in kSections, because the section matchers return an index into that
// array; the two lists must stay in the same order.
enum { kOptions = 0, kExtraFields = 1, kSeries = 2, kGroups = 3, kNotes = 4 };
const char* const kSections[] = {"OPTIONS", "EXTRAFIELDS", "SERIES", "GROUPS", "NOTES", nullptr};
const char* const kOptionKeys[] = {"NAME",  "LABEL",  "MINIMUM",  "NEWCODES", "TYPE",
                                   "PERIODICITY", "BANDFIELD", "TITLE", "AUTHOR", "CATEGORY",
                                   "CHARSET", "DEFAULTLABEL", "DEFAULTLANGUAGE", "UNITS", "VERSION", nullptr};
// Each enumerator is the index of its key in kOptionKeys, which is what GLinef_MatchKey returns,
// so inserting a key means inserting it at the same place in both.
enum { kName, kLabel, kMinimum, kNewCodes, kType, kPeriodicity, kBandField, kTitle, kAuthor, kCategory,
       kCharset, kDefaultLabel, kDefaultLanguage, kUnits, kVersion };
// NoteLine and GLdqxn_GetDimensionText treat index 0 as dimension notes and index 1 as item notes.
const char* const kNoteKeys[] = {"DIMENSIONNOTES", "ITEMNOTES", nullptr};

// The longest series value accepted, and also the length to which a line is cut before it is
// quoted in an error message.
constexpr std::size_t kValueRoom = 1023;
// A file may declare at most 12 DEFAULTLABEL entries, and each field name may have at most 17
// characters.
constexpr std::size_t kMaxDefaultLabels = 12;
constexpr std::size_t kLabelNameRoom = 17;
// The most text a NOTES comment block may hold, passed to GLinef_ReadCommentBlock.
constexpr unsigned kNotesRoom = 32000;

// Only ASCII a to z are changed, so the result does not depend on the locale, and translated OEM
// bytes pass through as they are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// If GStr_EqualNoCase fails, equal stays false, so a failed comparison counts as a mismatch.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// Sets the language-dependent error text with its arguments and returns the status through the
// trace macro, so callers can write return Fail(...).
template <class... A>
Status Fail(TextId text, Status status, const A&... args) {
  return GLOG_TRACE(GLangm_SetErrorText(text, status, args...));
}

// Translates in place, one byte at a time, so the line keeps its length and its terminator.
void ToAnsi(char* line) {
  for (char* p = line; *p != '\0'; ++p)
    *p = static_cast<char>(GCtrans_OemToAnsiByte(static_cast<unsigned char>(*p)));
}

// The line reader with the file's character set: lines other than section lines are translated
// from OEM until a CHARSET key says the file is ANSI.
struct Lines {
  KeywordReader reader;
  bool ansi = false;
  // The reader is closed on every return path, including the early returns of the GLOG_CHECK
  // macros.
  ~Lines() { (void)GLinef_Close(&reader); }
  // A null line means end of file. Section lines are left untranslated so the matchers see them
  // raw. A CHARSET key only affects the lines after it, because its own line was read before the
  // flag changed.
  Status Next(char** line) {
    GLOG_CHECK(GLinef_NextLine(&reader, line));
    if (*line != nullptr && (*line)[0] != '[' && !ansi) ToAnsi(*line);
    return STATUS_OK;
  }
  // Reads the comment block that follows a note key, up to kNotesRoom, and translates it as a
  // whole when the file is not ANSI.
  Status Block(std::string* text) {
    unsigned length = 0;
    GLOG_CHECK(GLinef_ReadCommentBlock(text, kNotesRoom, &reader, &length));
    if (!ansi) GLOG_CHECK(TranslateCharset(text, GCTRANS_OEM, GCTRANS_ANSI));
    return STATUS_OK;
  }
};

bool Contains(const std::vector<LanguageNumber>& list, LanguageNumber l) {
  return std::find(list.begin(), list.end(), l) != list.end();
}

// Maps a letter to periods per year, in either case; for example 'q' gives 4. Any other letter
// gives 0.
std::int32_t PeriodicityOfLetter(char c) {
  switch (Upper(c)) {
    case 'A': return 1;
    case 'S': return 2;
    case 'Q': return 4;
    case 'M': return 12;
    case 'W': return 52;
    case 'D': return 365;
    default: return 0;
  }
}

// An unknown letter gives -1, and OptionLine passes that value on to GOrbis_SetDimensionType
// unchanged.
std::int32_t TypeOfLetter(char c) {
  switch (Upper(c)) {
    case 'N': return ORBIS_DIM_CODE;
    case 'G': return ORBIS_DIM_GEOGRAPHIC;
    case 'T': return ORBIS_DIM_TIME_SERIES;
    default: return -1;
  }
}

// The first pass: the OPTIONS sections at the top of the file.
struct Scan {
  // Languages in the order their OPTIONS sections appear. A DEFAULTLANGUAGE value is appended as
  // well, so the same language can appear twice.
  std::vector<LanguageNumber> languages;
  // This is the first language-tagged OPTIONS section, unless a DEFAULTLANGUAGE key in an untagged
  // section replaces it.
  LanguageNumber defaultLanguage = 0;
  bool hasDefault = false;
  // The NAME given in the OPTIONS section of the default language, or in an untagged one while no
  // default is known. GLdqxn_ReadDimensionDefinition refuses the file when this stays empty.
  std::string defaultName;
};

// Reads only the OPTIONS sections at the head of the file. The first content line found outside an
// OPTIONS section ends the scan, so options placed after a SERIES section are never seen here.
Status GLdqxn_ScanOptions(const std::string& path, Scan* scan) {
  Lines lines;
  GLOG_CHECK(GLinef_Open(path.c_str(), &lines.reader));
  bool inOptions = false;
  LanguageNumber sectionLanguage = 0;
  for (;;) {
    char* line = nullptr;
    GLOG_CHECK(lines.Next(&line));
    if (line == nullptr) return STATUS_OK;
    if (line[0] == '[') {
      bool found = false;
      int index = -1;
      LanguageNumber l = 0;
      GLOG_CHECK(GLinef_MatchSectionWithLanguage(line, kSections, &found, &index, &l));
      // A section header that does not match also counts as leaving OPTIONS.
      inOptions = found && index == kOptions;
      sectionLanguage = l;
      if (inOptions && l != 0) {
        scan->languages.push_back(l);
        if (!scan->hasDefault) {
          scan->defaultLanguage = l;
          scan->hasDefault = true;
        }
      }
      continue;
    }
    // Returns success with whatever has been gathered so far.
    if (!inOptions) return STATUS_OK;
    char* value = nullptr;
    const int key = GLinef_MatchKey(line, kOptionKeys, &value);
    // The charset is tracked here as well, so that later lines are decoded the same way the second
    // pass decodes them.
    if (key == kCharset) lines.ansi = value != nullptr && Upper(value[0]) == 'A';
    // DEFAULTLANGUAGE counts only in an untagged section. It clears defaultName because a NAME
    // read earlier was matched against the previous default. For example, an untagged NAME read
    // while no default was known is dropped, and a later NAME in the tagged section of that
    // language sets it again.
    if (key == kDefaultLanguage && sectionLanguage == 0) {
      LanguageNumber l = 0;
      GLOG_CHECK(GLang_FromCode(value, &l));
      scan->defaultName.clear();
      scan->defaultLanguage = l;
      scan->hasDefault = true;
      scan->languages.push_back(l);
    } else if (key == kName && sectionLanguage == (scan->hasDefault ? scan->defaultLanguage : 0)) {
      scan->defaultName = value;
    }
  }
}

// The table's languages; a table whose languages the engine cannot tell counts as one without.
std::vector<LanguageNumber> TableLanguages(TableHandle table) {
  std::vector<LanguageNumber> languages;
  if (GBlddef_EngineCalls.getLanguages(table, &languages) != STATUS_OK) languages.clear();
  return languages;
}

// Everything the second pass carries from line to line and hands on to Finish.
struct Reading {
  TableHandle table = ORBIS_NO_TABLE;
  std::int32_t dimension = 0;
  const std::string* path = nullptr;
  // The caller's flag, written only by a UNITS key.
  bool* units = nullptr;
  Scan scan;
  std::vector<LanguageNumber> languages;
  std::int32_t fileType = ORBIS_FILE_TABLE;
  std::int32_t periodicity = 0;
  bool timeSeries = false;
  // Set only by TYPE=T in the file, and it gates PERIODICITY. timeSeries can also come from the
  // dimension's existing type.
  bool typeT = false;
  int version = 1;
  // The language named by DEFAULTLANGUAGE, used only when the table has no languages.
  LanguageNumber declaredDefault = 0;
  bool languageSectionRead = false;
  // Counts the FIELD lines that are well formed, the _Decimals line included, so that decimalsAt
  // matches the position of a value within a series line.
  int fieldLines = 0;
  int decimalsAt = 0;  // the position of the "_Decimals" line among the FIELD lines, 0 for none
  // After each added field this is reloaded from the engine, and it bounds the number of values a
  // series line may have.
  std::int32_t fieldCount = 1;
  // Decimals keyed by item index, collected from series lines and written in one call by Finish.
  std::map<std::int32_t, std::int32_t> decimals;
  // Labels and the band field are resolved in Finish, because the fields they name may be declared
  // later in the file.
  std::vector<std::pair<LanguageNumber, std::string>> defaultLabels;
  std::string bandField;
  bool datesAdded = false;
  bool groups = false;
};

// Handles one OPTIONS line for the language of its section.
Status OptionLine(Reading& r, Lines& lines, LanguageNumber language, char* line, const std::string& shown) {
  char* v = nullptr;
  const int key = GLinef_MatchKey(line, kOptionKeys, &v);
  if (key < 0) return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
  const std::string value(v);
  const char first = value.empty() ? '\0' : value[0];
  switch (key) {
    case kName:
      // An empty NAME falls back to the name found by the first pass.
      GLOG_CHECK(GOrbis_SetDimensionName(r.table, r.dimension, language, value.empty() ? r.scan.defaultName : value));
      return STATUS_OK;
    case kLabel:
      if (!value.empty()) GLOG_CHECK(GOrbis_SetDimensionDescription(r.table, r.dimension, language, value));
      return STATUS_OK;
    // MINIMUM is accepted and ignored.
    case kMinimum: return STATUS_OK;
    // The first letter A, I, F or L becomes flag value 0, 1, 2 or 3. Any other value fails the
    // read.
    case kNewCodes: {
      static constexpr char kPolicies[] = {'A', 'I', 'F', 'L'};
      for (std::int32_t p = 0; p < 4; ++p)
        if (Upper(first) == kPolicies[p]) {
          GLOG_CHECK(GOrbis_SetDimensionFlags(r.table, r.dimension, p));
          return STATUS_OK;
        }
      return GLOG_TRACE(STATUS_FAILURE);
    }
    // For T, only flags are recorded, because the periodicity comes from a separate PERIODICITY
    // key. Other letters set the type with periodicity 0.
    case kType: {
      const std::int32_t type = TypeOfLetter(first);
      if (type == ORBIS_DIM_TIME_SERIES) {
        r.typeT = true;
        r.timeSeries = true;
        return STATUS_OK;
      }
      GLOG_CHECK(GOrbis_SetDimensionType(r.table, r.dimension, type, 0));
      return STATUS_OK;
    }
    case kPeriodicity:
      // A PERIODICITY key has effect only if TYPE=T came earlier in the file, so the order of the
      // two keys matters.
      if (!r.typeT) return STATUS_OK;
      r.periodicity = PeriodicityOfLetter(first);
      GLOG_CHECK(GOrbis_SetDimensionType(r.table, r.dimension, ORBIS_DIM_TIME_SERIES, r.periodicity));
      return STATUS_OK;
    case kBandField: r.bandField = value; return STATUS_OK;
    case kTitle:
    case kAuthor:
    case kCategory: {
      // Title, author and category are stored only for structure-only files.
      if (r.fileType != ORBIS_FILE_STRUCTURE_ONLY) return STATUS_OK;
      const std::uint32_t bit = key == kTitle ? GLNGDAT_TITLE : key == kAuthor ? GLNGDAT_AUTHOR : GLNGDAT_CATEGORY;
      GLOG_CHECK(GBlddef_EngineCalls.setTableText(r.table, language, bit, value));
      return STATUS_OK;
    }
    case kCharset: lines.ansi = Upper(first) == 'A'; return STATUS_OK;
    case kDefaultLabel:
      if (r.defaultLabels.size() >= kMaxDefaultLabels || value.size() > kLabelNameRoom)
        return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
      r.defaultLabels.emplace_back(language, value);
      return STATUS_OK;
    case kDefaultLanguage: {
      LanguageNumber l = 0;
      // The code is only checked and remembered here; ReadBody uses it to choose a language
      // section when the table has no languages.
      if (GLang_FromCode(value, &l) != STATUS_OK)
        return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
      r.declaredDefault = l;
      return STATUS_OK;
    }
    // T sets the flag; any other value, or an empty one, clears it.
    case kUnits: *r.units = Upper(first) == 'T'; return STATUS_OK;
    case kVersion: {
      // A syntax version is a small whole number; anything an int cannot hold is a bad line.
      const double version = GBndtxt_LeadingNumber(value);
      // A NaN fails too, because both comparisons are false. Values in range are truncated, so 2.7
      // becomes 2.
      if (!(version >= -1000.0 && version <= 1000.0)) return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
      r.version = static_cast<int>(version);
      return STATUS_OK;
    }
    default: return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
  }
}

// Parses "FIELD...=name,type[,attributes[,...[,language]]]", in at most six comma parts, and adds
// the field. It returns a plain failure for any problem, and ReadBody reports that as a field
// error.
Status FieldLineCore(Reading& r, const std::string& line) {
  if (line.size() < 5 || !EqualNoCase(std::string_view(line).substr(0, 5), "FIELD")) return GLOG_TRACE(STATUS_FAILURE);
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return GLOG_TRACE(STATUS_FAILURE);
  std::size_t start = eq + 1;
  while (start < line.size() && line[start] == ' ') ++start;
  if (start >= line.size()) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::string> v;
  std::int32_t count = 0;
  GLOG_CHECK(GStr_SplitFields(std::string_view(line).substr(start), ',', &v, 6, 0, &count));
  if (count < 2) return GLOG_TRACE(STATUS_FAILURE);
  // Only lines that got this far are counted. For example, FIELD lines Name, _Decimals and Pop
  // give decimalsAt 2.
  ++r.fieldLines;
  if (v[0] == "_Decimals") {
    r.decimalsAt = r.fieldLines;
    return STATUS_OK;
  }
  std::int32_t type = 0;
  bool known = false;
  // The type name is compared, ignoring case, with the English names the engine gives for this
  // fixed list of type codes, and the first match wins.
  for (std::int32_t t : {0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x20}) {
    std::string name;
    GLOG_CHECK(GFt_GetTypeName(t, &name, GLANG_ENGLISH));
    if (EqualNoCase(name, v[1])) {
      type = t;
      known = true;
      break;
    }
  }
  if (!known) return GLOG_TRACE(STATUS_FAILURE);
  bool hidden = false, band = false, label = false;
  // Attributes are separated by ';', trimmed, and empty ones are skipped. A later NOLABEL cancels
  // an earlier LABEL on the same line, and an unknown word fails the line.
  if (count > 2 && !v[2].empty()) {
    std::vector<std::string> attributes;
    std::int32_t n = 0;
    GLOG_CHECK(GStr_SplitFields(v[2], ';', &attributes, 6, 0, &n));
    for (std::int32_t i = 0; i < n; ++i) {
      std::string a = attributes[static_cast<std::size_t>(i)];
      GLOG_CHECK(GStr_Trim(&a));
      if (a.empty()) continue;
      if (EqualNoCase(a, "HIDDEN")) hidden = true;
      else if (EqualNoCase(a, "BAND")) band = true;
      else if (EqualNoCase(a, "LABEL")) label = true;
      else if (EqualNoCase(a, "NOLABEL")) label = false;
      else return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  LanguageNumber language = 0;
  // A language in the fifth part is ignored when the table has no languages.
  if (count > 4 && !v[4].empty() && !r.languages.empty()) GLOG_CHECK(GLang_FromCode(v[4], &language));
  std::int32_t field = 0;
  GLOG_CHECK(GOrbis_AddField(r.table, r.dimension, v[0], type, &field));
  if (language != 0) GLOG_CHECK(GOrbis_SetFieldLanguage(r.table, r.dimension, field, language));
  if (label) GLOG_CHECK(GOrbis_SetFieldLabel(r.table, r.dimension, field, true));
  if (band) GLOG_CHECK(GOrbis_SetBandField(r.table, r.dimension, field, true));
  if (hidden) GLOG_CHECK(GOrbis_SetFieldHidden(r.table, r.dimension, field, true));
  // Reloaded from the engine so that series lines allow one value per field that now exists.
  GLOG_CHECK(GOrbis_GetFieldCount(r.table, r.dimension, &r.fieldCount));
  return STATUS_OK;
}

// Adds one item from a line of up to 32 comma-separated values, where the first value is the code
// or the date.
Status SeriesLine(Reading& r, const std::string& line, const std::string& shown) {
  std::vector<std::string> v;
  std::int32_t count = 0;
  GLOG_CHECK(GStr_SplitFields(line, ',', &v, 32, 0, &count));
  if (count == 0) return STATUS_OK;
  // Every value is checked for length before any item is added.
  for (std::int32_t k = 0; k < count; ++k)
    if (v[static_cast<std::size_t>(k)].size() > kValueRoom)
      return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
  std::int32_t item = 0;
  // The first value is parsed as a date at the dimension's periodicity. An item that already
  // exists for that date is reused, so a repeated date updates its item.
  if (r.timeSeries) {
    JulianDay day = 0;
    GLOG_CHECK(GJdate_ParseDate(r.periodicity, v[0], GJDATE_DEFAULT_FORMAT, GLANG_ENGLISH, &day));
    bool found = false;
    GLOG_CHECK(GOrbis_FindItemByDate(r.table, r.dimension, day, &item, &found));
    if (!found) {
      GLOG_CHECK(GOrbis_AddDateItem(r.table, r.dimension, day, &item));
      r.datesAdded = true;
    }
  } else {
    // The code is trimmed and its inner spaces collapsed; an empty code becomes a single space. A
    // repeated code fails the read.
    std::string code = v[0];
    GLOG_CHECK(GStr_TrimAndCollapse(&code));
    if (code.empty()) code = " ";
    bool found = false;
    std::int32_t existing = 0;
    GLOG_CHECK(GOrbis_ScanItemByCode(r.table, r.dimension, code, &existing, &found));
    if (found) return Fail(GLDQXN_TEXT_CODE_TWICE, STATUS_LDQXN_CODE_TWICE, *r.path, code);
    GLOG_CHECK(GOrbis_AddItem(r.table, r.dimension, code, &item));
  }
  // One value per field, plus one for the _Decimals column. The item is added before this check,
  // so it stays in the dimension when its line is refused.
  const std::int32_t allowed = r.fieldCount + (r.decimalsAt != 0 ? 1 : 0);
  if (count > allowed) return Fail(GLDQXN_TEXT_TOO_MANY_VALUES, STATUS_LDQXN_TOO_MANY_VALUES, shown, *r.path);
  // Value k goes to field k, and values after the decimals column move down by one. With
  // decimalsAt 2 and the values 01,North,3,500: North goes to field 1, 3 becomes the decimals, and
  // 500 goes to field 2.
  for (std::int32_t k = 1; k < count; ++k) {
    const std::string& value = v[static_cast<std::size_t>(k)];
    if (r.decimalsAt != 0 && k == r.decimalsAt) {
      // As with the syntax version, a number an int cannot hold is a bad line.
      const double decimals = GBndtxt_LeadingNumber(value);
      // A NaN also fails this range check.
      if (!(decimals >= -2147483648.0 && decimals <= 2147483647.0))
        return Fail(GLDQXN_TEXT_LINE, STATUS_LDQXN_BAD_LINE, shown, *r.path);
      r.decimals[item] = static_cast<std::int32_t>(decimals);
      continue;
    }
    const std::int32_t field = r.decimalsAt != 0 && k > r.decimalsAt ? k - 1 : k;
    GLOG_CHECK(GOrbis_SetItemFieldText(r.table, r.dimension, field, item, value));
  }
  return STATUS_OK;
}

// The code is normalised the same way SeriesLine normalises it, so codes with padding in group and
// note lines still match.
Status ItemOfCode(Reading& r, std::string code, std::int32_t* item) {
  GLOG_CHECK(GStr_TrimAndCollapse(&code));
  GLOG_CHECK(GOrbis_GetItemByCode(r.table, r.dimension, code, item));
  return STATUS_OK;
}

// Parses "code=definition". The group's code must already name an item.
Status GroupLine(Reading& r, const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return GLOG_TRACE(STATUS_FAILURE);
  std::string code = line.substr(0, eq);
  std::string definition = line.substr(eq + 1);
  std::int32_t group = 0;
  const Status found = ItemOfCode(r, code, &group);
  if (found != STATUS_OK) return Fail(GLDQXN_TEXT_GROUP_CODE, found, code);
  std::int32_t kind = 0;
  char separator = ',';
  // Syntax version 1 and below: the first '+' or ',' picks both the separator and the kind, and a
  // leading separator is dropped. For example, "+01+02" is a sum of 01 and 02.
  if (r.version <= 1) {
    const std::size_t at = definition.find_first_of("+,");
    if (at == std::string::npos) return Fail(GLDQXN_TEXT_GROUP, STATUS_LDQXN_BAD_GROUP, code);
    separator = definition[at];
    if (!definition.empty() && definition[0] == separator) definition.erase(0, 1);
    kind = separator == '+' ? GGROUP_KIND_SUM : GGROUP_KIND_STORED;
  } else {
    std::size_t i = 0;
    while (i < definition.size() && definition[i] == ' ') ++i;
    const char letter = i < definition.size() ? Upper(definition[i]) : '\0';
    const std::size_t comma = definition.find(',', i);
    if ((letter != 'A' && letter != 'P' && letter != 'C') || comma == std::string::npos)
      return Fail(GLDQXN_TEXT_GROUP, STATUS_LDQXN_BAD_GROUP, code);
    definition.erase(0, comma + 1);
    kind = letter == 'A' ? GGROUP_KIND_SUM : letter == 'P' ? GGROUP_KIND_STORED : GGROUP_KIND_FORMULA;
    if (kind != GGROUP_KIND_FORMULA) {
      // When the first member is quoted, doubled quotes are skipped, and the separator is the
      // character after the closing quote; for "a,b"+c that is '+'. Otherwise it is the first ','
      // or '+', and it stays ',' when there is neither.
      if (!definition.empty() && definition[0] == '"') {
        std::size_t q = 1;
        for (; q < definition.size(); ++q) {
          if (definition[q] != '"') continue;
          if (q + 1 < definition.size() && definition[q + 1] == '"') {
            ++q;
            continue;
          }
          break;
        }
        if (q + 1 < definition.size()) separator = definition[q + 1];
      } else {
        const std::size_t at = definition.find_first_of(",+");
        if (at != std::string::npos) separator = definition[at];
      }
    }
  }
  // Records that groups exist, so that Finish asks the engine to check their order.
  r.groups = true;
  if (kind == GGROUP_KIND_FORMULA) {
    // The formula text is passed on exactly as it stands after the letter and comma.
    GLOG_CHECK(GGroup_EngineCalls.defineFormulaGroup(r.table, r.dimension, group, definition, 0));
    return STATUS_OK;
  }
  std::vector<std::string> list;
  std::int32_t count = 0;
  GLOG_CHECK(GStr_SplitToList(definition, separator, 0, &list, &count));
  std::vector<std::int32_t> members;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t item = 0;
    // Every member must already be an item. The first one missing stops the read, naming the group
    // and the member.
    if (ItemOfCode(r, list[static_cast<std::size_t>(i)], &item) != STATUS_OK)
      return Fail(GLDQXN_TEXT_MEMBER, ORBIS_NOT_FOUND, code, list[static_cast<std::size_t>(i)]);
    members.push_back(item);
  }
  GLOG_CHECK(GGroup_EngineCalls.defineGroup(r.table, r.dimension, group, kind, count, members.data(), 0));
  return STATUS_OK;
}

// Handles a note key. The value is a code and an optional language for item notes, and the comment
// block after the key is the note text.
Status NoteLine(Reading& r, Lines& lines, char* line, const std::string& shown) {
  char* v = nullptr;
  const int key = GLinef_MatchKey(line, kNoteKeys, &v);
  if (key < 0) return Fail(GLDQXN_TEXT_LINE, STATUS_FAILURE, shown, *r.path);
  const std::string value(v);
  if (value.empty()) return STATUS_OK;  // no note: its ';' lines pass as comments
  std::vector<std::string> parts;
  std::int32_t count = 0;
  GLOG_CHECK(GStr_SplitFields(value, ',', &parts, 2, 0, &count));
  LanguageNumber language = 0;
  // A bad language code fails before the block is read.
  if (count > 1 && !parts[1].empty() && GLang_FromCode(parts[1], &language) != STATUS_OK)
    return Fail(GLDQXN_TEXT_NOTE_LANGUAGE, 6431, *r.path);
  std::string text;
  // The block is read even when the note is discarded, so its lines are consumed with it.
  GLOG_CHECK(lines.Block(&text));
  // A note is kept when it is untagged or when its language is one of the table's.
  const bool kept = language == 0 || Contains(r.languages, language);
  if (key == 0) {
    if (kept) GLOG_CHECK(GOrbis_SetDimensionNotes(r.table, r.dimension, language, text));
    return STATUS_OK;
  }
  std::int32_t item = 0;
  Status st = ItemOfCode(r, parts[0], &item);
  // An unknown code fails even when the note's language is not kept. A failed lookup and a failed
  // store are reported alike.
  if (st == STATUS_OK && kept) st = GBlddef_EngineCalls.setItemNote(r.table, r.dimension, language, item, text);
  if (st != STATUS_OK) return Fail(GLDQXN_TEXT_ITEM_NOTE, st, *r.path);
  return STATUS_OK;
}

// Applies what needs the whole file, in order: titles, names, decimals, default labels, the group
// order check and the band field.
Status Finish(Reading& r) {
  // In structure-only files, each language with an empty title gets up to 50 characters of the
  // dimension description.
  if (r.fileType == ORBIS_FILE_STRUCTURE_ONLY) {
    for (LanguageNumber l : r.languages) {
      std::string title, description;
      GLOG_CHECK(GBlddef_EngineCalls.getTableText(r.table, l, GLNGDAT_TITLE, &title));
      if (!title.empty()) continue;
      GLOG_CHECK(GOrbis_GetDimensionDescription(r.table, r.dimension, l, &description, 50));
      GLOG_CHECK(GBlddef_EngineCalls.setTableText(r.table, l, GLNGDAT_TITLE, description));
    }
  }
  // A name that is empty or a single space is replaced by the name found by the first pass.
  for (LanguageNumber l : r.languages) {
    std::string name;
    GLOG_CHECK(GOrbis_GetDimensionName(r.table, r.dimension, l, &name, 16));
    if (name.empty() || name == " ") GLOG_CHECK(GOrbis_SetDimensionName(r.table, r.dimension, l, r.scan.defaultName));
  }
  // Writes one byte per allocated slot, with 0 for items without a value. Indices outside the
  // slots are skipped, and values wrap to a byte, so 300 becomes 44.
  if (r.decimalsAt != 0) {
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(r.table, r.dimension, &slots));
    MemArray<std::uint8_t> bytes;
    const std::uint8_t zero = 0;
    GLOG_CHECK(bytes.AssignCopies(static_cast<std::uint32_t>(slots), &zero));
    for (const auto& [item, decimals] : r.decimals) {
      const auto b = static_cast<std::uint8_t>(decimals);
      if (item >= 0 && item < slots) GLOG_CHECK(bytes.Set(static_cast<std::uint32_t>(item), &b));
    }
    GLOG_CHECK(GOrbis_SetDecimalsFromArray(r.table, r.dimension, &bytes));
  }
  // Each label field is looked up by name. A name that matches no field stops the read and names
  // the field.
  for (const auto& [language, name] : r.defaultLabels) {
    std::int32_t field = 0;
    if (GOrbis_FindFieldByName(r.table, r.dimension, name, &field) != STATUS_OK)
      return Fail(GLDQXN_TEXT_LABEL_FIELD, STATUS_FAILURE, *r.path, name);
    GLOG_CHECK(GBlddef_EngineCalls.setLabelField(r.table, r.dimension, language, field));
  }
  if (!r.timeSeries && r.groups) {
    // An engine that does not support the check is accepted.
    const Status st = GBlddef_EngineCalls.checkGroupOrder(r.table, r.dimension);
    if (st != STATUS_OK && st != STATUS_NOT_SUPPORTED) return GLOG_TRACE(st);
  }
  if (!r.bandField.empty()) {
    std::int32_t field = 0;
    GLOG_CHECK(GOrbis_FindFieldByName(r.table, r.dimension, r.bandField, &field));
    GLOG_CHECK(GOrbis_SetBandField(r.table, r.dimension, field, true));
  }
  return STATUS_OK;
}

// The second pass, which dispatches each line by section. A line before any section, or an unknown
// section header, fails the read.
Status ReadBody(Reading& r, Lines& lines, LanguageNumber defaultLanguage, bool addLanguages) {
  int section = -1;
  bool skip = false;
  LanguageNumber language = 0;
  for (;;) {
    char* line = nullptr;
    GLOG_CHECK(lines.Next(&line));
    if (line == nullptr) return STATUS_OK;
    const std::string shown = std::string(line).substr(0, kValueRoom);
    if (line[0] == '[') {
      bool found = false;
      int index = -1;
      LanguageNumber l = 0;
      GLOG_CHECK(GLinef_MatchSectionWithLanguage(line, kSections, &found, &index, &l));
      if (!found) return Fail(GLDQXN_TEXT_LINE, STATUS_FAILURE, shown, *r.path);
      section = index;
      skip = false;
      // An untagged section uses the caller's default language.
      if (l == 0) {
        language = defaultLanguage;
        continue;
      }
      // Unknown languages are added only when the table already has some, and then the list is
      // reloaded from the engine.
      if (addLanguages && !r.languages.empty() && !Contains(r.languages, l)) {
        GLOG_CHECK(GBlddef_EngineCalls.addLanguage(r.table, l));
        r.languages = TableLanguages(r.table);
      }
      // A table without languages reads exactly one tagged section group: the first one whose
      // language matches the declared default, or the first of any language when none is declared.
      // Its content is stored under language 0, and the other tagged sections are skipped.
      if (r.languages.empty()) {
        if (!r.languageSectionRead && (r.declaredDefault == 0 || r.declaredDefault == l)) {
          r.languageSectionRead = true;
          language = 0;
        } else {
          skip = true;
        }
      } else if (!Contains(r.languages, l)) {
        // Lines are skipped until the next section header.
        skip = true;
      } else {
        language = l;
      }
      continue;
    }
    if (section < 0) return Fail(GLDQXN_TEXT_LINE, STATUS_FAILURE, shown, *r.path);
    if (skip) continue;
    switch (section) {
      case kOptions: GLOG_CHECK(OptionLine(r, lines, language, line, shown)); break;
      case kExtraFields:
        // Any FIELD line failure is reported as one field error for the file.
        if (FieldLineCore(r, line) != STATUS_OK) return Fail(GLDQXN_TEXT_FIELD, STATUS_FAILURE, *r.path);
        break;
      case kSeries: GLOG_CHECK(SeriesLine(r, line, shown)); break;
      case kGroups: GLOG_CHECK(GroupLine(r, line)); break;
      default: GLOG_CHECK(NoteLine(r, lines, line, shown)); break;
    }
  }
}

}  // namespace

// Reads the file in two passes into the dimension. The name is required, and the dimension's
// current type and periodicity seed the time series state before the file is read.
Status GLdqxn_ReadDimensionDefinition(TableHandle table, std::int32_t dimension, const std::string& path, bool* units,
                                      LanguageNumber defaultLanguage, bool addLanguages) {
  // *units is reset before any reading, so a failed read leaves it false unless a UNITS key was
  // already applied.
  if (units == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *units = false;
  try {
    Reading r;
    r.table = table;
    r.dimension = dimension;
    r.path = &path;
    r.units = units;
    GLOG_CHECK(GLdqxn_ScanOptions(path, &r.scan));
    if (r.scan.defaultName.empty()) return Fail(GLDQXN_TEXT_NO_NAME, STATUS_FAILURE, path);
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(table, dimension, &type));
    r.timeSeries = type == ORBIS_DIM_TIME_SERIES;
    r.languages = TableLanguages(table);
    // A table whose file type cannot be read is treated as an ordinary table.
    if (GBlddef_EngineCalls.getFileType(table, &r.fileType) != STATUS_OK) r.fileType = ORBIS_FILE_TABLE;
    if (r.timeSeries) GLOG_CHECK(GOrbis_GetTimeSeriesPeriodicity(table, &r.periodicity));
    Lines lines;
    // The file is opened a second time for the body, with a fresh charset state.
    if (GLinef_Open(path.c_str(), &lines.reader) != STATUS_OK) return Fail(GLDQXN_TEXT_OPEN, STATUS_FAILURE, path);
    GLOG_CHECK(ReadBody(r, lines, defaultLanguage, addLanguages));
    GLOG_CHECK(Finish(r));
    // New date items were appended, so the items are re-sorted. An engine that does not support
    // sorting is accepted.
    if (r.datesAdded) {
      const Status st = GBlddef_EngineCalls.sortTimeSeriesItems(table);
      if (st != STATUS_OK && st != STATUS_NOT_SUPPORTED) return GLOG_TRACE(st);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Returns the languages of the leading OPTIONS sections in order, including a declared default,
// without needing a table.
Status GLdqxn_GetLanguages(const std::string& path, std::vector<LanguageNumber>* languages) {
  if (languages == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    Scan scan;
    GLOG_CHECK(GLdqxn_ScanOptions(path, &scan));
    *languages = std::move(scan.languages);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Unlike the first pass, this scans every OPTIONS section until both TYPE and PERIODICITY have
// been seen or the file ends. *type is left unchanged when there is no TYPE line.
Status GLdqxn_GetDimensionType(const std::string& path, std::int32_t* type, std::int32_t* periodicity) {
  if (type == nullptr || periodicity == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *periodicity = 0;
  Lines lines;
  GLOG_CHECK(GLinef_Open(path.c_str(), &lines.reader));
  bool inOptions = false, haveType = false, havePeriodicity = false;
  while (!(haveType && havePeriodicity)) {
    char* line = nullptr;
    GLOG_CHECK(lines.Next(&line));
    if (line == nullptr) break;
    if (line[0] == '[') {
      inOptions = GLinef_MatchSection(line, kSections) == kOptions;
      continue;
    }
    if (!inOptions) continue;
    char* value = nullptr;
    const int key = GLinef_MatchKey(line, kOptionKeys, &value);
    if (key == kCharset) lines.ansi = Upper(value[0]) == 'A';
    if (key == kType) {
      *type = TypeOfLetter(value[0]);
      haveType = true;
    } else if (key == kPeriodicity) {
      *periodicity = PeriodicityOfLetter(value[0]);
      havePeriodicity = true;
    }
  }
  return STATUS_OK;
}

// Returns one text from the file for one language: an option key for the name, title, author or
// category, or the dimension notes for GLNGDAT_NOTES. Any other bit returns success with an empty
// result.
Status GLdqxn_GetDimensionText(const std::string& path, std::uint32_t bit, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  int wantedKey = -1;
  switch (bit) {
    case GLNGDAT_AUTHOR: wantedKey = kAuthor; break;
    case GLNGDAT_CATEGORY: wantedKey = kCategory; break;
    case GLNGDAT_DIMENSION_NAME: wantedKey = kName; break;
    case GLNGDAT_TITLE: wantedKey = kTitle; break;
    case GLNGDAT_NOTES: break;
    default: return STATUS_OK;
  }
  try {
    Lines lines;
    GLOG_CHECK(GLinef_Open(path.c_str(), &lines.reader));
    int section = -1;
    bool matched = false;
    for (;;) {
      char* line = nullptr;
      GLOG_CHECK(lines.Next(&line));
      if (line == nullptr) return STATUS_OK;
      if (line[0] == '[') {
        // Only the first OPTIONS section whose language matches is searched; the next header ends
        // the search.
        if (matched) return STATUS_OK;
        bool found = false;
        int index = -1;
        LanguageNumber l = 0;
        if (GLinef_MatchSectionWithLanguage(line, kSections, &found, &index, &l) != STATUS_OK) found = false;
        section = found ? index : -1;
        // The language must match exactly, so 0 selects only untagged sections.
        matched = bit != GLNGDAT_NOTES && section == kOptions && l == language;
        continue;
      }
      char* value = nullptr;
      if (section == kOptions) {
        const int key = GLinef_MatchKey(line, kOptionKeys, &value);
        if (key == kCharset) lines.ansi = Upper(value[0]) == 'A';
        if (matched && key == wantedKey) {
          *out = value;
          return STATUS_OK;
        }
      } else if (section == kNotes && bit == GLNGDAT_NOTES) {
        // Only DIMENSIONNOTES keys that have a value are considered.
        if (GLinef_MatchKey(line, kNoteKeys, &value) != 0 || *value == '\0') continue;
        std::vector<std::string> parts;
        std::int32_t count = 0;
        GLOG_CHECK(GStr_SplitFields(value, ',', &parts, 2, 0, &count));
        LanguageNumber l = 0;
        if (count > 1 && !parts[1].empty() && GLang_FromCode(parts[1], &l) != STATUS_OK) continue;
        std::string text;
        // The block is read whatever its language, so its lines are not handled as keys.
        GLOG_CHECK(lines.Block(&text));
        if (l == language) {
          *out = std::move(text);
          return STATUS_OK;
        }
      }
    }
  }
  GLOG_CATCH_ALL
}
