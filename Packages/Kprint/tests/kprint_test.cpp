// The table report layer on views of the population sample: field values, area texts, the
// second title and the source carved off the body, the user's own title.
#include "Kprint/kprint.h"

#include "Tprint/tests/tprint_fixture.h"

namespace {

using tprinttest::TablePrintTest;

// A report of one page.
class OnePage : public GTableReportPrinter {
 public:
  Status GetPageCount(std::uint32_t* out) override {
    *out = 1;
    return STATUS_OK;
  }
  GTableReportOptions* Options() const { return dynamic_cast<GTableReportOptions*>(Template()); }
};

class ReportTest : public TablePrintTest {
 protected:
  std::string Field(GTableReportOptions& options, const std::string& name) {
    PtrStrmap fields;
    EXPECT_EQ(options.GetFieldValues(fields), STATUS_OK);
    std::string value;
    bool found = false;
    EXPECT_EQ(fields.Pointee()->Get(name, &value, &found), STATUS_OK);
    EXPECT_TRUE(found) << name;
    return value;
  }
  std::string Label(std::int32_t dimension) {
    std::int32_t field = 0;
    std::int32_t item = 0;
    std::string label;
    EXPECT_EQ(vm_.GetLabelFieldChecked(dimension, &field), STATUS_OK);
    EXPECT_EQ(vm_.GetCurrentItemChecked(dimension, &item), STATUS_OK);
    EXPECT_EQ(vm_.GetListedFieldText(dimension, field, item, &label), STATUS_OK);
    return label;
  }
};

TEST_F(ReportTest, FieldValuesAndAreaTextsOfTheView) {
  GTableReportOptions options;
  std::string text;
  EXPECT_EQ(options.GetAreaText(GAREA_SECOND_TITLE, 0, &text), STATUS_NOT_INITIALISED);
  EXPECT_EQ(options.SetTitle({true, "Mine: {Title}"}), STATUS_OK);  // the options work outside a report
  EXPECT_EQ(options.BeginReport(nullptr), STATUS_NULL_POINTER);

  SetAxes({0, 1}, {3});  // the page dimension is Age
  ASSERT_EQ(options.BeginReport(&vm_), STATUS_OK);
  EXPECT_EQ(Field(options, "RowDims"), "Region,Sex");
  EXPECT_EQ(Field(options, "ColDims"), "Year");
  EXPECT_EQ(Field(options, "OtherDims"), "Age: " + Label(2));
  EXPECT_EQ(Field(options, "Title"), "Population by region, sex and age");
  // The own title as it is, fields and all.
  ASSERT_EQ(options.GetAreaText(GAREA_TITLE, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "Mine: {Title}");
  // The second title: the page-dimension line alone, then all three lines.
  ASSERT_EQ(options.GetAreaText(GAREA_SECOND_TITLE, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Age: " + Label(2));
  ASSERT_EQ(options.SetSecondTitle({false, "", true, true, true}), STATUS_OK);
  ASSERT_EQ(options.GetAreaText(GAREA_SECOND_TITLE, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Age: " + Label(2) + "\nRows: Region,Sex\nColumns: Year");
  ASSERT_EQ(options.SetSecondTitle({false, "", true, false, false}), STATUS_OK);
  ASSERT_EQ(options.GetAreaText(GAREA_SECOND_TITLE, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Rows: Region,Sex");
  ASSERT_EQ(options.EndReport(), STATUS_OK);
  EXPECT_EQ(options.EndReport(), STATUS_NOT_INITIALISED);

  // Two page dimensions: a line each; none: an empty list.
  SetAxes({0}, {3});
  ASSERT_EQ(options.BeginReport(&vm_), STATUS_OK);
  EXPECT_EQ(Field(options, "OtherDims"), "Sex: " + Label(1) + "\nAge: " + Label(2));
  ASSERT_EQ(options.EndReport(), STATUS_OK);
  SetAxes({0, 1}, {2, 3});
  ASSERT_EQ(options.BeginReport(&vm_), STATUS_OK);
  EXPECT_EQ(Field(options, "OtherDims"), "");
  ASSERT_EQ(options.EndReport(), STATUS_OK);
}

TEST_F(ReportTest, SecondTitleAndSourceAreCarvedOffTheBody) {
  SetAxes({2}, {3});
  MakeDevice(20000, 28000);
  OnePage printer;
  PtrPrnreg list;
  ASSERT_EQ(printer.Begin(), STATUS_OK);
  EXPECT_EQ(printer.Begin(), STATUS_PGFAC_BEGUN);
  GPrintRegionList* made = nullptr;
  ASSERT_EQ(GPrnreg_CreateRegionList(&made), STATUS_OK);
  ASSERT_EQ(list.Assign(made), STATUS_OK);
  EXPECT_EQ(printer.PrintPage(dc_, 1, list), STATUS_PGFAC_NOT_LAID_OUT);
  GTableReportOptions& options = *printer.Options();
  ASSERT_EQ(options.SetTitle({true, "Own: {Title}"}), STATUS_OK);
  ASSERT_EQ(options.BeginReport(&vm_), STATUS_OK);
  ASSERT_EQ(printer.LayOut(dc_, &job_), STATUS_OK);
  EXPECT_EQ(printer.LayOut(dc_, &job_), STATUS_PGFAC_LAID_OUT);

  GWgdiRect body;
  GWgdiRect table;
  ASSERT_EQ(printer.GetBodyRect(&body), STATUS_OK);
  ASSERT_EQ(printer.GetTableRect(&table), STATUS_OK);
  // Lines of 8 points (320 each) on the fake device: the second title (Region and Sex, two lines)
  // from the top with half its rule, the source line from the bottom.
  EXPECT_EQ(table.left, body.left);
  EXPECT_EQ(table.right, body.right);
  EXPECT_EQ(table.top, body.top - 2 * 320 - 17);
  EXPECT_EQ(table.bottom, body.bottom + 320);

  ASSERT_EQ(printer.PrintPage(dc_, 1, list), STATUS_OK);
  const std::string dump = DumpRegions(*list.Pointee());
  EXPECT_NE(dump.find("\"Own: Population by region, sex and age\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("b8 a1 \"Region: "), std::string::npos) << dump;  // the rule under the second title
  PtrPrintArea title;
  ASSERT_EQ(options.GetArea(GAREA_TITLE, title), STATUS_OK);
  std::string kept;
  ASSERT_EQ(title.Pointee()->GetText(&kept), STATUS_OK);
  EXPECT_EQ(kept, "{Title}");
  ASSERT_EQ(printer.End(), STATUS_OK);
  EXPECT_FALSE(printer.IsReportLaidOut());
}

TEST_F(ReportTest, ASecondTitleTooHighForThePageFailsTheLayout) {
  SetAxes({2}, {3});
  MakeDevice(20000, 6000);
  OnePage printer;
  ASSERT_EQ(printer.Begin(), STATUS_OK);
  GTableReportOptions& options = *printer.Options();
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line\n";
  ASSERT_EQ(options.SetSecondTitle({true, lines, false, false, true}), STATUS_OK);
  ASSERT_EQ(options.BeginReport(&vm_), STATUS_OK);
  EXPECT_EQ(printer.LayOut(dc_, &job_), STATUS_KPRINT_SECOND_TITLE_TOO_BIG);
  EXPECT_NE(PendingText().find("second title does not fit"), std::string::npos) << PendingText();
  EXPECT_FALSE(printer.IsReportLaidOut());
  // A shorter one lays out: the failed layout left nothing behind.
  ASSERT_EQ(options.SetSecondTitle({true, "short", false, false, true}), STATUS_OK);
  EXPECT_EQ(printer.LayOut(dc_, &job_), STATUS_OK);
}

}  // namespace
