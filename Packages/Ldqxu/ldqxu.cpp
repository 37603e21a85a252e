/*
 * Writes a build definition file (Input, Units, Rules, Output, per-language Output sections, Notes
 * and record constraints) from a build definition and its output table.
 * GLdqxu_FormatBuildDefinition builds a Writer, reads the table's dimension count and languages
 * into it, and calls its sections in that order into the caller's string. Output must run before
 * LanguageSections, because it marks the dimensions linked to a file, and LanguageSections leaves
 * those dimensions out. The text is written straight into *out, so a failure leaves a partial text
 * there. GLdqxu_SaveBuildDefinition replaces the file whole and only then sets the definition's
 * path and clears its modified state.
 */
#include "Ldqxu/ldqxu.h"

#include <string_view>

#include "Blddef/bldfile.h"
#include "Blddef/blddef.h"
#include "Bndtxt/bndtxt.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Jdate/jdate.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Linef/linef.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Method/method.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Query/query.h"
#include "Str/str.h"

namespace {

constexpr const char* kEnd = "\r\n";
constexpr FileKind kDefinitionKind = 5;
constexpr std::size_t kNoteWidth = 78;  // ";" and 77 characters

// Cuts the text to at most room bytes. A shorter text is returned unchanged.
std::string Cut(std::string text, std::size_t room) {
  if (text.size() > room) text.resize(room);
  return text;
}

// A failure to remove the folder is ignored, and the path is then written as given.
std::string Relative(const std::string& path, const std::string& folder) {
  std::string p = path;
  if (!folder.empty()) (void)GFnutil_RemoveSameFolder(&p, folder);
  return p;
}

// Holds the state that the section writers share. out is the caller's string, and dimensions and
// languages are filled in before any section is written.
struct Writer {
  GBuildDefinition* def;
  TableHandle table;
  std::string folder;
  std::string* out;
  std::int32_t dimensions = 0;
  std::vector<LanguageNumber> languages;  // the table's, in order; empty without languages

  // One line of the file: a line end inside a text (a description, a name) would start a line of
  // its own that a reader takes for a key or a section, so it is written as a blank.
  void Line(const std::string& text) {
    // Each CR and each LF becomes one blank, so a CR LF pair turns into two blanks.
    for (char c : text) *out += c == '\r' || c == '\n' ? ' ' : c;
    *out += kEnd;
  }

  // The Definition value is the relative structure file when there is one, otherwise the filter
  // name. A non-extract definition with a data file adds its record length, for example
  // "Definition=<reader>,80" for fixed 80-byte records. A mode that cannot be named fails before
  // any line is written.
  Status Input() {
    GBuildDefinition& d = *def;
    std::string first;
    if (!d.GetStructurePath().empty()) first = Relative(d.GetStructurePath(), folder);
    else if (d.GetKind() == GBLDDEF_EXTRACT) first = "QXPLUS.DLL";
    else first = d.readerName;
    if (d.GetKind() != GBLDDEF_EXTRACT && !d.sourceDataPath.empty()) {
      switch (d.recordLengthMode) {
        case GBLDDEF_ENDS_CRLF: first += ",AutoCRLF"; break;
        case GBLDDEF_ENDS_LF: first += ",AutoLF"; break;
        case GBLDDEF_ENDS_CR: first += ",AutoCR"; break;
        case GBLDDEF_FIXED_LENGTH: first += "," + std::to_string(d.recordLength); break;
        default: return GLOG_TRACE(STATUS_FAILURE);
      }
    }
    Line("[Input]");
    Line("Definition=" + first);
    bool odbc = false;
    GLOG_CHECK(GStr_EqualNoCase(d.readerName, "QXODBC.DLL", &odbc));
    // The data source is read back: a path that cannot stand on one line is refused.
    const std::string& source = d.GetKind() == GBLDDEF_EXTRACT ? d.GetExtractPath() : d.sourceDataPath;
    // The check covers only the paths written as Source. The ODBC keys pass through Line, which
    // turns their line breaks into blanks.
    if ((d.GetKind() == GBLDDEF_EXTRACT || !odbc) && source.find_first_of("\r\n") != std::string::npos) {
      std::string shown = source;
      for (char& c : shown) c = c == '\r' || c == '\n' ? ' ' : c;
      return GLOG_TRACE_TEXT(
          ("The file name \"" + shown + "\" holds a line break and cannot be written into a build definition.").c_str());
    }
    if (d.GetKind() == GBLDDEF_EXTRACT) {
      Line("Source=" + Relative(d.GetExtractPath(), folder));
    } else if (!odbc) {
      Line("Source=" + Relative(d.sourceDataPath, folder));
    } else {
      // Each ODBC key is written only when it has a value.
      if (!d.dataSourceName.empty()) Line("DataSourceName=" + d.dataSourceName);
      if (!d.tableName.empty()) Line("Table=" + d.tableName);
      if (!d.queryText.empty()) Line("Query=" + d.queryText);
    }
    if (!d.filenameParameters.empty()) Line("FilenameParameters=" + d.filenameParameters);
    *out += kEnd;
    return STATUS_OK;
  }

  // The Units section is written only for an extract definition with series, and more than one
  // series fails. Each member becomes ItemN=text. A member whose field is a user field adds the
  // argument and method name, for example Item1=mean,INCOME,<method>. A member whose field names
  // no entry fails with STATUS_BLDDEF_NO_SUCH_NAME.
  Status Units() {
    GBuildDefinition& d = *def;
    if (d.GetKind() != GBLDDEF_EXTRACT || d.GetSeriesCount() == 0) return STATUS_OK;
    if (d.GetSeriesCount() > 1) return GLOG_TRACE(STATUS_FAILURE);
    SeriesEntry* series = nullptr;
    GLOG_CHECK(d.GetSeries(0, &series));
    Line("[Units]");
    Line("Name=" + series->name);
    Line("Items=" + std::to_string(series->members.size()));
    std::int32_t n = 0;
    for (const SeriesMember& m : series->members) {
      ++n;
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(d.FindField(m.fieldName, &index, &kind, &found));
      if (!found) return GLOG_TRACE(STATUS_BLDDEF_NO_SUCH_NAME);
      const std::string key = "Item" + std::to_string(n) + "=";
      if (kind == GBLDDEF_USER_FIELD) {
        UserFieldEntry* user = nullptr;
        GLOG_CHECK(d.GetUserField(index, &user));
        std::string method;
        GLOG_CHECK(GMethod_GetName(user->methodCode, GLANG_ENGLISH, &method));
        Line(key + m.text + "," + user->methodArgument + "," + method);
      } else if (kind == GBLDDEF_SOURCE_FIELD) {
        Line(key + m.text);
      } else {
        return GLOG_TRACE(STATUS_FAILURE);
      }
    }
    *out += kEnd;
    return STATUS_OK;
  }

  // The dates come from the last dimension, stepped one period at a time from the first date to
  // the last. Consecutive periods that are present merge into start-end runs, separated by commas.
  // Example: Jan, Feb and Apr present with Mar absent gives Dates=Jan-Feb,Apr-Apr. With no items
  // the line is a bare "Dates=". A day that is not positive ends the walk.
  Status Dates() {
    std::string text = "Dates=";
    JulianDay first = 0, last = 0;
    std::int32_t periodicity = 0;
    GLOG_CHECK(GOrbis_GetPeriodicity(table, &periodicity));
    std::int32_t count = 0;
    GLOG_CHECK(GOrbis_GetItemCount(table, dimensions - 1, &count));
    if (count > 0) {
      GLOG_CHECK(GOrbis_GetFirstDate(table, &first));
      GLOG_CHECK(GOrbis_GetLastDate(table, &last));
      std::string runStart, runEnd;
      for (JulianDay day = first; day <= last && day > 0;) {
        std::int32_t item = 0;
        bool present = false;
        GLOG_CHECK(GOrbis_FindItemByDate(table, dimensions - 1, day, &item, &present));
        std::string label;
        GLOG_CHECK(GJdate_FormatPeriodLabel(day, periodicity, 1, GLANG_ENGLISH, &label, 32));
        if (present) {
          if (runStart.empty()) runStart = label;
          runEnd = label;
        } else if (!runStart.empty()) {
          text += runStart + "-" + runEnd + ",";
          runStart.clear();
        }
        JulianDay end = 0;
        GLOG_CHECK(GJdate_PeriodEnd(day, periodicity, 1, &end));
        day = end + 1;
      }
      if (!runStart.empty()) text += runStart + "-" + runEnd;
    }
    Line(text);
    return STATUS_OK;
  }

  // A DimN line is written for each dimension that has a field, numbered from 1, with its lookup
  // field added when there is one. A field that names no entry fails. Dates are written only when
  // the table has a time series. The Initialize key appears only when missing mode is enabled, and
  // a zero value of 1 is written as Missing and any other as Zeros.
  Status Rules() {
    GBuildDefinition& d = *def;
    Line("[Rules]");
    for (std::int32_t g = 0; g < dimensions; ++g) {
      std::string name;
      bool has = false;
      GLOG_CHECK(d.GetDimensionField(g, &name, &has));
      if (!has) continue;
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      GLOG_CHECK(d.FindField(name, &index, &kind, &found));
      if (!found) return GLOG_TRACE(STATUS_BLDDEF_NO_SUCH_NAME);
      std::string line = "Dim" + std::to_string(g + 1) + "=" + name;
      const std::string lookup = d.GetLookupFieldName(g);
      if (!lookup.empty()) line += "," + lookup;
      Line(line);
    }
    std::int32_t weight = -1;
    bool hasWeight = false;
    GLOG_CHECK(d.GetWeightField(&weight, &hasWeight));
    if (hasWeight) Line("Weight=" + d.GetWeightFieldName());
    bool time = false;
    GLOG_CHECK(GOrbis_HasTimeSeries(table, &time));
    if (time) GLOG_CHECK(Dates());
    std::int32_t enabled = 0, zero = 0;
    GLOG_CHECK(GOrbis_GetMissingMode(table, &enabled, &zero));
    if (enabled != 0) Line(std::string("Initialize=") + (zero == 1 ? "Missing" : "Zeros"));
    *out += kEnd;
    return STATUS_OK;
  }

  // Language 0 is returned for a table without languages.
  LanguageNumber FirstLanguage() const { return languages.empty() ? 0 : languages.front(); }

  // The Name key uses the definition's output path, otherwise the table's own path, otherwise
  // "Untitled". An extract dimension takes the code file of its source field, and a series takes
  // nothing. A dimension without a field, or with a field that names no entry, fails. A linked
  // dimension writes its file and is marked in linked. Any other dimension writes its quoted
  // description, its new-codes policy and its type, for example ,"desc",Fail,Timeseries,<period>
  // for flags 2 and type 2.
  Status Output(std::vector<bool>* linked) {
    GBuildDefinition& d = *def;
    Line("[Output]");
    std::string path = d.outputTablePath;
    if (path.empty()) (void)GOrbis_GetTablePath(table, &path, 255);
    Line("Name=" + (path.empty() ? std::string("Untitled") : Cut(path, 255)));
    const LanguageNumber first = FirstLanguage();
    std::int32_t periodicity = 0;
    for (std::int32_t g = 0; g < dimensions; ++g) {
      std::string name, description;
      GLOG_CHECK(GOrbis_GetDimensionName(table, g, first, &name, 15));
      std::string line = "Dim" + std::to_string(g + 1) + "=" + name;
      const DimensionFileLink link = d.GetDimensionLink(g);
      std::int32_t type = 0, flags = 0;
      GLOG_CHECK(GOrbis_GetDimensionType(table, g, &type));
      GLOG_CHECK(GOrbis_GetDimensionFlags(table, g, &flags));
      if (d.GetKind() == GBLDDEF_EXTRACT) {
        std::string field;
        bool has = false;
        GLOG_CHECK(d.GetDimensionField(g, &field, &has));
        std::int32_t index = 0;
        EntryKind kind = 0;
        bool found = false;
        if (has) GLOG_CHECK(d.FindField(field, &index, &kind, &found));
        if (!found) return GLOG_TRACE(STATUS_BLDDEF_NO_SUCH_NAME);
        if (kind == GBLDDEF_SOURCE_FIELD) {
          SourceFieldEntry* entry = nullptr;
          GLOG_CHECK(d.GetSourceField(index, &entry));
          line += "," + Relative(entry->codeFile, folder);
        } else if (kind != GBLDDEF_SERIES) {
          return GLOG_TRACE(STATUS_FAILURE);
        }
      } else if (!link.path.empty()) {
        (*linked)[static_cast<std::size_t>(g)] = true;
        line += "," + Relative(link.path, folder);
        FileKind kind = 0;
        if (GFnutil_GetKindOfPath(link.path, &kind) == STATUS_OK && kind == FILEKIND_TABLE && !link.text.empty()) {
          line += "," + link.text;
        }
      } else {
        (void)GOrbis_GetDimensionDescription(table, g, first, &description, 49);
        static const char* const kPolicies[] = {"Add", "Ignore", "Fail"};
        static const char* const kTypes[] = {"Normal", "Geographic", "Timeseries"};
        const std::int32_t policy = flags & 7;
        line += ",\"" + description + "\"," + (policy < 3 ? kPolicies[policy] : "Log") + "," +
                (type >= 0 && type < 3 ? kTypes[type] : "???");
        if (type == 2) {
          GLOG_CHECK(GOrbis_GetPeriodicity(table, &periodicity));
          std::string periodName;
          // The periodicity name is in the table's first language, or in English for a table
          // without languages.
          GLOG_CHECK(GJdate_GetPeriodicityName(periodicity, &periodName, first == 0 ? GLANG_ENGLISH : first));
          line += "," + Cut(periodName, 31);
        }
      }
      Line(line);
    }
    // A table without languages writes its texts here. A table with languages writes them in each
    // [Output-code] section.
    if (languages.empty()) GLOG_CHECK(Texts(0, ""));
    static const char* const kIfFile[] = {"Fail", "Replace", "Update", "Zero"};
    // Both settings are checked against the size of their name table before indexing, and a value
    // outside it fails the write.
    if (d.GetIfFileExists() < 0 || d.GetIfFileExists() > 3) return GLOG_TRACE(STATUS_FAILURE);
    Line(std::string("IfFileExists=") + kIfFile[d.GetIfFileExists()]);
    if (d.GetIfDataExists() < 0 || d.GetIfDataExists() > 1) return GLOG_TRACE(STATUS_FAILURE);
    Line(std::string("IfDataExists=") + (d.GetIfDataExists() == 0 ? "Replace" : "Add"));
    std::int32_t n = 0;
    for (LanguageNumber language : languages) {
      std::string code;
      GLOG_CHECK(GLang_GetCode(language, &code));
      Line("Language" + std::to_string(++n) + "=" + code);
    }
    Line("Calculate=True");
    // MapFile lines are written only for dimensions of type 1 that have a linked map. If the link
    // field's name cannot be read, it is left empty.
    for (std::int32_t g = 0; g < dimensions; ++g) {
      std::int32_t type = 0;
      GLOG_CHECK(GOrbis_GetDimensionType(table, g, &type));
      if (type != 1) continue;
      bool linkedMap = false, embedded = false;
      GLOG_CHECK(GOrbis_HasDimensionMaps(table, g, &linkedMap, &embedded));
      if (!linkedMap) continue;
      std::string mapPath, fieldName;
      std::int32_t field = 0;
      GLOG_CHECK(GOrbis_GetMapFilePath(table, g, &mapPath, 260));
      GLOG_CHECK(GOrbis_GetMapLinkField(table, g, &field));
      (void)GOrbis_GetFieldName(table, g, field, &fieldName, 16);
      Line("MapFile=" + Cut(mapPath, 259) + "," + Cut(fieldName, 15));
    }
    std::int32_t decimals = 0;
    GLOG_CHECK(GOrbis_GetDefaultDecimals(table, &decimals));
    Line("Decimals=" + std::to_string(decimals));
    Line(std::string("ReadOnly=") + (d.GetReadOnly() ? "TRUE" : "FALSE"));
    *out += kEnd;
    return STATUS_OK;
  }

  // Description, author, category and keywords of a language (0: the table's only texts).
  Status Texts(LanguageNumber language, const std::string&) {
    std::string title, author, category, keywords;
    GLOG_CHECK(GOrbis_GetTableTitle(table, language, &title, 255));
    GLOG_CHECK(GOrbis_GetTableAuthor(table, language, &author));
    GLOG_CHECK(GOrbis_GetTableCategory(table, language, &category));
    (void)GOrbis_GetKeywords(table, language, &keywords, 1024);
    if (!title.empty()) Line("Description=" + Cut(title, 255));
    if (!author.empty()) Line("Author=" + Cut(author, 255));
    if (!category.empty()) Line("Category=" + Cut(category, 255));
    if (!keywords.empty()) Line("Keywords=" + Cut(keywords, 1023));
    return STATUS_OK;
  }

  // Each table language gets a section with its texts and a line name,description for each
  // dimension that is not linked, numbered by its position among all dimensions. linked must have
  // one entry per dimension, which GLdqxu_FormatBuildDefinition sizes.
  Status LanguageSections(const std::vector<bool>& linked) {
    for (LanguageNumber language : languages) {
      std::string code;
      GLOG_CHECK(GLang_GetCode(language, &code));
      Line("[Output-" + code + "]");
      GLOG_CHECK(Texts(language, code));
      for (std::int32_t g = 0; g < dimensions; ++g) {
        if (linked[static_cast<std::size_t>(g)]) continue;
        std::string name, description;
        GLOG_CHECK(GOrbis_GetDimensionName(table, g, language, &name, 15));
        (void)GOrbis_GetDimensionDescription(table, g, language, &description, 49);
        Line("Dim" + std::to_string(g + 1) + "=" + name + "," + description);
      }
      *out += kEnd;
    }
    return STATUS_OK;
  }

  // A table without languages is handled as language 0, which gets an empty code after "Notes=".
  // Notes with a length of 0 or 1 write nothing. The [Notes] heading and its charset line are
  // written once, before the first notes.
  Status Notes() {
    bool headed = false;
    std::vector<LanguageNumber> list = languages;
    if (list.empty()) list.push_back(0);
    for (LanguageNumber language : list) {
      std::int32_t length = 0;
      GLOG_CHECK(GOrbis_GetTableNotesLength(table, language, &length));
      if (length <= 1) continue;
      std::string notes;
      GLOG_CHECK(GOrbis_GetTableNotes(table, language, &notes, length));
      if (!headed) {
        Line("[Notes]");
        Line("CharSet=ANSI");
        headed = true;
      }
      std::string code;
      if (language != 0) GLOG_CHECK(GLang_GetCode(language, &code));
      Line("Notes=" + code);
      GLOG_CHECK(WriteWrappedNoteText(out, notes));
      *out += kEnd;
    }
    return STATUS_OK;
  }

  // The query's groups are flattened into one list of constraint copies, each tagged with its
  // group index counted from 0 in visiting order. The count and one FieldN line per constraint
  // come first, with kind 0 written as Coded and 1 as Numeric and any other kind failing. Then a
  // [Q-FieldN] section lists each constraint's values as V1, V2 and so on.
  Status Constraints() {
    GQuery* query = def->FindQuery();
    if (query == nullptr) return STATUS_OK;
    std::int32_t groups = 0;
    GLOG_CHECK(query->GetGroupCount(&groups));
    if (groups == 0) return STATUS_OK;
    struct Item {
      GQueryConstraint constraint;
      std::int32_t group;
    };
    std::vector<Item> items;
    struct GroupVisitor : QueryVisitor<GQueryGroup> {
      std::vector<Item>* items;
      std::int32_t index = 0;
      Status Visit(GQueryGroup* group, bool* stop) override {
        (void)stop;
        struct ConstraintVisitor : QueryVisitor<GQueryConstraint> {
          std::vector<Item>* items;
          std::int32_t group;
          Status Visit(GQueryConstraint* c, bool* stop) override {
            (void)stop;
            // The entry is stored first and the stored copy is attached, not a temporary.
            items->push_back({GQueryConstraint(), group});
            return items->back().constraint.AttachTo(*c);
          }
        } visitor;
        visitor.items = items;
        visitor.group = index++;
        bool inner = false;
        return group->ForEachConstraint(&visitor, &inner);
      }
    } visitor;
    visitor.items = &items;
    bool stop = false;
    GLOG_CHECK(query->ForEachGroup(&visitor, &stop));
    Line("[RecordConstraint]");
    Line("Constraints=" + std::to_string(items.size()));
    std::int32_t n = 0;
    for (const Item& item : items) {
      std::string field;
      std::int32_t kind = 0, values = 0;
      GLOG_CHECK(item.constraint.GetFieldName(&field));
      GLOG_CHECK(item.constraint.GetKind(&kind));
      GLOG_CHECK(item.constraint.GetValueCount(&values));
      if (kind != 0 && kind != 1) return GLOG_TRACE(STATUS_FAILURE);
      Line("Field" + std::to_string(++n) + "=" + field + "," + (kind == 0 ? "Coded" : "Numeric") + "," +
           std::to_string(item.group) + "," + std::to_string(values));
    }
    n = 0;
    for (const Item& item : items) {
      *out += kEnd;
      Line("[Q-Field" + std::to_string(++n) + "]");
      std::int32_t kind = 0;
      GLOG_CHECK(item.constraint.GetKind(&kind));
      std::vector<std::string> values;
      if (kind == 0) GLOG_CHECK(CodedValues(item.constraint, &values));
      else GLOG_CHECK(NumericValues(item.constraint, &values));
      std::int32_t v = 0;
      for (const std::string& value : values) Line("V" + std::to_string(++v) + "=" + value);
    }
    *out += kEnd;
    return STATUS_OK;
  }

  // The values come from dimension 0 of the constraint's data file, opened read-only. Codes are
  // read in English when that table has English, otherwise in language 0, and each is cut to 15
  // bytes. The table is closed on every path once it is open. The first failure wins over the
  // status of closing it.
  static Status CodedValues(const GQueryConstraint& constraint, std::vector<std::string>* values) {
    bool has = false;
    std::string path;
    GLOG_CHECK(constraint.GetDataFile(&has, &path));
    if (!has) return GLOG_TRACE(STATUS_FAILURE);
    TableHandle codes = ORBIS_NO_TABLE;
    GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &codes));
    LanguageNumber language = 0;
    bool english = false;
    Status st = GOrbis_HasLanguage(codes, GLANG_ENGLISH, &english);
    if (st == STATUS_OK && english) language = GLANG_ENGLISH;
    struct Visitor : QueryVisitor<std::int32_t> {
      TableHandle table;
      LanguageNumber language;
      std::vector<std::string>* values;
      Status Visit(std::int32_t* item, bool* stop) override {
        (void)stop;
        std::string code;
        GLOG_CHECK(GOrbis_GetItemCodeText(table, 0, language, *item, &code, 16));
        values->push_back(Cut(code, 15));
        return STATUS_OK;
      }
    } visitor;
    visitor.table = codes;
    visitor.language = language;
    visitor.values = values;
    bool stop = false;
    if (st == STATUS_OK) st = constraint.ForEachSelectedItem(&visitor, &stop);
    const Status closed = GOrbis_CloseTable(&codes);
    return st != STATUS_OK ? st : closed;
  }

  // Each selected band is formatted as text and enclosed in double quotes.
  static Status NumericValues(const GQueryConstraint& constraint, std::vector<std::string>* values) {
    struct Visitor : QueryVisitor<QueryBand> {
      std::vector<std::string>* values;
      Status Visit(QueryBand* band, bool* stop) override {
        (void)stop;
        std::string text;
        GLOG_CHECK(GBndtxt_FormatBand(band->range, 1, &text));
        values->push_back("\"" + text + "\"");
        return STATUS_OK;
      }
    } visitor;
    visitor.values = values;
    bool stop = false;
    return constraint.ForEachBand(&visitor, &stop);
  }
};

// Language 0 is skipped, so an empty list means a table without languages.
Status CollectLanguage(LanguageNumber language, void* user, bool* stop) {
  (void)stop;
  if (language != 0) static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
  return STATUS_OK;
}

}  // namespace

// Blanks are trimmed at both ends, and every line of the file starts with ';'. A CR LF, a CR alone
// or an LF alone ends a line. Before a character would go past 77 characters, the line is ended
// with '+'. Example: 100 characters with no breaks give ';', 77 characters and '+', then ';' and
// 23 characters. Exactly 77 characters give a single line with no '+'. Empty text gives a lone
// ';'.
Status WriteWrappedNoteText(std::string* out, const std::string& text) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::size_t b = 0, e = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  std::string line = ";";
  for (std::size_t i = b; i < e; ++i) {
    const char c = text[i];
    // An LF alone ends a line as well: written inside a ';' line it would start a line of the file
    // that is no note line.
    if (c == '\r' || c == '\n') {
      *out += line + kEnd;
      line = ";";
      if (c == '\r' && i + 1 < e && text[i + 1] == '\n') ++i;
      continue;
    }
    if (line.size() == kNoteWidth) {
      *out += line + "+" + kEnd;
      line = ";";
    }
    line += c;
  }
  *out += line + kEnd;
  return STATUS_OK;
}

// out is cleared first. The dimension count and languages are read before any section, because
// every section depends on them.
Status GLdqxu_FormatBuildDefinition(GBuildDefinition* definition, const std::string& folder, std::string* out) {
  if (definition == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Writer w{definition, definition->GetOutputTable(), folder, out, 0, {}};
  out->clear();
  GLOG_CHECK(GOrbis_GetDimensionCount(w.table, &w.dimensions));
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(w.table, CollectLanguage, &w.languages, &stop));
  std::vector<bool> linked(static_cast<std::size_t>(w.dimensions), false);
  GLOG_CHECK(w.Input());
  GLOG_CHECK(w.Units());
  GLOG_CHECK(w.Rules());
  GLOG_CHECK(w.Output(&linked));
  GLOG_CHECK(w.LanguageSections(linked));
  GLOG_CHECK(w.Notes());
  GLOG_CHECK(w.Constraints());
  return STATUS_OK;
}

// The folder is taken from the target path, so paths in that folder are written bare. If the write
// fails, the definition's path and modified state stay as they were.
Status GLdqxu_SaveBuildDefinition(const std::string& path, GBuildDefinition* definition) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string folder;
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));
  std::string text;
  GLOG_CHECK(GLdqxu_FormatBuildDefinition(definition, folder, &text));
  const Status st = GBlddef_ReplaceFile(path, text, kDefinitionKind);
  if (st != STATUS_OK) {
    (void)GLangm_SetErrorText(GLDQXU_TEXT_CANNOT_WRITE, st, path);
    return GLOG_TRACE(st);
  }
  definition->SetFilePath(path);
  definition->ClearModified();
  return STATUS_OK;
}

// The reader is closed before the read status is checked, so it is closed on both paths. An empty
// Source value, or one of blanks and tabs only, fails with its own pending text. *source is set
// only on success.
Status GLdqxu_ReadDefinitionSource(const std::string& path, std::string* source) {
  if (source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  KeywordReader reader;
  Status st = GLinef_Open(path.c_str(), &reader);
  if (st != STATUS_OK) {
    (void)GLangm_SetErrorText(GLDQXU_TEXT_CANNOT_READ, st, st, path);
    return GLOG_TRACE(st);
  }
  std::string value;
  st = GLinef_GetProfileCString("Input", "Source", "", &value, &reader);
  (void)GLinef_Close(&reader);
  GLOG_CHECK(st);
  // Blanks alone name no data source either.
  if (value.find_first_not_of(" \t") == std::string::npos) {
    (void)GLangm_SetErrorText(GLDQXU_TEXT_NO_SOURCE, STATUS_LDQXU_NO_SOURCE);
    return GLOG_TRACE(STATUS_LDQXU_NO_SOURCE);
  }
  *source = value;
  return STATUS_OK;
}
