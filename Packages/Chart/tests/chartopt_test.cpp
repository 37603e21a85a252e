/*
 * Tests the data side of the chart dialogs without any window. The scale dialog's four text fields
 * are read into a ChartAxis or refused. The options record is built from a chart, applied back,
 * and stored as the profile defaults. Element dialogs move one series' or category's attributes
 * through a single GChartElement. The options test writes the "Chart Options" section of the
 * preferences file and erases it at the end, and the scale formatting runs between GLangm_Load and
 * GLangm_Unload.
 */
#include <gtest/gtest.h>

#include "Chart/chartopt.h"
#include "Langm/langm.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "support/testenv.h"

namespace {

TEST(ChartScaleDialog, FieldsReadBackOrRefused) {
  struct Case {
    const char* name;
    GChartScaleFields fields;
    bool ok;
    ChartAxis expected;  // min, max, step (option in the last field)
    int badControl;
  };
  // Equal bounds widen the maximum by one, so 5 to 5 gives 5 to 6. A step that is empty or larger
  // than the range becomes the range: 0 to 10 with 25 gives a step of 10.
  const Case cases[] = {
      {"equal bounds", {"5", "5", "1", "0"}, true, {5, 6, 1}, 0},
      {"empty step: the whole range", {"0", "40", "", "1"}, true, {0, 40, 40, 0, 0, 1}, 0},
      {"step larger than the range", {"0", "10", "25", ""}, true, {0, 10, 10}, 0},
      {"empty fields count as 0", {"", "", "", ""}, true, {0, 1, 1}, 0},
      {"maximum below the minimum", {"10", "2", "1", "0"}, false, {}, GCHART_SCALE_MAX},
      {"a typed step of zero", {"0", "10", "0", "0"}, false, {}, GCHART_SCALE_STEP},
      {"a negative step", {"0", "10", "-2", "0"}, false, {}, GCHART_SCALE_STEP},
      {"not a number", {"0", "1x", "1", "0"}, false, {}, GCHART_SCALE_MAX},
  };
  for (const Case& c : cases) {
    // Starts from 7, 8, 9 with option 3, so a refusal shows as an untouched minimum and a success
    // as overwritten values.
    ChartAxis axis{7, 8, 9, 0, 0, 3};
    int bad = 0;
    TextId text{0};
    EXPECT_EQ(GMarvix_ReadScaleFields(c.fields, &axis, &bad, &text), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(axis.minimum, c.expected.minimum) << c.name;
      EXPECT_EQ(axis.maximum, c.expected.maximum) << c.name;
      EXPECT_EQ(axis.step, c.expected.step) << c.name;
      EXPECT_EQ(axis.axisOption, c.expected.axisOption) << c.name;
    } else {
      // The control id names the refused field: the maximum for an inverted range or an unparsable
      // number, the step for a zero or negative one.
      EXPECT_EQ(bad, c.badControl) << c.name;
      EXPECT_EQ(axis.minimum, 7) << c.name << ": a refusal changes nothing";
    }
  }
  // Shown with two decimals and no separators of the region.
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
  // The sixth member comes back as the option field, while the maximum and step are shown with two
  // decimals.
  const GChartScaleFields shown = GMarvix_FormatScaleFields({0, 1.5, 0.25, 0, 0, 2});
  (void)GLangm_Unload();
  EXPECT_EQ(shown.maximum, "1.50");
  EXPECT_EQ(shown.step, "0.25");
  EXPECT_EQ(shown.option, "2");
}

TEST(ChartOptionsDialog, TypesOfferedChoiceAppliedAndDefaultsStored) {
  // With one series only the types of mask 1 and 17; with two or more only 16 and 17.
  for (std::int32_t row = 0; row < GCHART_TYPES; ++row) {
    // Masks 1 and 16 each hide a row for one of the two cases, so a row of mask 17 is offered for
    // any series count.
    const std::int32_t mask = GMarvix_ChartTypes()[static_cast<std::size_t>(row)].mask;
    EXPECT_EQ(GMarvix_ChartTypeOffered(row, 1), mask != 16) << row;
    EXPECT_EQ(GMarvix_ChartTypeOffered(row, 2), mask != 1) << row;
  }

  ChartRecord chart;
  chart.seriesCount = 3;
  chart.categoryCount = 4;
  chart.kind = GCHART_GROUP_BARS;
  chart.autoScale = 1;
  ASSERT_EQ(GMarvix_MakeSeriesAttributes(&chart), 0);
  chart.values.assign(12, 1.0);
  GChartOptionsRecord options;
  ASSERT_EQ(GMarvix_InitChartOptions(chart, &options), STATUS_OK);
  // Grouped bars over three series start the options at row 12 of the type table.
  EXPECT_EQ(options.typeIndex, 12);

  // The same type again changes nothing and keeps the data.
  bool changed = true;
  GMarvix_ApplyChartOptions(&chart, options, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(chart.values.size(), 12u);

  options.typeIndex = GMarvix_FindChartTypeByName("StackedLine");
  // A different type clears the values, so the chart must read them again, and leaves one colour
  // for each of the three series.
  GMarvix_ApplyChartOptions(&chart, options, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(chart.kind, GCHART_STACKED_LINE);
  EXPECT_TRUE(chart.values.empty());
  ASSERT_NE(chart.attributes, nullptr);
  EXPECT_EQ(chart.attributes->colours.size(), 3u);

  // Stored with two series: GroupChartType, and a new two-series chart starts with that type.
  options.autoScale = 0;
  // With three series the save writes GroupChartType and leaves ChartType empty; the autoScale of
  // 0 then reaches a fresh two-series chart.
  ASSERT_EQ(GMarvix_SaveChartDefaults(options), 0);
  EXPECT_EQ(GPosix_GetPrivateProfileString("Chart Options", "GroupChartType", "", 40, GPREFS_FILE), "StackedLine");
  EXPECT_EQ(GPosix_GetPrivateProfileString("Chart Options", "ChartType", "", 40, GPREFS_FILE), "");
  ChartRecord fresh;
  fresh.seriesCount = 2;
  GMarvix_ApplyChartDefaults(&fresh);
  EXPECT_EQ(fresh.kind, GCHART_STACKED_LINE);
  EXPECT_EQ(fresh.autoScale, 0);
  // A null key removes the whole section, erasing what this test stored.
  ASSERT_EQ(GPosix_WritePrivateProfileString("Chart Options", nullptr, nullptr, GPREFS_FILE), STATUS_OK);
}

TEST(ChartElementDialogs, ArraysTravelThroughOneRecord) {
  ChartRecord stacked;
  stacked.kind = GCHART_STACKED_LINE;
  stacked.seriesCount = 3;
  ASSERT_EQ(GMarvix_MakeSeriesAttributes(&stacked), 0);
  stacked.attributes->thirds[1] = 7;
  GChartElement e;
  // Colour 10 is the default palette colour of series 1.
  ASSERT_EQ(GMarvix_GetChartElement(stacked, 1, &e), STATUS_OK);
  EXPECT_EQ(e.line.flagA, 0);
  EXPECT_EQ(e.line.weight, 7);  // the third array's entry in the weight's place
  EXPECT_EQ(e.line.colour, 10);
  e.line.colour = 4;
  e.line.flagB = 0;
  // Only index 1 of the colours changes, so entry 0 keeps its default 12; flagB is one value for
  // the whole chart.
  ASSERT_EQ(GMarvix_SetChartElement(&stacked, 1, e), STATUS_OK);
  EXPECT_EQ(stacked.attributes->colours[1], 4);
  EXPECT_EQ(stacked.attributes->colours[0], 12);
  EXPECT_EQ(stacked.attributes->flagB, 0);
  // Index 3 equals the series count and is refused.
  EXPECT_EQ(GMarvix_GetChartElement(stacked, 3, &e), STATUS_INDEX_RANGE);

  ChartRecord pie;
  pie.kind = GCHART_PIE;
  pie.categoryCount = 4;
  ASSERT_EQ(GMarvix_MakeSeriesAttributes(&pie), 0);
  pie.attributes->explodes[2] = 0.25;
  ASSERT_EQ(GMarvix_GetChartElement(pie, 2, &e), STATUS_OK);
  // Explode fractions map to entries in tenths: 0.25 gives 2, 0.3 gives 3 and 1.0 gives 10.
  EXPECT_EQ(GMarvix_ExplodeEntry(e.explode), 2);
  EXPECT_EQ(GMarvix_ExplodeEntry(0.3), 3);
  EXPECT_EQ(GMarvix_ExplodeEntry(1.0), 10);

  EXPECT_EQ(GMarvix_ElementDialogOfKind(GCHART_STACKED_LINE), GChartElementDialog::Line);
  EXPECT_EQ(GMarvix_ElementDialogOfKind(GCHART_GROUP_BARS), GChartElementDialog::Bar);
  stacked.categoryDim = 0;
  stacked.seriesDim = 2;
  // The series dimension's link cannot be edited, while another dimension's can.
  EXPECT_FALSE(GMarvix_LinkEditable(stacked, 2));
  EXPECT_TRUE(GMarvix_LinkEditable(stacked, 1));
}

}  // namespace
