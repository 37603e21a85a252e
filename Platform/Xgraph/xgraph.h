// The chart library: a retained scene of numbered items per chart, built through the operations
// below and drawn through GCanvas (Platform/Canvas/canvas.h) on the screen, on paper, into the
// clipboard's pictures and into the recording canvas of the tests.
//
// How a chart comes to be
//   GXgraph_Start once; GXgraph_CreateChart gives a chart handle; GXgraph_RegisterDataCallback
//   gives the chart's data handle and the routine that builds its scene; GXgraph_SetChartSize
//   tells the chart its size in device units; GXgraph_BuildChart runs the routine, which calls
//   GXgraph_BeginChart and then the drawing operations with the data handle. GXgraph_Paint draws
//   the scene; the hit test answers the item under a point. GXgraph_DestroyChart and GXgraph_Stop
//   free everything. Everything runs on the user-interface thread.
//
// Handles and ids
//   Chart handles, data handles and data blocks are positive numbers, 0 meaning none or failure.
//   Item ids are the numbers of the scene's items, 1..32767 in the order they were made; 0 is no
//   item and the failure answer of every operation that makes an item. BeginChart starts the
//   numbering again.
//
// Positions
//   Positions and sizes in the scene are fractions of the chart (0..1 from the top left); data
//   coordinates map onto the plot area through the data window. Mouse positions and the plot
//   rectangle are in the chart's device units (GXgraph_SetChartSize). Font sizes are points.
//
// The values this library decides (the callers only store and pass them)
//   Colours: palette indices 0..19 (GXgraph_PaletteRgb): 0 black, 1 dark blue, 2 dark green,
//     3 dark cyan, 4 dark red, 5 dark magenta, 6 olive, 7 light grey, 8 dark grey, 9 blue,
//     10 green, 11 cyan, 12 red, 13 magenta, 14 yellow, 15 white, 16 pale green, 17 sky blue,
//     18 cream, 19 medium grey. Fill colours of bars and slices are given as RGB (0x00BBGGRR).
//   Pen styles 0..6: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 solid.
//   Hatches: -1 none (solid fill), 0 horizontal, 1 vertical, 2 lines falling to the right,
//     3 lines rising to the right, 4 cross, 5 diagonal cross; hatch lines in the fill colour
//     over white.
//   Line weight: points; 0 is the thinnest line the device draws.
//   Marker codes 0..9 (GXGRAPH_MARKER_*); marker size s: a marker 2 x s points wide.
//   Second colour index: the outline colour of bars and slices.
//   Flag A (lines): a dot at every point, in the line's colour.
//   Flag B (lines and stacked lines): the area between the line and the value 0 (for stacked
//     lines: the series below) filled in the line's colour.
//   Flag C (scatter): filled markers; flag D (scatter): the points joined by a line.
//   Flag E (line with markers): filled markers.
//   AxisOption: bit 1 draws grid lines across the plot at every step of that axis.
//   Alignment of free texts (GXGRAPH_ALIGN_*): 0x10 left, 0x02 centred, 0x01 right edge at x;
//     0x04 top, 0x08 bottom edge at y, neither: centred on y. 6 = centred below y; 24 = left
//     above y.
//   Item kinds (GXgraph_ItemKind): 1 a series of lines or markers, 2 bars, 20 pie slices,
//     3 legend, 10 axis, 11 axis labels, 12 titles and free texts.
//
// Missing values
//   Every data operation takes the engine's missing flags beside the values (one byte per value,
//   non-zero missing; null: all present). A missing value is drawn as a gap: no bar, no marker,
//   no slice, a break in a line; it takes no part in a stacked total.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Canvas/canvas.h"
#include "Log/status.h"

using GXgraphChart = std::int32_t;  // chart handle, 0 none
using GXgraphData = std::int32_t;   // data handle, 0 none
using GXgraphBlock = std::int32_t;  // data block, 0 none
using GXgraphItem = std::int16_t;   // scene item id, 0 none

// The statuses of this library.
inline constexpr Status GXGRAPH_STATUS_NOT_STARTED = STATUS_NOT_INITIALISED;  // 5007
inline constexpr Status GXGRAPH_STATUS_BAD_HANDLE = STATUS_FAILURE;           // 5000
inline constexpr Status GXGRAPH_STATUS_BAD_VALUE = STATUS_INDEX_RANGE;        // 5029: an area, range or count refused
inline constexpr Status GXGRAPH_STATUS_NO_HOOK = STATUS_NOT_SUPPORTED;        // 5012: print or copy with no platform hook

inline constexpr int GXGRAPH_PALETTE_SIZE = 20;

// Edges of the plot (the place argument of the axes).
inline constexpr int GXGRAPH_EDGE_RIGHT = 1;
inline constexpr int GXGRAPH_EDGE_TOP = 2;
inline constexpr int GXGRAPH_EDGE_LEFT = 3;
inline constexpr int GXGRAPH_EDGE_BOTTOM = 4;

// Axis codes of the axis labels and titles.
inline constexpr int GXGRAPH_AXIS_HORIZONTAL = 6;
inline constexpr int GXGRAPH_AXIS_VERTICAL = 8;

// Text styles (GXgraph_SetTextAttributes).
inline constexpr int GXGRAPH_TEXT_BOLD = 1;
inline constexpr int GXGRAPH_TEXT_ITALIC = 2;
inline constexpr int GXGRAPH_TEXT_UNDERLINE = 4;

// Alignment of free texts.
inline constexpr int GXGRAPH_ALIGN_RIGHT = 0x01;
inline constexpr int GXGRAPH_ALIGN_CENTRE = 0x02;
inline constexpr int GXGRAPH_ALIGN_TOP = 0x04;
inline constexpr int GXGRAPH_ALIGN_BOTTOM = 0x08;
inline constexpr int GXGRAPH_ALIGN_LEFT = 0x10;
// Free-text flag: the text is moved in so that no part of it falls outside the chart.
inline constexpr int GXGRAPH_TEXT_INSIDE = 1;

// Frame flags of the plot area and the legend.
inline constexpr int GXGRAPH_FRAME_LINE = 1;   // outlined in black
inline constexpr int GXGRAPH_FRAME_FILL = 2;   // filled white
inline constexpr int GXGRAPH_FRAME_ALL = 15;

// Bar styles (GXgraph_Bars, GXgraph_MultiBars): 6 plus these.
inline constexpr int GXGRAPH_BARS = 6;
inline constexpr int GXGRAPH_BARS_HORIZONTAL = 1;
inline constexpr int GXGRAPH_BARS_3D = 2;
// Bar edges: 0 none, 1 the front face outlined, 3 every face outlined (second colour).
inline constexpr int GXGRAPH_EDGES_FRONT = 1;
inline constexpr int GXGRAPH_EDGES_ALL = 3;
// Modes of GXgraph_MultiBars.
inline constexpr int GXGRAPH_MULTI_GROUPED = 0;  // side by side, each bar `width` wide
inline constexpr int GXGRAPH_MULTI_DEEP = 1;     // one behind the other, series i i x depth back
inline constexpr int GXGRAPH_MULTI_STACKED = 2;  // on top of each other

// Pie kinds.
inline constexpr int GXGRAPH_PIE_2D = 10;
inline constexpr int GXGRAPH_PIE_3D = 11;

inline constexpr int GXGRAPH_MARKER_NONE = 0;
inline constexpr int GXGRAPH_MARKER_X = 1;
inline constexpr int GXGRAPH_MARKER_UPTRIANGLE = 2;
inline constexpr int GXGRAPH_MARKER_DOWNTRIANGLE = 3;
inline constexpr int GXGRAPH_MARKER_BOX = 4;
inline constexpr int GXGRAPH_MARKER_PLUS = 5;
inline constexpr int GXGRAPH_MARKER_ASTERISK = 6;
inline constexpr int GXGRAPH_MARKER_DIAMOND = 7;
inline constexpr int GXGRAPH_MARKER_CIRCLE = 8;
inline constexpr int GXGRAPH_MARKER_DOT = 9;

// Item kinds.
inline constexpr int GXGRAPH_KIND_LINES = 1;
inline constexpr int GXGRAPH_KIND_BARS = 2;
inline constexpr int GXGRAPH_KIND_SLICES = 20;
inline constexpr int GXGRAPH_KIND_LEGEND = 3;
inline constexpr int GXGRAPH_KIND_AXIS = 10;
inline constexpr int GXGRAPH_KIND_AXIS_LABELS = 11;
inline constexpr int GXGRAPH_KIND_TITLE = 12;

// A drawing of the whole chart onto a canvas.
using GXgraphDraw = std::function<void(GCanvas&)>;

// What the platform lends the library: the clipboard and the printer. copy puts the picture of
// width x height device units on the clipboard (false: the clipboard could not be opened); print
// prints one page titled title with the picture fitted on it (0, 2 cancelled, or a failure).
// On wx: copy through GWxCanvas_CopyToClipboard, print through the print dialog and
// GWxCanvas_RenderPdf (Platform/Wx/wxcanvas.h), the drawing given as it is.
struct GXgraphPlatform {
  std::function<bool(int width, int height, const GXgraphDraw& draw)> copy;
  std::function<Status(const std::string& title, int width, int height, const GXgraphDraw& draw)> print;
};

// ---- Start and stop

// 0, or GXGRAPH_STATUS_BAD_VALUE when already started. The hooks may be empty (print and copy
// then answer GXGRAPH_STATUS_NO_HOOK).
Status GXgraph_Start(const GXgraphPlatform& platform = {});
// Destroys every chart; a later Start begins afresh.
void GXgraph_Stop();
bool GXgraph_IsStarted();
// Whether axis numbers group their thousands (off until set); they always take the user's decimal
// and thousands symbols.
void GXgraph_SetNumberGrouping(bool group);

// ---- Charts

// name: the chart's name (also the print job's title); window: the host window, kept for the
// lookups below and never used by the library. The chart handle, 0 when not started.
GXgraphChart GXgraph_CreateChart(const char* name, void* window);
// Frees the chart with its scene, its data handle and its data blocks. 0, or BAD_HANDLE.
Status GXgraph_DestroyChart(GXgraphChart chart);
// A new name for the chart (the title of its next print). 0, or BAD_HANDLE.
Status GXgraph_SetChartName(GXgraphChart chart, const char* name);

// The routine that builds the chart's scene: given the data handle and the device the chart will
// be drawn on (for the resolution and the text metrics); its status is BuildChart's answer.
using GXgraphBuild = std::function<Status(GXgraphData data, GCanvas& device)>;
// The data handle of the chart (one per chart; a second registration replaces the routine and
// keeps the handle); 0 for an unknown chart or an empty routine.
GXgraphData GXgraph_RegisterDataCallback(GXgraphChart chart, GXgraphBuild build);

void* GXgraph_WindowOfChart(GXgraphChart chart);
void* GXgraph_WindowOfData(GXgraphData data);
GXgraphData GXgraph_DataOfWindow(const void* window);  // the first chart of that window
GXgraphChart GXgraph_ChartOfData(GXgraphData data);

// The chart's size in device units (pixels on the screen). 0, or BAD_VALUE for a size below 1.
Status GXgraph_SetChartSize(GXgraphChart chart, int width, int height);
// 0, or BAD_HANDLE; a chart whose size was never set is 400 x 300.
Status GXgraph_GetChartSize(GXgraphChart chart, int* width, int* height);

// Runs the build routine on device: the routine's status, BAD_HANDLE for an unknown chart, or
// BAD_VALUE with no routine registered. The scene keeps what was made before a failure.
Status GXgraph_BuildChart(GXgraphChart chart, GCanvas& device);
// Draws the scene at the chart's size with its top left at (0, 0).
Status GXgraph_Paint(GXgraphChart chart, GCanvas& canvas);
// Draws the scene into target with the proportions of the chart at its size: positions follow
// target, texts and lines grow with target over the chart's size (print, pictures).
Status GXgraph_Draw(GXgraphChart chart, GCanvas& canvas, const GCanvasRect& target);

// ---- Building the scene (inside the build routine; all take the data handle)

// Empties the scene: items, attributes, plot area, data window; the data blocks stay.
Status GXgraph_BeginChart(GXgraphData data);

// The plot area as fractions of the chart, drawn with frame flags (GXGRAPH_FRAME_*). BAD_VALUE
// (nothing changed) unless 0 <= left < right <= 1 and 0 <= top < bottom <= 1.
Status GXgraph_SetPlotArea(GXgraphData data, double left, double top, double right, double bottom, int frame);
// The plot area in the chart's device units (the drawing rectangle); 0 or BAD_HANDLE.
Status GXgraph_GetPlotRect(GXgraphData data, GCanvasRect* rect);

// The data coordinates that span the plot area (x to the right, y upward). BAD_VALUE unless
// xmin < xmax, ymin < ymax and all are finite.
Status GXgraph_SetDataWindow(GXgraphData data, double xmin, double ymin, double xmax, double ymax);
// A number the caller keeps with the data (the category count, or the largest value of a
// horizontal chart); stored and read back, not drawn.
Status GXgraph_SetDataNote(GXgraphData data, double note);
double GXgraph_GetDataNote(GXgraphData data);

// Data blocks: copies of the caller's arrays, kept until freed or the chart is destroyed; at
// most 16,777,216 values a block.
// One series of count points (x[i], y[i]).
GXgraphBlock GXgraph_MakeDataBlock(GXgraphData data, const double* x, const double* y,
                                   const std::uint8_t* missing, int count);
// series series over points points: x[p] for point p; y and missing category-major, value
// p x series + s is point p of series s.
GXgraphBlock GXgraph_MakeMultiDataBlock(GXgraphData data, const double* x, const double* y,
                                        const std::uint8_t* missing, int points, int series);
Status GXgraph_FreeDataBlock(GXgraphBlock block);

// Pen style, weight and colour index of the lines and axes made next.
Status GXgraph_SetLineAttributes(GXgraphData data, int penStyle, int weight, int colourIndex);
// Colour index, face, size in points and style (GXGRAPH_TEXT_*) of the texts made next.
Status GXgraph_SetTextAttributes(GXgraphData data, int colourIndex, const char* face, double points, int style);

// Series. Each answers its item id, 0 on failure (bad block, bad value).
// A line through the points of a one-series block in the current line attributes.
GXgraphItem GXgraph_Line(GXgraphData data, GXgraphBlock block, int flagB, int flagA);
// Bars of a one-series block: each bar `width` category units wide, centred on its x (its y for
// horizontal bars), from 0 to the value.
GXgraphItem GXgraph_Bars(GXgraphData data, GXgraphBlock block, double width, int edges, int barStyle,
                         std::uint32_t fillRgb, int hatch, int secondColour);
// Markers at the points; hollow draws outlines only; joined links them by a line.
GXgraphItem GXgraph_Markers(GXgraphData data, GXgraphBlock block, int marker, int colourIndex, int size,
                            int hollow, int joined);
// A line in the current line attributes with markers at the points.
GXgraphItem GXgraph_LineMarkers(GXgraphData data, GXgraphBlock block, int marker, int colourIndex, int size,
                                int hollow);
// Bars of every series of a multi-series block (arrays of one entry per series). x of the block
// is the category position whatever the orientation.
GXgraphItem GXgraph_MultiBars(GXgraphData data, GXgraphBlock block, double width, int edges, int barStyle,
                              int mode, const std::uint32_t* fillRgb, const int* hatches, const int* secondColours);
// Lines of every series of a multi-series block, each on top of the sum of the series before it.
GXgraphItem GXgraph_StackedLines(GXgraphData data, GXgraphBlock block, int flagB, const int* penStyles,
                                 const int* weights, const int* colourIndices);
// A pie of count values (slices counter-clockwise from startDegrees when ccw, else clockwise)
// with its centre at (cx, cy) as fractions of the plot area and diameter `size` as a fraction of
// the chart's smaller side; kind GXGRAPH_PIE_2D or _3D; explode: fractions of the radius each
// slice is moved out. Negative and missing values make no slice.
GXgraphItem GXgraph_Pie(GXgraphData data, const double* values, const std::uint8_t* missing, int count, int kind,
                        double startDegrees, int ccw, double size, double cx, double cy,
                        const std::uint32_t* fillRgb, const int* secondColours, const int* hatches,
                        const double* explode);

// Axes along an edge of the plot (GXGRAPH_EDGE_*), in the current line attributes, with a tick
// at every step from the data window's minimum; option: AxisOption. Item id, 0 on failure.
GXgraphItem GXgraph_VerticalAxis(GXgraphData data, double step, int option, int place);
GXgraphItem GXgraph_HorizontalAxis(GXgraphData data, double step, int option, int place);
// Numbers at the ticks of the axis made last with that code (GXGRAPH_AXIS_*), with decimals.
GXgraphItem GXgraph_AxisNumbers(GXgraphData data, int axisCode, int decimals);
// Texts at the axis's ticks: label k at the axis minimum + (k + 1) x step. labels: count entries
// of entrySize bytes, each a zero-terminated text (42 for the program's label blocks).
GXgraphItem GXgraph_AxisTexts(GXgraphData data, int axisCode, const char* labels, int count, int entrySize = 42);
// The axis's title: below the horizontal axis's labels, turned upright left of the vertical's.
GXgraphItem GXgraph_AxisTitle(GXgraphData data, int axisCode, const char* text);

// A text at (x, y) with alignment (GXGRAPH_ALIGN_*) and flags (GXGRAPH_TEXT_INSIDE).
GXgraphItem GXgraph_AddText(GXgraphData data, double x, double y, int align, int flags, const char* text);
// A new text for an existing text item (free text, axis title). 0, BAD_HANDLE or BAD_VALUE.
Status GXgraph_SetItemText(GXgraphData data, GXgraphItem item, const char* text);

// The legend with its top left at (left, top): one entry per text (entrySize-byte entries), each
// with a swatch in the look of its series: entry i of the series (slices) of item `of`, or, when
// `of` is 0, of the i-th series item made. gap: extra space between entries in text heights;
// colourIndex: the frame's colour; frame: GXGRAPH_FRAME_*; rows: 0 one entry under the other,
// 1 entries side by side, wrapped at the chart's right edge. Texts in the current text attributes.
GXgraphItem GXgraph_Legend(GXgraphData data, double left, double top, double gap, int colourIndex, int frame,
                           int rows, const char* texts, int count, GXgraphItem of, int entrySize = 42);
// The legend's rectangle as fractions of the chart (as drawn at the chart's size, with the
// metrics of the build's device). 0, BAD_HANDLE, or BAD_VALUE when the item is no legend.
Status GXgraph_GetLegendRect(GXgraphData data, GXgraphItem legend, double* left, double* top, double* right,
                             double* bottom);

// ---- Questions about the scene

// The mouse position in the chart's device units, kept for GXgraph_HitTest.
Status GXgraph_SetMousePosition(GXgraphChart chart, int x, int y);
// The item at the kept mouse position (0 none); category: the 0-based point, bar or slice hit
// (-1 none); series: the 0-based series within the item (-1 none).
GXgraphItem GXgraph_HitTest(GXgraphChart chart, int* category, int* series);
GXgraphItem GXgraph_HitTestAt(GXgraphChart chart, int x, int y, int* category, int* series);
// The item's kind (GXGRAPH_KIND_*), 0 for an unknown item.
int GXgraph_ItemKind(GXgraphChart chart, GXgraphItem item);
// What the library does on a double click of an item it leaves to itself: nothing. 0.
Status GXgraph_DefaultAction(GXgraphChart chart, GXgraphItem item);

// The scene as laid out at the chart's size, in its device units, for tests and the test channel:
//   size <w>x<h>, plot <l>,<t> <r>,<b>, window x <xmin>..<xmax> y <ymin>..<ymax>, then per item
//   "item <id> kind <kind> <type>" followed by indented lines:
//     axis <vertical|horizontal> <lo>..<hi> step <step> at <position of the axis line>
//     bar <category> <series> <l>,<t> <r>,<b> #RRGGBB      (the front face)
//     point <category> <series> <x>,<y>
//     slice <category> <from>..<to> probe <x>,<y> #RRGGBB   (a point well inside the slice)
//     text <l>,<t> <r>,<b> "<text>"                          (texts, labels, titles)
//     legend <l>,<t> <r>,<b>, then entry <i> "<text>"
//   Empty for an unknown chart.
std::string GXgraph_DescribeScene(GXgraphChart chart);

// ---- Palette, print, copy

// The palette colour of index (0x00BBGGRR); black for an index outside 0..19.
std::uint32_t GXgraph_PaletteRgb(int index);
// The index of the nearest palette colour.
int GXgraph_PaletteIndex(std::uint32_t rgb);

// Prints the chart through the platform's print hook (one page titled with the chart's name).
Status GXgraph_Print(GXgraphChart chart);
// Puts the chart's picture at its size on the clipboard through the platform's copy hook: 0,
// NO_HOOK, BAD_HANDLE, or STATUS_FAILURE when the clipboard could not be opened.
Status GXgraph_Copy(GXgraphChart chart);
