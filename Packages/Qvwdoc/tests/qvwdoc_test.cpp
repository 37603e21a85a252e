// The query view's document on the sample extract's fields: the column layout of groups, the
// moves of the group boundary (and the conflict that undoes a join), the limits, the band and item
// edits and their texts, and what deleting columns and the document does to the query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Jdate/jdate.h"
#include "Orbis/orbislang.h"
#include "Langm/langm.h"
#include "Query/query.h"
#include "Qvwdoc/qvwdoc.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

// Each test builds the sample extract definition in a new directory, starts the engine and takes
// the definition's query. A test either keeps a document of its own or hands one to the definition
// through Attach; every step asserts, so query_ is never used after a failed setup.
class QvwdocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("qvwdoc");
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(def_.GetQuery(&query_), STATUS_OK);
  }
  void TearDown() override {
    // Dropping the definition's document removes its columns' constraints from the query, and this
    // happens while the engine is still running, before StopEngine.
    def_.SetQueryViewDoc(nullptr);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Looks the field up in the definition and returns its code file path. An unknown field fails
  // the EXPECT and gives an empty path, which the creating operations treat as a numeric
  // constraint without a data file.
  std::string File(const char* field) {
    SourceFieldEntry* f = nullptr;
    EXPECT_EQ(def_.FindSourceField(field, &f), STATUS_OK);
    return f == nullptr ? std::string() : f->codeFile;
  }
  // A query of groups of fields, made directly in the model.
  void MakeQuery(const std::vector<std::vector<const char*>>& groups) {
    // Each inner list becomes one group, created in list order, with one constraint per field made
    // from that field's code file; a failing field is named in the assertion message.
    for (const auto& fields : groups) {
      GQueryGroup g;
      ASSERT_EQ(g.CreateInQuery(*query_), STATUS_OK);
      for (const char* f : fields) {
        GQueryConstraint c;
        ASSERT_EQ(c.CreateFromDataFile(g, f, File(f)), STATUS_OK) << f;
      }
    }
  }
  // The query as "A B | C": fields of each group in the query's order.
  std::string QueryShape() {
    std::string out;
    class Constraints : public QueryVisitor<GQueryConstraint> {
     public:
      explicit Constraints(std::string* o) : out(o) {}
      // A name is preceded by a space unless it is the first text or follows the " | " separator,
      // which already ends in a space. For example, REGION, then the separator, then AGE gives
      // "REGION | AGE".
      Status Visit(GQueryConstraint* c, bool*) override {
        std::string name;
        if (c->GetFieldName(&name) != STATUS_OK) return STATUS_FAILURE;
        *out += (out->empty() || out->back() == ' ' ? "" : " ") + name;
        return STATUS_OK;
      }
      std::string* out;
    } constraints(&out);
    class Groups : public QueryVisitor<GQueryGroup> {
     public:
      Groups(std::string* o, Constraints* c) : out(o), constraints(c) {}
      // The separator is written before every group except the first; the group's constraints are
      // then walked with the shared Constraints visitor, and that walk's status is returned to
      // ForEachGroup.
      Status Visit(GQueryGroup* g, bool*) override {
        if (!out->empty()) *out += " | ";
        bool stop = false;
        return g->ForEachConstraint(constraints, &stop);
      }
      std::string* out;
      Constraints* constraints;
    } groups(&out, &constraints);
    bool stop = false;
    EXPECT_EQ(query_->ForEachGroup(&groups, &stop), STATUS_OK);
    return out;
  }
  // The document's columns as "A B | C".
  std::string Columns(GQueryViewDoc& doc) {
    // " | " follows a column that ends its group, a single space follows any other column, and
    // nothing follows the last one. So "REGION SEX | AGE" means EndsGroup is true for column 1.
    std::int32_t n = 0;
    EXPECT_EQ(doc.GetColumnCount(&n), STATUS_OK);
    std::string out;
    for (std::int32_t i = 0; i < n; ++i) {
      std::string name;
      bool ends = false;
      EXPECT_EQ(doc.GetConstraintFieldName(i, &name), STATUS_OK);
      EXPECT_EQ(doc.EndsGroup(i, &ends), STATUS_OK);
      out += name + (i + 1 == n ? "" : ends ? " | " : " ");
    }
    return out;
  }
  // The document is attached first and then moved into the definition. The returned pointer stays
  // valid until SetQueryViewDoc(nullptr) or Clear deletes the document.
  GQueryViewDoc* Attach() {
    auto doc = std::make_unique<GQueryViewDoc>();
    EXPECT_EQ(doc->AttachQuery(query_), STATUS_OK);
    GQueryViewDoc* raw = doc.get();
    def_.SetQueryViewDoc(std::move(doc));
    return raw;
  }

  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
  // Owned by def_, which deletes its document before this query.
  GQuery* query_ = nullptr;
};

TEST_F(QvwdocTest, AttachLaysGroupsOutInOrderAndGuardsItsState) {
  // This document lives on the stack and is destroyed at the end of the test body, before
  // TearDown, which removes its constraints from the query.
  GQueryViewDoc doc;
  std::int32_t n = 0;
  EXPECT_EQ(doc.GetColumnCount(&n), STATUS_QVWDOC_NOT_ATTACHED);
  MakeQuery({{"REGION", "SEX"}, {"AGE"}});
  ASSERT_EQ(doc.AttachQuery(query_), STATUS_OK);
  EXPECT_EQ(doc.AttachQuery(query_), STATUS_QVWDOC_ATTACHED);
  EXPECT_EQ(Columns(doc), "REGION SEX | AGE");
  std::int32_t kind = -1;
  // With three columns, both index 3 and index -1 lie outside 0..2.
  EXPECT_EQ(doc.GetColumnKind(3, &kind), STATUS_QVWDOC_BAD_COLUMN);
  EXPECT_EQ(doc.GetColumnKind(-1, &kind), STATUS_QVWDOC_BAD_COLUMN);
  std::string path;
  ASSERT_EQ(doc.GetDataFilePath(0, &path), STATUS_OK);
  EXPECT_EQ(path, File("REGION"));
}

TEST_F(QvwdocTest, CodedTextsFollowTheSelectedItemsInItemOrder) {
  GQueryViewDoc* doc = Attach();
  ASSERT_EQ(doc->AppendColumnInNewGroup("REGION", File("REGION")), STATUS_OK);
  std::int32_t n = 0;
  ASSERT_EQ(doc->GetValueCount(0, &n), STATUS_OK);
  // The new REGION column starts with ten values in language 1.
  EXPECT_EQ(n, 10);
  std::string text;
  ASSERT_EQ(doc->GetValueText(0, 0, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "=\"01\"");
  // Deselecting shifts the later values up; the cached texts are rebuilt.
  ASSERT_EQ(doc->DeselectItem(0, 0), STATUS_OK);
  ASSERT_EQ(doc->DeselectItem(0, 1), STATUS_OK);
  ASSERT_EQ(doc->GetValueText(0, 0, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "=\"03\"");
  // A language the file lacks gives its first language's texts.
  ASSERT_EQ(doc->GetValueText(0, 0, 9, &text), STATUS_OK);
  EXPECT_EQ(text, "=\"03\"");
  // Ten values minus two leaves eight, so value 7 is the last one and value 8 is out of range.
  ASSERT_EQ(doc->GetValueText(0, 7, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "=\"10\"");
  EXPECT_EQ(doc->GetValueText(0, 8, 1, &text), STATUS_QVWDOC_BAD_VALUE);
  bool selected = true;
  ASSERT_EQ(doc->IsItemSelected(0, 1, &selected), STATUS_OK);
  EXPECT_FALSE(selected);
  // Item 1, selected again, returns in ascending item order and takes value 0 again.
  ASSERT_EQ(doc->SelectItem(0, 1), STATUS_OK);
  ASSERT_EQ(doc->GetValueText(0, 0, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "=\"02\"");
  BandRangeDouble band;
  // Band operations on a coded column answer the query's wrong-kind status rather than a document
  // status.
  EXPECT_EQ(doc->AddBand(0, band), STATUS_QUERY_WRONG_KIND);
  EXPECT_EQ(doc->GetBand(0, 0, &band), STATUS_QUERY_WRONG_KIND);
}

TEST_F(QvwdocTest, CodedTextsComeInTheAskedLanguageOrTheFilesFirst) {
  // A monthly code list in English and French: its items read as period labels of each language.
  const std::string path = dir_ + "/months.qxd";
  TableHandle h = ORBIS_NO_TABLE;
  // The table gets languages 1 and 2 and a monthly time-series dimension 0. Its two date items are
  // the first days of January and February 2020, so item 1 is February.
  ASSERT_EQ(GOrbis_CreateTableWithoutData(path, &h, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
  for (std::int32_t month : {1, 2}) {
    JulianDay day = 0;
    std::int32_t item = 0;
    ASSERT_EQ(GJdate_ToDayNumber(&day, 2020, month, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_AddDateItem(h, 0, day, &item), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  GQueryViewDoc* doc = Attach();
  ASSERT_EQ(doc->AppendColumnInNewGroup("MONTH", path), STATUS_OK);
  std::string english, french, other;
  ASSERT_EQ(doc->GetValueText(0, 1, 1, &english), STATUS_OK);
  ASSERT_EQ(doc->GetValueText(0, 1, 2, &french), STATUS_OK);
  // Language 5 is not among the table's languages.
  ASSERT_EQ(doc->GetValueText(0, 1, 5, &other), STATUS_OK);
  EXPECT_EQ(english, "=\"Feb2020\"");
  EXPECT_EQ(french, "=\"f\xE9v2020\"");
  EXPECT_EQ(other, english);  // a language the file lacks: its first language
}

TEST_F(QvwdocTest, NumericColumnsKeepBandPositionsAndShowRelationalTexts) {
  GQueryViewDoc* doc = Attach();
  // A numeric field without data file starts with the band of the single value 0, in the query too.
  ASSERT_EQ(doc->AppendColumnInNewGroup("INCOME", ""), STATUS_OK);
  std::int32_t n = 0;
  ASSERT_EQ(doc->GetValueCount(0, &n), STATUS_OK);
  EXPECT_EQ(n, 1);
  std::string text;
  ASSERT_EQ(doc->GetValueText(0, 0, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "=0");
  bool has = false;
  ASSERT_EQ(def_.HasRecordConstraint(&has), STATUS_OK);
  EXPECT_TRUE(has);
  // With no data file, the path lookup answers a failure status.
  EXPECT_EQ(doc->GetDataFilePath(0, &text), STATUS_FAILURE);

  BandRangeDouble low, high;
  // low has only an open upper bound of 100, so its text is "<100". high is closed at 500 and open
  // at 900, so its text is "[500,900)". They are appended after the initial band, at positions 1
  // and 2.
  ASSERT_EQ(low.SetUpper(BAND_OPEN, 100.0), STATUS_OK);
  ASSERT_EQ(high.SetBounds(BAND_CLOSED, 500.0, BAND_OPEN, 900.0), STATUS_OK);
  ASSERT_EQ(doc->AddBand(0, low), STATUS_OK);
  ASSERT_EQ(doc->AddBand(0, high), STATUS_OK);
  // Replacing the first band keeps it first.
  BandRangeDouble five;
  ASSERT_EQ(five.SetBounds(BAND_CLOSED, 5.0, BAND_CLOSED, 5.0), STATUS_OK);
  // Position 0 held the band of the single value 0; the closed band [5,5] takes that same position
  // and reads as "=5".
  ASSERT_EQ(doc->ReplaceBand(0, 0, five), STATUS_OK);
  const char* want[] = {"=5", "<100", "[500,900)"};
  for (int j = 0; j < 3; ++j) {
    ASSERT_EQ(doc->GetValueText(0, j, 1, &text), STATUS_OK);
    EXPECT_EQ(text, want[j]) << j;
  }
  BandRangeDouble got;
  ASSERT_EQ(doc->GetBand(0, 2, &got), STATUS_OK);
  EXPECT_EQ(got.GetUpperKind(), BAND_OPEN);
  // There are three bands, so index 3 is out of range for both reading and replacing.
  EXPECT_EQ(doc->GetBand(0, 3, &got), STATUS_QVWDOC_BAD_VALUE);
  EXPECT_EQ(doc->ReplaceBand(0, 3, five), STATUS_QVWDOC_BAD_VALUE);
  EXPECT_EQ(doc->SelectItem(0, 0), STATUS_QUERY_WRONG_KIND);
}

TEST_F(QvwdocTest, InsertingOnlyAfterTheLastColumnOfAGroup) {
  MakeQuery({{"REGION", "SEX"}, {"AGE"}});
  GQueryViewDoc* doc = Attach();
  // REGION, column 0, does not end its group. SEX, column 1, does, so YEAR becomes column 2 and
  // AGE moves to column 3.
  EXPECT_EQ(doc->InsertColumnAfter(0, "YEAR", File("YEAR")), STATUS_QVWDOC_SAME_GROUP);
  ASSERT_EQ(doc->InsertColumnAfter(1, "YEAR", File("YEAR")), STATUS_OK);
  EXPECT_EQ(Columns(*doc), "REGION SEX YEAR | AGE");
  EXPECT_EQ(QueryShape(), "REGION SEX YEAR | AGE");
  // A field the group has already.
  EXPECT_EQ(doc->InsertColumnAfter(3, "AGE", File("AGE")), STATUS_QUERY_FIELD_TWICE);
  EXPECT_EQ(doc->InsertColumnAfter(4, "AGE", File("AGE")), STATUS_QVWDOC_BAD_COLUMN);
  EXPECT_EQ(Columns(*doc), "REGION SEX YEAR | AGE");
}

TEST_F(QvwdocTest, ReplacingTakesTheColumnsPlaceAndRefusesTheSameField) {
  MakeQuery({{"REGION", "SEX"}, {"AGE"}});
  GQueryViewDoc* doc = Attach();
  // The old constraint stays in the group while the new one is added, so both REGION and SEX meet
  // themselves.
  EXPECT_EQ(doc->ReplaceColumn(0, "REGION", File("REGION")), STATUS_QUERY_FIELD_TWICE);
  EXPECT_EQ(doc->ReplaceColumn(0, "SEX", File("SEX")), STATUS_QUERY_FIELD_TWICE);
  ASSERT_EQ(doc->ReplaceColumn(0, "YEAR", File("YEAR")), STATUS_OK);
  EXPECT_EQ(Columns(*doc), "YEAR SEX | AGE");
  // The document keeps YEAR in column 0, while the query appended it at the end of its group,
  // after SEX.
  EXPECT_EQ(QueryShape(), "SEX YEAR | AGE");
}

TEST_F(QvwdocTest, JoinAndSplitMoveTheGroupBoundary) {
  MakeQuery({{"REGION"}, {"SEX", "AGE"}});
  GQueryViewDoc* doc = Attach();
  // The next column is already in another group. Column 2 is the last column.
  EXPECT_EQ(doc->SplitAfter(0), STATUS_QVWDOC_OTHER_GROUP);
  EXPECT_EQ(doc->SplitAfter(2), STATUS_QVWDOC_LAST_COLUMN);
  std::string name;
  bool conflict = true;
  // Columns 1 and 2 (SEX and AGE) already share a group.
  EXPECT_EQ(doc->JoinWithNext(1, &name, &conflict), STATUS_QVWDOC_SAME_GROUP);
  EXPECT_EQ(doc->JoinWithNext(2, &name, &conflict), STATUS_QVWDOC_LAST_COLUMN);

  // Joining moves SEX and AGE into REGION's group; the second group, now empty, leaves the query.
  ASSERT_EQ(doc->JoinWithNext(0, &name, &conflict), STATUS_OK);
  EXPECT_FALSE(conflict);
  EXPECT_EQ(Columns(*doc), "REGION SEX AGE");
  EXPECT_EQ(QueryShape(), "REGION SEX AGE");  // the emptied group is gone

  // A new group at the end of the query takes SEX and AGE, and the columns keep their places;
  // splitting again gives AGE a third group.
  ASSERT_EQ(doc->SplitAfter(0), STATUS_OK);
  EXPECT_EQ(Columns(*doc), "REGION | SEX AGE");
  EXPECT_EQ(QueryShape(), "REGION | SEX AGE");
  ASSERT_EQ(doc->SplitAfter(1), STATUS_OK);
  EXPECT_EQ(Columns(*doc), "REGION | SEX | AGE");
  std::int32_t groups = 0;
  ASSERT_EQ(query_->GetGroupCount(&groups), STATUS_OK);
  EXPECT_EQ(groups, 3);
}

TEST_F(QvwdocTest, AJoinThatMeetsAFieldTwiceChangesNothing) {
  // Group A: REGION; group B: SEX, REGION. Joining moves SEX, meets REGION and moves SEX back.
  MakeQuery({{"REGION"}, {"SEX", "REGION"}});
  GQueryViewDoc* doc = Attach();
  std::string name;
  bool conflict = false;
  // The conflict is reported with status 0 and the layout is left as it was; only the order inside
  // the second group may differ.
  ASSERT_EQ(doc->JoinWithNext(0, &name, &conflict), STATUS_OK);
  EXPECT_TRUE(conflict);
  EXPECT_EQ(name, "REGION");
  EXPECT_EQ(Columns(*doc), "REGION | SEX REGION");
  // The second group holds its two constraints again (AND does not care for their order).
  const std::string shape = QueryShape();
  EXPECT_TRUE(shape == "REGION | SEX REGION" || shape == "REGION | REGION SEX") << shape;
}

TEST_F(QvwdocTest, DeletingColumnsAndTheDocumentEmptiesTheQuery) {
  MakeQuery({{"REGION", "SEX"}, {"AGE"}});
  GQueryViewDoc* doc = Attach();
  // AGE is the only column of its group, so the group goes too.
  ASSERT_EQ(doc->DeleteColumn(2), STATUS_OK);  // the only column of its group
  EXPECT_EQ(QueryShape(), "REGION SEX");
  std::int32_t groups = 0;
  ASSERT_EQ(query_->GetGroupCount(&groups), STATUS_OK);
  EXPECT_EQ(groups, 1);
  ASSERT_EQ(doc->DeleteColumn(0), STATUS_OK);
  EXPECT_EQ(Columns(*doc), "SEX");
  // The definition deletes its document before its query, which is left empty.
  def_.SetQueryViewDoc(nullptr);
  ASSERT_EQ(query_->GetGroupCount(&groups), STATUS_OK);
  EXPECT_EQ(groups, 0);
  // Clear deletes both the new document and the query.
  Attach();
  ASSERT_EQ(def_.Clear(), STATUS_OK);
  EXPECT_EQ(def_.FindQueryViewDoc(), nullptr);
  EXPECT_EQ(def_.FindQuery(), nullptr);
}

TEST_F(QvwdocTest, TheFiftyFirstColumnIsRefused) {
  GQueryViewDoc* doc = Attach();
  // Each numeric field F0 to F49 gets a group of its own.
  for (int i = 0; i < GQVWDOC_MAX_COLUMNS; ++i)
    ASSERT_EQ(doc->AppendColumnInNewGroup("F" + std::to_string(i), ""), STATUS_OK) << i;
  EXPECT_EQ(doc->AppendColumnInNewGroup("MORE", ""), STATUS_QVWDOC_FULL);
  // Inserting after column 49, which ends its group, is refused only for lack of room.
  EXPECT_EQ(doc->InsertColumnAfter(49, "MORE", ""), STATUS_QVWDOC_FULL);
  std::int32_t n = 0, groups = 0;
  ASSERT_EQ(doc->GetColumnCount(&n), STATUS_OK);
  EXPECT_EQ(n, GQVWDOC_MAX_COLUMNS);
  ASSERT_EQ(query_->GetGroupCount(&groups), STATUS_OK);
  EXPECT_EQ(groups, GQVWDOC_MAX_COLUMNS);
  // A query of more constraints than columns lays out the first fifty and says so.
  GQueryGroup extra;
  // A 51st constraint is added directly to the query; a second document lays out the first 50,
  // answers 7243 and still stays attached.
  ASSERT_EQ(extra.CreateInQuery(*query_), STATUS_OK);
  GQueryConstraint c;
  ASSERT_EQ(c.CreateNumeric(extra, "MORE"), STATUS_OK);
  GQueryViewDoc second;
  EXPECT_EQ(second.AttachQuery(query_), STATUS_QVWDOC_FULL);
  ASSERT_EQ(second.GetColumnCount(&n), STATUS_OK);
  EXPECT_EQ(n, GQVWDOC_MAX_COLUMNS);
}

}  // namespace
