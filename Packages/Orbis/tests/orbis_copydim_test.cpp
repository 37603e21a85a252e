// Copying a dimension between open tables: the sample tables' dimensions come over whole (codes,
// fields, groups, notes, texts in every language the target has) and survive a save and reopen;
// a copy that is refused or fails part-way leaves the target dimension as it was.
#include <algorithm>

#include "Orbis/orbiscopy.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_cellfixture.h"
#include "Orbisu/orbisu.h"
#include "Samples/samplegen.h"

namespace {

using namespace orbistest;

std::vector<LanguageNumber> LanguagesOf(TableHandle h) {
  std::vector<LanguageNumber> out;
  TableContext* ctx = nullptr;
  EXPECT_EQ(GOrbis_GetContext(h, &ctx), STATUS_OK);
  for (const OrbisLanguageRecord& r : ctx->languages) out.push_back(r.language);
  return out;
}

// Everything of a dimension a user can see, as text: texts per language, items with codes, field
// values, notes and group members.
std::string Dump(TableHandle h, std::int32_t d) {
  std::vector<LanguageNumber> languages = LanguagesOf(h);
  if (languages.empty()) languages.push_back(0);
  std::string out;
  std::int32_t type = 0;
  EXPECT_EQ(GOrbis_GetDimensionType(h, d, &type), STATUS_OK);
  out += "type " + std::to_string(type) + "\n";
  for (LanguageNumber l : languages) {
    std::string name, description, notes;
    EXPECT_EQ(GOrbis_GetDimensionName(h, d, l, &name, 16), STATUS_OK);
    EXPECT_EQ(GOrbis_GetDimensionDescription(h, d, l, &description, 50), STATUS_OK);
    EXPECT_EQ(GOrbis_GetDimensionNotes(h, d, l, &notes, 4000), STATUS_OK);
    out += "lang " + std::to_string(l) + ": " + name + " | " + description + " | " + notes + "\n";
  }
  std::int32_t fields = 0;
  EXPECT_EQ(GOrbis_GetFieldCount(h, d, &fields), STATUS_OK);
  std::vector<std::int32_t> items;
  bool stop = false;
  EXPECT_EQ(GOrbis_ForEachItem(
                h, d,
                [](std::int32_t item, void* user, bool*) -> Status {
                  static_cast<std::vector<std::int32_t>*>(user)->push_back(item);
                  return STATUS_OK;
                },
                &items, &stop),
            STATUS_OK);
  for (std::int32_t f = 1; f < fields; ++f) {
    std::string name;
    LanguageNumber language = 0;
    EXPECT_EQ(GOrbis_GetFieldName(h, d, f, &name, 16), STATUS_OK);
    EXPECT_EQ(GOrbis_GetFieldLanguage(h, d, f, &language), STATUS_OK);
    out += "field " + name + " lang " + std::to_string(language) + "\n";
  }
  for (std::int32_t item : items) {
    std::string code;
    EXPECT_EQ(GOrbis_GetItemCodeText(h, d, languages.front(), item, &code, 64), STATUS_OK);
    out += "item " + std::to_string(item) + " " + code;
    for (std::int32_t f = 1; f < fields && type != ORBIS_DIM_TIME_SERIES; ++f) {
      std::string value;
      // Fields that have no text form (notes components) show their status.
      const Status st = GOrbis_GetFieldTextCurrentLanguage(h, d, f, item, &value, 256);
      out += " [" + (st == STATUS_OK ? value : "status " + std::to_string(st)) + "]";
    }
    for (LanguageNumber l : languages) {
      std::string note;
      EXPECT_EQ(GOrbis_GetItemNote(h, d, l, item, &note, 4000), STATUS_OK);
      if (!note.empty()) out += " note" + std::to_string(l) + "=" + note;
    }
    bool group = false;
    std::int32_t kind = 0;
    std::int32_t count = 0;
    EXPECT_EQ(GOrbis_GetGroupInfo(h, d, item, &group, &kind, &count), STATUS_OK);
    if (group) {
      std::vector<std::int32_t> members;
      EXPECT_EQ(GOrbis_GetGroupMembers(h, d, item, &members, &count), STATUS_OK);
      out += " group" + std::to_string(kind) + ":";
      for (std::int32_t i = 0; i < count; ++i) out += " " + std::to_string(members[static_cast<std::size_t>(i)]);
    }
    out += "\n";
  }
  return out;
}

class OrbisCopyDimensionTest : public CellTest {
 protected:
  void SetUp() override {
    CellTest::SetUp();
    ASSERT_EQ(GSamples_WriteSamples(dir_, false), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_POPULATION_FILE), ORBIS_OPEN_READ_ONLY, &population_), STATUS_OK);
    for (const GSamplePopulationTexts& t : GSamples_PopulationTexts()) languages_.push_back(t.language);
  }

  // A new table without data in the languages given, with an empty copy of the source dimension's
  // header at position 0.
  TableHandle Target(const std::string& name, const std::vector<LanguageNumber>& languages, TableHandle source,
                     std::int32_t d) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    for (LanguageNumber l : languages) EXPECT_EQ(GOrbis_AddLanguage(h, l), STATUS_OK);
    EXPECT_EQ(GOrbisu_CopyDimensionHeader(h, 0, source, d), STATUS_OK);
    return h;
  }

  std::string Reopened(TableHandle* h, const std::string& name, std::int32_t d) {
    EXPECT_EQ(GOrbis_CloseTable(h), STATUS_OK);
    bool valid = false;
    EXPECT_EQ(GOrbis_ValidateTableFile(Path(name), &valid, ""), STATUS_OK);
    EXPECT_TRUE(valid) << name;
    EXPECT_EQ(GOrbis_OpenTable(Path(name), 0, h), STATUS_OK);
    return Dump(*h, d);
  }

  TableHandle population_ = ORBIS_NO_TABLE;
  std::vector<LanguageNumber> languages_;
};

// Region (geographic, three languages, a summed group, notes) and Sex come over whole and stay so
// after a save and reopen.
TEST_F(OrbisCopyDimensionTest, SampleDimensionsRoundTripInAllLanguages) {
  for (const std::int32_t d : {0, 1, 2}) {
    const std::string name = "copy" + std::to_string(d) + ".qxt";
    TableHandle t = Target(name, languages_, population_, d);
    ASSERT_EQ(GOrbis_CopyDimension(population_, d, t, 0, 0), STATUS_OK);
    const std::string expected = Dump(population_, d);
    EXPECT_EQ(Dump(t, 0), expected);
    EXPECT_EQ(Reopened(&t, name, 0), expected);
    std::int32_t type = 0;
    ASSERT_EQ(GOrbis_GetDimensionType(t, 0, &type), STATUS_OK);
    EXPECT_EQ(type, d == 0 ? ORBIS_DIM_GEOGRAPHIC : ORBIS_DIM_CODE);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  }
  const std::string region = Dump(population_, 0);
  EXPECT_NE(region.find("group"), std::string::npos);
  EXPECT_NE(region.find("note"), std::string::npos);
}

// A target with fewer languages keeps only theirs: the other languages' fields go, and a target
// without languages keeps fields that belong to none.
TEST_F(OrbisCopyDimensionTest, TargetLanguagesDecideWhatComesOver) {
  const LanguageNumber english = languages_.front();
  // A label field of the second language beside the language-free ones.
  ASSERT_EQ(GOrbis_CloseTable(&population_), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_POPULATION_FILE), 0, &population_), STATUS_OK);
  std::int32_t second = 0;
  ASSERT_EQ(GOrbis_AddField(population_, 0, "Nom", ORBIS_FIELD_TEXT, &second), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldLanguage(population_, 0, second, languages_[1]), STATUS_OK);
  std::int32_t sourceFields = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(population_, 0, &sourceFields), STATUS_OK);
  struct Case {
    std::vector<LanguageNumber> languages;
    const char* name;
  };
  for (const Case& c : {Case{{english}, "one.qxt"}, Case{{}, "none.qxt"}}) {
    TableHandle t = Target(c.name, c.languages, population_, 0);
    ASSERT_EQ(GOrbis_CopyDimension(population_, 0, t, 0, 0), STATUS_OK);
    std::int32_t fields = 0;
    ASSERT_EQ(GOrbis_GetFieldCount(t, 0, &fields), STATUS_OK);
    EXPECT_EQ(fields, c.languages.empty() ? sourceFields : sourceFields - 1) << c.name;
    for (std::int32_t f = 1; f < fields; ++f) {
      LanguageNumber language = 0;
      ASSERT_EQ(GOrbis_GetFieldLanguage(t, 0, f, &language), STATUS_OK);
      EXPECT_TRUE(language == 0 || language == english) << c.name << " field " << f;
    }
    const LanguageNumber l = c.languages.empty() ? 0 : english;
    std::string name, notes, sourceNotes;
    ASSERT_EQ(GOrbis_GetDimensionName(t, 0, l, &name, 16), STATUS_OK);
    EXPECT_EQ(name, GSamples_PopulationTexts()[0].regionName);
    ASSERT_EQ(GOrbis_GetDimensionNotes(t, 0, l, &notes, 4000), STATUS_OK);
    ASSERT_EQ(GOrbis_GetDimensionNotes(population_, 0, english, &sourceNotes, 4000), STATUS_OK);
    EXPECT_EQ(notes, sourceNotes);
    std::int32_t total = -1;
    ASSERT_EQ(GOrbis_GetItemByCode(t, 0, GSAMPLES_TOTAL_CODE, &total), STATUS_OK);
    std::string label;
    ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(t, 0, 1, 0, &label, 100), STATUS_OK);
    EXPECT_EQ(label, GSamples_Regions()[0].label);
    const std::string before = Dump(t, 0);
    EXPECT_EQ(Reopened(&t, c.name, 0), before);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  }
}

// A language the source lacks gets the first language's texts but shares none of its notes: a
// note written in it leaves the first language's note alone.
TEST_F(OrbisCopyDimensionTest, LanguageTheSourceLacksSharesNoNotes) {
  const LanguageNumber english = languages_.front();
  LanguageNumber other = 1;
  while (std::find(languages_.begin(), languages_.end(), other) != languages_.end()) ++other;
  TableHandle t = Target("extra.qxt", {english, other}, population_, 0);
  ASSERT_EQ(GOrbis_CopyDimension(population_, 0, t, 0, 0), STATUS_OK);
  std::string name;
  ASSERT_EQ(GOrbis_GetDimensionName(t, 0, other, &name, 16), STATUS_OK);
  EXPECT_EQ(name, GSamples_PopulationTexts()[0].regionName);
  std::string before;
  ASSERT_EQ(GOrbis_GetDimensionNotes(t, 0, english, &before, 4000), STATUS_OK);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(GOrbis_SetDimensionNotes(t, 0, other, "other notes"), STATUS_OK);
  std::string after;
  ASSERT_EQ(GOrbis_GetDimensionNotes(t, 0, english, &after, 4000), STATUS_OK);
  EXPECT_EQ(after, before);
  std::int32_t total = -1;
  ASSERT_EQ(GOrbis_GetItemByCode(t, 0, GSAMPLES_TOTAL_CODE, &total), STATUS_OK);
  std::string note;
  ASSERT_EQ(GOrbis_GetItemNote(t, 0, other, total, &note, 4000), STATUS_OK);
  EXPECT_EQ(note, "");
  ASSERT_EQ(GOrbis_SetItemNote(t, 0, other, total, "x"), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemNote(t, 0, english, total, &note, 4000), STATUS_OK);
  EXPECT_EQ(note, GSamples_PopulationTexts()[0].totalNote);
  const std::string dump = Dump(t, 0);
  EXPECT_EQ(Reopened(&t, "extra.qxt", 0), dump);
}

// A time series stays one in the last position of a table without another; elsewhere, or beside
// another time series, its dates become codes (the period labels).
TEST_F(OrbisCopyDimensionTest, TimeSeriesStaysOneOnlyAsTheOnlyLastDimension) {
  TableHandle monthly = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_MONTHLY_FILE), ORBIS_OPEN_READ_ONLY, &monthly), STATUS_OK);
  // Last and only time series: Year over a code dimension at the end.
  TableHandle t = Target("series.qxt", {}, population_, 1);
  ASSERT_EQ(GOrbis_InsertDimension(t, "Year", 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CopyDimension(population_, 3, t, 1, 0), STATUS_OK);
  std::int32_t type = 0;
  std::int32_t periodicity = 0;
  ASSERT_EQ(GOrbis_GetDimensionType(t, 1, &type), STATUS_OK);
  ASSERT_EQ(GOrbis_GetPeriodicity(t, &periodicity), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_TIME_SERIES);
  EXPECT_EQ(periodicity, 1);
  std::int32_t first = -1;
  ASSERT_EQ(GOrbis_GetItemByDate(t, 1, Day(GSAMPLES_FIRST_YEAR, 1, 1), &first), STATUS_OK);
  // Month into position 0 of a table whose last dimension is a time series: codes.
  ASSERT_EQ(GOrbis_CopyDimension(monthly, 1, t, 0, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_GetDimensionType(t, 0, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_CODE);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(t, 0, &count), STATUS_OK);
  EXPECT_EQ(count, GSAMPLES_MONTHS);
  std::string code;
  ASSERT_EQ(GOrbis_GetItemCodeText(t, 0, 0, 0, &code, 16), STATUS_OK);
  EXPECT_NE(code.find("2011"), std::string::npos) << code;
  ASSERT_EQ(GOrbis_GetPeriodicity(t, &periodicity), STATUS_OK);
  EXPECT_EQ(periodicity, 1);  // the table's own time series keeps its periodicity
  const std::string dump = Dump(t, 0);
  EXPECT_EQ(Reopened(&t, "series.qxt", 0), dump);
  ASSERT_EQ(GOrbis_CloseTable(&monthly), STATUS_OK);
}

// Refusals change nothing: bad dimensions, a read-only target, cell addresses past 31 bits.
TEST_F(OrbisCopyDimensionTest, RefusedCopiesLeaveTheTargetAsItWas) {
  TableHandle t = Target("refused.qxt", languages_, population_, 1);
  ASSERT_EQ(GOrbis_CopyDimension(population_, 1, t, 0, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(t, "Wide", 1), STATUS_OK);
  const std::string before = Dump(t, 0);
  struct Case {
    TableHandle source;
    std::int32_t a;
    TableHandle target;
    std::int32_t p;
    Status expected;
  };
  for (const Case& c : {Case{population_, 4, t, 0, ORBIS_BAD_DIMENSION}, Case{population_, -1, t, 0, ORBIS_BAD_DIMENSION},
                        Case{population_, 0, t, 2, ORBIS_BAD_DIMENSION}, Case{population_, 0, 31, 0, STATUS_FAILURE},
                        Case{t, 0, population_, 1, ORBIS_READ_ONLY}}) {
    EXPECT_EQ(GOrbis_CopyDimension(c.source, c.a, c.target, c.p, 0), c.expected);
    EXPECT_EQ(Dump(t, 0), before);
  }
  // The other dimension's allocation leaves no room for Region's (shift 4) in 31 bits.
  TableContext* ctx = Ctx(t);
  const std::int32_t shift = ctx->dims[1].allocationShift;
  ctx->dims[1].allocationShift = 28;
  EXPECT_EQ(GOrbis_CopyDimension(population_, 0, t, 0, 0), ORBIS_ADDRESS_TOO_LARGE);
  EXPECT_NE(PendingMessage(), "");
  ctx->dims[1].allocationShift = shift;
  EXPECT_EQ(Dump(t, 0), before);
  EXPECT_EQ(Reopened(&t, "refused.qxt", 0), before);
}

// A source whose language records cannot be found is refused before anything is written: the
// target's file holds, component by component, what it held.
TEST_F(OrbisCopyDimensionTest, DamagedSourceIsRefusedBeforeAnyWrite) {
  TableHandle t = Target("kept.qxt", languages_, population_, 1);
  ASSERT_EQ(GOrbis_CopyDimension(population_, 1, t, 0, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_CommitTable(t), STATUS_OK);
  const std::string before = Dump(t, 0);
  testenv::WriteFile(Path("before.qxt"), testenv::ReadFile(Path("kept.qxt")));
  TableContext* s = Ctx(population_);
  const std::int32_t records = s->dims[0].extInfoComponent;
  s->dims[0].extInfoComponent = 0;
  EXPECT_EQ(GOrbis_CopyDimension(population_, 0, t, 0, 0), ORBIS_NOT_A_TABLE);
  s->dims[0].extInfoComponent = records;
  EXPECT_EQ(Dump(t, 0), before);
  ASSERT_EQ(GOrbis_CommitTable(t), STATUS_OK);
  bool equal = false;
  ASSERT_EQ(GNodex_CompareFiles(Path("before.qxt"), Path("kept.qxt"), &equal), STATUS_OK);
  EXPECT_TRUE(equal);
}

// A copy that fails after the target's subfile was replaced (a field of a language the target
// lacks cannot be removed: its block directory is gone) puts the target dimension back: the same
// before and after a save and reopen.
TEST_F(OrbisCopyDimensionTest, FailedCopyPutsTheTargetBack) {
  ASSERT_EQ(GOrbis_CloseTable(&population_), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_POPULATION_FILE), 0, &population_), STATUS_OK);
  std::int32_t french = 0;
  ASSERT_EQ(GOrbis_AddField(population_, 0, "Nom", ORBIS_FIELD_TEXT, &french), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldLanguage(population_, 0, french, languages_[1]), STATUS_OK);
  TableHandle t = Target("kept.qxt", {languages_.front()}, population_, 1);
  ASSERT_EQ(GOrbis_CopyDimension(population_, 1, t, 0, 0), STATUS_OK);
  const std::string before = Dump(t, 0);
  OrbisFieldDef& field = Ctx(population_)->dims[0].fields.back();
  ASSERT_EQ(field.name, "Nom");
  const std::int32_t directory = field.blockDirectory;
  field.blockDirectory = 60000;
  EXPECT_NE(GOrbis_CopyDimension(population_, 0, t, 0, 0), STATUS_OK);
  Ctx(population_)->dims[0].fields.back().blockDirectory = directory;
  EXPECT_EQ(Dump(t, 0), before);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(t, 0, &count), STATUS_OK);
  EXPECT_EQ(count, GSAMPLES_SEXES);
  EXPECT_EQ(Reopened(&t, "kept.qxt", 0), before);
}

}  // namespace
