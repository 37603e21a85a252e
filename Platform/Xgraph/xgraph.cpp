// The chart library's operations: charts, data blocks and the items of a scene.
#include "Xgraph/xgraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "Canvas/reccanvas.h"
#include "Xgraph/xgscene.h"

using namespace xgraph;

namespace {

// Every piece of library state lives here: the hooks given at start, the charts it owns through
// unique pointers, the data blocks keyed by their handles, and three counters that hand out chart,
// data and block handles from 1 upward, so 0 can mean failure in every function that returns a
// handle.
struct Library {
  bool started = false;
  GXgraphPlatform platform;
  std::map<GXgraphChart, std::unique_ptr<Chart>> charts;
  std::map<GXgraphBlock, BlockData> blocks;
  GXgraphChart nextChart = 1;
  GXgraphData nextData = 1;
  GXgraphBlock nextBlock = 1;
};

// One library per process, made on first call. GXgraph_Stop empties it but does not reset the
// handle counters, so handles from before a stop do not name charts or blocks made after a
// restart.
Library& Lib() {
  static Library lib;
  return lib;
}

// Null both for an unknown handle and while the library is stopped, so each public function needs
// only one test.
Chart* ChartOf(GXgraphChart handle) {
  Library& lib = Lib();
  if (!lib.started) return nullptr;
  auto it = lib.charts.find(handle);
  return it == lib.charts.end() ? nullptr : it->second.get();
}

// Data handles are not map keys: the charts are scanned in handle order for the one whose data
// handle matches. A chart without a build routine has data 0, and the data <= 0 test keeps such
// charts from matching.
Chart* ChartOfData(GXgraphData data) {
  Library& lib = Lib();
  if (!lib.started || data <= 0) return nullptr;
  for (auto& [handle, chart] : lib.charts) {
    if (chart->data == data) return chart.get();
  }
  return nullptr;
}

// A block is found only through the chart it was made for. A block of another chart gives null,
// just as an unknown handle or a null chart does.
const BlockData* BlockOf(Chart* chart, GXgraphBlock block) {
  auto it = Lib().blocks.find(block);
  if (it == Lib().blocks.end() || chart == nullptr || it->second.chart != chart->handle) return nullptr;
  return &it->second;
}

bool Finite(double v) { return std::isfinite(v); }

// 1 << 24 is 16,777,216 values, the ceiling for points times series in one block.
constexpr std::size_t kMaxValues = 1u << 24;

// A new item at the end of the scene; null when the scene has no more ids.
Item* NewItem(Chart* chart, ItemType type) {
  // Ids are 1-based positions in the scene: an item's id is the vector's size after the push, and
  // Chart::Find reads items[id - 1]. The cap keeps ids within 1..32767. Each new item copies the
  // chart's current line and text attributes, so the setters affect only items made after them.
  // The returned pointer stays valid only until the next item is added, because emplace_back may
  // reallocate.
  if (chart == nullptr || chart->items.size() >= 32767) return nullptr;
  Item& item = chart->items.emplace_back();
  item.id = static_cast<GXgraphItem>(chart->items.size());
  item.type = type;
  item.line = chart->line;
  item.text = chart->text;
  return &item;
}

// The text boxes of an item just made: with the build's device when there is one, else with
// fixed metrics at the chart's resolution.
void Measure(Chart* chart, Item& item) {
  // chart->device is non-null only while GXgraph_BuildChart runs the build routine. At other
  // times, a recording canvas at chart->ppi does the measuring.
  if (chart->device != nullptr) {
    LayoutBoxes(*chart, item, *chart->device);
  } else {
    GRecordCanvas measure(chart->ppi);
    LayoutBoxes(*chart, item, measure);
  }
}

// Texts arrive as count fixed-size entries laid end to end, and each entry ends at its first NUL
// or after entrySize bytes. With entrySize 4, count 2 and the bytes "ab\0\0cdef", the result is
// "ab" and "cdef".
std::vector<std::string> Texts(const char* texts, int count, int entrySize) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* entry = texts + static_cast<std::ptrdiff_t>(i) * entrySize;
    out.emplace_back(entry, strnlen(entry, static_cast<std::size_t>(entrySize)));
  }
  return out;
}

// Scans from the newest item backward, so parts attach to the most recently added axis of that
// direction. Any code other than the two axis codes gives null.
Item* LastAxis(Chart* chart, int axisCode) {
  const bool vertical = axisCode == GXGRAPH_AXIS_VERTICAL;
  if (!vertical && axisCode != GXGRAPH_AXIS_HORIZONTAL) return nullptr;
  for (auto it = chart->items.rbegin(); it != chart->items.rend(); ++it) {
    if (it->type == ItemType::Axis && it->vertical == vertical) return &*it;
  }
  return nullptr;
}

// A series item with a copy of a block.
Item* SeriesItem(GXgraphData data, GXgraphBlock block, ItemType type, bool multi) {
  Chart* chart = ChartOfData(data);
  const BlockData* b = BlockOf(chart, block);
  // An item that takes one series accepts only a block with exactly one series. A multi item
  // accepts any block, since every block has at least one series. The block is copied into the
  // item, so freeing the block afterwards leaves the item intact.
  if (b == nullptr || (multi && b->series < 1) || (!multi && b->series != 1)) return nullptr;
  Item* item = NewItem(chart, type);
  if (item != nullptr) item->data = *b;
  return item;
}

// Fails only on a null source. The count is the block's series count, so the caller's array must
// hold that many entries.
template <class T>
bool CopyArray(std::vector<T>& out, const T* in, int count) {
  if (in == nullptr) return false;
  out.assign(in, in + count);
  return true;
}

}  // namespace

// Valid ids run from 1 to items.size(); 0, negatives and ids past the end give null. After
// GXgraph_BeginChart clears the scene, an old id either gives null or names whichever new item
// took that position.
Item* Chart::Find(GXgraphItem id) {
  if (id <= 0 || static_cast<std::size_t>(id) > items.size()) return nullptr;
  return &items[static_cast<std::size_t>(id) - 1];
}

// ---- Start and stop

Status GXgraph_Start(const GXgraphPlatform& platform) {
  Library& lib = Lib();
  // A second start without a stop is refused, and the first hooks stay in place.
  if (lib.started) return GXGRAPH_STATUS_BAD_VALUE;
  lib.started = true;
  lib.platform = platform;
  return STATUS_OK;
}

void GXgraph_Stop() {
  Library& lib = Lib();
  // Clearing the map destroys each Chart and its items.
  lib.charts.clear();
  lib.blocks.clear();
  lib.platform = {};
  lib.started = false;
}

bool GXgraph_IsStarted() { return Lib().started; }

// ---- Charts

GXgraphChart GXgraph_CreateChart(const char* name, void* window) {
  Library& lib = Lib();
  // A return of 0 tells the caller the library is not started. A null name is stored as empty.
  if (!lib.started) return 0;
  auto chart = std::make_unique<Chart>();
  chart->handle = lib.nextChart++;
  chart->name = name != nullptr ? name : "";
  chart->window = window;
  // The handle is read before the move, because the unique pointer is empty afterwards.
  const GXgraphChart handle = chart->handle;
  lib.charts.emplace(handle, std::move(chart));
  return handle;
}

Status GXgraph_DestroyChart(GXgraphChart chart) {
  Library& lib = Lib();
  if (ChartOf(chart) == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // Each block holds its chart's handle, so this chart's blocks are dropped with it while blocks
  // of other charts stay.
  std::erase_if(lib.blocks, [chart](const auto& entry) { return entry.second.chart == chart; });
  lib.charts.erase(chart);
  return STATUS_OK;
}

Status GXgraph_SetChartName(GXgraphChart handle, const char* name) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  chart->name = name != nullptr ? name : "";
  return STATUS_OK;
}

GXgraphData GXgraph_RegisterDataCallback(GXgraphChart handle, GXgraphBuild build) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr || !build) return 0;
  // A chart gets its data handle only once. Registering again replaces the routine but keeps the
  // same data handle, so a routine that already holds the handle still works.
  if (chart->data == 0) chart->data = Lib().nextData++;
  chart->build = std::move(build);
  return chart->data;
}

void* GXgraph_WindowOfChart(GXgraphChart handle) {
  Chart* chart = ChartOf(handle);
  return chart != nullptr ? chart->window : nullptr;
}

void* GXgraph_WindowOfData(GXgraphData data) {
  Chart* chart = ChartOfData(data);
  return chart != nullptr ? chart->window : nullptr;
}

// Charts are scanned in handle order, so when several share a window, the oldest one with a build
// routine wins. Charts without a routine are skipped.
GXgraphData GXgraph_DataOfWindow(const void* window) {
  Library& lib = Lib();
  if (!lib.started || window == nullptr) return 0;
  for (auto& [handle, chart] : lib.charts) {
    if (chart->window == window && chart->data != 0) return chart->data;
  }
  return 0;
}

GXgraphChart GXgraph_ChartOfData(GXgraphData data) {
  Chart* chart = ChartOfData(data);
  return chart != nullptr ? chart->handle : 0;
}

Status GXgraph_SetChartSize(GXgraphChart handle, int width, int height) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  if (width < 1 || height < 1) return GXGRAPH_STATUS_BAD_VALUE;
  // Layout boxes are marked stale only on a real change, so setting the same size again keeps
  // them.
  if (chart->width != width || chart->height != height) chart->boxesValid = false;
  chart->width = width;
  chart->height = height;
  return STATUS_OK;
}

Status GXgraph_GetChartSize(GXgraphChart handle, int* width, int* height) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  if (width != nullptr) *width = chart->width;
  if (height != nullptr) *height = chart->height;
  return STATUS_OK;
}

Status GXgraph_BuildChart(GXgraphChart handle, GCanvas& device) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  if (!chart->build) return GXGRAPH_STATUS_BAD_VALUE;
  // A device that reports zero or negative pixels per inch is measured at 96.
  chart->ppi = device.PixelsPerInch() > 0.0 ? device.PixelsPerInch() : 96.0;
  // While the device is set, text items the routine makes are measured on this device instead of
  // on a recording canvas.
  chart->device = &device;
  // The routine may destroy the chart or stop the library: the chart is looked up again after.
  GXgraphBuild build = chart->build;
  const Status status = build(chart->data, device);
  chart = ChartOf(handle);
  if (chart != nullptr) chart->device = nullptr;
  return status;
}

Status GXgraph_Paint(GXgraphChart handle, GCanvas& canvas) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // Paint covers the whole chart at its own size and passes true. GXgraph_Draw below renders onto
  // any non-empty target and passes false.
  Render(*chart, canvas, GCanvasRect{0, 0, chart->width, chart->height}, true);
  return STATUS_OK;
}

Status GXgraph_Draw(GXgraphChart handle, GCanvas& canvas, const GCanvasRect& target) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  if (target.Width() < 1 || target.Height() < 1) return GXGRAPH_STATUS_BAD_VALUE;
  Render(*chart, canvas, target, false);
  return STATUS_OK;
}

// ---- Building the scene

Status GXgraph_BeginChart(GXgraphData data) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // Starting a scene resets everything a build routine sets: no items, a plot area covering the
  // whole chart, a data window of 0..1 on both axes, note 0 and default attributes.
  chart->items.clear();
  chart->plot[0] = chart->plot[1] = 0.0;
  chart->plot[2] = chart->plot[3] = 1.0;
  chart->plotFrame = 0;
  chart->xmin = chart->ymin = 0.0;
  chart->xmax = chart->ymax = 1.0;
  chart->note = 0.0;
  chart->line = {};
  chart->text = {};
  chart->boxesValid = true;  // no items, nothing to lay out
  return STATUS_OK;
}

Status GXgraph_SetPlotArea(GXgraphData data, double left, double top, double right, double bottom, int frame) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // Edges are fractions of the chart size, with left before right and top before bottom. A NaN
  // fails every comparison and is therefore refused.
  if (!(left >= 0.0 && left < right && right <= 1.0 && top >= 0.0 && top < bottom && bottom <= 1.0)) {
    return GXGRAPH_STATUS_BAD_VALUE;
  }
  chart->plot[0] = left;
  chart->plot[1] = top;
  chart->plot[2] = right;
  chart->plot[3] = bottom;
  chart->plotFrame = frame;
  chart->boxesValid = false;
  return STATUS_OK;
}

Status GXgraph_GetPlotRect(GXgraphData data, GCanvasRect* rect) {
  Chart* chart = ChartOfData(data);
  // A null rect is also reported as a bad handle.
  if (chart == nullptr || rect == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // A 640 by 480 chart with a plot area of 0.1, 0.1, 0.9, 0.95 gives 64, 48, 576, 456. lround
  // rounds halves away from zero, so 62.5 becomes 63.
  rect->left = static_cast<std::int32_t>(std::lround(chart->plot[0] * chart->width));
  rect->top = static_cast<std::int32_t>(std::lround(chart->plot[1] * chart->height));
  rect->right = static_cast<std::int32_t>(std::lround(chart->plot[2] * chart->width));
  rect->bottom = static_cast<std::int32_t>(std::lround(chart->plot[3] * chart->height));
  return STATUS_OK;
}

Status GXgraph_SetDataWindow(GXgraphData data, double xmin, double ymin, double xmax, double ymax) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // Infinite bounds need the explicit test: a NaN would already fail xmin < xmax, but an infinite
  // xmin would pass it.
  if (!(Finite(xmin) && Finite(ymin) && Finite(xmax) && Finite(ymax) && xmin < xmax && ymin < ymax)) {
    return GXGRAPH_STATUS_BAD_VALUE;
  }
  chart->xmin = xmin;
  chart->ymin = ymin;
  chart->xmax = xmax;
  chart->ymax = ymax;
  chart->boxesValid = false;
  return STATUS_OK;
}

Status GXgraph_SetDataNote(GXgraphData data, double note) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // The note is stored as given, with no check. GXgraph_GetDataNote returns 0.0 for an unknown
  // handle, which cannot be told apart from a stored 0.
  chart->note = note;
  return STATUS_OK;
}

double GXgraph_GetDataNote(GXgraphData data) {
  Chart* chart = ChartOfData(data);
  return chart != nullptr ? chart->note : 0.0;
}

GXgraphBlock GXgraph_MakeDataBlock(GXgraphData data, const double* x, const double* y, const std::uint8_t* missing,
                                   int count) {
  return GXgraph_MakeMultiDataBlock(data, x, y, missing, count, 1);
}

GXgraphBlock GXgraph_MakeMultiDataBlock(GXgraphData data, const double* x, const double* y,
                                        const std::uint8_t* missing, int points, int series) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr || x == nullptr || y == nullptr || points < 1 || series < 1) return 0;
  // Both counts are widened before multiplying, so the product cannot overflow int. For example,
  // 100000 points by 1000 series is 100,000,000 values, which is computed correctly and then
  // refused by the limit.
  const std::size_t total = static_cast<std::size_t>(points) * static_cast<std::size_t>(series);
  // Far more values than any chart shows: refused rather than tried.
  if (total > kMaxValues) return 0;
  BlockData block;
  block.chart = chart->handle;
  block.points = points;
  block.series = series;
  // x holds one value per point, and y holds one value per point per series, laid out point by
  // point. With points 3 and series 2, y[4] is point 2, series 0, and it shares x[2].
  block.x.assign(x, x + points);
  block.y.assign(y, y + total);
  // Missing flags are kept only when at least one is set, so an empty vector means no gaps and an
  // all-zero array is dropped.
  if (missing != nullptr && std::any_of(missing, missing + total, [](std::uint8_t m) { return m != 0; })) {
    block.missing.assign(missing, missing + total);
  }
  // A value that is not a number cannot be drawn: it is a gap like a missing one.
  for (std::size_t k = 0; k < total; ++k) {
    // A non-finite x makes every series at that point a gap, because k / series maps all the y
    // values of a point to the same x.
    if (!Finite(block.y[k]) || !Finite(block.x[k / static_cast<std::size_t>(series)])) {
      // When the caller gave no flags, the first gap found creates an all-zero flag vector.
      if (block.missing.empty()) block.missing.assign(total, 0);
      block.missing[k] = 1;
    }
  }
  // Block handles come from one counter shared by all charts. Each block records its chart, so
  // BlockOf refuses it everywhere else.
  const GXgraphBlock handle = Lib().nextBlock++;
  Lib().blocks.emplace(handle, std::move(block));
  return handle;
}

Status GXgraph_FreeDataBlock(GXgraphBlock block) {
  // Series items hold copies, so a block can be freed as soon as the items that use it are made.
  // Freeing the same handle a second time gives a bad handle.
  if (!Lib().started) return GXGRAPH_STATUS_NOT_STARTED;
  return Lib().blocks.erase(block) == 1 ? STATUS_OK : GXGRAPH_STATUS_BAD_HANDLE;
}

Status GXgraph_SetLineAttributes(GXgraphData data, int penStyle, int weight, int colourIndex) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // NewItem copies these attributes into each item made afterwards, while items already made keep
  // theirs. GXgraph_BeginChart resets them.
  chart->line = {penStyle, weight, colourIndex};
  return STATUS_OK;
}

Status GXgraph_SetTextAttributes(GXgraphData data, int colourIndex, const char* face, double points, int style) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // A NaN size fails this range test. A null or empty face keeps the face already set.
  if (!(points > 0.0 && points < 1000.0)) return GXGRAPH_STATUS_BAD_VALUE;
  chart->text.colour = colourIndex;
  if (face != nullptr && *face != '\0') chart->text.face = face;
  chart->text.points = points;
  chart->text.style = style;
  return STATUS_OK;
}

// ---- Series

GXgraphItem GXgraph_Line(GXgraphData data, GXgraphBlock block, int flagB, int flagA) {
  Item* item = SeriesItem(data, block, ItemType::Line, false);
  if (item == nullptr) return 0;
  item->flagA = flagA;
  item->flagB = flagB;
  return item->id;
}

GXgraphItem GXgraph_Bars(GXgraphData data, GXgraphBlock block, double width, int edges, int barStyle,
                         std::uint32_t fillRgb, int hatch, int secondColour) {
  // The width is checked before the item is made, so a refused width leaves the scene unchanged.
  if (!(width > 0.0 && width <= 10.0)) return 0;
  Item* item = SeriesItem(data, block, ItemType::Bars, false);
  if (item == nullptr) return 0;
  item->width = width;
  item->edges = edges;
  item->barStyle = barStyle;
  item->fill = fillRgb;
  item->hatch = hatch;
  item->second = secondColour;
  return item->id;
}

GXgraphItem GXgraph_Markers(GXgraphData data, GXgraphBlock block, int marker, int colourIndex, int size, int hollow,
                            int joined) {
  Item* item = SeriesItem(data, block, ItemType::Markers, false);
  if (item == nullptr) return 0;
  item->marker = marker;
  item->markerColour = colourIndex;
  item->markerSize = size;
  item->hollow = hollow;
  item->joined = joined;
  return item->id;
}

GXgraphItem GXgraph_LineMarkers(GXgraphData data, GXgraphBlock block, int marker, int colourIndex, int size,
                                int hollow) {
  Item* item = SeriesItem(data, block, ItemType::LineMarkers, false);
  if (item == nullptr) return 0;
  item->marker = marker;
  item->markerColour = colourIndex;
  item->markerSize = size;
  item->hollow = hollow;
  return item->id;
}

GXgraphItem GXgraph_MultiBars(GXgraphData data, GXgraphBlock block, double width, int edges, int barStyle, int mode,
                              const std::uint32_t* fillRgb, const int* hatches, const int* secondColours) {
  // The mode must lie between the grouped and stacked codes, inclusive.
  if (!(width > 0.0 && width <= 10.0) || mode < GXGRAPH_MULTI_GROUPED || mode > GXGRAPH_MULTI_STACKED) return 0;
  Item* item = SeriesItem(data, block, ItemType::MultiBars, true);
  if (item == nullptr) return 0;
  const int n = item->data.series;
  // Each per-series array must hold one entry for every series in the block. If any array is null,
  // the item just pushed is removed again, which leaves the scene as it was and frees its id for
  // the next item. ChartOfData cannot be null here, because SeriesItem found the chart.
  if (!CopyArray(item->fills, fillRgb, n) || !CopyArray(item->hatches, hatches, n) ||
      !CopyArray(item->seconds, secondColours, n)) {
    ChartOfData(data)->items.pop_back();
    return 0;
  }
  item->width = width;
  item->edges = edges;
  item->barStyle = barStyle;
  item->mode = mode;
  return item->id;
}

GXgraphItem GXgraph_StackedLines(GXgraphData data, GXgraphBlock block, int flagB, const int* penStyles,
                                 const int* weights, const int* colourIndices) {
  Item* item = SeriesItem(data, block, ItemType::StackedLines, true);
  if (item == nullptr) return 0;
  const int n = item->data.series;
  if (!CopyArray(item->pens, penStyles, n) || !CopyArray(item->weights, weights, n) ||
      !CopyArray(item->colours, colourIndices, n)) {
    // As in GXgraph_MultiBars, a null style array removes the item just made.
    ChartOfData(data)->items.pop_back();
    return 0;
  }
  item->flagB = flagB;
  return item->id;
}

GXgraphItem GXgraph_Pie(GXgraphData data, const double* values, const std::uint8_t* missing, int count, int kind,
                        double startDegrees, int ccw, double size, double cx, double cy, const std::uint32_t* fillRgb,
                        const int* secondColours, const int* hatches, const double* explode) {
  Chart* chart = ChartOfData(data);
  // Unlike series items, a pie takes its values directly instead of from a block, and each
  // per-slice array must hold count entries.
  if (chart == nullptr || values == nullptr || count < 1 || fillRgb == nullptr || secondColours == nullptr ||
      hatches == nullptr || explode == nullptr || (kind != GXGRAPH_PIE_2D && kind != GXGRAPH_PIE_3D) ||
      !(size > 0.0 && size <= 4.0) || !Finite(startDegrees) || !Finite(cx) || !Finite(cy)) {
    return 0;
  }
  Item* item = NewItem(chart, ItemType::Pie);
  if (item == nullptr) return 0;
  item->data.points = count;
  item->data.series = 1;
  // x is filled with zeros only to keep it the same length as y.
  item->data.x.assign(static_cast<std::size_t>(count), 0.0);
  item->data.y.assign(values, values + count);
  // Unlike in a block, the caller's missing array is kept even when all its flags are clear.
  if (missing != nullptr) item->data.missing.assign(missing, missing + count);
  for (int i = 0; i < count; ++i) {
    if (!Finite(values[i])) {
      if (item->data.missing.empty()) item->data.missing.assign(static_cast<std::size_t>(count), 0);
      item->data.missing[static_cast<std::size_t>(i)] = 1;
    }
  }
  item->fills.assign(fillRgb, fillRgb + count);
  item->seconds.assign(secondColours, secondColours + count);
  item->hatches.assign(hatches, hatches + count);
  item->explode.assign(explode, explode + count);
  // Explode values outside 0..1 are clamped, and non-finite ones become 0: 1.5 becomes 1 and -0.2
  // becomes 0.
  for (double& e : item->explode) e = Finite(e) ? std::clamp(e, 0.0, 1.0) : 0.0;
  item->pieKind = kind;
  item->start = startDegrees;
  item->ccw = ccw;
  item->size = size;
  item->cx = cx;
  item->cy = cy;
  return item->id;
}

// ---- Axes and texts

namespace {

GXgraphItem MakeAxis(GXgraphData data, bool vertical, double step, int option, int place) {
  Chart* chart = ChartOfData(data);
  // The test !(step > 0.0) refuses zero, negatives and NaN, and Finite then refuses infinity.
  if (chart == nullptr || !(step > 0.0) || !Finite(step)) return 0;
  // The range is taken from the data window at the moment of this call, so a later
  // GXgraph_SetDataWindow does not move an axis already made.
  const double lo = vertical ? chart->ymin : chart->xmin;
  const double hi = vertical ? chart->ymax : chart->xmax;
  // A tick per step; more ticks than a chart can show is a caller's mistake.
  if ((hi - lo) / step > 100000.0) return 0;
  // A vertical axis must go on the left or right edge, and a horizontal one on the top or bottom.
  // Any other pairing is refused.
  if (vertical ? (place != GXGRAPH_EDGE_LEFT && place != GXGRAPH_EDGE_RIGHT)
               : (place != GXGRAPH_EDGE_TOP && place != GXGRAPH_EDGE_BOTTOM)) {
    return 0;
  }
  Item* item = NewItem(chart, ItemType::Axis);
  if (item == nullptr) return 0;
  item->vertical = vertical;
  item->step = step;
  item->option = option;
  item->place = place;
  item->lo = lo;
  item->hi = hi;
  return item->id;
}

// A new item that belongs to the chart's last axis of the code (its numbers, texts or title);
// null when the chart has no such axis or no room for the item.
Item* NewAxisPart(Chart* chart, ItemType type, int axisCode) {
  // A part attaches to the newest axis of its direction and records that axis's id, not a pointer
  // to it.
  const Item* axis = LastAxis(chart, axisCode);
  if (axis == nullptr) return nullptr;
  const GXgraphItem axisId = axis->id;  // the new item may move the chart's items
  Item* item = NewItem(chart, type);
  if (item == nullptr) return nullptr;
  item->axisCode = axisCode;
  item->axis = axisId;
  return item;
}

}  // namespace

GXgraphItem GXgraph_VerticalAxis(GXgraphData data, double step, int option, int place) {
  return MakeAxis(data, true, step, option, place);
}

GXgraphItem GXgraph_HorizontalAxis(GXgraphData data, double step, int option, int place) {
  return MakeAxis(data, false, step, option, place);
}

GXgraphItem GXgraph_AxisNumbers(GXgraphData data, int axisCode, int decimals) {
  Chart* chart = ChartOfData(data);
  // Decimals must lie in 0..15.
  if (chart == nullptr || decimals < 0 || decimals > 15) return 0;
  Item* item = NewAxisPart(chart, ItemType::AxisNumbers, axisCode);
  if (item == nullptr) return 0;
  item->decimals = decimals;
  // Measuring comes after the fields are set, because the text boxes depend on them.
  Measure(chart, *item);
  return item->id;
}

GXgraphItem GXgraph_AxisTexts(GXgraphData data, int axisCode, const char* labels, int count, int entrySize) {
  Chart* chart = ChartOfData(data);
  // A count of 0 is accepted and gives the axis no label texts.
  if (chart == nullptr || labels == nullptr || count < 0 || entrySize < 1) return 0;
  Item* item = NewAxisPart(chart, ItemType::AxisTexts, axisCode);
  if (item == nullptr) return 0;
  item->labels = Texts(labels, count, entrySize);
  Measure(chart, *item);
  return item->id;
}

GXgraphItem GXgraph_AxisTitle(GXgraphData data, int axisCode, const char* text) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr || text == nullptr) return 0;
  Item* item = NewAxisPart(chart, ItemType::AxisTitle, axisCode);
  if (item == nullptr) return 0;
  item->str = text;
  Measure(chart, *item);
  return item->id;
}

GXgraphItem GXgraph_AddText(GXgraphData data, double x, double y, int align, int flags, const char* text) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr || text == nullptr || !Finite(x) || !Finite(y)) return 0;
  Item* item = NewItem(chart, ItemType::Text);
  if (item == nullptr) return 0;
  item->x = x;
  item->y = y;
  item->align = align;
  item->flags = flags;
  item->str = text;
  Measure(chart, *item);
  return item->id;
}

Status GXgraph_SetItemText(GXgraphData data, GXgraphItem id, const char* text) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  Item* item = chart->Find(id);
  if (item == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // Only free texts and axis titles carry a string that can be replaced, and the new text is
  // measured again at once.
  if (text == nullptr || (item->type != ItemType::Text && item->type != ItemType::AxisTitle)) {
    return GXGRAPH_STATUS_BAD_VALUE;
  }
  item->str = text;
  Measure(chart, *item);
  return STATUS_OK;
}

GXgraphItem GXgraph_Legend(GXgraphData data, double left, double top, double gap, int colourIndex, int frame, int rows,
                           const char* texts, int count, GXgraphItem of, int entrySize) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr || texts == nullptr || count < 1 || entrySize < 1 || !Finite(left) || !Finite(top) ||
      !(gap >= 0.0 && gap <= 10.0)) {
    return 0;
  }
  // An of value of 0 ties the legend to no item. Otherwise it must name one of the seven series
  // kinds in this scene.
  if (of != 0) {
    const Item* series = chart->Find(of);
    if (series == nullptr ||
        (series->type != ItemType::MultiBars && series->type != ItemType::StackedLines &&
         series->type != ItemType::Pie && series->type != ItemType::Bars && series->type != ItemType::Line &&
         series->type != ItemType::Markers && series->type != ItemType::LineMarkers)) {
      return 0;
    }
  }
  Item* item = NewItem(chart, ItemType::Legend);
  if (item == nullptr) return 0;
  item->x = left;
  item->y = top;
  item->gap = gap;
  item->frameColour = colourIndex;
  item->frame = frame;
  item->rows = rows;
  item->labels = Texts(texts, count, entrySize);
  item->of = of;
  Measure(chart, *item);
  return item->id;
}

Status GXgraph_GetLegendRect(GXgraphData data, GXgraphItem legend, double* left, double* top, double* right,
                             double* bottom) {
  Chart* chart = ChartOfData(data);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  const Item* item = chart->Find(legend);
  if (item == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  if (item->type != ItemType::Legend) return GXGRAPH_STATUS_BAD_VALUE;
  // The box is read from the item, and each null output pointer is skipped.
  if (left != nullptr) *left = item->legend[0];
  if (top != nullptr) *top = item->legend[1];
  if (right != nullptr) *right = item->legend[2];
  if (bottom != nullptr) *bottom = item->legend[3];
  return STATUS_OK;
}

// ---- Questions

Status GXgraph_SetMousePosition(GXgraphChart handle, int x, int y) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return GXGRAPH_STATUS_BAD_HANDLE;
  // The position is only stored here; GXgraph_HitTest reads it later.
  chart->mouseX = x;
  chart->mouseY = y;
  return STATUS_OK;
}

GXgraphItem GXgraph_HitTest(GXgraphChart handle, int* category, int* series) {
  Chart* chart = ChartOf(handle);
  // The outputs are set to -1 before the handle is checked, so a caller sees -1 even when the call
  // fails.
  if (category != nullptr) *category = -1;
  if (series != nullptr) *series = -1;
  if (chart == nullptr) return 0;
  return HitTest(*chart, chart->mouseX, chart->mouseY, category, series);
}

GXgraphItem GXgraph_HitTestAt(GXgraphChart handle, int x, int y, int* category, int* series) {
  Chart* chart = ChartOf(handle);
  if (category != nullptr) *category = -1;
  if (series != nullptr) *series = -1;
  if (chart == nullptr) return 0;
  return HitTest(*chart, x, y, category, series);
}

// Returns 0 for an unknown chart or item id. Free texts and axis titles share one kind, and so do
// an axis's numbers and texts.
int GXgraph_ItemKind(GXgraphChart handle, GXgraphItem id) {
  Chart* chart = ChartOf(handle);
  const Item* item = chart != nullptr ? chart->Find(id) : nullptr;
  if (item == nullptr) return 0;
  switch (item->type) {
    case ItemType::Line:
    case ItemType::Markers:
    case ItemType::LineMarkers:
    case ItemType::StackedLines: return GXGRAPH_KIND_LINES;
    case ItemType::Bars:
    case ItemType::MultiBars: return GXGRAPH_KIND_BARS;
    case ItemType::Pie: return GXGRAPH_KIND_SLICES;
    case ItemType::Legend: return GXGRAPH_KIND_LEGEND;
    case ItemType::Axis: return GXGRAPH_KIND_AXIS;
    case ItemType::AxisNumbers:
    case ItemType::AxisTexts: return GXGRAPH_KIND_AXIS_LABELS;
    case ItemType::AxisTitle:
    case ItemType::Text: return GXGRAPH_KIND_TITLE;
  }
  return 0;
}

// Checks only the handle; the item is not used.
Status GXgraph_DefaultAction(GXgraphChart handle, GXgraphItem /*item*/) {
  return ChartOf(handle) != nullptr ? STATUS_OK : GXGRAPH_STATUS_BAD_HANDLE;
}

std::string GXgraph_DescribeScene(GXgraphChart handle) {
  Chart* chart = ChartOf(handle);
  return chart != nullptr ? Describe(*chart) : std::string();
}

// ---- Palette, print, copy

namespace {

constexpr std::uint32_t kPalette[GXGRAPH_PALETTE_SIZE] = {
    GCanvas_Rgb(0, 0, 0),       GCanvas_Rgb(0, 0, 128),     GCanvas_Rgb(0, 128, 0),     GCanvas_Rgb(0, 128, 128),
    GCanvas_Rgb(128, 0, 0),     GCanvas_Rgb(128, 0, 128),   GCanvas_Rgb(128, 128, 0),   GCanvas_Rgb(192, 192, 192),
    GCanvas_Rgb(128, 128, 128), GCanvas_Rgb(0, 0, 255),     GCanvas_Rgb(0, 255, 0),     GCanvas_Rgb(0, 255, 255),
    GCanvas_Rgb(255, 0, 0),     GCanvas_Rgb(255, 0, 255),   GCanvas_Rgb(255, 255, 0),   GCanvas_Rgb(255, 255, 255),
    GCanvas_Rgb(192, 220, 192), GCanvas_Rgb(166, 202, 240), GCanvas_Rgb(255, 251, 240), GCanvas_Rgb(160, 160, 164),
};

}  // namespace

std::uint32_t GXgraph_PaletteRgb(int index) {
  // An index outside the table gives 0 instead of reading past its end.
  if (index < 0 || index >= GXGRAPH_PALETTE_SIZE) return 0;
  return kPalette[index];
}

int GXgraph_PaletteIndex(std::uint32_t rgb) {
  // Picks the entry with the smallest squared distance over red, green and blue. A bestDistance of
  // -1 ensures the first entry is always taken, and since only a strictly smaller distance
  // replaces the best, ties keep the lower index. An exact palette colour has distance 0.
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < GXGRAPH_PALETTE_SIZE; ++i) {
    const long dr = static_cast<long>(GCanvas_Red(rgb)) - GCanvas_Red(kPalette[i]);
    const long dg = static_cast<long>(GCanvas_Green(rgb)) - GCanvas_Green(kPalette[i]);
    const long db = static_cast<long>(GCanvas_Blue(rgb)) - GCanvas_Blue(kPalette[i]);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

// A drawing of the chart that stays valid after the chart is gone (draws nothing then).
GXgraphDraw DrawingOf(GXgraphChart handle) {
  // The drawing holds the handle, not a pointer, and looks the chart up on every call. It
  // therefore uses the chart's size and scene at the time it is drawn, and draws nothing once the
  // chart is destroyed.
  return [handle](GCanvas& canvas) {
    Chart* chart = ChartOf(handle);
    if (chart != nullptr) Render(*chart, canvas, GCanvasRect{0, 0, chart->width, chart->height}, false);
  };
}

}  // namespace

Status GXgraph_Print(GXgraphChart handle) {
  Chart* chart = ChartOf(handle);
  // The status tells apart a stopped library and a merely unknown handle.
  if (chart == nullptr) return Lib().started ? GXGRAPH_STATUS_BAD_HANDLE : GXGRAPH_STATUS_NOT_STARTED;
  if (!Lib().platform.print) return GXGRAPH_STATUS_NO_HOOK;
  // The hook is copied to a local before the call, so the call does not depend on the library's
  // stored hook staying in place.
  const auto print = Lib().platform.print;
  return print(chart->name, chart->width, chart->height, DrawingOf(handle));
}

Status GXgraph_Copy(GXgraphChart handle) {
  Chart* chart = ChartOf(handle);
  if (chart == nullptr) return Lib().started ? GXGRAPH_STATUS_BAD_HANDLE : GXGRAPH_STATUS_NOT_STARTED;
  if (!Lib().platform.copy) return GXGRAPH_STATUS_NO_HOOK;
  const auto copy = Lib().platform.copy;
  // The copy hook answers true or false, which is turned into a status here.
  return copy(chart->width, chart->height, DrawingOf(handle)) ? STATUS_OK : STATUS_FAILURE;
}
