// The charts of a table view, without a window: the chart record and the chart types, the chart
// slots of a view, values, labels and axis scaling, and the layout that puts plot, legend and
// title lines into the chart window.
//
// A table view has up to eight charts. Each lives in a chart slot of the view's ViewState
// (chartBlocks[i] owns the ChartRecord, chartData[i] names it while it is usable, currentChart is
// the slot last looked up). Every function here works on the record and the view model; the
// chart window (Chart/cview.h) draws what the record says through the chart library.
//
// Positions are fractions of the chart window (0 to 1 from the top left); font sizes are points.
// Values come category-major: value k belongs to category k / a and series k mod a, a =
// max(SeriesCount, 1). A missing cell keeps its flag in `Missing`: it is left out of the scale and
// drawn as a gap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/canvas.h"
#include "Lang/lang.h"
#include "Log/status.h"
#include "Marvix/viewlinks.h"

struct ViewState;
class GViewModel;

// --- Limits and texts ---------------------------------------------------------------------------

inline constexpr std::int32_t GCHART_SLOTS = 8;
inline constexpr std::int32_t GCHART_DIMENSIONS = 10;
inline constexpr std::int32_t GCHART_MAX_SERIES = 20;
inline constexpr std::int32_t GCHART_MAX_CATEGORIES = 8000;
inline constexpr std::int32_t GCHART_MAX_VALUES = 8191;
inline constexpr std::int32_t GCHART_LABEL_SIZE = 42;  // a label holds at most 41 characters
inline constexpr std::int32_t GCHART_TITLE_BUFFER = 1024;
inline constexpr Status GCHART_TOO_MANY_CATEGORIES = 6870;

inline constexpr TextId GCHART_TEXT_TOO_MANY_SERIES{62};
inline constexpr TextId GCHART_TEXT_OPEN_FAILED{63};
inline constexpr TextId GCHART_TEXT_BAD_NUMBER{64};
inline constexpr TextId GCHART_TEXT_RELOAD_FAILED{65};
inline constexpr TextId GCHART_TEXT_NO_SLOT{265};
inline constexpr TextId GCHART_TEXT_MONO_SERIES{382};
inline constexpr TextId GCHART_TEXT_TOO_MANY_CATEGORIES{6870};

// --- Kinds, styles and types --------------------------------------------------------------------

inline constexpr std::int32_t GCHART_LINE = 60;
inline constexpr std::int32_t GCHART_BAR = 61;
inline constexpr std::int32_t GCHART_SCATTER = 62;
inline constexpr std::int32_t GCHART_LINE_MARKER = 63;
inline constexpr std::int32_t GCHART_GROUP_BARS = 64;
inline constexpr std::int32_t GCHART_STACKED_LINE = 65;
inline constexpr std::int32_t GCHART_PIE = 66;

inline constexpr std::int32_t GCHART_HORIZONTAL = 0x8000;
inline constexpr std::int32_t GCHART_3D_BARS = 2;
inline constexpr std::int32_t GCHART_3D_PIE = 1;
inline constexpr std::int32_t GCHART_STACKED = 0x10;
inline constexpr std::int32_t GCHART_DEEP = 8;

// When a type is offered: with one series, with two or more, or both.
inline constexpr std::int32_t GCHART_MASK_ONE = 1;
inline constexpr std::int32_t GCHART_MASK_MANY = 16;

struct GChartType {
  std::int32_t control;
  const char* name;     // its name in the settings file
  std::int32_t mask;
  const char* picture;  // the picture of its button in the options dialog
  std::int32_t kind;
  std::int32_t style;
};
inline constexpr std::int32_t GCHART_TYPES = 19;
const std::array<GChartType, GCHART_TYPES>& GMarvix_ChartTypes();
// The row of the type table with that kind and style; -1 when none.
std::int32_t GMarvix_FindChartType(std::int32_t kind, std::int32_t style);
// The row of that settings name (case-blind; the last match wins); -1 when none.
std::int32_t GMarvix_FindChartTypeByName(const std::string& name);

// Series i's default colour index: position i mod 15 of 12, 10, 9, 14, 13, 11, 4, 2, 1, 6, 5, 3, 7, 8, 0.
std::int32_t GMarvix_DefaultSeriesColour(std::int32_t series);
// The chart engine's palette (Xgraph/xgraph.h): colour index 0..19 to 0x00BBGGRR and back.
std::uint32_t GMarvix_ChartPaletteColour(std::int32_t index);
// The index of a palette colour; the nearest one for any other colour.
std::int32_t GMarvix_ChartPaletteIndex(std::uint32_t colour);

// --- The record ---------------------------------------------------------------------------------

struct ChartFont {
  std::string face;       // at most 31 characters
  std::int32_t style = 0;  // 1 bold, 2 italic, 4 underline
  std::int32_t colour = 0; // palette index
  std::int32_t points = 0;
};

struct ChartAxisText : ChartFont {
  std::int32_t decimals = 0;  // of the value axis's numbers
};

struct ChartAxis {
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 0.0;
  std::int32_t lineWeight = 0;
  std::int32_t lineColour = 0;
  std::int32_t axisOption = 0;
};

// Per-kind series attributes. The flags A to E are the chart engine's (Xgraph/xgraph.h); the
// program keeps them, lets the user edit them and passes them on.
struct ChartLineAttr {  // kind 60, one per series
  std::int32_t flagA = 0, flagB = 0, weight = 0, colour = 0, pen = 0;
};
struct ChartBarAttr {  // kind 61, one for the chart
  std::int32_t second = 0;
  std::uint32_t fill = 255;  // RGB
  std::int32_t hatch = -1;
  double width = 0.85;
};
struct ChartScatterAttr {  // kind 62, one per series
  std::int32_t marker = 4, size = 4, colour = 0, flagC = 1, flagD = 0;
};
struct ChartLineMarkerAttr {  // kind 63, one per series
  std::int32_t weight = 0, lineColour = 0, pen = 0, marker = 4, size = 4, markerColour = 0, flagE = 1;
};
struct ChartAttributes {
  std::int32_t kind = 0;
  std::vector<ChartLineAttr> line;
  ChartBarAttr bar;
  std::vector<ChartScatterAttr> scatter;
  std::vector<ChartLineMarkerAttr> lineMarker;
  // 64 grouped bars: arrays of n and one bar width.
  std::vector<std::int32_t> seconds;
  std::vector<std::uint32_t> fills;
  std::vector<std::int32_t> hatches;
  double barWidth = 0.6;
  // 65 stacked line: arrays of n and one flag B.
  std::vector<std::int32_t> colours;
  std::vector<std::int32_t> pens;
  std::vector<std::int32_t> thirds;
  std::int32_t flagB = 1;
  // 66 pie: fills, hatches, seconds above and the explode fractions.
  std::vector<double> explodes;
};

struct ChartRecord {
  void* viewWindow = nullptr;  // the chart view's window; cleared when its open failed
  std::array<std::int32_t, GCHART_DIMENSIONS> linkedDimensions{};
  std::int32_t autoScale = 0;
  std::int32_t footnote = 0;
  std::int16_t sizePending = 0;
  Status buildStatus = 0;
  std::int32_t dragZone = 0;
  GCanvasRect dragRect{};
  std::int32_t categoryDim = 0;
  std::int32_t seriesDim = 0;
  std::int32_t categoryCount = 0;
  std::int32_t seriesCount = 0;  // 0 or 1: one series
  std::int32_t categoryLabelField = 0;
  std::int32_t seriesLabelField = 0;
  std::array<std::int32_t, GCHART_DIMENSIONS> currentItems{};
  std::vector<std::int32_t> seriesItems;
  std::vector<std::int32_t> categoryItems;
  // The data blocks of a build (empty when freed).
  std::vector<std::string> categoryLabels;  // categoryCount + 1 entries
  std::vector<std::string> seriesLabels;    // seriesCount entries with two or more series
  std::vector<double> positions;            // 1, 2, ... categoryCount
  std::vector<double> values;               // categoryCount x a, category-major
  std::vector<std::uint8_t> missing;        // 1 where the cell is missing
  std::unique_ptr<ChartAttributes> attributes;
  ChartAxis xAxis, yAxis;
  ChartAxisText xAxisText, yAxisText;
  ChartFont titleFont, axisTitleFont, legendFont;
  std::int32_t legendPlace = 6;  // 0 free, 3 bottom, 5 left, 6 right, 7 top
  std::int32_t legendRows = 0;
  std::array<double, 4> legendArea{};  // left, top, right, bottom
  std::int32_t kind = 0;
  std::int32_t style = 0;
  std::array<double, 4> plotArea{};  // left, top, right, bottom
  // The chart engine's handles (Xgraph/xgraph.h): the chart, its data handle and the data blocks
  // of the whole chart and of each series.
  std::int32_t chartHandle = 0;
  std::int32_t dataHandle = 0;
  std::int32_t dataSet = 0;
  std::vector<std::int32_t> seriesSets;
  // Item ids of what the build drew (0 none).
  std::array<std::int16_t, GCHART_DIMENSIONS> titleItems{};
  std::int16_t seriesItem = 0;
  std::int16_t xAxisItem = 0;
  std::int16_t yAxisItem = 0;
  std::vector<std::int16_t> seriesItemIds;
  std::int16_t categoryAxisLabelsItem = 0;
  std::int16_t valueAxisFormatItem = 0;
  std::int16_t axisTitleItem = 0;
  std::int16_t legendItem = 0;
  std::int16_t footnoteItem = 0;
  // The title texts of the last build, one per dimension.
  std::vector<std::string> titleTexts;

  bool Horizontal() const { return (style & GCHART_HORIZONTAL) != 0; }
  bool Pie() const { return kind == GCHART_PIE; }
  bool ManySeries() const { return seriesCount >= 2; }
  std::int32_t SeriesPerCategory() const { return seriesCount > 1 ? seriesCount : 1; }
  bool Stacked() const {
    return kind == GCHART_STACKED_LINE || (kind == GCHART_GROUP_BARS && (style & GCHART_STACKED) != 0);
  }
  bool HasLegend() const { return Pie() || ManySeries(); }
};

// Reads the section "Chart Options" of mvxt5.ini: the type (key GroupChartType with two or more
// series, else ChartType), Footnote and AutoScale, then sets the fonts, the axes, the legend place
// and the links; the series attributes are made when the key named a type.
void GMarvix_ApplyChartDefaults(ChartRecord* record);
// The attributes of the record's kind with their defaults. 1 for a kind outside 60..66.
int GMarvix_MakeSeriesAttributes(ChartRecord* record);
void GMarvix_FreeSeriesAttributes(ChartRecord* record);
// Frees the data blocks of a build; with freeItems the item lists, with freeAttributes the
// attributes.
void GMarvix_FreeChartData(ChartRecord* record, bool freeItems, bool freeAttributes);
// The program's default chart font: its face and size; style and colour stay.
void GMarvix_DefaultChartFont(ChartFont* font);

// --- Slots and dimensions -----------------------------------------------------------------------

// The first column dimension with a selection (else the first column dimension) and the first row
// dimension with one (else the first row dimension); exchanged when only a column dimension has a
// selection. An axis without dimensions leaves its result as it was.
[[nodiscard]] Status GMarvix_ChooseChartDimensions(GViewModel* model, std::int32_t* categoryDim,
                                                   std::int32_t* seriesDim);
[[nodiscard]] Status GMarvix_GetChartAxisCounts(GViewModel* model, std::int32_t categoryDim, std::int32_t seriesDim,
                                                bool* seriesSelected, std::int32_t* seriesCount,
                                                std::int32_t* categoryCount);
// Makes a record in the first free slot of the view. slot: the slot, -1 when a dimension has no
// visible item or there are more than 20 series, -2 when every slot is in use (the status is then
// 5000; 6870 for more than 8000 categories). A failure leaves every slot as it was.
[[nodiscard]] Status GMarvix_CreateChartRecord(GViewModel* model, std::int32_t categoryDim, std::int32_t seriesDim,
                                               std::int32_t* slot);
// The record of a slot (null when free or unusable), and the slot whose record shows window
// (-1 when none; sets currentChart when found).
ChartRecord* GMarvix_ChartOfSlot(ViewState* vs, std::int32_t slot);
std::int32_t GMarvix_FindChartSlot(ViewState* vs, const void* viewWindow);
// Frees the record of a slot and gives the slot back.
void GMarvix_FreeChartSlot(ViewState* vs, std::int32_t slot);

// The visible position of item in dimension d, -1 when no visible position holds it.
std::int32_t GMarvix_FindVisibleItem(GViewModel* model, std::int32_t d, std::int32_t item);
// Makes item current in the table view; notFound when no visible position holds it.
[[nodiscard]] Status GMarvix_SelectChartItem(ViewState* vs, std::int32_t d, std::int32_t item, bool* notFound);

// What a change of the table view means for one chart.
enum class GChartUpdate { None, Rebuild, Redraw };
// Takes the table view's current items of the linked dimensions and compares the label fields:
// Rebuild when a label field changed (or a pie's values); Redraw when values were reread and the
// titles remade; None otherwise.
[[nodiscard]] Status GMarvix_CheckChartForUpdate(ViewState* vs, ChartRecord* record, bool force, GChartUpdate* out);
// After the time-series settings changed: the first period in the time dimension, new item lists
// where it is the category or a many-series dimension. The chart is then reopened.
[[nodiscard]] Status GMarvix_ReloadChartItemLists(ViewState* vs, ChartRecord* record);

// A dimension d dropped in zone of a chart. changed tells whether the chart must be rebuilt;
// tooMany that the drop was refused with text 62.
[[nodiscard]] Status GMarvix_ApplyDimensionDrop(ViewState* vs, ChartRecord* record, std::int32_t d, std::int32_t zone,
                                                bool* changed, bool* tooMany);
// Exchanges series and categories. tooMany: more than 20 categories (text 62).
[[nodiscard]] Status GMarvix_SwapChartAxes(ChartRecord* record, bool* changed, bool* tooMany);
// The links: 0 for the category dimension and, with two or more series, the series dimension.
void GMarvix_ResetChartLinks(ChartRecord* record);

// --- Values, labels, titles and scaling ---------------------------------------------------------

[[nodiscard]] Status GMarvix_ReadChartValues(ViewState* vs, ChartRecord* record);
[[nodiscard]] Status GMarvix_ReadChartLabels(ViewState* vs, ChartRecord* record);
// One text per dimension: its name, ": " and the label of its charted item; into a buffer of
// GCHART_TITLE_BUFFER bytes. 5000 when the buffer runs out (the texts so far stay).
[[nodiscard]] Status GMarvix_MakeChartTitleTexts(ViewState* vs, ChartRecord* record);
// The title a printed chart carries (a PDF's title): the table's title (its document name when it
// has none), then the title lines the chart shows, ", " between them.
std::string GMarvix_ChartPrintTitle(const std::string& tableTitle, const ChartRecord& record);
[[nodiscard]] Status GMarvix_ReloadChartValues(ViewState* vs, ChartRecord* record);
// The smallest and the largest value of the chart (category totals for stacked charts), missing
// cells left out; 0 without values.
double GMarvix_ChartValueMinimum(const ChartRecord* record);
double GMarvix_ChartValueMaximum(const ChartRecord* record);
void GMarvix_ScaleValueAxis(const ChartRecord* record, double* min, double* max, double* step, std::int32_t* decimals);
double GMarvix_NiceScale(double* min, double* max, std::int32_t intervals, std::int32_t* decimals);

// --- Layout -------------------------------------------------------------------------------------

// What the layout needs of the chart window: its client size, the vertical resolution of its
// device, and the legend font's measures.
struct GChartMetrics {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double dpi = 96.0;
  GCanvas* canvas = nullptr;  // measures the legend texts (may be null: no legend measured)
};

// Sets PlotArea, the top left of LegendArea and LegendRows. legendTexts: the category labels for a
// pie, the series labels otherwise (null: no legend).
[[nodiscard]] Status GMarvix_LayoutChart(ChartRecord* record, std::int32_t dimensionCount, const GChartMetrics& metrics,
                                         const std::vector<std::string>* legendTexts);
// The data window over the value range: sets the minima and maxima of both axes. ratio is the
// width / height of the chart's drawing rectangle (three-dimensional bars).
void GMarvix_SetDataWindow(ChartRecord* record, double vmin, double vmax, double ratio);
// Widens the axis steps so that labels do not overlap and thins the category labels. 1 without a
// usable window size.
int GMarvix_ChartLabelSteps(ChartRecord* record, const GChartMetrics& metrics);
// Keeps every step-th label: entry k becomes entry (k + 1) x step - 1.
void GMarvix_ThinLabels(std::int32_t count, std::int32_t step, std::vector<std::string>* labels);

// The zone of a point of the chart window: 1 plot, 3 below it, 7 above it, 2 legend, 5 left of
// the plot, 6 right of it, 0 elsewhere.
std::int32_t GMarvix_ChartHitZone(const ChartRecord& record, std::int32_t width, std::int32_t height, std::int32_t x,
                                  std::int32_t y);
// The feedback strip of a legend drag over zone (empty for the other zones).
GCanvasRect GMarvix_LegendDragRect(const ChartRecord& record, std::int32_t zone, std::int32_t width,
                                   std::int32_t height);
// The feedback of a dimension dragged over zone; currentDim is the dragged dimension.
GCanvasRect GMarvix_DropFeedbackRect(const ChartRecord& record, std::int32_t zone, std::int32_t currentDim,
                                     std::int32_t width, std::int32_t height);
// The legend dropped: a side zone becomes the place, any other point a free place at (x, y).
void GMarvix_PlaceLegend(ChartRecord* record, std::int32_t zone, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height);

// --- Printing on a printer of few colours ---------------------------------------------------------

// A line chart printed where colours do not tell its lines apart: series 1 to 7 get pen styles and
// weights a printer draws distinctly (style, weight: 0 0, 1 0, 4 0, 3 0, 0 1, 0 2, then 2 0), and
// with onlySeven the chart keeps its first 7 series. The destructor puts back the styles, the
// weights and the series count, whichever way the print ended.
class GChartMonoPrint {
 public:
  GChartMonoPrint(ChartRecord* record, bool onlySeven);
  ~GChartMonoPrint();
  GChartMonoPrint(const GChartMonoPrint&) = delete;
  GChartMonoPrint& operator=(const GChartMonoPrint&) = delete;

 private:
  ChartRecord* record_;
  std::vector<ChartLineAttr> saved_;
  std::int32_t seriesCount_ = 0;
  std::vector<std::int32_t> seriesItems_;
};
