// The chart library's inside: the charts, their scenes and data blocks, shared by the operations
// (xgraph.cpp) and the drawing and hit tests (xgdraw.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Canvas/canvas.h"
#include "Xgraph/xgraph.h"

namespace xgraph {

struct TextAttr {
  int colour = 0;
  std::string face = "Arial";
  double points = 10.0;
  int style = 0;
};

struct LineAttr {
  int pen = 0;
  int weight = 0;
  int colour = 0;
};

struct BlockData {
  GXgraphChart chart = 0;
  int points = 0;
  int series = 1;
  std::vector<double> x;  // points
  std::vector<double> y;  // points x series, category-major
  std::vector<std::uint8_t> missing;  // as y; empty: none missing
  bool Missing(std::size_t k) const { return !missing.empty() && missing[k] != 0; }
};

enum class ItemType : std::uint8_t {
  Line, Bars, Markers, LineMarkers, MultiBars, StackedLines, Pie,
  Axis, AxisNumbers, AxisTexts, AxisTitle, Text, Legend
};

// A box of the scene in chart units (the chart's device units at its size) that answers hits.
struct HitBox {
  GCanvasRect rect;
  int series = -1;
};

struct Item {
  GXgraphItem id = 0;
  ItemType type = ItemType::Text;
  LineAttr line;
  TextAttr text;
  // Series: a copy of the block.
  BlockData data;
  int flagA = 0, flagB = 0;
  double width = 0.0;
  int edges = 0, barStyle = GXGRAPH_BARS, mode = 0;
  std::uint32_t fill = 0;
  int hatch = -1, second = 0;
  std::vector<std::uint32_t> fills;
  std::vector<int> hatches, seconds, pens, weights, colours;
  int marker = 0, markerColour = 0, markerSize = 0, hollow = 0, joined = 0;
  // Pie.
  int pieKind = GXGRAPH_PIE_2D;
  double start = 0.0;
  int ccw = 1;
  double size = 0.0, cx = 0.5, cy = 0.5;
  std::vector<double> explode;
  // Axes and their labels: the data window when made.
  bool vertical = false;
  double step = 1.0;
  int option = 0, place = 0;
  double lo = 0.0, hi = 1.0;
  int axisCode = 0, decimals = 0;
  GXgraphItem axis = 0;
  std::vector<std::string> labels;
  // Texts and legend.
  std::string str;
  double x = 0.0, y = 0.0;
  int align = 0, flags = 0;
  double gap = 0.0;
  int frameColour = 0, frame = 0, rows = 0;
  GXgraphItem of = 0;
  // The legend's rectangle as fractions of the chart.
  double legend[4] = {0, 0, 0, 0};
  // Boxes of texts and legend entries in chart units, from the last layout at the chart's size.
  std::vector<HitBox> boxes;
};

struct Chart {
  GXgraphChart handle = 0;
  GXgraphData data = 0;
  std::string name;
  void* window = nullptr;
  GXgraphBuild build;
  int width = 400, height = 300;
  double ppi = 96.0;            // of the device the scene was built for
  GCanvas* device = nullptr;    // during a build
  bool boxesValid = false;
  // Scene.
  double plot[4] = {0.0, 0.0, 1.0, 1.0};
  int plotFrame = 0;
  double xmin = 0.0, ymin = 0.0, xmax = 1.0, ymax = 1.0;
  double note = 0.0;
  LineAttr line;
  TextAttr text;
  std::vector<Item> items;
  int mouseX = 0, mouseY = 0;
  Item* Find(GXgraphItem id);
};

// Where the scene lands on a canvas.
struct Frame {
  double ox = 0, oy = 0, w = 1, h = 1;   // the chart's rectangle on the canvas
  double ratio = 1.0;                    // target over the chart's size
  double buildPpi = 96.0, canvasPpi = 96.0;
  double pl = 0, pt = 0, pr = 1, pb = 1; // the plot in canvas units
  double xmin = 0, ymin = 0, xmax = 1, ymax = 1;
  double X(double x) const { return pl + (x - xmin) / (xmax - xmin) * (pr - pl); }
  double Y(double y) const { return pb - (y - ymin) / (ymax - ymin) * (pb - pt); }
  // Canvas units of a length in points as the chart shows it.
  double Units(double points) const { return points * ratio * buildPpi / 72.0; }
  // Font size to give the canvas for points as the chart shows them.
  double FontPoints(double points) const { return points * ratio * buildPpi / canvasPpi; }
};

Frame MakeFrame(const Chart& chart, const GCanvas& canvas, const GCanvasRect& target);
void Render(Chart& chart, GCanvas& canvas, const GCanvasRect& target, bool keepBoxes);
// Lays out the text boxes of one item at the chart's size on canvas (texts, labels, legend).
void LayoutBoxes(Chart& chart, Item& item, GCanvas& canvas);
GXgraphItem HitTest(Chart& chart, int x, int y, int* category, int* series);
GCanvasFont FontOf(const TextAttr& attr, const Frame& frame);
std::string Describe(Chart& chart);

}  // namespace xgraph
