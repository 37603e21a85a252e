// The enable rules of the commands every view offers: each is a plain predicate over the facts
// of the view (GViewFacts), so it is decided the same way in a menu, a toolbar and a test. The
// views fill the facts from their view model and build definition (GMarvixView::CollectFacts).
#pragma once

#include <cstdint>

// Kinds of a table's build definition; none when the table has no definition.
inline constexpr int GBUILD_NONE = -1;
inline constexpr int GBUILD_EXTRACT = 3;

// Find and find next: find next follows find's rule once the document has a find to repeat.
inline constexpr int GCMD_FIND = 31405;
inline constexpr int GCMD_FIND_NEXT = 32003;

struct GViewFacts {
  int docState = 0;                   // document state (0 table file .. 5 built table)
  bool readOnly = false;
  int fileType = 0;                   // 0 ordinary table, 1 structure-only file
  int dimensionCount = 0;
  bool hasTimeSeriesDimension = false;
  bool tableHasData = false;
  bool anyDimensionEmpty = false;
  bool freeChartSlot = true;
  // The current dimension and its items.
  bool hasCurrentDimension = false;
  int currentItemCount = 0;           // items of the current dimension
  int currentVisibleCount = 0;        // visible items of the current dimension
  bool currentIsTimeSeries = false;
  bool hasCurrentItem = false;
  bool currentItemIsGroup = false;
  bool currentItemGroupFlag = false;  // the current item is a member of a group
  // Selections over all dimensions.
  bool anySelection = false;
  bool everySelectionLeavesVisible = false;  // every dimension with a selection still has unselected visible items
  // The build definition.
  int buildKind = GBUILD_NONE;
  bool buildHasSourceFields = false;
  bool buildHasNumericSourceField = false;
  bool buildNamesSourceDataAndDefinition = false;
  bool builderSourceFieldNamed = false;  // the view's builder source-field name is not empty
};

// The rule of command id as the base view states it. Gives false in *hasRule for a command the
// base view leaves enabled or whose rule belongs to another part of the program.
bool GMarvix_BaseCommandEnabled(int commandId, const GViewFacts& facts, bool* hasRule);
