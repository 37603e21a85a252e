/*
 * Decides which of the base view's commands are enabled, from a GViewFacts snapshot alone and
 * without touching any window. Small helpers classify the current item counts and the build
 * definition's kind. The switch groups command ids that share a rule. An id it does not know
 * clears *hasRule and answers true.
 */
#include "Marvix/viewrules.h"

namespace {

// Items exist only when there is a current dimension and it holds at least one item.
bool HasItems(const GViewFacts& f) { return f.hasCurrentDimension && f.currentItemCount > 0; }
bool IsExtract(const GViewFacts& f) { return f.buildKind == GBUILD_EXTRACT; }
bool ExtractWithSources(const GViewFacts& f) { return IsExtract(f) && f.buildHasSourceFields; }
// True for every build kind except the extract, the none kind included.
bool NotExtract(const GViewFacts& f) { return f.buildKind == GBUILD_NONE || f.buildKind != GBUILD_EXTRACT; }

}  // namespace

// *hasRule is set first, so every listed id reports a rule. Only the default branch clears it.
bool GMarvix_BaseCommandEnabled(int id, const GViewFacts& f, bool* hasRule) {
  *hasRule = true;
  switch (id) {
    case 31206:
      // Example: with buildKind 5 and 3 dimensions the answer is false, while with buildKind 0 and
      // no dimensions it is true.
      return f.buildKind == GBUILD_EXTRACT ||
             ((f.buildKind == 0 || f.buildKind == 5) && f.dimensionCount == 0);
    case 31207:
    case 31601:
    case 31117:
      return IsExtract(f);
    case 31606:
      return f.buildHasSourceFields && f.builderSourceFieldNamed;
    case 31503:
      return f.anySelection && f.everySelectionLeavesVisible;
    case 31505:
    case 31420:
    case 31418:
    case 31407:
    case 31408:
    case 31402:
    case 31405:
    case 31411:
    case 32309:
      return HasItems(f);
    case 31401:
      return f.hasCurrentDimension;
    case 31501:
      return f.hasCurrentDimension && f.hasCurrentItem;
    case 31510:
    case 31409:
      return f.hasCurrentDimension && f.hasCurrentItem && f.currentItemIsGroup;
    case 31321:
      return f.dimensionCount >= 1;
    case 31326:
      return f.fileType == 0 && f.dimensionCount >= 1 && !f.readOnly;
    case 31406:
      return f.hasCurrentDimension && f.currentVisibleCount < f.currentItemCount;
    case 31410:
      return f.hasCurrentDimension && f.hasCurrentItem && f.currentItemGroupFlag;
    case 31107:
      return NotExtract(f);
    case 32102:
    case 32103:
      // The steps wrap round the shown items: with one shown there is nowhere to go.
      return f.hasCurrentDimension && f.hasCurrentItem && f.currentVisibleCount > 1;
    case 31611:
      return !f.readOnly;
    case 31323:
    case 31324:
      return f.hasTimeSeriesDimension;
    case 31412:
      // dimensionCount <= 9 lets the table grow to 10 dimensions at most.
      return !f.readOnly && f.fileType == 0 && f.dimensionCount <= 9 && NotExtract(f);
    case 31413:
      return !f.readOnly && f.hasCurrentDimension && NotExtract(f);
    case 31414:
      return !f.readOnly && f.hasCurrentDimension && !f.currentIsTimeSeries;
    case 31311:
      return f.hasCurrentDimension;
    case 31317:  // the map commands: the map view decides them itself
    case 31318:
    case 31319:
    case 31320:
      return false;
    case 31312:
      return f.docState != 3 && f.tableHasData && !f.anyDimensionEmpty && f.freeChartSlot;
    case 31609:
      return IsExtract(f) || f.buildNamesSourceDataAndDefinition;
    case 31605:
    case 31607:
    case 31604:
    case 31602:
      return ExtractWithSources(f);
    case 31603:
    case 31608:
      // Band and weight need some build definition and a numeric source field.
      return f.buildKind != GBUILD_NONE && f.buildHasNumericSourceField;
    case 31329:
      return !f.readOnly && f.dimensionCount >= 1;
    case 31328:
    case 31330:
      return f.fileType == 0;
    // An unknown id answers true, so a caller that ignores *hasRule never disables a command this
    // table does not decide.
    default:
      *hasRule = false;
      return true;
  }
}
