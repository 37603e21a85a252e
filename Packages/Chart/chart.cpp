/*
 * Builds and maintains the chart records of a table view and works out their numbers and geometry.
 * GMarvix_CreateChartRecord turns the view's selections into category and series item lists, reads
 * chart defaults from the profile, and stores the record in a free slot of the ViewState's
 * chartBlocks and chartData. GMarvix_ReadChartValues and GMarvix_ReadChartLabels then fill the
 * values and labels through the table handle. The scaling, data-window and layout functions turn
 * those values into axis ranges and a plot area, and GMarvix_ChartLabelSteps reads that plot area
 * and those axis ranges. Hit zones from mouse points drive dimension drops and legend placement,
 * and GChartMonoPrint restyles line series for the lifetime of one object.
 */
#include "Chart/chart.h"

#include <algorithm>
#include <cmath>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Tscalc/tscalc.h"
#include "Xgraph/xgraph.h"

namespace {

// Profile section that GMarvix_ApplyChartDefaults reads the default chart type and the Footnote
// and AutoScale flags from.
constexpr const char* kSection = "Chart Options";

// One row per chart type. GMarvix_FindChartType matches a row on its kind and style, and
// GMarvix_FindChartTypeByName matches it on its name. Each row whose name begins with H differs
// from its partner row only by the 0x8000 bit of the style and by its own first value and name
// strings.
const std::array<GChartType, GCHART_TYPES> kTypes{{
    {2357, "BarGraph", 1, "BARCHART_CHART", 61, 0},
    {2379, "HBarGraph", 1, "HBARCHART_CHART", 61, 0x8000},
    {2358, "3DBarGraph", 1, "BAR3DCHART_CHART", 61, 2},
    {2368, "3DHBarGraph", 1, "HBAR3DCHART_CHART", 61, 0x8002},
    {2359, "LinePlot", 17, "LINECHART_CHART", 60, 0},
    {2369, "HLinePlot", 17, "HLINECHART_CHART", 60, 0x8000},
    {2360, "LineMarker", 17, "LINEMARKER_CHART", 63, 0},
    {2370, "HLineMarker", 17, "HLINEMARKER_CHART", 63, 0x8000},
    {2361, "PieChart", 1, "PIE_CHART", 66, 0},
    {2362, "3DPieChart", 1, "PIE3D_CHART", 66, 1},
    {2363, "ScatterPlot", 17, "SCATTERPLOT_CHART", 62, 0},
    {2378, "HScatterPlot", 17, "HSCATTERPLOT_CHART", 62, 0x8000},
    {2364, "GroupBars", 16, "GBAR_CHART", 64, 0},
    {2373, "HGroupBars", 16, "HGBAR_CHART", 64, 0x8000},
    {2365, "StackedLine", 16, "SLINE_CHART", 65, 0},
    {2366, "StackedBars", 16, "SBAR_CHART", 64, 0x10},
    {2375, "HStackedBars", 16, "HSBAR_CHART", 64, 0x8010},
    {2367, "DeepBars", 16, "DBAR_CHART", 64, 8},
    {2376, "HDeepBars", 16, "HDBAR_CHART", 64, 0x8008},
}};

// Palette indices in the order series take them. Each index from 0 to 14 appears exactly once, so
// series 0 to 14 get distinct colours before the cycle repeats.
constexpr std::array<std::int32_t, 15> kSeriesColours{12, 10, 9, 14, 13, 11, 4, 2, 1, 6, 5, 3, 7, 8, 0};


// Compares two strings ignoring ASCII letter case by upper-casing only a to z on both sides;
// strings of different lengths never match, so "bargraph" equals "BarGraph" but "Bar" does not.
bool EqualNoCase(const std::string& a, const char* b) {
  const std::string_view bv(b);
  if (a.size() != bv.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = bv[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Casts a signed index to the unsigned size std containers are indexed by.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// Truncates to at most size characters, so Cut("abcdef", 3) gives "abc"; shorter text comes back
// unchanged.
std::string Cut(std::string text, std::size_t size) {
  if (text.size() > size) text.resize(size);
  return text;
}

// The item of the table view's current position in d (its first visible item without one).
Status CurrentPageItem(GViewModel* model, std::int32_t d, std::int32_t* item) {
  // A missing or negative current position falls back to position 0 before it is mapped from a
  // visible position to an item index.
  std::int32_t position = 0;
  bool has = false;
  GLOG_CHECK(model->GetCurrentItem(d, &position, &has));
  if (!has || position < 0) position = 0;
  GLOG_CHECK(model->GetVisibleItemIndex(d, position, item));
  return STATUS_OK;
}

// Maps each selected visible position of dimension d to its item index, keeping the selection
// order; an empty selection yields an empty list.
Status SelectedItems(GViewModel* model, const ViewState* vs, std::int32_t d, std::vector<std::int32_t>* out) {
  out->clear();
  for (std::int32_t position : vs->selections[At(d)]) {
    std::int32_t item = 0;
    GLOG_CHECK(model->GetVisibleItemIndex(d, position, &item));
    out->push_back(item);
  }
  return STATUS_OK;
}

// Item indices of the first `most` visible positions of d. Callers pass one more than a limit, so
// a result longer than the limit tells them the dimension has too many items.
Status VisibleItems(GViewModel* model, std::int32_t d, std::int32_t most, std::vector<std::int32_t>* out) {
  out->clear();
  std::int32_t count = 0;
  GLOG_CHECK(model->GetVisibleItemCount(d, &count));
  count = std::min(count, most);
  for (std::int32_t p = 0; p < count; ++p) {
    std::int32_t item = 0;
    GLOG_CHECK(model->GetVisibleItemIndex(d, p, &item));
    out->push_back(item);
  }
  return STATUS_OK;
}

// The field number of d's label field (which 1) or current field (which 2); 0 when d lists none.
Status FieldNumber(GViewModel* model, std::int32_t d, int which, std::int32_t* field) {
  // which 2 asks for the current field and any other value for the label field; the listed-field
  // index is then mapped to a field number.
  std::int32_t listed = 0;
  GLOG_CHECK(which == 2 ? model->GetCurrentField(d, &listed) : model->GetLabelFieldChecked(d, &listed));
  std::int32_t count = 0;
  GLOG_CHECK(model->GetListedFieldCount(d, &count));
  if (count == 0) {
    *field = 0;
    return STATUS_OK;
  }
  GLOG_CHECK(model->GetListedFieldIndex(d, listed, field));
  return STATUS_OK;
}

// The count is capped at GCHART_DIMENSIONS because callers loop over it to index per-dimension
// record arrays such as currentItems.
Status DimensionCount(const ViewState* vs, std::int32_t* count) {
  if (vs == nullptr || vs->owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vs->owner->GetDimensionCount(count));
  *count = std::min(*count, GCHART_DIMENSIONS);
  return STATUS_OK;
}

// u is pixels per 10 points. With 96 dpi, u is 13, and 9 points give 9*13/10 = 11 pixels after
// integer division.
std::int32_t Px(std::int32_t points, std::int32_t u) { return points * u / 10; }

// The characters of the axis's widest number: its whole digits, their thousands separators when
// numbers group them (as the table's cells do), and the point and decimals.
std::int32_t AxisNumberLength(const ChartAxis& axis, std::int32_t decimals) {
  // The floor of 1.0 keeps log10 non-negative, so an axis whose values are all below 1 still
  // counts one whole digit. Example: maximum 12345.6 with 2 decimals and grouping gives 5 digits,
  // 1 separator and 3 for point and decimals, 9 in all.
  const double m = std::max({std::fabs(axis.minimum), std::fabs(axis.maximum), 1.0});
  const std::int32_t whole = static_cast<std::int32_t>(std::log10(m)) + 1;
  std::int32_t length = whole;
  if (GPrefs_GetProgramPreferences().groupThousands) length += (whole - 1) / 3;
  if (decimals != 0) length += decimals + 1;
  return length;
}

}  // namespace

// --- Types and palette ---------------------------------------------------------------------------

const std::array<GChartType, GCHART_TYPES>& GMarvix_ChartTypes() { return kTypes; }

// Returns the row index in kTypes for an exact kind and style pair, or -1 when no row has both.
std::int32_t GMarvix_FindChartType(std::int32_t kind, std::int32_t style) {
  for (std::int32_t i = 0; i < GCHART_TYPES; ++i) {
    if (kTypes[At(i)].kind == kind && kTypes[At(i)].style == style) return i;
  }
  return -1;
}

// Scans every row and keeps the last case-insensitive name match, returning -1 when no name
// matches.
std::int32_t GMarvix_FindChartTypeByName(const std::string& name) {
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < GCHART_TYPES; ++i) {
    if (EqualNoCase(name, kTypes[At(i)].name)) found = i;
  }
  return found;
}

std::int32_t GMarvix_DefaultSeriesColour(std::int32_t series) {
  // The double modulo also maps negative series numbers into 0..14: series 16 takes index 1
  // (colour 10), and series -1 takes index 14 (colour 0).
  return kSeriesColours[At(((series % 15) + 15) % 15)];
}

std::uint32_t GMarvix_ChartPaletteColour(std::int32_t index) { return GXgraph_PaletteRgb(index); }

std::int32_t GMarvix_ChartPaletteIndex(std::uint32_t colour) { return GXgraph_PaletteIndex(colour); }

// --- Record --------------------------------------------------------------------------------------

void GMarvix_DefaultChartFont(ChartFont* font) {
  font->face = "Sans";
  font->points = 9;
}

// Rebuilds the per-series drawing attributes from scratch, one entry per pie slice (category) or
// per series for other kinds. Returns 1 and leaves the record with no attributes when the kind
// lies outside GCHART_LINE..GCHART_PIE; otherwise returns 0.
int GMarvix_MakeSeriesAttributes(ChartRecord* record) {
  GMarvix_FreeSeriesAttributes(record);
  if (record->kind < GCHART_LINE || record->kind > GCHART_PIE) return 1;
  auto a = std::make_unique<ChartAttributes>();
  a->kind = record->kind;
  // A pie has one slice per category, and even a pie with no categories gets one entry.
  const std::int32_t n = record->Pie() ? std::max(record->categoryCount, 1) : record->SeriesPerCategory();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t colour = GMarvix_DefaultSeriesColour(i);
    switch (record->kind) {
      case GCHART_LINE:
        a->line.push_back({0, 0, 0, colour, 0});
        break;
      case GCHART_SCATTER:
        a->scatter.push_back({4, 4, colour, 1, 0});
        break;
      case GCHART_LINE_MARKER:
        a->lineMarker.push_back({0, 0, 0, 4, 4, colour, 1});
        break;
      case GCHART_GROUP_BARS:
      case GCHART_PIE:
        a->seconds.push_back(0);
        // Group bars and pies store the fill as an RGB colour looked up from the palette index,
        // while the other kinds keep the index itself.
        a->fills.push_back(GMarvix_ChartPaletteColour(colour));
        a->hatches.push_back(-1);
        if (record->Pie()) a->explodes.push_back(0.0);
        break;
      case GCHART_STACKED_LINE:
        a->colours.push_back(colour);
        a->pens.push_back(0);
        a->thirds.push_back(0);
        break;
      // Kinds within the range but without a case still get an attributes object, just with empty
      // per-series lists.
      default:
        break;
    }
  }
  a->barWidth = 0.6;
  a->flagB = 1;
  record->attributes = std::move(a);
  return 0;
}

void GMarvix_FreeSeriesAttributes(ChartRecord* record) { record->attributes.reset(); }

// Frees the graph data blocks (skipping handles of 0) and clears the derived value and label
// arrays. freeItems also drops the category items, and the series items only on many-series
// charts. freeAttributes drops the series attributes.
void GMarvix_FreeChartData(ChartRecord* record, bool freeItems, bool freeAttributes) {
  for (std::int32_t block : record->seriesSets) {
    if (block != 0) (void)GXgraph_FreeDataBlock(block);
  }
  record->seriesSets.clear();
  record->seriesItemIds.clear();
  if (record->dataSet != 0) (void)GXgraph_FreeDataBlock(record->dataSet);
  record->dataSet = 0;
  record->seriesLabels.clear();
  if (freeAttributes) GMarvix_FreeSeriesAttributes(record);
  record->values.clear();
  record->missing.clear();
  record->positions.clear();
  record->categoryLabels.clear();
  if (freeItems) {
    record->categoryItems.clear();
    if (record->ManySeries()) record->seriesItems.clear();
  }
}

// The category dimension, and the series dimension when there are several series, are fixed at 0.
// Every other dimension is marked 1, and GMarvix_CheckChartForUpdate follows the view's current
// item only on those marked dimensions.
void GMarvix_ResetChartLinks(ChartRecord* record) {
  for (std::int32_t d = 0; d < GCHART_DIMENSIONS; ++d) {
    const bool fixed = d == record->categoryDim || (record->ManySeries() && d == record->seriesDim);
    record->linkedDimensions[At(d)] = fixed ? 0 : 1;
  }
}

// Many-series charts read their type under a different key and fall back to a different type name.
// A profile value that names a type sets kind and style; otherwise any kind already on the record
// is kept, which is why callers zero kind first when they want a type chosen again.
void GMarvix_ApplyChartDefaults(ChartRecord* record) {
  const bool many = record->ManySeries();
  const char* key = many ? "GroupChartType" : "ChartType";
  const char* fallback = many ? "GroupBars" : "BarGraph";
  const std::string type = GPosix_GetPrivateProfileString(kSection, key, fallback, 40, GPREFS_FILE);
  if (!type.empty()) {
    const std::int32_t row = GMarvix_FindChartTypeByName(type);
    if (row >= 0) {
      record->kind = kTypes[At(row)].kind;
      record->style = kTypes[At(row)].style;
    }
  }
  // A chart always has a kind: a name the settings hold that names no type leaves a new chart the
  // default one.
  if (record->kind == 0) {
    const std::int32_t row = GMarvix_FindChartTypeByName(fallback);
    record->kind = kTypes[At(row)].kind;
    record->style = kTypes[At(row)].style;
  }
  // Missing settings default to "True", and any value starting with T or t counts as 1.
  auto flag = [](const char* name) {
    const std::string v = GPosix_GetPrivateProfileString(kSection, name, "True", 40, GPREFS_FILE);
    return (!v.empty() && (v[0] == 'T' || v[0] == 't')) ? 1 : 0;
  };
  record->footnote = flag("Footnote");
  record->autoScale = flag("AutoScale");
  for (ChartAxis* axis : {&record->xAxis, &record->yAxis}) {
    axis->lineWeight = 0;
    axis->lineColour = 0;
  }
  GMarvix_DefaultChartFont(&record->xAxisText);
  GMarvix_DefaultChartFont(&record->yAxisText);
  (record->Horizontal() ? record->xAxisText : record->yAxisText).decimals = 0;
  GMarvix_DefaultChartFont(&record->titleFont);
  GMarvix_DefaultChartFont(&record->axisTitleFont);
  GMarvix_DefaultChartFont(&record->legendFont);
  record->titleFont.style = 1;
  // Place 6 is the zone GMarvix_LayoutChart lays out as a legend column on the right of the plot.
  record->legendPlace = 6;
  // Links and series attributes are rebuilt last because both depend on the kind and series
  // dimension settled above.
  GMarvix_ResetChartLinks(record);
  (void)GMarvix_MakeSeriesAttributes(record);
}

// --- Slots ---------------------------------------------------------------------------------------

Status GMarvix_ChooseChartDimensions(GViewModel* model, std::int32_t* categoryDim, std::int32_t* seriesDim) {
  if (model == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  auto pick = [model](std::int32_t axis, std::int32_t* out, bool* selected) -> Status {
    std::int32_t count = 0;
    GLOG_CHECK(axis == KVIEW_AXIS_COLUMNS ? model->GetColumnDimensionCount(&count)
                                          : model->GetRowDimensionCount(&count));
    *selected = false;
    if (count == 0) return STATUS_OK;
    std::int32_t first = -1;
    for (std::int32_t p = 0; p < count; ++p) {
      std::int32_t d = 0;
      GLOG_CHECK(model->GetAxisDimension(axis, p, &d));
      if (first < 0) first = d;
      std::int32_t n = 0;
      GLOG_CHECK(model->GetSelectionCount(d, &n));
      if (n > 0) {
        *out = d;
        *selected = true;
        return STATUS_OK;
      }
    }
    *out = first;
    return STATUS_OK;
  };
  bool columnSelected = false;
  bool rowSelected = false;
  GLOG_CHECK(pick(KVIEW_AXIS_COLUMNS, categoryDim, &columnSelected));
  GLOG_CHECK(pick(KVIEW_AXIS_ROWS, seriesDim, &rowSelected));
  // When only the column dimension has a selection, it becomes the series. For example, a selected
  // column dimension 2 and unselected rows give series 2 and the first row dimension as category.
  if (!rowSelected && columnSelected) std::swap(*categoryDim, *seriesDim);
  return STATUS_OK;
}

// Series count is the number of selected series items, or 1. Category count is the selection
// count; without one it is every visible item when series are selected, or 1 when nothing is
// selected.
Status GMarvix_GetChartAxisCounts(GViewModel* model, std::int32_t categoryDim, std::int32_t seriesDim,
                                  bool* seriesSelected, std::int32_t* seriesCount, std::int32_t* categoryCount) {
  if (model == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t s = 0;
  std::int32_t c = 0;
  GLOG_CHECK(model->GetSelectionCount(seriesDim, &s));
  GLOG_CHECK(model->GetSelectionCount(categoryDim, &c));
  *seriesSelected = s > 0;
  *seriesCount = s > 0 ? s : 1;
  if (c > 0) {
    *categoryCount = c;
  } else if (s > 0) {
    GLOG_CHECK(model->GetVisibleItemCount(categoryDim, categoryCount));
  } else {
    *categoryCount = 1;
  }
  return STATUS_OK;
}

// On failure *slot stays -1, or is -2 when every chart slot is taken. A view with an empty
// dimension, or dimension numbers outside the capped count, gets no record.
Status GMarvix_CreateChartRecord(GViewModel* model, std::int32_t categoryDim, std::int32_t seriesDim,
                                 std::int32_t* slot) {
  *slot = -1;
  if (model == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  ViewState* vs = nullptr;
  GLOG_CHECK(model->GetViewState(&vs));
  bool empty = true;
  GLOG_CHECK(model->HasEmptyDimension(&empty));
  if (empty) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t free = -1;
  for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) {
    if (vs->chartBlocks[At(i)] == nullptr) {
      free = i;
      break;
    }
  }
  if (free < 0) {
    *slot = -2;
    return GLOG_TRACE(STATUS_FAILURE);
  }
  std::int32_t dimensions = 0;
  GLOG_CHECK(DimensionCount(vs, &dimensions));
  if (categoryDim < 0 || categoryDim >= dimensions || seriesDim < 0 || seriesDim >= dimensions) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  auto record = std::make_unique<ChartRecord>();
  record->categoryDim = categoryDim;
  record->seriesDim = seriesDim;

  std::vector<std::int32_t> series;
  GLOG_CHECK(SelectedItems(model, vs, seriesDim, &series));
  const bool seriesSelected = !series.empty();
  // With no series selected but categories selected, every visible series item is taken (up to one
  // past GCHART_MAX_CATEGORIES); seriesSelected still reflects only the real selection.
  if (series.empty() && vs->selectionCounts[At(categoryDim)] > 0) {
    GLOG_CHECK(VisibleItems(model, seriesDim, GCHART_MAX_CATEGORIES + 1, &series));
  }
  if (static_cast<std::int32_t>(series.size()) > GCHART_MAX_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  // Only two or more series items make a many-series record; with a single item, the series fields
  // stay as the new record was constructed.
  if (series.size() >= 2) {
    record->seriesCount = static_cast<std::int32_t>(series.size());
    record->seriesItems = series;
    GLOG_CHECK(FieldNumber(model, seriesDim, 1, &record->seriesLabelField));
  }

  std::vector<std::int32_t> categories;
  GLOG_CHECK(SelectedItems(model, vs, categoryDim, &categories));
  // Without a category selection, selected series bring every visible category, which fails above
  // GCHART_MAX_CATEGORIES. With no selection at all, the chart gets just the current page item.
  if (categories.empty()) {
    if (seriesSelected) {
      GLOG_CHECK(VisibleItems(model, categoryDim, GCHART_MAX_CATEGORIES + 1, &categories));
      if (static_cast<std::int32_t>(categories.size()) > GCHART_MAX_CATEGORIES) {
        return GLOG_TRACE(GCHART_TOO_MANY_CATEGORIES);
      }
    } else {
      std::int32_t item = 0;
      GLOG_CHECK(CurrentPageItem(model, categoryDim, &item));
      categories.push_back(item);
    }
  }
  record->categoryItems = categories;
  record->categoryCount = static_cast<std::int32_t>(categories.size());
  GLOG_CHECK(FieldNumber(model, categoryDim, 2, &record->categoryLabelField));

  for (std::int32_t d = 0; d < dimensions; ++d) {
    // The series dimension of a chart with selected series is pinned to its first selected item;
    // every other dimension starts at the view's current page item.
    if (d == seriesDim && seriesSelected) {
      record->currentItems[At(d)] = series.front();
    } else {
      GLOG_CHECK(CurrentPageItem(model, d, &record->currentItems[At(d)]));
    }
  }
  GMarvix_ApplyChartDefaults(record.get());
  // The same pointer goes into both chartBlocks and chartData. GMarvix_FreeChartSlot deletes it
  // and clears both entries, so neither may be deleted separately.
  ChartRecord* raw = record.release();
  vs->chartBlocks[At(free)] = raw;
  vs->chartData[At(free)] = raw;
  *slot = free;
  return STATUS_OK;
}

// Returns nullptr for a missing view state or a slot outside 0..GCHART_SLOTS-1, and also for an
// empty slot.
ChartRecord* GMarvix_ChartOfSlot(ViewState* vs, std::int32_t slot) {
  if (vs == nullptr || slot < 0 || slot >= GCHART_SLOTS) return nullptr;
  return static_cast<ChartRecord*>(vs->chartData[At(slot)]);
}

// Besides returning the slot whose record draws in viewWindow, this makes that slot the view's
// current chart; returns -1 when no slot matches.
std::int32_t GMarvix_FindChartSlot(ViewState* vs, const void* viewWindow) {
  if (vs == nullptr || viewWindow == nullptr) return -1;
  for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) {
    const auto* r = static_cast<const ChartRecord*>(vs->chartBlocks[At(i)]);
    if (r != nullptr && r->viewWindow == viewWindow) {
      vs->currentChart = i;
      return i;
    }
  }
  return -1;
}

// Out-of-range slots are ignored. For a filled slot, the data blocks are released and the graph
// chart destroyed before the record is deleted.
void GMarvix_FreeChartSlot(ViewState* vs, std::int32_t slot) {
  if (vs == nullptr || slot < 0 || slot >= GCHART_SLOTS) return;
  auto* record = static_cast<ChartRecord*>(vs->chartBlocks[At(slot)]);
  if (record != nullptr) {
    GMarvix_FreeChartData(record, true, true);
    if (record->chartHandle != 0) (void)GXgraph_DestroyChart(record->chartHandle);
  }
  delete record;
  vs->chartBlocks[At(slot)] = nullptr;
  vs->chartData[At(slot)] = nullptr;
}

std::int32_t GMarvix_CountChartSlotsInUse(const ViewState* vs) {
  if (vs == nullptr) return 0;
  return static_cast<std::int32_t>(
      std::count_if(vs->chartBlocks.begin(), vs->chartBlocks.end(), [](void* p) { return p != nullptr; }));
}

// Linear search for the visible position that shows the item. Positions whose lookup fails are
// skipped, and -1 means the item is not visible or the count could not be read.
std::int32_t GMarvix_FindVisibleItem(GViewModel* model, std::int32_t d, std::int32_t item) {
  std::int32_t count = 0;
  if (model == nullptr || model->GetVisibleItemCount(d, &count) != STATUS_OK) return -1;
  for (std::int32_t p = 0; p < count; ++p) {
    std::int32_t at = 0;
    if (model->GetVisibleItemIndex(d, p, &at) == STATUS_OK && at == item) return p;
  }
  return -1;
}

// An item that is not visible is not an error: the call returns STATUS_OK with *notFound still
// true and the view unchanged.
Status GMarvix_SelectChartItem(ViewState* vs, std::int32_t d, std::int32_t item, bool* notFound) {
  *notFound = true;
  if (vs == nullptr || vs->owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t p = GMarvix_FindVisibleItem(vs->owner, d, item);
  if (p < 0) return STATUS_OK;
  GLOG_CHECK(vs->owner->SetCurrentItem(d, p));
  GLOG_CHECK(GKview_SetItemWindowCurrent(vs, d, p));
  *notFound = false;
  return STATUS_OK;
}

// Steps run in a set order. First each linked dimension's current item is synced into the record.
// Then changed label fields give Rebuild even without other changes. Otherwise, any change gives
// Rebuild for pies (their data freed) or reloads values and title texts and gives Redraw.
Status GMarvix_CheckChartForUpdate(ViewState* vs, ChartRecord* record, bool force, GChartUpdate* out) {
  *out = GChartUpdate::None;
  std::int32_t dimensions = 0;
  GLOG_CHECK(DimensionCount(vs, &dimensions));
  GViewModel* model = vs->owner;
  bool changed = force;
  for (std::int32_t d = 0; d < dimensions; ++d) {
    if (record->linkedDimensions[At(d)] == 0) continue;
    std::int32_t item = 0;
    GLOG_CHECK(CurrentPageItem(model, d, &item));
    if (item != record->currentItems[At(d)]) {
      record->currentItems[At(d)] = item;
      changed = true;
    }
  }
  std::int32_t categoryField = 0;
  GLOG_CHECK(FieldNumber(model, record->categoryDim, 1, &categoryField));
  std::int32_t seriesField = record->seriesLabelField;
  if (record->ManySeries()) GLOG_CHECK(FieldNumber(model, record->seriesDim, 1, &seriesField));
  // The stored series label field only changes on many-series charts, so single-series charts
  // compare the stored value with itself.
  if (categoryField != record->categoryLabelField || seriesField != record->seriesLabelField) {
    *out = GChartUpdate::Rebuild;
    return STATUS_OK;
  }
  if (!changed) return STATUS_OK;
  if (record->Pie()) {
    GMarvix_FreeChartData(record, false, false);
    *out = GChartUpdate::Rebuild;
    return STATUS_OK;
  }
  GLOG_CHECK(GMarvix_ReloadChartValues(vs, record));
  GLOG_CHECK(GMarvix_MakeChartTitleTexts(vs, record));
  *out = GChartUpdate::Redraw;
  return STATUS_OK;
}

// Refreshes the item list of the last dimension only, when it is the category dimension or the
// series dimension of a many-series chart. The new category list must not be empty; the new series
// list needs at least two items. That dimension's current item is reset to 0 in every case.
Status GMarvix_ReloadChartItemLists(ViewState* vs, ChartRecord* record) {
  std::int32_t dimensions = 0;
  GLOG_CHECK(DimensionCount(vs, &dimensions));
  const std::int32_t t = dimensions - 1;
  if (t < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::int32_t> items;
  if (t == record->categoryDim) {
    GLOG_CHECK(VisibleItems(vs->owner, t, GCHART_MAX_CATEGORIES, &items));
    if (items.empty()) return GLOG_TRACE(STATUS_FAILURE);
    GMarvix_FreeChartData(record, false, false);
    record->categoryItems = std::move(items);
    record->categoryCount = static_cast<std::int32_t>(record->categoryItems.size());
    // Pie attributes are per category, so a new category list needs new attributes.
    if (record->Pie()) (void)GMarvix_MakeSeriesAttributes(record);
  } else if (t == record->seriesDim && record->ManySeries()) {
    GLOG_CHECK(VisibleItems(vs->owner, t, GCHART_MAX_SERIES, &items));
    if (items.size() < 2) return GLOG_TRACE(STATUS_FAILURE);
    GMarvix_FreeChartData(record, false, true);
    record->seriesItems = std::move(items);
    record->seriesCount = static_cast<std::int32_t>(record->seriesItems.size());
    (void)GMarvix_MakeSeriesAttributes(record);
  }
  record->currentItems[At(t)] = 0;
  return STATUS_OK;
}

// Zones are those of GMarvix_ChartHitZone. A drop on the plot (1) or legend (2) of a non-pie chart
// makes d the series dimension, unless d is already the category. A drop below the plot (3), or on
// the plot or legend of a pie, makes d the category dimension. Any other drop changes nothing and
// leaves *changed false.
Status GMarvix_ApplyDimensionDrop(ViewState* vs, ChartRecord* record, std::int32_t d, std::int32_t zone, bool* changed,
                                  bool* tooMany) {
  *changed = false;
  *tooMany = false;
  // Any drop ends the drag, so the drag feedback is cleared before the checks.
  record->dragZone = 0;
  record->dragRect = {};
  std::int32_t dimensions = 0;
  GLOG_CHECK(DimensionCount(vs, &dimensions));
  if (d < 0 || d >= dimensions) return STATUS_OK;
  GViewModel* model = vs->owner;
  std::vector<std::int32_t> selected;
  GLOG_CHECK(SelectedItems(model, vs, d, &selected));
  const auto s = static_cast<std::int32_t>(selected.size());
  const bool plotOrLegend = zone == 1 || zone == 2;
  if (plotOrLegend && d != record->categoryDim && !record->Pie()) {
    if (s > GCHART_MAX_SERIES) {
      *tooMany = true;
      return STATUS_OK;
    }
    // The data and the old series go; the categories stay.
    GMarvix_FreeChartData(record, false, true);
    record->seriesItems.clear();
    // With 0 or 1 selected items the chart has one series, charted against the selected item or
    // the current page item.
    if (s <= 1) {
      record->seriesCount = 0;
      GLOG_CHECK(CurrentPageItem(model, d, &record->currentItems[At(d)]));
      if (s == 1) record->currentItems[At(d)] = selected.front();
      record->seriesDim = d;
      // Group bars and stacked lines need several series, so kind is zeroed and the type comes
      // again from the single-series defaults.
      if (record->kind == GCHART_GROUP_BARS || record->kind == GCHART_STACKED_LINE) {
        record->kind = 0;
        GMarvix_ApplyChartDefaults(record);
      } else {
        (void)GMarvix_MakeSeriesAttributes(record);
      }
    } else {
      record->seriesItems = selected;
      record->seriesCount = s;
      record->seriesDim = d;
      // Bar and pie charts take one series, so they switch to the many-series default type.
      if (record->kind == GCHART_BAR || record->kind == GCHART_PIE) {
        record->kind = 0;
        GMarvix_ApplyChartDefaults(record);
      } else {
        (void)GMarvix_MakeSeriesAttributes(record);
      }
    }
    GLOG_CHECK(FieldNumber(model, d, 1, &record->seriesLabelField));
  } else if ((zone == 3 && !(d == record->seriesDim && record->ManySeries())) || (plotOrLegend && record->Pie())) {
    std::vector<std::int32_t> items = selected;
    if (items.empty()) GLOG_CHECK(VisibleItems(model, d, GCHART_MAX_CATEGORIES + 1, &items));
    if (static_cast<std::int32_t>(items.size()) > GCHART_MAX_CATEGORIES) return GLOG_TRACE(GCHART_TOO_MANY_CATEGORIES);
    // Pie attributes are freed here and rebuilt below because they hold one entry per category.
    GMarvix_FreeChartData(record, false, record->Pie());
    record->categoryItems = std::move(items);
    record->categoryCount = static_cast<std::int32_t>(record->categoryItems.size());
    record->categoryDim = d;
    GLOG_CHECK(FieldNumber(model, d, 1, &record->categoryLabelField));
    if (record->Pie()) (void)GMarvix_MakeSeriesAttributes(record);
  } else {
    return STATUS_OK;
  }
  GMarvix_ResetChartLinks(record);
  *changed = true;
  return STATUS_OK;
}

// Only many-series charts swap. Categories over GCHART_MAX_SERIES would become too many series, so
// the call only sets *tooMany. The data and attributes are freed because every per-series list
// changes shape.
Status GMarvix_SwapChartAxes(ChartRecord* record, bool* changed, bool* tooMany) {
  *changed = false;
  *tooMany = false;
  if (!record->ManySeries()) return STATUS_OK;
  if (record->categoryCount > GCHART_MAX_SERIES) {
    *tooMany = true;
    return STATUS_OK;
  }
  GMarvix_FreeChartData(record, false, true);
  std::swap(record->categoryCount, record->seriesCount);
  std::swap(record->categoryDim, record->seriesDim);
  std::swap(record->categoryLabelField, record->seriesLabelField);
  std::swap(record->categoryItems, record->seriesItems);
  // Three series on one category swap into three categories with one series, which then becomes a
  // single-series chart.
  if (record->seriesCount > 1) {
    (void)GMarvix_MakeSeriesAttributes(record);
  } else {
    // One category became one series: the chart is charted against its only item.
    if (!record->seriesItems.empty()) record->currentItems[At(record->seriesDim)] = record->seriesItems.front();
    record->seriesCount = 0;
    record->seriesItems.clear();
    record->kind = 0;
    GMarvix_ApplyChartDefaults(record);
  }
  GMarvix_ResetChartLinks(record);
  *changed = true;
  return STATUS_OK;
}

// --- Values and labels ---------------------------------------------------------------------------

Status GMarvix_ReadChartValues(ViewState* vs, ChartRecord* record) {
  // Values are laid out category-major: value k belongs to category k / a and series k % a. With a
  // = 3 and two categories, k = 4 is category 1, series 1.
  const std::int32_t a = record->SeriesPerCategory();
  // The product is taken in 64 bits so a large count fails the limit check instead of overflowing;
  // zero values also fail.
  const std::int64_t total = static_cast<std::int64_t>(a) * record->categoryCount;
  if (total > GCHART_MAX_VALUES || total <= 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t dimensions = 0;
  GLOG_CHECK(DimensionCount(vs, &dimensions));
  if (static_cast<std::int32_t>(record->categoryItems.size()) < record->categoryCount ||
      (record->ManySeries() && static_cast<std::int32_t>(record->seriesItems.size()) < record->seriesCount)) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  const auto n = static_cast<std::size_t>(total);
  // Builds one item list per dimension, each n long. The category and series dimensions vary per
  // value, and every other dimension repeats its current item, so cell k is addressed by the k-th
  // entry of every list.
  std::vector<std::vector<std::int32_t>> items(At(dimensions), std::vector<std::int32_t>(n));
  std::vector<const std::int32_t*> lists;
  for (std::int32_t j = 0; j < dimensions; ++j) {
    auto& list = items[At(j)];
    for (std::size_t k = 0; k < n; ++k) {
      if (j == record->categoryDim) {
        list[k] = record->categoryItems[k / At(a)];
      } else if (j == record->seriesDim && record->ManySeries()) {
        list[k] = record->seriesItems[k % At(a)];
      } else {
        list[k] = record->currentItems[At(j)];
      }
    }
    lists.push_back(list.data());
  }
  GTsCalc settings;
  GLOG_CHECK(vs->owner->CopyTimeSeriesSettingsTo(&settings));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vs->owner->GetTableHandle(&table));
  // values and missing are resized to n and zeroed before the table read fills them.
  record->values.assign(n, 0.0);
  record->missing.assign(n, 0);
  GLOG_CHECK(GOrbis_ReadCellsAt(table, &settings, static_cast<std::int32_t>(total), lists.data(),
                                record->values.data(), record->missing.data()));
  return STATUS_OK;
}

namespace {

// Writes the label-field text of the first count items into out, which the caller must already
// have sized to at least count. Texts are cut to GCHART_LABEL_SIZE - 1 characters. A dimension
// listing no fields has its display reset before the read.
Status ReadLabels(ViewState* vs, std::int32_t d, const std::vector<std::int32_t>& items, std::int32_t count,
                  std::vector<std::string>* out) {
  GViewModel* model = vs->owner;
  std::int32_t listed = 0;
  GLOG_CHECK(model->GetListedFieldCount(d, &listed));
  std::int32_t field = 0;
  GLOG_CHECK(FieldNumber(model, d, 1, &field));
  if (listed == 0) GLOG_CHECK(model->ResetDimensionDisplay(d));
  LanguageNumber language = 0;
  GLOG_CHECK(model->GetCurrentLanguage(&language));
  GTsCalc settings;
  GLOG_CHECK(model->CopyTimeSeriesSettingsTo(&settings));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(items.size()); ++i) {
    std::string text;
    GLOG_CHECK(GOrbis_GetItemFieldText(table, &settings, language, d, field, items[At(i)], &text, 256));
    (*out)[At(i)] = Cut(std::move(text), GCHART_LABEL_SIZE - 1);
  }
  return STATUS_OK;
}

}  // namespace

Status GMarvix_ReadChartLabels(ViewState* vs, ChartRecord* record) {
  if (vs == nullptr || vs->owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The category labels get one more slot than there are categories; that last entry stays empty.
  record->categoryLabels.assign(At(record->categoryCount + 1), std::string());
  GLOG_CHECK(ReadLabels(vs, record->categoryDim, record->categoryItems, record->categoryCount,
                        &record->categoryLabels));
  if (record->ManySeries()) {
    record->seriesLabels.assign(At(record->seriesCount), std::string());
    GLOG_CHECK(ReadLabels(vs, record->seriesDim, record->seriesItems, record->seriesCount, &record->seriesLabels));
  }
  return STATUS_OK;
}

// Joins the title texts whose titleItems entry is non-zero with ", " and puts the table title and
// " - " in front. For example, "Sales" with "Region: North" and "Product: Tea" gives "Sales -
// Region: North, Product: Tea"; either part alone is returned without the separator.
std::string GMarvix_ChartPrintTitle(const std::string& tableTitle, const ChartRecord& record) {
  std::string lines;
  for (std::size_t i = 0; i < record.titleTexts.size() && i < record.titleItems.size(); ++i) {
    if (record.titleItems[i] == 0) continue;
    if (!lines.empty()) lines += ", ";
    lines += record.titleTexts[i];
  }
  if (tableTitle.empty()) return lines;
  return lines.empty() ? tableTitle : tableTitle + " - " + lines;
}

// Builds one "name: label" text per dimension from the record's current items; dimensions without
// visible items get just "name: ". As a side effect, the record's category and series label fields
// take the label field the view lists now.
Status GMarvix_MakeChartTitleTexts(ViewState* vs, ChartRecord* record) {
  std::int32_t dimensions = 0;
  GLOG_CHECK(DimensionCount(vs, &dimensions));
  GViewModel* model = vs->owner;
  LanguageNumber language = 0;
  GLOG_CHECK(model->GetCurrentLanguage(&language));
  GTsCalc settings;
  GLOG_CHECK(model->CopyTimeSeriesSettingsTo(&settings));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(model->GetTableHandle(&table));
  record->titleTexts.clear();
  // Each text takes its length and a terminating zero of the buffer.
  std::size_t room = GCHART_TITLE_BUFFER;
  for (std::int32_t i = 0; i < dimensions; ++i) {
    std::string name;
    GLOG_CHECK(model->GetDimensionName(i, &name));
    // Fails when the name plus ": " and a terminator no longer fit in the room left.
    if (room < name.size() + 3) return GLOG_TRACE(STATUS_FAILURE);
    std::string text = name + ": ";
    std::int32_t visible = 0;
    GLOG_CHECK(model->GetVisibleItemCount(i, &visible));
    if (visible > 0) {
      std::int32_t field = 0;
      GLOG_CHECK(FieldNumber(model, i, 1, &field));
      if (i == record->categoryDim) record->categoryLabelField = field;
      if (i == record->seriesDim) record->seriesLabelField = field;
      std::string label;
      GLOG_CHECK(GOrbis_GetItemFieldText(table, &settings, language, i, field, record->currentItems[At(i)], &label,
                                         256));
      // The label is cut so the text plus its terminator fits. With room 100 and an 8-character
      // "Region: ", the label keeps at most 91 characters, and room then drops by at most 100.
      text += Cut(std::move(label), room - text.size() - 1);
    }
    room -= text.size() + 1;
    record->titleTexts.push_back(std::move(text));
  }
  return STATUS_OK;
}

Status GMarvix_ReloadChartValues(ViewState* vs, ChartRecord* record) {
  // Values that were never read, or were freed, are left for the next full build instead of being
  // read here.
  if (record->values.empty()) return STATUS_OK;
  GLOG_CHECK(GMarvix_ReadChartValues(vs, record));
  return STATUS_OK;
}

// --- Scaling -------------------------------------------------------------------------------------

namespace {

template <class Better>
double Extreme(const ChartRecord* record, Better better) {
  if (record->values.empty()) return 0.0;
  const std::size_t a = At(record->SeriesPerCategory());
  const std::size_t n = std::min(record->values.size(), a * At(record->categoryCount));
  auto isMissing = [record](std::size_t k) { return k < record->missing.size() && record->missing[k] != 0; };
  bool have = false;
  double result = 0.0;
  auto fold = [&](double v) {
    if (!have || better(v, result)) result = v;
    have = true;
  };
  if (record->Stacked() && record->ManySeries()) {
    // A category whose values are all missing adds no sum rather than a sum of 0.
    for (std::size_t c = 0; c * a < n; ++c) {
      double sum = 0.0;
      bool any = false;
      for (std::size_t s = 0; s < a && c * a + s < n; ++s) {
        if (isMissing(c * a + s)) continue;
        sum += record->values[c * a + s];
        any = true;
      }
      if (any) fold(sum);
    }
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      if (!isMissing(k)) fold(record->values[k]);
    }
  }
  return result;
}

}  // namespace

double GMarvix_ChartValueMinimum(const ChartRecord* record) {
  return Extreme(record, [](double v, double r) { return v < r; });
}

double GMarvix_ChartValueMaximum(const ChartRecord* record) {
  return Extreme(record, [](double v, double r) { return v > r; });
}

// Non-negative data starts the axis at 0, and the top gets 20% of the range as headroom. Values 0
// to 100 give 0 to 120, which an 8-interval nice scale keeps with step 20 and 0 decimals.
void GMarvix_ScaleValueAxis(const ChartRecord* record, double* min, double* max, double* step,
                            std::int32_t* decimals) {
  *min = GMarvix_ChartValueMinimum(record);
  if (*min >= 0.0) *min = 0.0;
  *max = GMarvix_ChartValueMaximum(record);
  *max = *max + (*max - *min) * 0.2;
  if (!(*max > *min + 1.0)) *max = *min + 1.0;
  *step = GMarvix_NiceScale(min, max, 8, decimals);
}

// Picks a step from kSteps times a power of ten so that about `intervals` steps span the range. It
// then floors min to that step, recomputes the step for the widened range, and ceils max to it.
// Decimals follow the exponent, plus one for steps 2.5 and 7.5.
double GMarvix_NiceScale(double* min, double* max, std::int32_t intervals, std::int32_t* decimals) {
  static constexpr std::array<double, 12> kSteps{1, 2, 2.5, 3, 4, 5, 6, 7, 7.5, 8, 9, 10};
  auto nice = [](double range, std::int32_t intervals, std::int32_t* exponent, std::size_t* index) {
    const double l = std::log10(range / intervals);
    const double e = std::floor(l);
    const double f = l - e;
    // Takes the first table value at or above the raw step's mantissa; the 1e-12 tolerance keeps
    // exact table values such as 2.5 from rounding up. For range 2 over 8 intervals, the raw step
    // 0.25 keeps 2.5 × 10^-1, giving 2 decimals.
    std::size_t i = 0;
    while (i + 1 < kSteps.size() && f > std::log10(kSteps[i]) + 1e-12) ++i;
    *exponent = static_cast<std::int32_t>(e);
    *index = i;
    return kSteps[i] * std::pow(10.0, e);
  };
  if (intervals <= 0) intervals = 1;
  // An empty or inverted range is widened to one unit so log10 gets a positive argument.
  if (!(*max > *min)) *max = *min + 1.0;
  std::int32_t e1 = 0;
  std::size_t i1 = 0;
  const double step1 = nice(*max - *min, intervals, &e1, &i1);
  *min = std::floor(*min / step1) * step1;
  std::int32_t e2 = 0;
  std::size_t i2 = 0;
  const double step2 = nice(*max - *min, intervals, &e2, &i2);
  *max = std::ceil(*max / step2 - 1e-9) * step2;
  std::int32_t d = -e2;
  if (kSteps[i2] == 2.5 || kSteps[i2] == 7.5) d += 1;
  *decimals = d < 1 ? 0 : d;
  return step2;
}

// --- Layout --------------------------------------------------------------------------------------

Status GMarvix_LayoutChart(ChartRecord* record, std::int32_t dimensionCount, const GChartMetrics& metrics,
                           const std::vector<std::string>* legendTexts) {
  // Computes the plot area as fractions of the window: left, top, right, bottom. u is pixels per
  // 10 points and cw, two thirds of u, estimates a character width. The area then shrinks for a
  // legend at places 3, 5, 6 or 7; other places only move right to 0.9.
  if (metrics.width <= 0 || metrics.height <= 0) return GLOG_TRACE(STATUS_FAILURE);
  const double W = metrics.width;
  const double H = metrics.height;
  const auto u = static_cast<std::int32_t>(10.0 * metrics.dpi / 72.0);
  const std::int32_t cw = 2 * u / 3;
  double left = 0.0, top = 0.0, right = 0.95, bottom = 0.0;
  if (record->Pie()) {
    left = 0.05;
    top = 0.05;
    bottom = 0.95;
  } else if (record->Horizontal()) {
    // Horizontal charts leave room at the left for the longest category label plus two axis-title
    // heights, and room at the bottom for one line of x-axis text.
    bottom = 1.0 - Px(record->xAxisText.points, u) / H - 0.03;
    std::size_t longest = 0;
    for (std::int32_t i = 0; i < record->categoryCount && At(i) < record->categoryLabels.size(); ++i) {
      longest = std::max(longest, record->categoryLabels[At(i)].size());
    }
    left = ((record->yAxisText.points * cw / 10) * static_cast<std::int32_t>(longest) +
            2 * Px(record->axisTitleFont.points, u)) /
               W +
           0.05;
  } else {
    // Vertical charts leave room at the left for the widest value-axis number, and room at the
    // bottom for two axis-title heights plus the x-axis text.
    const std::int32_t digits = AxisNumberLength(record->yAxis, record->yAxisText.decimals);
    left = ((record->yAxisText.points * cw / 10) * digits) / W + 0.03;
    bottom = 1.0 - (2 * Px(record->axisTitleFont.points, u) + Px(record->xAxisText.points, u)) / H - 0.03;
  }
  // One title line of t pixels is reserved at the top for each dimension the chart does not plot
  // (all but category, and series when there are several); one more title height comes off the
  // bottom.
  const std::int32_t k = dimensionCount - (record->ManySeries() ? 2 : 1);
  const std::int32_t t = Px(record->titleFont.points, u);
  top = t * std::max(k, 0) / H + 0.03;
  bottom -= t / H;

  if (record->HasLegend() && legendTexts != nullptr && metrics.canvas != nullptr) {
    GCanvas& canvas = *metrics.canvas;
    canvas.SetFont({record->legendFont.face, static_cast<double>(record->legendFont.points),
                    (record->legendFont.style & 1) != 0, (record->legendFont.style & 2) != 0,
                    (record->legendFont.style & 4) != 0});
    const std::int32_t entries = record->Pie() ? record->categoryCount : record->seriesCount;
    std::int32_t w0 = 0;
    for (std::int32_t i = 0; i < entries && At(i) < legendTexts->size(); ++i) {
      const std::string& text = (*legendTexts)[At(i)];
      // The legend width w0 is the widest entry's pixel extent plus its character count.
      w0 = std::max(w0, static_cast<std::int32_t>(text.size()) + canvas.GetTextExtent(text).width);
    }
    const GCanvasFontMetrics tm = canvas.GetFontMetrics();
    const std::int32_t place = record->legendPlace;
    if (place == 5 || place == 6) {
      // For the side places, the legend column takes w0 plus 14 average characters. Example: W =
      // 800, w0 = 100 and 7-pixel characters give 198 pixels, so the plot's right edge becomes
      // about 0.75.
      const double w = w0 + 14.0 * tm.averageCharWidth;
      record->legendArea[1] = top;
      record->legendRows = 0;
      if (place == 6) {
        right = 1.0 - w / W;
        record->legendArea[0] = std::max(right + 0.01, 0.0);
        // The plot never ends left of the middle, even if the legend column then overlaps it.
        if (right < 0.5) right = 0.5;
      } else {
        left += w / W;
        record->legendArea[0] = 0.01;
        right = 0.95;
      }
    } else {
      right = 0.9;
      if (place == 7 || place == 3) {
        // Entries per legend row is the width over one entry plus 9 characters, at least 1. The
        // legend takes entries / p + 2 text lines, above the plot at place 7 or below it at place
        // 3.
        std::int32_t p = metrics.width / std::max(1, w0 + 9 * tm.averageCharWidth);
        if (p < 1) p = 1;
        record->legendArea[0] = 0.01;
        record->legendRows = 1;
        const double h = (entries / p + 2) * static_cast<double>(tm.height) / H;
        if (place == 7) {
          record->legendArea[1] = top;
          top += h;
        } else {
          const double margin = 1.0 - bottom;
          bottom -= h;
          // The bottom legend sits below the raised plot edge by the old margin, less a title line
          // when there is a footnote.
          record->legendArea[1] = bottom + margin - (record->footnote != 0 ? t / H : 0.0);
          if (bottom < 0.5) bottom = 0.5;
        }
      }
    }
  }
  // Keeps the plot at least 0.3 wide and 0.01 tall by moving its left or top edge.
  if (right - left <= 0.3) left = right - 0.3;
  if (bottom - top < 0.01) top = bottom - 0.01;
  record->plotArea = {left, top, right, bottom};
  return STATUS_OK;
}

// Sets the axis ranges in data units; pies have none. Flat charts get the passed value range on
// the value axis and 0 to categoryCount + 1 on the category axis. 3D bars and deep group bars
// ignore the passed range and recompute it from the data, adding room for the bar depth.
void GMarvix_SetDataWindow(ChartRecord* record, double vmin, double vmax, double ratio) {
  if (record->Pie()) return;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  const bool threeD = (record->kind == GCHART_BAR && (record->style & GCHART_3D_BARS) != 0) ||
                      (record->kind == GCHART_GROUP_BARS && (record->style & GCHART_DEEP) != 0);
  if (threeD) {
    const bool group = record->kind == GCHART_GROUP_BARS;
    const double n = group ? record->seriesCount : 1.0;
    const double w = group && record->attributes ? record->attributes->barWidth : 1.0;
    const double d = 0.25 * w;
    const double depth = n * d;
    vmax = GMarvix_ChartValueMaximum(record);
    vmin = std::min(GMarvix_ChartValueMinimum(record), 0.0);
    const double r = ratio > 0 ? ratio : 1.0;
    // Example for plain vertical 3D bars: n = 1 and w = 1 give depth 0.25. With 4 categories and
    // ratio 1, reach is 4.75 and q is 0.25 / 4.75 ≈ 0.053. Values 0 to 100 then give a value
    // maximum of about 105.6, before both maxima grow by 5%.
    const double reach = record->categoryCount + w / 2 + depth;
    // The depth takes a share q (at most 0.95) of the category axis, which grows when the share
    // would be larger; the value axis grows so that the values keep the rest.
    const double e = record->Horizontal() ? depth / r : n * r * d;
    double categoryMax = reach;
    double q = e / categoryMax;
    if (q > 0.95) {
      q = 0.95;
      categoryMax = e / 0.95;
    }
    const double valueMax = (vmax - q * vmin) / (1 - q);
    if (!record->Horizontal()) {
      xmin = 0;
      xmax = categoryMax;
      ymin = vmin;
      ymax = valueMax;
    } else {
      ymin = 0;
      ymax = categoryMax;
      xmin = vmin;
      xmax = valueMax;
    }
    xmax *= 1.05;
    ymax *= 1.05;
  } else if (!record->Horizontal()) {
    xmin = 0;
    xmax = record->categoryCount + 1;
    ymin = vmin;
    ymax = vmax;
  } else {
    xmin = vmin;
    xmax = vmax;
    ymin = 0;
    ymax = record->categoryCount + 1;
  }
  // A flat value range is widened by one unit so the axis has a non-zero span.
  if (ymax - ymin < 1e-6) ymax += 1;
  record->xAxis.minimum = xmin;
  record->xAxis.maximum = xmax;
  record->yAxis.minimum = ymin;
  record->yAxis.maximum = ymax;
}

// Widens the axis steps so tick labels fit. The y step is multiplied by f, the factor that keeps y
// labels one text height apart; the x step is multiplied by g, the characters needed over the
// width available. Horizontal charts thin their category labels by f and vertical ones by g. Uses
// plotArea and the axis ranges and steps already set. Always returns 0.
int GMarvix_ChartLabelSteps(ChartRecord* record, const GChartMetrics& metrics) {
  if (metrics.width <= 0 || metrics.height <= 0) return 1;
  const auto u = static_cast<std::int32_t>(10.0 * metrics.dpi / 72.0);
  const std::int32_t xPoints = record->xAxisText.points > 0 ? record->xAxisText.points : 1;
  const auto p = static_cast<std::int32_t>(std::lround(xPoints * u / 10.0));
  const auto h = static_cast<std::int32_t>((record->plotArea[3] - record->plotArea[1]) * metrics.height);
  std::int64_t f = 65535;
  if (h != 0) {
    const std::int64_t n = record->yAxis.step > 0
                               ? static_cast<std::int64_t>((record->yAxis.maximum - record->yAxis.minimum) /
                                                           record->yAxis.step)
                               : 0;
    // f is label pixels times step count over plot height, plus 1. With 12-pixel labels, 10 steps
    // and a 300-pixel plot, 120/300 is 0, so f = 1 and the step stays. A 100-pixel plot gives f =
    // 2. A zero height keeps f at 65535.
    f = (record->yAxisText.points * p / xPoints) * n / h + 1;
  }
  record->yAxis.step *= static_cast<double>(f);
  if (record->Horizontal()) {
    GMarvix_ThinLabels(record->categoryCount, static_cast<std::int32_t>(std::min<std::int64_t>(f, 65535)),
                       &record->categoryLabels);
  }
  std::int64_t need = 0;
  if (record->Horizontal()) {
    const std::int32_t digits = AxisNumberLength(record->xAxis, record->xAxisText.decimals);
    const std::int64_t steps =
        record->xAxis.step > 0
            ? static_cast<std::int64_t>((record->xAxis.maximum - record->xAxis.minimum) / record->xAxis.step)
            : 0;
    need = steps * digits;
  } else if (record->categoryCount > 0) {
    double sum = 0;
    for (std::int32_t i = 0; i < record->categoryCount && At(i) < record->categoryLabels.size(); ++i) {
      sum += static_cast<double>(record->categoryLabels[At(i)].size());
    }
    const double a = sum / record->categoryCount;
    double var = 0;
    for (std::int32_t i = 0; i < record->categoryCount; ++i) {
      const double len =
          At(i) < record->categoryLabels.size() ? static_cast<double>(record->categoryLabels[At(i)].size()) : 0.0;
      var += (a - len) * (a - len);
    }
    const double s = std::sqrt(var / record->categoryCount);
    // Vertical charts budget each category the mean label length plus three quarters of the
    // standard deviation, so a few long labels widen the need without dominating it.
    need = static_cast<std::int64_t>(0.75 * s + a) * record->categoryCount;
  }
  const std::int64_t pixels = static_cast<std::int64_t>(xPoints * p / xPoints) * need;
  const double span = record->xAxis.maximum - record->xAxis.minimum;
  // The share of the plot's width the labels have: the categories' part of the category axis; on a
  // horizontal chart the numbers of the value axis have the whole width.
  const double share = record->Horizontal() ? 1.0 : (span != 0 ? (record->categoryCount - record->xAxis.minimum) / span : 0.0);
  const auto w = static_cast<std::int64_t>(share * (record->plotArea[2] - record->plotArea[0]) * metrics.width);
  std::int64_t g = 65535;
  if (w != 0) {
    // g is label pixels over available width, rounded and at least 1; a zero width leaves it at
    // 65535.
    g = static_cast<std::int64_t>(static_cast<double>(pixels) / static_cast<double>(w) + 0.5);
    if (g < 1) g = 1;
  }
  record->xAxis.step *= static_cast<double>(g);
  if (!record->Horizontal()) {
    GMarvix_ThinLabels(record->categoryCount, static_cast<std::int32_t>(std::min<std::int64_t>(g, 65535)),
                       &record->categoryLabels);
  }
  return 0;
}

// Keeps every step-th label (indices step-1, 2·step-1, ...), adds one empty label, and adds
// another when count is not a multiple of step. Example: count 7 and step 3 give labels[2],
// labels[5], "", "". A step below 2 leaves the list as it was.
void GMarvix_ThinLabels(std::int32_t count, std::int32_t step, std::vector<std::string>* labels) {
  if (step < 2 || count <= 0) return;
  const std::int32_t kept = count / step;
  std::vector<std::string> out;
  for (std::int32_t k = 0; k < kept; ++k) {
    const auto from = At((k + 1) * step - 1);
    out.push_back(from < labels->size() ? (*labels)[from] : std::string());
  }
  out.emplace_back();
  if (count % step != 0) out.emplace_back();
  *labels = std::move(out);
}

// --- Zones ---------------------------------------------------------------------------------------

namespace {

// Converts the fractional plot area to pixel coordinates, truncating toward zero.
GCanvasRect PlotRect(const ChartRecord& r, std::int32_t width, std::int32_t height) {
  return {static_cast<std::int32_t>(r.plotArea[0] * width), static_cast<std::int32_t>(r.plotArea[1] * height),
          static_cast<std::int32_t>(r.plotArea[2] * width), static_cast<std::int32_t>(r.plotArea[3] * height)};
}

}  // namespace

// Maps a point to a zone: 1 plot, 3 below and 7 above the plot within its x-span, 2 legend, 5 left
// and 6 right of the plot, else 0. The plot and the strips are tested before the legend, so a
// legend over them is not hit there. Zones 3, 5, 6 and 7 match the legend places
// GMarvix_LayoutChart lays out.
std::int32_t GMarvix_ChartHitZone(const ChartRecord& record, std::int32_t width, std::int32_t height, std::int32_t x,
                                  std::int32_t y) {
  const GCanvasRect p = PlotRect(record, width, height);
  const GCanvasPoint pt{x, y};
  if (p.Contains(pt)) return 1;
  const bool within = x > p.left && x < p.right;
  if (within && y > p.bottom) return 3;
  if (within && y < p.top) return 7;
  if (record.HasLegend()) {
    const GCanvasRect l{static_cast<std::int32_t>(record.legendArea[0] * width),
                        static_cast<std::int32_t>(record.legendArea[1] * height),
                        static_cast<std::int32_t>(record.legendArea[2] * width),
                        static_cast<std::int32_t>(record.legendArea[3] * height)};
    if (l.Contains(pt)) return 2;
  }
  if (x < p.left) return 5;
  if (x > p.right) return 6;
  return 0;
}

// A 10-pixel strip along the window edge of each fixed legend place, used as drag feedback; other
// zones get an empty rectangle.
GCanvasRect GMarvix_LegendDragRect(const ChartRecord& record, std::int32_t zone, std::int32_t width,
                                   std::int32_t height) {
  const GCanvasRect p = PlotRect(record, width, height);
  switch (zone) {
    case 6: return {width - 10, p.top, width, p.bottom};
    case 5: return {0, p.top, 10, p.bottom};
    case 7: return {0, p.top, width, p.top + 10};
    case 3: return {0, height - 10, width, height};
    default: return {};
  }
}

// Uses the same conditions as GMarvix_ApplyDimensionDrop: the plot rectangle where a drop would
// set the series (or a pie's categories), the strip below the plot where it would set the
// categories, and an empty rectangle where the drop would change nothing.
GCanvasRect GMarvix_DropFeedbackRect(const ChartRecord& record, std::int32_t zone, std::int32_t currentDim,
                                     std::int32_t width, std::int32_t height) {
  const GCanvasRect p = PlotRect(record, width, height);
  if ((zone == 1 || zone == 2) && (currentDim != record.categoryDim || record.Pie())) return p;
  if (zone == 3 && !(currentDim == record.seriesDim && record.ManySeries())) return {0, p.bottom, width, height};
  return {};
}

// Edge zones become fixed legend places. Any other zone gives place 0 with the legend's top-left
// corner at the point, stored as a fraction of the window. Either way the drag state is cleared.
void GMarvix_PlaceLegend(ChartRecord* record, std::int32_t zone, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height) {
  if (zone == 3 || zone == 5 || zone == 6 || zone == 7) {
    record->legendPlace = zone;
  } else {
    record->legendPlace = 0;
    if (width > 0) record->legendArea[0] = static_cast<double>(x) / width;
    if (height > 0) record->legendArea[1] = static_cast<double>(y) / height;
  }
  record->dragRect = {};
  record->dragZone = 0;
}

// --- Printing on a printer of few colours ---------------------------------------------------------

GChartMonoPrint::GChartMonoPrint(ChartRecord* record, bool onlySeven) : record_(record) {
  if (record_ == nullptr || record_->kind != GCHART_LINE || record_->attributes == nullptr) {
    record_ = nullptr;
    return;
  }
  // Pen and weight pairs for the first seven series; series from the seventh on all reuse the last
  // pair.
  static constexpr std::int32_t kStyles[7][2] = {{0, 0}, {1, 0}, {4, 0}, {3, 0}, {0, 1}, {0, 2}, {2, 0}};
  auto& lines = record_->attributes->line;
  saved_ = lines;
  seriesCount_ = record_->seriesCount;
  seriesItems_ = record_->seriesItems;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& s = kStyles[std::min<std::size_t>(i, 6)];
    lines[i].pen = s[0];
    lines[i].weight = s[1];
  }
  // Trimming to seven series frees the data so values and labels are read again for the shorter
  // list; the attribute entries of the dropped series stay in place.
  if (onlySeven && record_->seriesCount > 7) {
    GMarvix_FreeChartData(record_, false, false);
    record_->seriesCount = 7;
    record_->seriesItems.resize(7);
  }
}

GChartMonoPrint::~GChartMonoPrint() {
  if (record_ == nullptr) return;
  // Data is freed again only when the series count was trimmed, so it is reread for the full list;
  // the line styles are restored in every case.
  if (record_->seriesCount != seriesCount_) {
    GMarvix_FreeChartData(record_, false, false);
    record_->seriesCount = seriesCount_;
    record_->seriesItems = seriesItems_;
  }
  if (record_->attributes != nullptr) record_->attributes->line = saved_;
}
