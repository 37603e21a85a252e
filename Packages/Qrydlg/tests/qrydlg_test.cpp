// The constraint dialogs' logic: how a band shows in the numeric dialog and what its OK makes of
// the edits, the entry functions' decisions through a scripted runner, and the coded dialog's lines
// on the sample extract.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Bndtxt/bndtxt.h"
#include "Langm/langm.h"
#include "Qrydlg/qrydlg.h"
#include "Query/query.h"
#include "Qvwdoc/qvwdoc.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

// Parses a relational band text. A parse failure is recorded as a test failure tagged with the
// text, and the band is still returned so the case carries on.
BandRangeDouble Band(const char* relational) {
  BandRangeDouble b;
  EXPECT_EQ(GBndtxt_ParseBand(relational, GBNDTXT_RELATIONAL, &b), STATUS_OK) << relational;
  return b;
}

// Formats a band back into relational text so results compare as strings, e.g. a range closed at 1
// and open at 4 compares as "[1,4)".
std::string Text(const BandRangeDouble& b) {
  std::string s;
  EXPECT_EQ(GBndtxt_FormatBand(b, GBNDTXT_RELATIONAL, &s), STATUS_OK);
  return s;
}

// Each case parses a band and checks the fields the numeric dialog would open with. "(,)" has no
// bounds and shows as the single condition "= 0". Range cases leave condition at its default EQUAL
// and value at 0.
TEST(QrydlgNumeric, BandsShowAsTheirConditionOrRange) {
  struct Case {
    const char* band;
    bool single;
    int condition;
    double value;
    bool lowerIncluded, upperIncluded;
  } cases[] = {
      {">=3", true, GQRYDLG_AT_LEAST, 3, true, true},
      {"=3", true, GQRYDLG_EQUAL, 3, true, true},
      {"[1,5]", false, GQRYDLG_EQUAL, 0, true, true},
      {"[1,5)", false, GQRYDLG_EQUAL, 0, true, false},
      {"(,)", true, GQRYDLG_EQUAL, 0, true, true},
      {"<7", true, GQRYDLG_BELOW, 7, true, true},
      {"<=7", true, GQRYDLG_AT_MOST, 7, true, true},
      {">2", true, GQRYDLG_ABOVE, 2, true, true},
      {"(1,5]", false, GQRYDLG_EQUAL, 0, false, true},
      {"(1,5)", false, GQRYDLG_EQUAL, 0, false, false},
  };
  // Every range case in the table has the ends 1 and 5, so only those two bounds are checked for
  // ranges.
  for (const Case& c : cases) {
    GQueryNumericFields f;
    ASSERT_EQ(GQrydlg_FieldsFromBand(Band(c.band), &f), STATUS_OK) << c.band;
    EXPECT_EQ(f.single, c.single) << c.band;
    EXPECT_EQ(f.condition, c.condition) << c.band;
    EXPECT_EQ(f.value, c.value) << c.band;
    EXPECT_EQ(f.lowerIncluded, c.lowerIncluded) << c.band;
    EXPECT_EQ(f.upperIncluded, c.upperIncluded) << c.band;
    if (!c.single) {
      EXPECT_EQ(f.lower, 1.0);
      EXPECT_EQ(f.upper, 5.0);
    }
  }
  // The missing-values band has no fields to show, so FieldsFromBand fails instead of filling
  // them.
  BandRangeDouble missing;
  missing.SetMissing(0.0);
  GQueryNumericFields f;
  EXPECT_EQ(GQrydlg_FieldsFromBand(missing, &f), STATUS_FAILURE);
}

// A non-number edit keeps the dialog open: status OK, a warning, and the edit to empty. A range
// whose upper value lies below the lower one, or meets it with an excluded end (lower 3 excluded,
// upper 3 included), fails with BAND_BAD_SHAPE instead.
TEST(QrydlgNumeric, OkReadsTheEditsIntoABandOrKeepsTheDialogOpen) {
  struct Case {
    GQueryNumericInput in;
    Status status;
    int warning;
    int emptied;
    const char* band;
  } cases[] = {
      {{true, GQRYDLG_EQUAL, " 12 ", "", true, "", true}, STATUS_OK, 0, 0, "=12"},
      {{true, GQRYDLG_BELOW, "", "", true, "", true}, STATUS_OK, 0, 0, "<0"},  // empty is 0
      {{true, GQRYDLG_AT_LEAST, "-2.5", "", true, "", true}, STATUS_OK, 0, 0, ">=-2.5"},
      {{true, GQRYDLG_EQUAL, "12abc", "", true, "", true}, STATUS_OK, 7231, GQRYDLG_VALUE, nullptr},
      {{false, GQRYDLG_EQUAL, "", "1", true, "4", false}, STATUS_OK, 0, 0, "[1,4)"},
      {{false, GQRYDLG_EQUAL, "", "1x", true, "4", false}, STATUS_OK, 7230, GQRYDLG_LOWER, nullptr},
      {{false, GQRYDLG_EQUAL, "", "1", true, "4x", false}, STATUS_OK, 7230, GQRYDLG_UPPER, nullptr},
      {{false, GQRYDLG_EQUAL, "", "5", true, "3", true}, BAND_BAD_SHAPE, 0, 0, nullptr},
      {{false, GQRYDLG_EQUAL, "", "3", false, "3", true}, BAND_BAD_SHAPE, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    testenv::LogScope log;
    GQueryNumericFields fields;
    BandRangeDouble band;
    // Outputs start at -1 so that a call which never writes them cannot pass by matching a default
    // of 0.
    TextId warning(-1);
    int emptied = -1;
    EXPECT_EQ(GQrydlg_AcceptNumeric(c.in, &fields, &band, &warning, &emptied), c.status) << c.in.value << c.in.lower;
    // On a failing status warning, emptied and band are not checked.
    if (c.status != STATUS_OK) continue;
    EXPECT_EQ(warning.value, c.warning) << c.in.value << c.in.lower;
    EXPECT_EQ(emptied, c.emptied);
    // A band is compared only when every edit was a number; when the dialog stays open the case
    // has no band.
    if (c.band != nullptr) {
      EXPECT_EQ(Text(band), c.band);
    }
  }
}

// "%f" gives six decimals, then trailing zeros and a trailing point go. 12.5 becomes "12.500000"
// and then "12.5". 1500 becomes "1500.000000", then "1500.", then "1500", keeping the zeros before
// the point. 1.23456789 is rounded to "1.234568".
TEST(QrydlgNumeric, ValuesShowWithSixDecimalsAtMost) {
  EXPECT_EQ(GQrydlg_FormatValue(0), "0");
  EXPECT_EQ(GQrydlg_FormatValue(12.5), "12.5");
  EXPECT_EQ(GQrydlg_FormatValue(-3), "-3");
  EXPECT_EQ(GQrydlg_FormatValue(1.23456789), "1.234568");
  EXPECT_EQ(GQrydlg_FormatValue(1500), "1500");
}

// A runner that answers from the test.
class ScriptedRunner : public GQueryDialogRunner {
 public:
  // Forwards to the test's lambda. Each test sets the function it drives, since calling an empty
  // std::function throws.
  Status RunCoded(GQueryViewDoc& doc, std::int32_t column, LanguageNumber language) override {
    return coded(doc, column, language);
  }
  // Keeps the fields the dialog would open with, so a test can check how the old band was shown,
  // before the lambda writes the result.
  Status RunNumeric(const GQueryNumericFields& fields, BandRangeDouble* band) override {
    shown = fields;
    return numeric(band);
  }
  std::function<Status(GQueryViewDoc&, std::int32_t, LanguageNumber)> coded;
  std::function<Status(BandRangeDouble*)> numeric;
  GQueryNumericFields shown;
};

class QrydlgTest : public ::testing::Test {
 protected:
  // Languages are loaded, the sample extract definition is built in a fresh directory and the
  // engine is started before a view document is attached to the definition's query. The definition
  // then owns the document while doc_ keeps a raw pointer. The runner is installed last so the
  // entry functions reach this fixture's script.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("qrydlg");
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    GQuery* query = nullptr;
    ASSERT_EQ(def_.GetQuery(&query), STATUS_OK);
    auto doc = std::make_unique<GQueryViewDoc>();
    ASSERT_EQ(doc->AttachQuery(query), STATUS_OK);
    doc_ = doc.get();
    def_.SetQueryViewDoc(std::move(doc));
    GQrydlg_SetRunner(&runner_);
  }
  // The runner is removed before anything else so no later call reaches this fixture's runner, and
  // the document is dropped before the engine stops.
  void TearDown() override {
    GQrydlg_SetRunner(nullptr);
    def_.SetQueryViewDoc(nullptr);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // Returns the code file of a source field, or an empty string when the field is not found.
  std::string File(const char* field) {
    SourceFieldEntry* f = nullptr;
    EXPECT_EQ(def_.FindSourceField(field, &f), STATUS_OK);
    return f == nullptr ? std::string() : f->codeFile;
  }
  // Reads the text of one value of a column from the document, as the view would show it.
  std::string Value(std::int32_t column, std::int32_t value) {
    std::string text;
    EXPECT_EQ(doc_->GetValueText(column, value, 1, &text), STATUS_OK);
    return text;
  }

  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
  GQueryViewDoc* doc_ = nullptr;
  ScriptedRunner runner_;
};

// Returning a closed band at 0 from the first row reports no change, so the new INCOME column's
// first band compares equal to it and shows as "= 0".
TEST_F(QrydlgTest, NumericEditReplacesChangedBandsAndAddsNewOnes) {
  ASSERT_EQ(doc_->AppendColumnInNewGroup("INCOME", ""), STATUS_OK);
  bool changed = false;
  // OK without a change on the first band: nothing changes.
  runner_.numeric = [](BandRangeDouble* b) { return b->SetBounds(BAND_CLOSED, 0.0, BAND_CLOSED, 0.0); };
  ASSERT_EQ(GQrydlg_EditNumericValue(doc_, 0, 0, &changed), STATUS_OK);
  EXPECT_FALSE(changed);
  EXPECT_EQ(runner_.shown.condition, GQRYDLG_EQUAL);
  // A row below the last band starts from a band without bounds (shown as "= 0") and adds.
  runner_.numeric = [](BandRangeDouble* b) { return b->SetLower(BAND_OPEN, 100.0); };
  ASSERT_EQ(GQrydlg_EditNumericValue(doc_, 0, 5, &changed), STATUS_OK);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(runner_.shown.single);
  EXPECT_EQ(runner_.shown.value, 0.0);
  EXPECT_EQ(Value(0, 1), ">100");
  // A changed band replaces the one on its row.
  runner_.numeric = [](BandRangeDouble* b) { return b->SetUpper(BAND_CLOSED, 9.0); };
  ASSERT_EQ(GQrydlg_EditNumericValue(doc_, 0, 0, &changed), STATUS_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Value(0, 0), "<=9");
  // Cancel changes nothing and leaves the flag alone.
  changed = false;
  runner_.numeric = [](BandRangeDouble*) { return STATUS_CANCELLED; };
  EXPECT_EQ(GQrydlg_EditNumericValue(doc_, 0, 1, &changed), STATUS_CANCELLED);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Value(0, 1), ">100");
}

// Deselecting items 0 to 2 of the REGION column makes item 3 the first selected line, so top is 3.
// The sample's code file lists ten items and item 0 has the code "01".
TEST_F(QrydlgTest, CodedLinesListEveryItemAndApplyTheSelection) {
  ASSERT_EQ(doc_->AppendColumnInNewGroup("REGION", File("REGION")), STATUS_OK);
  for (int item : {0, 1, 2}) ASSERT_EQ(doc_->DeselectItem(0, item), STATUS_OK);
  std::vector<GQueryCodedLine> lines;
  std::int32_t top = -1;
  ASSERT_EQ(GQrydlg_CodedLines(*doc_, 0, 1, &lines, &top), STATUS_OK);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(top, 3);  // the first selected line goes to the top
  EXPECT_EQ(lines[0].text.substr(0, 3), "01\t");
  EXPECT_FALSE(lines[0].selected);
  EXPECT_TRUE(lines[3].selected);

  // Plays the dialog: lists the lines, keeps only items 1 and 9 selected and applies them. The
  // column is left with two values, the codes "02" and "10".
  runner_.coded = [](GQueryViewDoc& doc, std::int32_t column, LanguageNumber language) -> Status {
    std::vector<GQueryCodedLine> shown;
    std::int32_t first = 0;
    GLOG_CHECK(GQrydlg_CodedLines(doc, column, language, &shown, &first));
    for (GQueryCodedLine& l : shown) l.selected = l.item == 1 || l.item == 9;
    return GQrydlg_ApplyCodedLines(doc, column, shown);
  };
  bool changed = false;
  ASSERT_EQ(GQrydlg_EditCodedColumn(doc_, 0, 1, &changed), STATUS_OK);
  EXPECT_TRUE(changed);
  std::int32_t n = 0;
  ASSERT_EQ(doc_->GetValueCount(0, &n), STATUS_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Value(0, 0), "=\"02\"");
  EXPECT_EQ(Value(0, 1), "=\"10\"");
  // The coded dialog on a numeric column has no data file to list.
  ASSERT_EQ(doc_->AppendColumnInNewGroup("INCOME", ""), STATUS_OK);
  EXPECT_NE(GQrydlg_CodedLines(*doc_, 1, 1, &lines, &top), STATUS_OK);
}

}  // namespace
