/*
 * Builds the text of a data-source structure file from a build definition and writes it to disk.
 * GLdqxs_FormatStructure appends the sections to a local string in a fixed order: [Definition],
 * then [Field Definitions] even when it is empty, then user fields, series groupings and recodes
 * only when the definition has them. The caller's string gets the text only after every section
 * has succeeded. SaveSourceStructure takes the folder from the path so that paths in that folder
 * are written as bare names. It replaces the file whole and records the structure path only after
 * a successful write. The helpers share the CR LF line end, CSV quoting limited to kFieldRoom, and
 * the folder-relative path.
 */
#include "Ldqxs/ldqxs.h"

#include <cstdio>

#include "Blddef/bldfile.h"
#include "Blddef/blddef.h"
#include "Ctrans/ctrans.h"
#include "Fnutil/fnutil.h"
#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Method/method.h"
#include "Str/str.h"

namespace {

constexpr const char* kEnd = "\r\n";
constexpr std::uint32_t kFieldRoom = 256;  // a CSV field, its terminating zero included
constexpr FileKind kStructureKind = 6;
constexpr LanguageNumber kNames = GLANG_ENGLISH;  // type, kind, method and periodicity names

// The text is taken by value so it can be quoted in place. If quoting fails because the quoted
// text does not fit kFieldRoom, the error is returned and nothing is appended.
Status Csv(std::string text, std::string* out) {
  GLOG_CHECK(GStr_QuoteCsvField(&text, kFieldRoom));
  *out += text;
  return STATUS_OK;
}

// With an empty folder the path is written as given. Otherwise the shared folder is removed first.
// If that fails, the status is returned and nothing is appended.
Status Relative(const std::string& path, const std::string& folder, std::string* out) {
  std::string p = path;
  if (!folder.empty()) GLOG_CHECK(GFnutil_RemoveSameFolder(&p, folder));
  *out += p;
  return STATUS_OK;
}

// The record length is given for a definition that names a data file of its own.
bool RecordLengthGiven(const GBuildDefinition& d) { return d.GetKind() != GBLDDEF_EXTRACT && !d.sourceDataPath.empty(); }

// An extract definition always names QXPLUS.DLL as the filter, whatever its reader name. If the
// record length mode cannot be named, the call fails after the Filter line has been added, and
// GLdqxs_FormatStructure then discards the whole text.
Status Definition(const GBuildDefinition& d, std::string* out) {
  *out += "[Definition]\r\nFilter=";
  *out += d.GetKind() == GBLDDEF_EXTRACT ? std::string("QXPLUS.DLL") : d.readerName;
  *out += kEnd;
  if (!RecordLengthGiven(d)) return STATUS_OK;
  *out += "RecLen=";
  switch (d.recordLengthMode) {
    case GBLDDEF_ENDS_CRLF: *out += "AutoCRLF"; break;
    case GBLDDEF_ENDS_LF: *out += "AutoLF"; break;
    case GBLDDEF_ENDS_CR: *out += "AutoCR"; break;
    case GBLDDEF_FIXED_LENGTH: *out += std::to_string(d.recordLength); break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  *out += kEnd;
  return STATUS_OK;
}

// The date picture of the format, quoted like any other free text.
Status Picture(std::int32_t format, std::string* out) {
  std::string picture;
  GLOG_CHECK(GJdate_GetFormat(format, &picture, nullptr));
  GLOG_CHECK(Csv(picture, out));
  return STATUS_OK;
}

// A text of the field's own texts in language 0 (the texts of a one-language file), else in the
// store's first language; empty without texts.
Status OwnText(const SourceFieldEntry& f, std::uint32_t bit, std::string* out) {
  out->clear();
  if (!f.texts) return STATUS_OK;
  // Languages 0 to 12 are tried in order, and the first one the store has supplies the text.
  for (LanguageNumber l = 0; l <= 12; ++l) {
    bool has = false;
    GLOG_CHECK(f.texts->HasLanguage(l, &has));
    if (has) {
      GLOG_CHECK(f.texts->GetTextWithFallback(l, bit, out));
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// A field gets a line only when the definition gives a record length, or when the field says
// something beyond its data file. The columns are name=type,start,length,picture and then
// kind,code file,description,periodicity,decimals,category plus missing values. Example: INCOME
// with no record length, kind Numeric, description Say "net" and category Money gives
// INCOME=,,,,Numeric,,"Say ""net""",,,Money.
Status FieldLine(const GBuildDefinition& d, const SourceFieldEntry& f, const std::string& folder, std::string* out) {
  const bool given = RecordLengthGiven(d);
  std::string description, category;
  GLOG_CHECK(OwnText(f, GLNGDAT_TITLE, &description));
  GLOG_CHECK(OwnText(f, GLNGDAT_CATEGORY, &category));
  // A periodicity is written only for a dated field, meaning one of dated kind or of date type.
  const bool dated = f.fieldKind == GBLDDEF_KIND_DATED || f.dataType == GDT_DATE;
  const bool extras = !description.empty() || !category.empty() || !f.codeFile.empty() ||
                      f.fieldKind != GBLDDEF_KIND_NONE || f.periodicity != 0 || f.dataType == GDT_ZONED ||
                      !f.missingTexts.empty();
  if (!given && !extras) return STATUS_OK;
  std::string name = f.name;
  // The name is converted to the OEM code page that the header sets for source-field names.
  GLOG_CHECK(TranslateCharset(&name, 0, 1));
  std::string line = name + "=";
  if (given) {
    std::string type;
    GLOG_CHECK(GDt_GetTypeName(f.dataType, &type, kNames));
    // The start is stored counting from zero and is written counting from one.
    line += type + "," + std::to_string(f.start + 1) + "," + std::to_string(f.length) + ",";
  } else {
    line += ",,,";
  }
  // A picture is written for a date-typed field only when positions are given, but always for a
  // field of dated kind.
  if ((given && f.dataType == GDT_DATE) || f.fieldKind == GBLDDEF_KIND_DATED) GLOG_CHECK(Picture(f.dateFormat, &line));
  if (extras) {
    std::string kind;
    if (f.fieldKind != GBLDDEF_KIND_NONE) GLOG_CHECK(GBlddef_GetFieldKindName(f.fieldKind, &kind));
    line += "," + kind + ",";
    if (!f.codeFile.empty()) GLOG_CHECK(Relative(f.codeFile, folder, &line));
    line += ",";
    GLOG_CHECK(Csv(description, &line));
    line += ",";
    if (dated && f.periodicity != 0) {
      std::string periodicity;
      GLOG_CHECK(GJdate_GetPeriodicityName(f.periodicity, &periodicity, kNames));
      line += periodicity;
    }
    line += ",";
    if (f.dataType == GDT_ZONED) line += std::to_string(f.decimals);
    line += ",";
    if (!category.empty()) GLOG_CHECK(Csv(category, &line));
    // Every missing value is followed by ';', the last one included.
    if (!f.missingTexts.empty()) {
      line += ",";
      for (const std::string& m : f.missingTexts) line += m + ";";
    }
  }
  *out += line + kEnd;
  return STATUS_OK;
}

// An extract user field is written as name=type,,,method,argument, for example
// MEANINC=Raw,,,<method>,INCOME. Any other user field is written as name=type,expression, with a
// picture added for date-typed fields. The section ends with a blank line.
Status UserFields(const GBuildDefinition& d, std::string* out) {
  if (d.GetUserFieldCount() == 0) return STATUS_OK;
  *out += "[User Definitions]\r\n";
  for (std::int32_t i = 0; i < d.GetUserFieldCount(); ++i) {
    UserFieldEntry* f = nullptr;
    GLOG_CHECK(d.GetUserField(i, &f));
    std::string type;
    GLOG_CHECK(GDt_GetTypeName(f->dataType, &type, kNames));
    std::string line = f->name + "=" + type + ",";
    if (d.GetKind() == GBLDDEF_EXTRACT) {
      std::string method;
      GLOG_CHECK(GMethod_GetName(f->methodCode, kNames, &method));
      line += ",," + method + ",";
      GLOG_CHECK(Csv(f->methodArgument, &line));
    } else {
      GLOG_CHECK(Csv(f->expression, &line));
      if (f->dataType == GDT_DATE) {
        line += ",";
        GLOG_CHECK(Picture(f->dateFormat, &line));
      }
    }
    *out += line + kEnd;
  }
  *out += kEnd;
  return STATUS_OK;
}

// Each series member becomes a line series=text,field. A Counts member skips the field lookup. A
// field that names no entry fails the whole structure. A field whose entry is neither a source
// field nor a user field is left out without an error.
Status Groupings(const GBuildDefinition& d, std::string* out) {
  if (d.GetSeriesCount() == 0) return STATUS_OK;
  *out += "[Field Groupings]\r\n";
  for (std::int32_t s = 0; s < d.GetSeriesCount(); ++s) {
    SeriesEntry* series = nullptr;
    GLOG_CHECK(d.GetSeries(s, &series));
    for (const SeriesMember& m : series->members) {
      SourceDataType fieldType = 0;
      if (m.dataType != GDT_COUNTS) {
        std::int32_t index = 0;
        EntryKind kind = 0;
        bool found = false;
        GLOG_CHECK(d.FindField(m.fieldName, &index, &kind, &found));
        if (!found) return GLOG_TRACE(STATUS_FAILURE);
        if (kind == GBLDDEF_SOURCE_FIELD) {
          SourceFieldEntry* f = nullptr;
          GLOG_CHECK(d.GetSourceField(index, &f));
          fieldType = f->dataType;
        } else if (kind == GBLDDEF_USER_FIELD) {
          UserFieldEntry* f = nullptr;
          GLOG_CHECK(d.GetUserField(index, &f));
          fieldType = f->dataType;
        } else {
          continue;
        }
      }
      std::string line = series->name + "=";
      GLOG_CHECK(Csv(m.text, &line));
      line += ",";
      GLOG_CHECK(Csv(m.fieldName, &line));
      // The type column appears for Counts, or when the member sets a type that differs from its
      // field's type. That is why "S=mean,MEANINC" has no third column and "S=n,INCOME,Counts"
      // does.
      if (m.dataType == GDT_COUNTS || (m.dataType != 0 && m.dataType != fieldType)) {
        std::string type;
        GLOG_CHECK(GDt_GetTypeName(m.dataType, &type, kNames));
        line += "," + type;
      }
      *out += line + kEnd;
    }
  }
  return STATUS_OK;
}

// Each recode is written as its three texts, each quoted and followed by a comma, and then its
// path relative to the folder.
Status Recodes(const GBuildDefinition& d, const std::string& folder, std::string* out) {
  if (d.GetRecodeCount() == 0) return STATUS_OK;
  *out += "[Field Recode]\r\n";
  for (std::int32_t i = 0; i < d.GetRecodeCount(); ++i) {
    const RecodeEntry* r = nullptr;
    GLOG_CHECK(d.GetRecode(i, &r));
    std::string line = r->name + "=";
    for (int k = 0; k < 3; ++k) {
      GLOG_CHECK(Csv(r->texts[k], &line));
      line += ",";
    }
    GLOG_CHECK(Relative(r->path, folder, &line));
    *out += line + kEnd;
  }
  *out += kEnd;
  return STATUS_OK;
}

}  // namespace

// All sections are built in a local string, and out is swapped only at the end. A failure or a
// caught exception therefore leaves the caller's string unchanged.
Status GLdqxs_FormatStructure(const GBuildDefinition& definition, const std::string& folder, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string text;
  try {
    GLOG_CHECK(Definition(definition, &text));
    text += "\r\n[Field Definitions]\r\n";
    for (std::int32_t i = 0; i < definition.GetSourceFieldCount(); ++i) {
      SourceFieldEntry* f = nullptr;
      GLOG_CHECK(definition.GetSourceField(i, &f));
      GLOG_CHECK(FieldLine(definition, *f, folder, &text));
    }
    text += kEnd;
    GLOG_CHECK(UserFields(definition, &text));
    GLOG_CHECK(Groupings(definition, &text));
    GLOG_CHECK(Recodes(definition, folder, &text));
  }
  GLOG_CATCH_ALL
  out->swap(text);
  return STATUS_OK;
}

// The structure path is set only after GBlddef_ReplaceFile succeeds. On a failure the pending text
// carries the status and the path, and the definition is left as it was.
Status SaveSourceStructure(GBuildDefinition* definition, const std::string& path) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string folder;
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));
  std::string text;
  GLOG_CHECK(GLdqxs_FormatStructure(*definition, folder, &text));
  const Status st = GBlddef_ReplaceFile(path, text, kStructureKind);
  if (st != STATUS_OK) {
    (void)GLangm_SetErrorText(GLDQXS_TEXT_CANNOT_WRITE, st, path);
    return GLOG_TRACE(st);
  }
  definition->SetStructurePath(path);
  return STATUS_OK;
}
