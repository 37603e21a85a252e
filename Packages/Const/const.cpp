/*
 * Turns the query of a build definition into readable text written line by line to a LineSink: a
 * heading, then each group of constraints with its field names joined by the language's and-word,
 * groups separated by its or-word, and the values listed under each field. Numeric constraints
 * list their bands; other constraints list their selected items as codes read from the code table
 * of the field's source. The group, constraint and value visitors nest and share one Describer,
 * whose stopped flag records the sink's request to stop and ends each walk early. The file also
 * flattens the description into one line, checks case-insensitively whether the query names a
 * field, and formats single items.
 */
#include "Const/const.h"

#include "Bndtxt/bndtxt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Query/query.h"
#include "Str/strclass.h"

namespace {

// State shared by every visitor of one description: the sink, the localized connector words, and
// stopped, which stays set once the sink asks to stop.
struct Describer {
  const GBuildDefinition* definition = nullptr;
  LineSink* sink = nullptr;
  LanguageNumber language = 0;
  bool stopped = false;
  std::string orText, andText;
  bool firstValue = true;

  // The sink's stop request is latched into stopped; the line itself still counts as written.
  Status Write(const std::string& line) {
    bool stop = false;
    GLOG_CHECK(sink->WriteLine(line, &stop));
    if (stop) stopped = true;
    return STATUS_OK;
  }
  Status Value(const std::string& text) {
    // The first value of a field starts with two tabs and each later one with a tab, the or-word
    // and a tab; for example, values A and B give the lines tab tab A and tab, orText, tab, B.
    GLOG_CHECK(Write(firstValue ? "\t\t" + text : "\t" + orText + "\t" + text));
    firstValue = false;
    return STATUS_OK;
  }
};

class ItemVisitor : public QueryVisitor<std::int32_t> {
 public:
  ItemVisitor(Describer& d, TableHandle table) : d_(d), table_(table) {}
  Status Visit(std::int32_t* item, bool* stop) override {
    std::string text;
    // Reads the item's code through the table that ConstraintVisitor opened, and passes stopped on
    // so the item walk ends after the sink refuses.
    GLOG_CHECK(GConst_FormatItemText(table_, *item, d_.language, &text));
    GLOG_CHECK(d_.Value(text));
    *stop = d_.stopped;
    return STATUS_OK;
  }

 private:
  Describer& d_;
  TableHandle table_;
};

class BandVisitor : public QueryVisitor<QueryBand> {
 public:
  explicit BandVisitor(Describer& d) : d_(d) {}
  Status Visit(QueryBand* band, bool* stop) override {
    std::string text;
    // Numeric constraints are written as their band ranges in relational form.
    GLOG_CHECK(GBndtxt_FormatBand(band->range, GBNDTXT_RELATIONAL, &text));
    GLOG_CHECK(d_.Value(text));
    *stop = d_.stopped;
    return STATUS_OK;
  }

 private:
  Describer& d_;
};

class ConstraintVisitor : public QueryVisitor<GQueryConstraint> {
 public:
  explicit ConstraintVisitor(Describer& d) : d_(d) {}
  Status Visit(GQueryConstraint* constraint, bool* stop) override {
    std::string field;
    GLOG_CHECK(constraint->GetFieldName(&field));
    // Every field after the first in a group is prefixed by the and-word and a blank; first_
    // belongs to this visitor, which is new for each group, so the prefix restarts with each
    // group.
    GLOG_CHECK(d_.Write((first_ ? std::string() : d_.andText + " ") + "[" + field + "]"));
    first_ = false;
    // Reset so that the first value of this field gets the two-tab form.
    d_.firstValue = true;
    if (!d_.stopped) {
      std::int32_t kind = 0;
      GLOG_CHECK(constraint->GetKind(&kind));
      bool inner = false;
      if (kind == GQUERY_NUMERIC) {
        BandVisitor bands(d_);
        GLOG_CHECK(constraint->ForEachBand(&bands, &inner));
      } else {
        SourceFieldEntry* entry = nullptr;
        // Non-numeric fields take their item codes from the source field's code file, which is
        // found through the definition and opened read-only for this constraint only.
        GLOG_CHECK(d_.definition->FindSourceField(field, &entry));
        TableHandle table = ORBIS_NO_TABLE;
        GLOG_CHECK(GOrbis_OpenTable(entry->codeFile, ORBIS_OPEN_READ_ONLY, &table));
        ItemVisitor items(d_, table);
        const Status st = constraint->ForEachSelectedItem(&items, &inner);
        // The table is closed whatever the walk returned; the walk's status is checked first, so
        // its error takes precedence over an error from closing.
        const Status closed = GOrbis_CloseTable(&table);
        GLOG_CHECK(st);
        GLOG_CHECK(closed);
      }
    }
    *stop = d_.stopped;
    return STATUS_OK;
  }

 private:
  Describer& d_;
  bool first_ = true;
};

class GroupVisitor : public QueryVisitor<GQueryGroup> {
 public:
  explicit GroupVisitor(Describer& d) : d_(d) {}
  Status Visit(GQueryGroup* group, bool* stop) override {
    // Each group starts with an empty line; groups after the first also get an or-word line unless
    // the sink has already asked to stop.
    if (!first_) {
      GLOG_CHECK(d_.Write(std::string()));
      if (!d_.stopped) GLOG_CHECK(d_.Write(d_.orText + " "));
    } else {
      GLOG_CHECK(d_.Write(std::string()));
    }
    first_ = false;
    if (!d_.stopped) {
      ConstraintVisitor constraints(d_);
      bool inner = false;
      GLOG_CHECK(group->ForEachConstraint(&constraints, &inner));
    }
    *stop = d_.stopped;
    return STATUS_OK;
  }

 private:
  Describer& d_;
  bool first_ = true;
};

class AppendSink : public LineSink {
 public:
  explicit AppendSink(std::string* out) : out_(out) {}
  // The lines as one run of words: tabs and line ends become single blanks, so that the heading,
  // the field names, the values and the connectors stay apart.
  Status WriteLine(const std::string& line, bool*) override {
    try {
      for (const char c : line) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank) {
          // A blank is remembered only when text already exists, so the output never starts with
          // one and runs of blanks collapse into one.
          pendingBlank_ = !out_->empty();
          continue;
        }
        if (pendingBlank_) *out_ += ' ';
        pendingBlank_ = false;
        *out_ += c;
      }
      // The end of a line counts as a blank, and a pending blank is written only before the next
      // visible character, so the result never ends with one; for example, the lines Heading and
      // tab tab ="A" give Heading ="A".
      pendingBlank_ = !out_->empty();
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }

 private:
  std::string* out_;
  bool pendingBlank_ = false;
};

// Compares lengths first, then byte by byte, folding only ASCII A to Z to lower case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

class FieldFinder : public QueryVisitor<GQueryConstraint> {
 public:
  explicit FieldFinder(std::string_view name) : name_(name) {}
  Status Visit(GQueryConstraint* constraint, bool* stop) override {
    std::string field;
    GLOG_CHECK(constraint->GetFieldName(&field));
    // found latches: once a field has matched, later constraints cannot clear it.
    if (SameName(field, name_)) found = true;
    *stop = found;
    return STATUS_OK;
  }
  bool found = false;

 private:
  std::string_view name_;
};

class GroupFinder : public QueryVisitor<GQueryGroup> {
 public:
  explicit GroupFinder(std::string_view name) : fields_(name) {}
  // One FieldFinder serves every group, so its found carries from group to group and stops the
  // group walk once set.
  Status Visit(GQueryGroup* group, bool* stop) override {
    bool inner = false;
    GLOG_CHECK(group->ForEachConstraint(&fields_, &inner));
    *stop = fields_.found;
    return STATUS_OK;
  }
  FieldFinder fields_;
};

}  // namespace

Status GConst_QueryUsesField(const GBuildDefinition& definition, std::string_view name, bool* used) {
  if (used == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *used = false;
  const GQuery* query = definition.FindQuery();
  // A definition without a query uses no field; that is not an error.
  if (query == nullptr) return STATUS_OK;
  GroupFinder finder(name);
  bool stop = false;
  GLOG_CHECK(query->ForEachGroup(&finder, &stop));
  *used = finder.fields_.found;
  return STATUS_OK;
}

Status GConst_DescribeQuery(const GBuildDefinition& definition, LanguageNumber language, LineSink* sink) {
  if (sink == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const GQuery* query = definition.FindQuery();
  // With no query or no groups, nothing is written, not even the heading.
  if (query == nullptr) return STATUS_OK;
  std::int32_t groups = 0;
  GLOG_CHECK(query->GetGroupCount(&groups));
  if (groups == 0) return STATUS_OK;
  try {
    Describer d;
    d.definition = &definition;
    d.sink = sink;
    d.language = language;
    // Both connector words are fetched before anything is written, so a missing text fails before
    // the sink sees a line.
    GLOG_CHECK(GLangm_FormatTextIn(GCONST_TEXT_OR, language, &d.orText));
    GLOG_CHECK(GLangm_FormatTextIn(GCONST_TEXT_AND, language, &d.andText));
    std::string heading;
    GLOG_CHECK(GLangm_FormatTextIn(GCONST_TEXT_HEADING, language, &heading));
    GLOG_CHECK(d.Write(heading));
    // A sink that stops at the heading gets no group lines.
    if (d.stopped) return STATUS_OK;
    GroupVisitor visitor(d);
    bool stop = false;
    GLOG_CHECK(query->ForEachGroup(&visitor, &stop));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConst_QueryDescriptionText(const GBuildDefinition& definition, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string text;
  AppendSink sink(&text);
  // The text is built locally and moved out only on success, so out is untouched on failure.
  GLOG_CHECK(GConst_DescribeQuery(definition, language, &sink));
  *out = std::move(text);
  return STATUS_OK;
}

Status GConst_FormatItemText(TableHandle table, std::int32_t item, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string text;
  // The code dimension's code (at most 15 characters) or the time series' period label.
  GLOG_CHECK(GOrbis_GetItemCodeText(table, 0, language, item, &text, 15));
  // Text containing a blank or a double quote is first passed to GStr_QuoteIfAnyOf, and other text
  // is used as it stands; either way the result is wrapped as ="text", so ABC gives ="ABC".
  if (text.find_first_of(" \"") != std::string::npos) GLOG_CHECK(GStr_QuoteIfAnyOf(&text, " "));
  try {
    *out = "=\"" + text + "\"";
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
