/*
 * Writes an extract definition (the source fields of a build definition with their texts, summary
 * and notes) as INI-style text with CR LF line ends, reads such a file back into a build
 * definition, and checks the data files its fields name. BuildText composes the whole text;
 * GLdqxx_SaveDefinition writes it as one replacement and GLdqxx_FormatDefinition returns it. The
 * text is version 1 while the text store holds no coded language, and version 2 otherwise. Reading
 * first checks the [Summary] identity, then feeds each line through ReadLines to a per-section
 * handler that fills a ReadState and a fresh definition, which replaces the caller's only after
 * every line and the weight field are resolved. The bytes read or written are kept with the
 * definition, so a later save over the same file fails when the file has changed since.
 */
#include "Ldqxx/ldqxx.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "Blddef/bldfile.h"
#include "Bndtxt/bndtxt.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Jdate/jdate.h"
#include "Langm/fmt.h"
#include "Langm/langm.h"
#include "Linef/linef.h"
#include "Log/filemsg.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbisval.h"
#include "Str/str.h"
#include "Str/strclass.h"
#include "Util/strlist.h"

namespace {

// Parallel to kTextKeyNames: the key at each index is written under the name at the same index, so
// the title text goes out as Description, and SummaryLine maps the names back through its own
// table.
constexpr std::uint32_t kTextKeys[] = {GLNGDAT_AUTHOR, GLNGDAT_CATEGORY, GLNGDAT_KEYWORDS, GLNGDAT_TITLE};
constexpr const char* kTextKeyNames[] = {"Author", "Category", "Keywords", "Description"};
// Upper bound handed to GLinef_ReadCommentBlock for the notes of one language.
constexpr std::uint32_t kNotesRoom = 32000;
// Characters of note text per ';' line, the ';' and any '+' not counted.
constexpr std::size_t kNoteLine = 77;

// The status of the comparison is dropped, so a failed comparison reads as not equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// A text as one line of the file: a line end inside it would start a line of its own, which the
// reader takes as a key or a section of the file ("[Fields]" in a description).
std::string OneLine(std::string_view text) {
  // Each CR and each LF becomes one blank, so "a\r\nb" gives "a  b" with two blanks and the length
  // stays the same.
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// A value of a comma-separated line, on one line: enclosed in double quotes, inner quotes
// doubled, when it holds a comma or a double quote.
std::string Quoted(std::string_view value) {
  const std::string text = OneLine(value);
  // A value with no comma or quote goes out bare; otherwise Smith, J becomes "Smith, J" and say
  // "hi" becomes "say ""hi""".
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// A data file path goes into the file as it is: one holding a line end cannot be written so that
// it reads back, and is refused naming it.
Status CheckPathOnOneLine(const std::string& path) {
  // Any CR or LF fails the whole save before anything is written; the message shows the name with
  // its line ends turned into blanks.
  if (path.find_first_of("\r\n") == std::string::npos) return STATUS_OK;
  return GLOG_TRACE_TEXT(("The file name \"" + OneLine(path) +
                          "\" holds a line break and cannot be written into an extract definition.")
                             .c_str());
}

// The languages of a text store that have a code (1 to 12), in number order.
std::vector<LanguageNumber> CodedLanguages(const GMultiLangText& store) {
  std::vector<LanguageNumber> out;
  // Language 0 is never listed here, so a store holding only language 0 gives an empty list and
  // therefore version 1 in BuildText; a failed HasLanguage counts as absent.
  for (LanguageNumber l = 1; l <= GLANG_COUNT; ++l) {
    bool has = false;
    if (store.HasLanguage(l, &has) == STATUS_OK && has) out.push_back(l);
  }
  return out;
}

// The store's one row for version 1: language 0 when it has it, else its fallback language.
Status SingleLanguage(const GMultiLangText& store, LanguageNumber* out) {
  // Language 0 comes first; failing that, the lowest coded language the store has, and 0 again
  // when it has none.
  bool has = false;
  GLOG_CHECK(store.HasLanguage(0, &has));
  if (has) {
    *out = 0;
    return STATUS_OK;
  }
  const std::vector<LanguageNumber> held = CodedLanguages(store);
  *out = held.empty() ? 0 : held[0];
  return STATUS_OK;
}

// Maps the number of periods per year to the type word of [Fields]: 4 gives Quarterly and 52 gives
// Weekly; any other count fails, and the whole save with it.
Status PeriodicityTypeName(std::int32_t periodicity, std::string* out) {
  switch (periodicity) {
    case 1: *out = "Annual"; return STATUS_OK;
    case 2: *out = "SemiAnnual"; return STATUS_OK;
    case 4: *out = "Quarterly"; return STATUS_OK;
    case 12: *out = "Monthly"; return STATUS_OK;
    case 52: *out = "Weekly"; return STATUS_OK;
    case 365: *out = "Daily"; return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

// A periodic field is written with its periodicity word whatever its data type; otherwise GDT_RAW
// gives Numeric and every other type Coded, two words whose first letters FieldsLine tells apart.
Status TypeText(const SourceFieldEntry& field, std::string* out) {
  if (field.periodicity != 0) {
    GLOG_CHECK(PeriodicityTypeName(field.periodicity, out));
    return STATUS_OK;
  }
  *out = field.dataType == GDT_RAW ? "Numeric" : "Coded";
  return STATUS_OK;
}

// The notes as ';' lines of at most 77 characters, '+' continuing a cut line. A CR, an LF or the
// pair ends a line, so that no line of the notes can stand in the file without its ';'.
std::string NoteLines(std::string_view notes) {
  // Blanks, tabs and line ends are dropped at both ends first, so "  one\r\n" gives ";one\r\n"
  // with no empty last line.
  std::size_t b = 0, e = notes.size();
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && white(notes[b])) ++b;
  while (e > b && white(notes[e - 1])) --e;
  std::string out = ";";
  std::size_t onLine = 0;
  for (std::size_t i = b; i < e; ++i) {
    const char c = notes[i];
    if (c == '\r' || c == '\n') {
      // A CR followed by an LF counts as one line end, so "two\r\nthree" ends one line, not two.
      if (c == '\r' && i + 1 < e && notes[i + 1] == '\n') ++i;
      out += "\r\n;";
      onLine = 0;
      continue;
    }
    // The cut comes only when a further character is due, so exactly 77 characters stay on one
    // line, while 78 give 77, a '+', and a new line holding the last one.
    if (onLine == kNoteLine) {
      out += "+\r\n;";
      onLine = 0;
    }
    out += c;
    ++onLine;
  }
  // Text that is empty after trimming still yields a single ";" line.
  out += "\r\n";
  return out;
}

// The [Fields] name of a field, made unique among the names written.
Status UniqueName(std::string* name, std::set<std::string>* written, Callback<std::string>* handler) {
  // The first use of a name keeps it unchanged; only a repeat goes to the handler or fails.
  if (written->count(*name) == 0) {
    written->insert(*name);
    return STATUS_OK;
  }
  // Without a handler a duplicate name fails the save and names it.
  if (handler == nullptr)
    return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_LDQXX_MALFORMED), STATUS_LDQXX_NO_FREE_NAME, *name));
  bool cancel = false;
  std::string shown = *name;
  // The handler gets a copy and may set cancel; the numbering below works on *name, not on that
  // copy.
  GLOG_CHECK(handler->Visit(&shown, &cancel));
  if (cancel) return STATUS_CANCELLED;
  // Numbers from 0 upward are set as a suffix on name (17 is passed through to
  // GStr_SetNumberSuffix), and the first result not yet written is taken; after 128 tries the save
  // fails.
  for (std::uint32_t n = 0; n < 128; ++n) {
    GLOG_CHECK(GStr_SetNumberSuffix(n, name, 17));
    if (written->count(*name) == 0) {
      written->insert(*name);
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_LDQXX_NO_FREE_NAME);
}

// path supplies only the folder that data file names are made relative to. STATUS_CANCELLED from
// the handler is passed back untraced, so callers can tell it from a failure.
Status BuildText(const std::string& path, GBuildDefinition& def, Callback<std::string>* handler, std::string* out) {
  GMultiLangText* store = nullptr;
  GLOG_CHECK(def.GetTextStore(&store));
  // Version 1 keeps language 0 only, and its [Fields] name is both the field's name and its name
  // text: a store with a coded language, even one alone, is written as version 2, which keeps the
  // language, the field names and every name text (however long) apart.
  const std::vector<LanguageNumber> languages = CodedLanguages(*store);
  // For example, a store with languages 0 and 3 gives languages = {3} and version 2, while a store
  // with language 0 alone gives version 1.
  const int version = languages.empty() ? 1 : 2;
  LanguageNumber single = 0;
  GLOG_CHECK(SingleLanguage(*store, &single));

  // Data files are named relative to the file being written, wherever the definition was read
  // from: a definition saved into another folder names its old folder's files in full.
  std::string folder;
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));

  // Fields first: the summary needs the number of the last line.
  std::vector<std::int32_t> written;
  // Ignored fields are skipped but keep their place in the numbering: each line is numbered index
  // + 1, so with fields 0 and 2 kept and 1 ignored the lines are Field1 and Field3.
  for (std::int32_t i = 0; i < def.GetSourceFieldCount(); ++i) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(def.GetSourceField(i, &field));
    if (field->fieldKind != GBLDDEF_KIND_IGNORED) written.push_back(i);
  }
  std::string fields = "\r\n[Fields]\r\n";
  std::set<std::string> names;
  std::string line;
  for (std::int32_t i : written) {
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(def.GetSourceField(i, &field));
    std::string dataFile = field->codeFile;
    // The check runs on the full path, before RemoveSameFolder shortens it.
    GLOG_CHECK(CheckPathOnOneLine(dataFile));
    GLOG_CHECK(GFnutil_RemoveSameFolder(&dataFile, folder));
    std::string type;
    GLOG_CHECK(TypeText(*field, &type));
    // The version-1 line carries the unique name text of language single, the data file, the title
    // as description, the type, and the category as label.
    if (version == 1) {
      std::string name, description, label;
      GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_DIMENSION_NAME, single, &name));
      GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_TITLE, single, &description));
      GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_CATEGORY, single, &label));
      name = OneLine(name);
      const Status st = UniqueName(&name, &names, handler);
      if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
      GLOG_CHECK(GFmt_Format(&line, "Field%d=%s,%s,%s,%s,%s\r\n", i + 1, Quoted(name), Quoted(dataFile),
                             Quoted(description), type, Quoted(label)));
    } else {
      // Version 2 writes the field's own name, made unique; its texts go into the per-language
      // sections below.
      std::string name = OneLine(field->name);
      const Status st = UniqueName(&name, &names, handler);
      if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
      GLOG_CHECK(GFmt_Format(&line, "Field%d=%s,%s,%s\r\n", i + 1, Quoted(name), Quoted(dataFile), type));
    }
    fields += line;
  }
  // Each [Fields-code] section repeats the numbers of [Fields], one line per kept field, with that
  // language's name text, title and category; the reader takes the number minus one as the index
  // of a field it read before.
  if (version == 2) {
    for (LanguageNumber l : languages) {
      std::string code;
      GLOG_CHECK(GLang_GetCode(l, &code));
      fields += "\r\n[Fields-" + code + "]\r\n";
      for (std::int32_t i : written) {
        SourceFieldEntry* field = nullptr;
        GLOG_CHECK(def.GetSourceField(i, &field));
        std::string name, description, label;
        GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_DIMENSION_NAME, l, &name));
        GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_TITLE, l, &description));
        GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_CATEGORY, l, &label));
        GLOG_CHECK(GFmt_Format(&line, "Field%d=%s,%s,%s\r\n", i + 1, Quoted(name), Quoted(description),
                               Quoted(label)));
        fields += line;
      }
    }
  }

  std::string text;
  // No [Summary] is written when no field is kept, and the text then begins with the blank line
  // before [Fields].
  if (!written.empty()) {
    text = "[Summary]\r\n";
    if (version == 2) text += "Version=2\r\n";
    // Fields= is the number of the last line written, which exceeds the count of lines when
    // ignored fields sit between kept ones (kept 0 and 2 give Fields=3 with two lines);
    // CheckDataFiles walks up to this number and passes over missing lines.
    GLOG_CHECK(GFmt_Format(&line, "SerialID=%ld\r\nProcessID=%ld\r\nFields=%d\r\n", static_cast<long>(def.GetSerialId()),
                           static_cast<long>(def.GetProcessId()), written.back() + 1));
    text += line;
    std::int32_t weight = -1;
    bool hasWeight = false;
    GLOG_CHECK(def.GetWeightField(&weight, &hasWeight));
    if (hasWeight) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(def.GetSourceField(weight, &field));
      std::string name = field->name;
      // In version 1 the weight is named by its name text in language single, which is the text
      // ReadState.byWrittenName is keyed by; version 2 uses the field name.
      if (version == 1) GLOG_CHECK(def.GetFieldText(field->name, GLNGDAT_DIMENSION_NAME, single, &name));
      text += "WeightField=" + OneLine(name) + "\r\n";
    }
    // Writes the four summary texts of one language, each through GetTextWithFallback, and leaves
    // out any key whose value is empty.
    auto summaryTexts = [&](LanguageNumber l) -> Status {
      for (std::size_t k = 0; k < 4; ++k) {
        std::string value;
        GLOG_CHECK(store->GetTextWithFallback(l, kTextKeys[k], &value));
        if (!value.empty()) text += std::string(kTextKeyNames[k]) + "=" + OneLine(value) + "\r\n";
      }
      return STATUS_OK;
    };
    if (version == 1) {
      GLOG_CHECK(summaryTexts(single));
    } else {
      // Language1 to LanguageN are numbered without gaps and come before any [Summary-code]
      // section, because SummaryLine requires each number to follow the last and ReadLines refuses
      // a language section that was not declared earlier.
      for (std::size_t n = 0; n < languages.size(); ++n) {
        std::string code;
        GLOG_CHECK(GLang_GetCode(languages[n], &code));
        GLOG_CHECK(GFmt_Format(&line, "Language%d=%s\r\n", static_cast<int>(n + 1), code));
        text += line;
      }
      for (LanguageNumber l : languages) {
        std::string code;
        GLOG_CHECK(GLang_GetCode(l, &code));
        text += "\r\n[Summary-" + code + "]\r\n";
        GLOG_CHECK(summaryTexts(l));
      }
    }
  }
  text += fields;
  // [Notes] is always written, even when there are no notes.
  text += "\r\n[Notes]\r\n";
  if (version == 1) {
    std::string notes;
    GLOG_CHECK(store->GetText(single, GLNGDAT_NOTES, &notes));
    // Version 1 writes an empty ExtractNotes value; version 2 puts the language code after '=',
    // which NotesLine reads as the last comma-separated value.
    if (!notes.empty()) text += "ExtractNotes=\r\n" + NoteLines(notes);
  } else {
    for (LanguageNumber l : languages) {
      std::string notes, code;
      GLOG_CHECK(store->GetText(l, GLNGDAT_NOTES, &notes));
      if (notes.empty()) continue;
      GLOG_CHECK(GLang_GetCode(l, &code));
      text += "ExtractNotes=" + code + "\r\n" + NoteLines(notes);
    }
  }
  *out = std::move(text);
  return STATUS_OK;
}

// --- Reading ------------------------------------------------------------------------------------

enum Section { kNone = -1, kSummary = 0, kFields = 1, kNotes = 2, kSkipped = 3 };
// The order matches Section, because the match index is stored directly in ReadState.section; the
// nullptr ends the list.
const char* const kSections[] = {"SUMMARY", "FIELDS", "NOTES", nullptr};
// The position of each key is its case number in SummaryLine (1 SERIALID, 2 PROCESSID, 3 FIELDS, 4
// WEIGHTFIELD, 5 VERSION, 7 to 10 the texts), so reordering changes that switch.
const char* const kSummaryKeys[] = {"DEFINITION", "SERIALID", "PROCESSID", "FIELDS", "WEIGHTFIELD", "VERSION",
                                    "SOURCEFILES", "CATEGORY", "AUTHOR", "DESCRIPTION", "KEYWORDS", nullptr};
const char* const kNotesKeys[] = {"EXTRACTNOTES", nullptr};

// Reading progress shared by ReadLines and its line handlers for one file.
struct ReadState {
  const std::string* path = nullptr;
  std::int32_t mode = GLDQXX_FULL_READ;
  // section and language come from the last section header; language is 0 for a header without a
  // code.
  int section = kNone;
  LanguageNumber language = 0;
  // Stays 1 unless [Summary] holds a Version line; FieldsLine and NotesLine treat every other
  // value as version 2.
  int version = 1;
  // The number of the last Language<n> line accepted; the next one must be exactly one more.
  int lastDeclared = 0;
  bool firstNotes = true;
  // The WeightField value, resolved only after all fields are read.
  std::string weight;
  // Version 1: the field read from each [Fields] name, which is the field's name text and may be
  // longer than a field's name.
  std::map<std::string, std::int32_t> byWrittenName;
};

// Fails with STATUS_LDQXX_MALFORMED, with the line set into the error text.
Status Malformed(std::string_view line) {
  return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_LDQXX_NO_FREE_NAME), STATUS_LDQXX_MALFORMED, line));
}

// A decimal integer as atol reads it; 8637 outside 32 bits.
Status LongValue(std::string_view text, std::int32_t* out) {
  // The range is checked on the double before the cast, because converting an out-of-range double
  // to int32 is undefined; in range, the cast truncates toward zero.
  const double v = GBndtxt_LeadingNumber(text);
  if (v > 2147483647.0 || v < -2147483648.0) return GLOG_TRACE(STATUS_LDQXX_MALFORMED);
  *out = static_cast<std::int32_t>(v);
  return STATUS_OK;
}

// "Field<n>=" with any number of digits; number receives n, value the text after '='.
bool FieldKey(std::string_view line, std::int64_t* number, std::string_view* value) {
  // Blanks may stand between Field and the number, and a sign before it, but '=' must follow the
  // last digit: "Field 12= a,b" gives 12 and "a,b", while "Field12 =x" is not a key.
  if (!line.starts_with("Field")) return false;
  std::size_t i = 5;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool minus = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) minus = line[i++] == '-';
  const std::size_t digits = i;
  std::int64_t n = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    // Digits past the cap are consumed without growing n, so a long digit run cannot overflow
    // int64.
    if (n < 100000000000) n = n * 10 + (line[i] - '0');
    ++i;
  }
  if (i == digits || i >= line.size() || line[i] != '=') return false;
  *number = minus ? -n : n;
  std::size_t v = i + 1;
  while (v < line.size() && line[v] == ' ') ++v;
  *value = line.substr(v);
  return true;
}

// Splits value at commas, passing slots to GStr_SplitFields as the limit; count receives the
// number of values found.
Status SplitValues(std::string_view value, std::int32_t slots, std::vector<std::string>* fields, std::int32_t* count) {
  GLOG_CHECK(GStr_SplitFields(value, ',', fields, slots, 0, count));
  return STATUS_OK;
}

// One line of [Fields] or of [Fields-code]. In plain [Fields] the number only has to be nonzero,
// and fields are added in the order their lines come; in a coded section the number must name a
// field already read.
Status FieldsLine(ReadState& s, GBuildDefinition& def, std::string_view line) {
  std::int64_t number = 0;
  std::string_view value;
  if (!FieldKey(line, &number, &value)) return Malformed(line);
  if (number == 0) return Malformed(line);
  std::vector<std::string> v;
  std::int32_t count = 0;
  GLOG_CHECK(SplitValues(value, 5, &v, &count));
  if (s.language != 0) {
    // [Fields-xxx]: texts of a field read before.
    if (count < 2 || count > 3) return Malformed(line);
    // Takes two or three values: name text, title and an optional category, which is set empty
    // when left out.
    if (number < 1 || number > def.GetSourceFieldCount()) return Malformed(line);
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(def.GetSourceField(static_cast<std::int32_t>(number - 1), &field));
    GLOG_CHECK(field->texts->AddLanguage(s.language));
    GLOG_CHECK(field->texts->SetText(s.language, GLNGDAT_DIMENSION_NAME, v[0]));
    GLOG_CHECK(field->texts->SetText(s.language, GLNGDAT_TITLE, v[1]));
    GLOG_CHECK(field->texts->SetText(s.language, GLNGDAT_CATEGORY, count > 2 ? v[2] : std::string()));
    return STATUS_OK;
  }
  // Version 1 needs at least name, data file, description and type, with the label optional; any
  // other version needs exactly name, data file and type.
  if (s.version == 1 ? count < 4 : count != 3) return Malformed(line);
  // A field is found, tied and written back by its name: a blank one would read as no field.
  std::string given = v[0];
  // Trimmed and collapsed for this check only; AddSourceField still gets v[0] as written unless
  // the name is cut.
  GLOG_CHECK(GStr_TrimAndCollapse(&given));
  if (given.empty()) return Malformed(line);
  const std::string& type = s.version == 1 ? v[3] : v[2];
  const char first = type.empty() ? '\0' : type[0];
  const char* typeName = "Coded";
  // Only the first letter is checked: N or n gives Raw, C or c Coded. Any other word must be
  // SemiAnnual or an English periodicity name, or the line fails with 6077; such a field is still
  // added as Coded.
  if (first == 'N' || first == 'n') {
    typeName = "Raw";
  } else if (first != 'C' && first != 'c') {
    if (!EqualNoCase(type, "SemiAnnual") && GJdate_CheckPeriodicityName(type, GLANG_ENGLISH) != STATUS_OK)
      return GLOG_TRACE(6077);
  }
  SourceFieldEntry* added = nullptr;
  // A version-1 name is also the field's name text, which may be longer than a field's name: the
  // field is named by its start (numbered where that start is taken) and keeps the text whole.
  std::string base = v[0];
  GLOG_CHECK(GStr_TrimAndCollapse(&base));
  // Only version-1 names longer than GBLDDEF_SOURCE_NAME_ROOM are cut; shorter ones and every
  // version-2 name go in unchanged.
  const bool cut = s.version == 1 && base.size() > GBLDDEF_SOURCE_NAME_ROOM;
  std::string name = base.substr(0, GBLDDEF_SOURCE_NAME_ROOM);
  // The cut start is used when no field has it yet; otherwise the whole name gets number suffixes
  // from 0 (length argument GBLDDEF_SOURCE_NAME_ROOM + 1) until FindField finds none, for at most
  // 1000 tries.
  for (std::uint32_t n = 0; cut && n < 1000; ++n) {
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(def.FindField(name, &index, &kind, &found));
    if (!found) break;
    name = base;
    GLOG_CHECK(GStr_SetNumberSuffix(n, &name, static_cast<std::int32_t>(GBLDDEF_SOURCE_NAME_ROOM) + 1));
  }
  // v[1] is the data file in both versions; the last argument is true only for GLDQXX_FULL_READ.
  const Status st = def.AddSourceField(cut ? name : v[0], typeName, "0", "0", "0", "0", v[1], *s.path, 0, 0, &added,
                                       s.mode == GLDQXX_FULL_READ);
  // A version-1 6054 is reported with the name as it stands in the file.
  if (st == 6054 && s.version == 1)
    return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_LDQXX_MALFORMED), 6054, v[0]));
  GLOG_CHECK(st);
  if (s.version == 1) {
    // Keyed by the untrimmed [Fields] name, the text GLdqxx_ReadDefinition looks a WeightField
    // value up by first; the field just added is the last one.
    s.byWrittenName[v[0]] = def.GetSourceFieldCount() - 1;
    GLOG_CHECK(added->texts->AddLanguage(0));
    GLOG_CHECK(added->texts->SetText(0, GLNGDAT_DIMENSION_NAME, v[0]));
    GLOG_CHECK(added->texts->SetText(0, GLNGDAT_TITLE, v[2]));
    GLOG_CHECK(added->texts->SetText(0, GLNGDAT_CATEGORY, count > 4 ? v[4] : std::string()));
  }
  return STATUS_OK;
}

// One [Summary] or [Summary-code] line. Known keys are handled by their index in kSummaryKeys; an
// unknown key is passed over unless it starts with Language in any case, which declares a
// language.
Status SummaryLine(ReadState& s, GBuildDefinition& def, GMultiLangText& store, char* line) {
  // The line as read, kept for messages and for parsing a Language line.
  const std::string original(line);
  char* value = nullptr;
  const int key = GLinef_MatchKey(line, kSummaryKeys, &value);
  if (key < 0) {
    if (original.size() < 8 || !EqualNoCase(std::string_view(original).substr(0, 8), "Language")) return STATUS_OK;
    std::int64_t number = 0;
    std::size_t i = 8;
    const std::size_t digits = i;
    // Digits are read only up to a cap, so the number cannot overflow. Language1 must come first
    // and each later number must be one more than the last, so Language1 followed by Language3
    // fails.
    while (i < original.size() && original[i] >= '0' && original[i] <= '9' && number < 1000000) {
      number = number * 10 + (original[i] - '0');
      ++i;
    }
    if (i == digits || value == nullptr || number != s.lastDeclared + 1) return Malformed(original);
    LanguageNumber l = 0;
    if (GLang_FromCode(value, &l) != STATUS_OK) return Malformed(original);
    // A declared language goes into the store; only such a language may head a later coded section
    // or be named by ExtractNotes.
    GLOG_CHECK(store.AddLanguage(l));
    s.lastDeclared = static_cast<int>(number);
    return STATUS_OK;
  }
  if (key >= 1 && key <= 5 && s.language != 0) (void)GLOG_TRACE(STATUS_LDQXX_MALFORMED);
  std::int32_t n = 0;
  switch (key) {
    case 1:
    case 2: {
      // SerialID and ProcessID each replace one half of the pair and keep the other from the
      // definition.
      if (LongValue(value, &n) != STATUS_OK) return Malformed(original);
      if (key == 1) def.SetExtractIds(n, def.GetProcessId());
      else def.SetExtractIds(def.GetSerialId(), n);
      return STATUS_OK;
    }
    // Fields= is checked to be a 32-bit number but not kept; fields are counted by their lines.
    case 3: return LongValue(value, &n) == STATUS_OK ? STATUS_OK : Malformed(original);
    // Kept as text and resolved by GLdqxx_ReadDefinition after every field is read.
    case 4: s.weight = value; return STATUS_OK;
    case 5:
      if (LongValue(value, &n) != STATUS_OK) return Malformed(original);
      s.version = n;
      return STATUS_OK;
    // Cases 7 to 10 map through kBits to the keys the writer put under these names; in plain
    // [Summary] language 0 is added first, while a coded section's language was declared already.
    case 7: case 8: case 9: case 10: {
      static constexpr std::uint32_t kBits[] = {GLNGDAT_CATEGORY, GLNGDAT_AUTHOR, GLNGDAT_TITLE, GLNGDAT_KEYWORDS};
      if (s.language == 0) GLOG_CHECK(store.AddLanguage(0));
      GLOG_CHECK(store.SetText(s.language, kBits[key - 7], value));
      return STATUS_OK;
    }
    // DEFINITION and SOURCEFILES are accepted and ignored.
    default: return STATUS_OK;
  }
}

// The first line of plain [Notes] adds language 0, before its key is checked.
Status NotesLine(ReadState& s, GMultiLangText& store, KeywordReader& reader, char* line) {
  const std::string original(line);
  if (s.firstNotes) {
    s.firstNotes = false;
    if (s.language == 0) GLOG_CHECK(store.AddLanguage(0));
  }
  char* value = nullptr;
  // Every line reaching this handler must be an ExtractNotes key; the ';' lines after it are read
  // as the note text by GLinef_ReadCommentBlock from the same reader.
  if (GLinef_MatchKey(line, kNotesKeys, &value) != 0) return Malformed(original);
  LanguageNumber l = 0;
  // Version 1 stores notes under language 0; otherwise the last comma-separated value is the
  // language code written after '='.
  if (s.version != 1) {
    std::vector<std::string> v;
    std::int32_t count = 0;
    GLOG_CHECK(SplitValues(value, 2, &v, &count));
    if (count == 0 || v[static_cast<std::size_t>(count - 1)].empty()) return Malformed(original);
    GLOG_CHECK(GLang_FromCode(v[static_cast<std::size_t>(count - 1)], &l));
  }
  bool has = false;
  GLOG_CHECK(store.HasLanguage(l, &has));
  // Notes for a language not in the store fail the read.
  if (!has) return Malformed(original);
  std::string notes;
  unsigned length = 0;
  GLOG_CHECK(GLinef_ReadCommentBlock(&notes, kNotesRoom, &reader, &length));
  GLOG_CHECK(store.SetText(l, GLNGDAT_NOTES, notes));
  return STATUS_OK;
}

// Runs until GLinef_NextLine gives no line. A header sets the section for the lines that follow;
// every other line goes to the current section's handler, and lines before the first header are
// ignored.
Status ReadLines(ReadState& s, GBuildDefinition& def, KeywordReader& reader) {
  GMultiLangText* store = nullptr;
  GLOG_CHECK(def.GetTextStore(&store));
  for (;;) {
    char* line = nullptr;
    const Status st = GLinef_NextLine(&reader, &line);
    // A read failure sets the error text with an empty argument before the status is traced.
    if (st != STATUS_OK) {
      (void)GLangm_SetErrorText(TextId(STATUS_LDQXX_NO_FREE_NAME), st, "");
      return GLOG_TRACE(st);
    }
    if (line == nullptr) return STATUS_OK;
    if (line[0] == '[') {
      const std::string original(line);
      bool found = false;
      int index = -1;
      LanguageNumber language = 0;
      GLOG_CHECK(GLinef_MatchSectionWithLanguage(line, kSections, &found, &index, &language));
      // An unknown section is passed over whole, and the language is reset to 0.
      if (!found) {
        s.section = kSkipped;  // a section this reader does not know: its lines are passed over
        s.language = 0;
        continue;
      }
      // A coded header is refused unless its language was declared by an earlier Language<n> line.
      if (language != 0) {
        bool has = false;
        GLOG_CHECK(store->HasLanguage(language, &has));
        if (!has) return Malformed(original);
      }
      s.section = index;
      s.language = language;
      continue;
    }
    switch (s.section) {
      case kSummary: GLOG_CHECK(SummaryLine(s, def, *store, line)); break;
      case kFields: GLOG_CHECK(FieldsLine(s, def, line)); break;
      case kNotes: GLOG_CHECK(NotesLine(s, *store, reader, line)); break;
      default: break;  // before the first section, or in a skipped one
    }
  }
}

// The whole file as bytes; a missing file is found false.
Status ReadFileText(const std::string& path, std::string* text, bool* found) {
  // A missing file is not an error: found is false and text is left untouched.
  GLOG_CHECK(GNfile_Exists(path, found));
  if (!*found) return STATUS_OK;
  std::unique_ptr<char[]> buffer;
  std::int32_t size = 0;
  GLOG_CHECK(GUtil_ReadFile(path, &buffer, &size));
  // A file too large for memory gives STATUS_NO_MEMORY instead of an exception.
  try {
    text->assign(buffer.get(), static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

}  // namespace

// Fails only when the definition has a known file that still exists and whose bytes differ from
// those last read or written; a removed file counts as current.
Status GLdqxx_CheckDefinitionCurrent(const GBuildDefinition& definition) {
  const std::string& known = definition.GetKnownFilePath();
  if (known.empty()) return STATUS_OK;
  std::string now;
  bool found = false;
  GLOG_CHECK(ReadFileText(known, &now, &found));
  if (!found || now == definition.GetKnownFileText()) return STATUS_OK;
  return GLOG_TRACE(GLangm_SetErrorText(GLDQXX_TEXT_CHANGED_ELSEWHERE, STATUS_FAILURE, known));
}

// Refused for kinds other than GBLDDEF_EXTRACT. Over its own file the save first checks that the
// file has not changed, then writes the whole text with GBlddef_ReplaceFile, and only after that
// records the new path and bytes.
Status GLdqxx_SaveDefinition(const std::string& path, GBuildDefinition* definition, Callback<std::string>* handler) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (definition->GetKind() != GBLDDEF_EXTRACT) return GLOG_TRACE(STATUS_FAILURE);
  // Over its own file only: a copy written elsewhere (a subset, a save under another name) leaves
  // the definition tied to the file it came from.
  bool own = definition->GetKnownFilePath().empty();
  // A definition with no known file counts as owning the target, so its first save ties it to
  // path.
  if (!own) GLOG_CHECK(GNfile_IsSameFile(path, definition->GetKnownFilePath(), &own));
  if (own) GLOG_CHECK(GLdqxx_CheckDefinitionCurrent(*definition));
  std::string text;
  try {
    const Status st = BuildText(path, *definition, handler, &text);
    // A cancel from the naming handler returns before anything is written.
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GBlddef_ReplaceFile(path, text, 3));
  if (own) {
    // Recorded only after the write succeeded, as the bytes the file now holds.
    try {
      definition->SetKnownFile(path, std::move(text));
    }
    GLOG_CATCH_ALL
  }
  return STATUS_OK;
}

// Builds the same text as a save but writes it nowhere; with no handler, duplicate field names
// fail instead of being passed to a handler.
Status GLdqxx_FormatDefinition(const std::string& path, GBuildDefinition* definition, std::string* text) {
  if (definition == nullptr || text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (definition->GetKind() != GBLDDEF_EXTRACT) return GLOG_TRACE(STATUS_FAILURE);
  try {
    GLOG_CHECK(BuildText(path, *definition, nullptr, text));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A file counts as an extract definition when [Summary] holds ProcessID and SerialID as numbers
// from 0 to 2147483647. A missing key reads as -1 and makes it none, and serial and process are
// then -1.
Status GLdqxx_ReadIdentity(const std::string& path, bool* isExtract, std::int32_t* serial, std::int32_t* process) {
  if (isExtract == nullptr || serial == nullptr || process == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  KeywordReader reader;
  GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
  std::string processText, serialText;
  Status st = GLinef_GetProfileString("Summary", "ProcessID", "-1", &processText, 32, &reader);
  if (st == STATUS_OK) st = GLinef_GetProfileString("Summary", "SerialID", "-1", &serialText, 32, &reader);
  (void)GLinef_Close(&reader);
  // The reader was closed before this check, so a failed lookup does not leave it open.
  GLOG_CHECK(st);
  const double p = GBndtxt_LeadingNumber(processText);
  const double s = GBndtxt_LeadingNumber(serialText);
  *isExtract = p >= 0 && s >= 0 && p <= 2147483647.0 && s <= 2147483647.0;
  *serial = *isExtract ? static_cast<std::int32_t>(s) : -1;
  *process = *isExtract ? static_cast<std::int32_t>(p) : -1;
  return STATUS_OK;
}

Status GLdqxx_IsExtractDefinition(const std::string& path, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t serial = 0, process = 0;
  GLOG_CHECK(GLdqxx_ReadIdentity(path, out, &serial, &process));
  return STATUS_OK;
}

Status GLdqxx_LoadDefinition(const std::string& path, GBuildDefinition* definition) {
  GLOG_CHECK(GLdqxx_ReadDefinition(path, definition, GLDQXX_FULL_READ));
  return STATUS_OK;
}

// Reads into a fresh definition and swaps it in only at the end, so any failure leaves *definition
// unchanged; the output table is carried over from it.
Status GLdqxx_ReadDefinition(const std::string& path, GBuildDefinition* definition, std::int32_t mode) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool isExtract = false;
  GLOG_CHECK(GLdqxx_IsExtractDefinition(path, &isExtract));
  if (!isExtract)
    return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_LDQXX_NOT_EXTRACT), STATUS_LDQXX_NOT_EXTRACT, path));
  // The bytes read become the ones the file must still hold when the definition is written back.
  std::string bytes;
  bool found = false;
  // These bytes are what GLdqxx_CheckDefinitionCurrent compares against at the next save.
  GLOG_CHECK(ReadFileText(path, &bytes, &found));
  try {
    GBuildDefinition fresh;
    fresh.SetKnownFile(path, std::move(bytes));
    fresh.SetOutputTable(definition->GetOutputTable());
    fresh.SetExtractPath(path);
    fresh.SetKind(GBLDDEF_EXTRACT);
    KeywordReader reader;
    GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
    ReadState state;
    state.path = &path;
    state.mode = mode;
    Status st = ReadLines(state, fresh, reader);
    (void)GLinef_Close(&reader);
    GLOG_CHECK(st);
    // The weight is resolved only now because WeightField may name a field whose line comes later;
    // a version-1 written name is looked up first.
    if (!state.weight.empty()) {
      std::int32_t index = 0;
      EntryKind kind = 0;
      bool found = false;
      // Version 1 names the weight field by its [Fields] name.
      const auto written = state.byWrittenName.find(state.weight);
      if (written != state.byWrittenName.end()) {
        index = written->second;
        kind = GBLDDEF_SOURCE_FIELD;
        found = true;
      } else {
        GLOG_CHECK(fresh.FindField(state.weight, &index, &kind, &found));
      }
      // The name must resolve to a source field; any other kind of entry is malformed.
      if (!found || kind != GBLDDEF_SOURCE_FIELD) return Malformed("WeightField=" + state.weight);
      GLOG_CHECK(fresh.SetWeightField(index));
    }
    GMultiLangText* store = nullptr;
    GLOG_CHECK(fresh.GetTextStore(&store));
    std::int32_t languages = 0;
    GLOG_CHECK(store->GetLanguageCount(&languages));
    // A file with no summary texts, notes or language lines still ends with a store holding
    // language 0.
    if (languages == 0) GLOG_CHECK(store->AddLanguage(0));
    definition->Swap(fresh);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

namespace {

// Walks Field1 to the Fields count in [Summary] and validates each named data file relative to the
// file's folder. An invalid file clears allValid; a file that cannot be checked at all ends the
// walk with an error.
Status CheckDataFiles(const std::string& path, const std::string& folder, bool* allValid, const std::string& reportPath,
                      KeywordReader& reader) {
  std::string count;
  GLOG_CHECK(GLinef_GetProfileString("Summary", "Fields", "0", &count, 770, &reader));
  const double fields = GBndtxt_LeadingNumber(count);
  // A missing, zero or non-numeric count fails as not an extract definition; the negated test also
  // refuses a NaN.
  if (!(fields >= 1)) {
    *allValid = false;
    return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_LDQXX_NOT_EXTRACT), STATUS_LDQXX_NOT_EXTRACT, path));
  }
  // Capped to the int32 range before the conversion, so a huge count cannot overflow the loop
  // bound.
  const auto last = static_cast<std::int64_t>(std::min(fields, 2147483647.0));
  for (std::int64_t n = 1; n <= last; ++n) {
    std::string value;
    GLOG_CHECK(GLinef_GetProfileString("Fields", "Field" + std::to_string(n), "", &value, 1000, &reader));
    if (value.empty()) continue;
    std::vector<std::string> v;
    std::int32_t values = 0;
    GLOG_CHECK(SplitValues(value, 5, &v, &values));
    // With exactly two values the first is taken as the data file, with three or more the second
    // ("AGE,age.qxt,Numeric" gives age.qxt); a line with one value names none and is passed over.
    std::string dataFile = values == 2 ? v[0] : (values > 1 ? v[1] : std::string());
    if (dataFile.empty()) continue;
    GLOG_CHECK(GFnutil_PrefixFolder(&dataFile, folder));
    bool valid = false;
    (void)GLog_SetMessage("");
    // The message was cleared just before, so any message afterwards comes from this validation.
    const Status st = GOrbis_ValidateTableFile(dataFile, &valid, reportPath);
    if (st != STATUS_OK) {
      // The file layer's words on the file (it does not exist, it is a folder...) follow the
      // status, which alone does not say what is wrong.
      std::string reason;
      (void)GLog_GetMessage(&reason);
      struct stat info {};
      const bool found = ::stat(dataFile.c_str(), &info) == 0;
      // Only when validation left no message and the path is missing or a folder is the file layer
      // asked to describe it; stat's errno gives the reason for a missing file.
      if (reason.empty() && (!found || S_ISDIR(info.st_mode))) {
        GLog_SetFileMessage(dataFile, found ? EISDIR : errno);
        (void)GLog_GetMessage(&reason);
      }
      // Setting the error text replaces the message, so the reason is appended after it unless the
      // message already contains it.
      const Status set = GLangm_SetErrorText(TextId(STATUS_LDQXX_BAD_DATA_FILE), st, dataFile, st);
      std::string message;
      if (!reason.empty() && GLog_GetMessage(&message) == STATUS_OK && message.find(reason) == std::string::npos)
        (void)GLog_SetMessage((message + "\n" + reason).c_str());
      return GLOG_TRACE(set);
    }
    if (!valid) *allValid = false;
  }
  return STATUS_OK;
}

}  // namespace

// allValid starts true and only CheckDataFiles clears it; the reader is closed before the walk's
// status is checked.
Status GLdqxx_CheckFieldDataFiles(const std::string& path, bool* allValid, const std::string& reportPath) {
  if (allValid == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *allValid = true;
  try {
    std::string folder;
    GLOG_CHECK(GFnutil_GetFolder(path, &folder));
    KeywordReader reader;
    GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
    const Status st = CheckDataFiles(path, folder, allValid, reportPath, reader);
    (void)GLinef_Close(&reader);
    GLOG_CHECK(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
