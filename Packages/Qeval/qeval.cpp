/*
 * Computes an extract's record selection from its definition's query and writes it to a new flag
 * extract with its texts and items. GQeval_WriteExtractSelection creates the file and hands it to
 * FillSelection, which runs a SelectionWriter and then sets the languages, texts, dimension flags
 * and the two items. SelectionWriter visits the query's groups and, within each group, its
 * constraints. The first non-empty group writes straight into the selection; each later group
 * writes into a temporary flag extract that is then ORed into the selection. Each constraint opens
 * its field's data file and ANDs its test into the current output record by record, so every file
 * must hold the record count of the first one read.
 */
#include "Qeval/qeval.h"

#include <vector>

#include "Blddef/blddef.h"
#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Langm/textin.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbisu/orbisu.h"
#include "Query/query.h"

namespace {

// File kind handed to GFnutil_MakeTempPath when naming the temporary extract.
constexpr FileKind kDimensionFile = 2;
// How many fresh names are tried when the create finds its file already there; if all four
// attempts meet that, status 5010 is returned.
constexpr int kTempAttempts = 4;
constexpr Status kFileExists = 5010;

// A new temporary flag extract. The temporary name is made as an empty file (so no one else takes
// it); the table replaces it through an exclusive create, tried again with a new name when another
// process was quicker.
Status CreateTemporaryFlags(TableHandle* out) {
  Status st = STATUS_OK;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string path;
    GLOG_CHECK(GFnutil_MakeTempPath(&path, kDimensionFile));
    GLOG_CHECK(GNfile_Delete(path));
    st = GOrbisu_CreateFlagExtract(path, ORBIS_FORMAT_LONG, out);
    // Any status but 5010, success included, ends the loop; a 5010 makes the next pass pick a new
    // name.
    if (st != kFileExists) break;
  }
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

// Keeps its walk state in its fields. The two QueryVisitor bases give two Visit overloads, and the
// static_casts choose which of them ForEachGroup and ForEachConstraint call.
class SelectionWriter : public QueryVisitor<GQueryGroup>, public QueryVisitor<GQueryConstraint> {
 public:
  SelectionWriter(GBuildDefinition* definition, TableHandle selection) : definition_(definition), selection_(selection) {}

  // The temporary extract is closed and deleted whether or not the walk succeeded, and the walk's
  // status is reported before the close's.
  Status Run(std::int32_t* count) {
    GQuery* query = definition_->FindQuery();
    if (query == nullptr) return GLOG_TRACE(STATUS_QEVAL_NO_QUERY);
    GLOG_CHECK(CreateTemporaryFlags(&temporary_));
    firstGroup_ = true;
    count_ = 0;
    bool stop = false;
    Status st = query->ForEachGroup(static_cast<QueryVisitor<GQueryGroup>*>(this), &stop);
    // A firstGroup_ still true here means no group had a constraint, e.g. a query of two empty
    // groups.
    if (st == STATUS_OK && firstGroup_) st = GLOG_TRACE(STATUS_QUERY_NO_CONSTRAINT);
    const Status closed = GOrbis_CloseAndDeleteTable(&temporary_);
    GLOG_CHECK(st);
    GLOG_CHECK(closed);
    *count = count_;
    return STATUS_OK;
  }

  Status Visit(GQueryGroup* group, bool*) override {
    std::int32_t constraints = 0;
    GLOG_CHECK(group->GetConstraintCount(&constraints));
    // An empty group adds no records, as in the query's tree.
    if (constraints == 0) return STATUS_OK;
    firstConstraint_ = true;
    // The first non-empty group writes into the selection itself; each later group builds its AND
    // in the temporary file, which is then merged.
    output_ = firstGroup_ ? selection_ : temporary_;
    bool stop = false;
    GLOG_CHECK(group->ForEachConstraint(static_cast<QueryVisitor<GQueryConstraint>*>(this), &stop));
    if (!firstGroup_) GLOG_CHECK(MergeIntoSelection());
    // Cleared only after a non-empty group, so later groups know the selection already holds
    // flags.
    firstGroup_ = false;
    return STATUS_OK;
  }

  Status Visit(GQueryConstraint* constraint, bool*) override {
    std::string name;
    GLOG_CHECK(constraint->GetFieldName(&name));
    SourceFieldEntry* field = nullptr;
    GLOG_CHECK(definition_->FindSourceField(name, &field));
    TableHandle data = ORBIS_NO_TABLE;
    GLOG_CHECK(GOrbis_OpenTable(field->codeFile, 2, &data));
    Status st = STATUS_OK;
    // The first constraint read fixes records_ for the whole run; every later data file must match
    // it, else STATUS_QEVAL_RECORD_COUNT.
    if (firstGroup_ && firstConstraint_) {
      st = GOrbis_GetExtractRecordCount(data, &records_);
    } else {
      st = CheckCount(data);
    }
    if (st == STATUS_OK) st = AndPass(*constraint, data);
    // Cleared even on failure. The data file is closed before either status is reported, the AND's
    // status first.
    firstConstraint_ = false;
    const Status closed = GOrbis_CloseTable(&data);
    GLOG_CHECK(st);
    GLOG_CHECK(closed);
    return STATUS_OK;
  }

 private:
  Status CheckCount(TableHandle table) const {
    std::int32_t n = 0;
    GLOG_CHECK(GOrbis_GetExtractRecordCount(table, &n));
    if (n != records_) return GLOG_TRACE(STATUS_QEVAL_RECORD_COUNT);
    return STATUS_OK;
  }

  // Whether the record's value meets the constraint; coded results are remembered per code.
  Status Test(const GQueryConstraint& constraint, std::int32_t kind, TableHandle data, bool* pass) {
    // known_ holds -1 for unknown, 0 for fails and 1 for passes, per code. Only codes 0 to 65535
    // are remembered: code 7, when first seen, grows known_ to eight entries of -1 and stores its
    // result at index 7. A negative code, or code 70000, asks the constraint every time.
    if (kind == GQUERY_CODED) {
      std::int32_t code = 0;
      GLOG_CHECK(GOrbis_ReadExtractCode(data, &code));
      if (code >= 0 && static_cast<std::size_t>(code) < known_.size() && known_[static_cast<std::size_t>(code)] >= 0) {
        *pass = known_[static_cast<std::size_t>(code)] == 1;
        return STATUS_OK;
      }
      GLOG_CHECK(constraint.IsItemSelected(code, pass));
      if (code >= 0 && code < 65536) {
        if (static_cast<std::size_t>(code) >= known_.size()) known_.resize(static_cast<std::size_t>(code) + 1, -1);
        known_[static_cast<std::size_t>(code)] = *pass ? 1 : 0;
      }
      return STATUS_OK;
    }
    double value = 0;
    std::uint8_t missing = 0;
    GLOG_CHECK(GOrbis_ReadExtractNumber(data, &value, &missing));
    if (missing != 0) {
      *pass = true;
      return STATUS_OK;
    }
    GLOG_CHECK(constraint.ContainsValue(value, pass));
    return STATUS_OK;
  }

  // The first constraint of a group writes every record's flag; each later one only turns a 1 into
  // 0 where its test fails, so a record stays 1 only if every constraint passes. count_ ends as
  // the number of 1s after this constraint.
  Status AndPass(const GQueryConstraint& constraint, TableHandle data) {
    std::uint8_t empty = 0;
    // On its first constraint, a group's output has no records yet to check.
    if (!firstConstraint_) GLOG_CHECK(CheckCount(output_));
    GLOG_CHECK(GOrbis_RewindExtractCodes(output_, &empty));
    GLOG_CHECK(CheckCount(data));
    std::int32_t kind = 0;
    GLOG_CHECK(constraint.GetKind(&kind));
    if (kind == GQUERY_CODED) {
      GLOG_CHECK(GOrbis_RewindExtractCodes(data, &empty));
    } else {
      GLOG_CHECK(GOrbis_RewindExtractNumbers(data, &empty));
    }
    // The code cache belongs to one constraint, since another constraint selects other codes.
    known_.clear();
    count_ = 0;
    for (std::int32_t i = 0; i < records_; ++i) {
      bool pass = false;
      GLOG_CHECK(Test(constraint, kind, data, &pass));
      if (firstConstraint_) {
        GLOG_CHECK(GOrbis_AppendExtractCode(output_, pass ? 1 : 0));
        if (pass) ++count_;
      } else {
        std::uint8_t flag = 0;
        GLOG_CHECK(GOrbis_GetExtractFlag(output_, &flag));
        if (flag == 1 && !pass) GLOG_CHECK(GOrbis_AppendExtractCode(output_, 0));
        if (flag == 1 && pass) ++count_;
      }
      std::uint8_t moved = 0;
      // Each record moves output_ on by one, keeping it on the same record as data.
      GLOG_CHECK(GOrbis_NextExtractRecord(output_, &moved));
    }
    return STATUS_OK;
  }

  // Rewrites a selection flag only where it changes from 0 to 1, and recounts the 1s. E.g.
  // selection 0,1,0 merged with group flags 1,0,0 gives 1,1,0 and a count of 2.
  Status MergeIntoSelection() {
    std::uint8_t empty = 0;
    GLOG_CHECK(CheckCount(temporary_));
    GLOG_CHECK(GOrbis_RewindExtractCodes(temporary_, &empty));
    GLOG_CHECK(CheckCount(selection_));
    GLOG_CHECK(GOrbis_RewindExtractCodes(selection_, &empty));
    count_ = 0;
    for (std::int32_t i = 0; i < records_; ++i) {
      std::uint8_t other = 0;
      std::uint8_t mine = 0;
      GLOG_CHECK(GOrbis_ReadExtractFlag(temporary_, &other));
      GLOG_CHECK(GOrbis_GetExtractFlag(selection_, &mine));
      const std::uint8_t merged = (other | mine) != 0 ? 1 : 0;
      if (merged != mine) GLOG_CHECK(GOrbis_AppendExtractCode(selection_, merged));
      if (merged == 1) ++count_;
      std::uint8_t moved = 0;
      GLOG_CHECK(GOrbis_NextExtractRecord(selection_, &moved));
    }
    return STATUS_OK;
  }

  GBuildDefinition* definition_;
  TableHandle selection_;
  TableHandle temporary_ = ORBIS_NO_TABLE;
  TableHandle output_ = ORBIS_NO_TABLE;
  bool firstGroup_ = true;
  bool firstConstraint_ = true;
  std::int32_t count_ = 0;
  std::int32_t records_ = 0;
  std::vector<std::int8_t> known_;
};

// Passed to SetLanguageTexts through the language walk's void pointer.
struct TextContext {
  TableHandle table;
  std::string title;
};

// Called once per language of the table. The category falls back to English when the language has
// no text of its own. The title is one text, formatted once by FillSelection and set under every
// language.
Status SetLanguageTexts(LanguageNumber language, void* user, bool*) {
  auto* c = static_cast<TextContext*>(user);
  std::string category;
  std::string name;
  std::string description;
  if (GOrbis_FormatDimensionTypeText(0, language, &category) != STATUS_OK)
    GLOG_CHECK(GOrbis_FormatDimensionTypeText(0, GLANG_ENGLISH, &category));
  GLOG_CHECK(GLangm_FormatTextOrEnglish(GQEVAL_TEXT_DIMENSION_NAME, language, &name));
  GLOG_CHECK(GLangm_FormatTextOrEnglish(GQEVAL_TEXT_DIMENSION_DESCRIPTION, language, &description));
  GLOG_CHECK(GOrbis_SetTableTitle(c->table, language, c->title));
  GLOG_CHECK(GOrbis_SetTableCategory(c->table, language, category));
  GLOG_CHECK(GOrbis_SetDimensionName(c->table, 0, language, name));
  GLOG_CHECK(GOrbis_SetDimensionDescription(c->table, 0, language, description));
  return STATUS_OK;
}

Status FillSelection(GBuildDefinition* definition, TableHandle table, std::int32_t* count) {
  SelectionWriter writer(definition, table);
  GLOG_CHECK(writer.Run(count));
  GMultiLangText* store = nullptr;
  GLOG_CHECK(definition->GetTextStore(&store));
  // The definition's languages become the table's, so the walk below sets texts in each of them.
  GLOG_CHECK(GOrbisu_SetSummaryLanguages(table, *store));
  TextContext context{table, {}};
  GLOG_CHECK(GLangm_FormatText(GQEVAL_TEXT_TITLE, &context.title));
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, SetLanguageTexts, &context, &stop));
  GLOG_CHECK(GOrbis_SetDimensionFlags(table, 0, 0));
  std::int32_t item = 0;
  // Items "0" and "1" name the two flag values; the new item's index is not used.
  GLOG_CHECK(GOrbis_AddItem(table, 0, "0", &item));
  GLOG_CHECK(GOrbis_AddItem(table, 0, "1", &item));
  return STATUS_OK;
}

}  // namespace

Status GQeval_WriteExtractSelection(GBuildDefinition* definition, const std::string& path, std::int32_t* count) {
  if (definition == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableHandle table = ORBIS_NO_TABLE;
  // An existing file makes this fail before anything is written, so that file is left alone.
  GLOG_CHECK(GOrbisu_CreateFlagExtract(path, ORBIS_FORMAT_LONG, &table));
  std::int32_t selected = 0;
  const Status st = FillSelection(definition, table, &selected);
  // On failure the new file is removed, the removal's own status is ignored, and count keeps its
  // old value.
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&table);
    return GLOG_TRACE(st);
  }
  // count is set only after the file closed without error.
  GLOG_CHECK(GOrbis_CloseTable(&table));
  *count = selected;
  return STATUS_OK;
}
