/*
 * Checks GMarvix_BaseCommandEnabled, which decides whether a view command is enabled from a
 * GViewFacts snapshot. Each case starts from the same base facts, applies its own change, and
 * expects both the enabled answer and the flag saying the command has a rule. A second test checks
 * the opposite: ids without a rule answer enabled with the flag cleared, so the caller keeps its
 * own decision for them.
 */
#include "Marvix/viewrules.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// A view with a current dimension of 25 items, 10 visible, a current item, on a writable table.
GViewFacts Base() {
  // Fields not set here keep GViewFacts's defaults. The base cases show these leave the view
  // writable, fileType at 0, a free chart slot and no selection. buildKind defaults to neither the
  // extract kind nor 0 nor 5, as the definition-summary and save-extract cases show.
  GViewFacts f;
  f.dimensionCount = 3;
  f.tableHasData = true;
  f.hasCurrentDimension = true;
  f.currentItemCount = 25;
  f.currentVisibleCount = 10;
  f.hasCurrentItem = true;
  return f;
}

// Each case names its command id, the change made to a copy of the base facts, and the expected
// answer.
struct Case {
  const char* name;
  int id;
  std::function<void(GViewFacts&)> change;
  bool enabled;
};

TEST(ViewRulesTest, EveryBaseRule) {
  // Boundaries are worth noting. Adding a dimension stops at 10 but is allowed at 9. Next and
  // previous need more than one shown item, so 1 fails and 2 passes. Swapping hidden items needs
  // fewer visible than total items: 10 of 25 passes, 25 of 25 fails. Applying a view file depends
  // only on fileType, so it stays enabled on a read-only table.
  const Case cases[] = {
      {"select all with items", 31505, [](GViewFacts&) {}, true},
      {"select all without items", 31505, [](GViewFacts& f) { f.currentItemCount = 0; }, false},
      {"select all without a current dimension", 31505, [](GViewFacts& f) { f.hasCurrentDimension = false; }, false},
      {"hide selected: none selected", 31503, [](GViewFacts&) {}, false},
      {"hide selected: something stays", 31503, [](GViewFacts& f) { f.anySelection = f.everySelectionLeavesVisible = true; }, true},
      {"hide selected: all would go", 31503, [](GViewFacts& f) { f.anySelection = true; }, false},
      {"swap hidden: some hidden", 31406, [](GViewFacts&) {}, true},
      {"swap hidden: all shown", 31406, [](GViewFacts& f) { f.currentVisibleCount = 25; }, false},
      {"group members: not a group", 31510, [](GViewFacts&) {}, false},
      {"group members: a group", 31510, [](GViewFacts& f) { f.currentItemIsGroup = true; }, true},
      {"show members: a group", 31409, [](GViewFacts& f) { f.currentItemIsGroup = true; }, true},
      {"expand: group flag", 31410, [](GViewFacts& f) { f.currentItemGroupFlag = true; }, true},
      {"expand: no flag", 31410, [](GViewFacts&) {}, false},
      {"dimension list", 31321, [](GViewFacts&) {}, true},
      {"dimension list: none", 31321, [](GViewFacts& f) { f.dimensionCount = 0; }, false},
      {"recalculate", 31326, [](GViewFacts&) {}, true},
      {"recalculate read-only", 31326, [](GViewFacts& f) { f.readOnly = true; }, false},
      {"recalculate dimension file", 31326, [](GViewFacts& f) { f.fileType = 1; }, false},
      {"save view without definition", 31107, [](GViewFacts&) {}, true},
      {"save view of an extract", 31107, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; }, false},
      {"next item", 32103, [](GViewFacts&) {}, true},
      {"previous item without one", 32102, [](GViewFacts& f) { f.hasCurrentItem = false; }, false},
      {"next item, one item shown", 32103, [](GViewFacts& f) { f.currentVisibleCount = 1; }, false},
      {"previous item, two shown", 32102, [](GViewFacts& f) { f.currentVisibleCount = 2; }, true},
      {"table languages", 31611, [](GViewFacts&) {}, true},
      {"table languages read-only", 31611, [](GViewFacts& f) { f.readOnly = true; }, false},
      {"time series without one", 31323, [](GViewFacts&) {}, false},
      {"fiscal year with a time series", 31324, [](GViewFacts& f) { f.hasTimeSeriesDimension = true; }, true},
      {"add dimension", 31412, [](GViewFacts&) {}, true},
      {"add dimension: ten already", 31412, [](GViewFacts& f) { f.dimensionCount = 10; }, false},
      {"add dimension: nine", 31412, [](GViewFacts& f) { f.dimensionCount = 9; }, true},
      {"add dimension: extract", 31412, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; }, false},
      {"add dimension: other definition", 31412, [](GViewFacts& f) { f.buildKind = 5; }, true},
      {"properties read-only", 31413, [](GViewFacts& f) { f.readOnly = true; }, false},
      {"properties", 31413, [](GViewFacts&) {}, true},
      {"add field", 31414, [](GViewFacts&) {}, true},
      {"add field on a time series", 31414, [](GViewFacts& f) { f.currentIsTimeSeries = true; }, false},
      {"dimension window", 31311, [](GViewFacts&) {}, true},
      {"chart", 31312, [](GViewFacts&) {}, true},
      {"chart of a dimension file", 31312, [](GViewFacts& f) { f.docState = 3; }, false},
      {"chart with an empty dimension", 31312, [](GViewFacts& f) { f.anyDimensionEmpty = true; }, false},
      {"chart with no free slot", 31312, [](GViewFacts& f) { f.freeChartSlot = false; }, false},
      {"query view without definition", 31609, [](GViewFacts&) {}, false},
      {"save extract without definition", 31117, [](GViewFacts&) {}, false},
      {"save extract of another definition", 31117, [](GViewFacts& f) { f.buildKind = 5; }, false},
      {"save extract of an extract", 31117, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; }, true},
      {"query view of an extract", 31609, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; }, true},
      {"query view naming its sources", 31609, [](GViewFacts& f) { f.buildKind = 5; f.buildNamesSourceDataAndDefinition = true; }, true},
      {"definition summary of an extract", 31206, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; }, true},
      {"definition summary, kind 5 with dimensions", 31206, [](GViewFacts& f) { f.buildKind = 5; }, false},
      {"definition summary, kind 0 without dimensions", 31206, [](GViewFacts& f) { f.buildKind = 0; f.dimensionCount = 0; }, true},
      {"definition summary without definition", 31206, [](GViewFacts& f) { f.dimensionCount = 0; }, false},
      {"source field page", 31606, [](GViewFacts& f) { f.buildHasSourceFields = true; f.builderSourceFieldNamed = true; }, true},
      {"source field page unnamed", 31606, [](GViewFacts& f) { f.buildHasSourceFields = true; }, false},
      {"builder commands", 31604, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; f.buildHasSourceFields = true; }, true},
      {"builder commands without sources", 31607, [](GViewFacts& f) { f.buildKind = GBUILD_EXTRACT; }, false},
      {"band: numeric source", 31603, [](GViewFacts& f) { f.buildKind = 5; f.buildHasNumericSourceField = true; }, true},
      {"weight: none numeric", 31608, [](GViewFacts& f) { f.buildKind = 5; }, false},
      {"store view", 31329, [](GViewFacts&) {}, true},
      {"store view read-only", 31329, [](GViewFacts& f) { f.readOnly = true; }, false},
      {"apply view file read-only", 31328, [](GViewFacts& f) { f.readOnly = true; }, true},
      {"apply view file to a dimension file", 31328, [](GViewFacts& f) { f.fileType = 1; }, false},
  };
  // Each case starts from a fresh Base(), so no change leaks into the next case.
  for (const Case& c : cases) {
    GViewFacts f = Base();
    c.change(f);
    bool hasRule = false;
    EXPECT_EQ(GMarvix_BaseCommandEnabled(c.id, f, &hasRule), c.enabled) << c.name;
    // Every id listed here must have a rule; a false flag would mean the table silently skipped
    // the command.
    EXPECT_TRUE(hasRule) << c.name;
  }
}

TEST(ViewRulesTest, CommandsWithoutABaseRuleAreLeftAlone) {
  // These ids fall to the default branch, which answers true and clears the flag.
  for (int id : {31105, 31203, 31310, 32001, 32003, 31109, 31502, 31507}) {
    bool hasRule = true;
    // Default facts suffice here, because the default branch never reads them.
    GViewFacts none;
    EXPECT_TRUE(GMarvix_BaseCommandEnabled(id, none, &hasRule));
    EXPECT_FALSE(hasRule) << id;
  }
}

}  // namespace
