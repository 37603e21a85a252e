// Placeholder bodies: every operation answers failure until the scene is written.
#include "Xgraph/xgraph.h"

Status GXgraph_Start(const GXgraphPlatform& platform) {
  (void)platform;
  return STATUS_NOT_SUPPORTED;
}

void GXgraph_Stop() {
}

bool GXgraph_IsStarted() {
  return false;
}

GXgraphChart GXgraph_CreateChart(const char* name, void* window) {
  (void)name;
  (void)window;
  return 0;
}

Status GXgraph_DestroyChart(GXgraphChart chart) {
  (void)chart;
  return STATUS_NOT_SUPPORTED;
}

GXgraphData GXgraph_RegisterDataCallback(GXgraphChart chart, GXgraphBuild build) {
  (void)chart;
  (void)build;
  return 0;
}

void* GXgraph_WindowOfChart(GXgraphChart chart) {
  (void)chart;
  return nullptr;
}

void* GXgraph_WindowOfData(GXgraphData data) {
  (void)data;
  return nullptr;
}

GXgraphData GXgraph_DataOfWindow(const void* window) {
  (void)window;
  return 0;
}

GXgraphChart GXgraph_ChartOfData(GXgraphData data) {
  (void)data;
  return 0;
}

Status GXgraph_SetChartSize(GXgraphChart chart, int width, int height) {
  (void)chart;
  (void)width;
  (void)height;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_GetChartSize(GXgraphChart chart, int* width, int* height) {
  (void)chart;
  (void)width;
  (void)height;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_BuildChart(GXgraphChart chart, GCanvas& device) {
  (void)chart;
  (void)device;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_Paint(GXgraphChart chart, GCanvas& canvas) {
  (void)chart;
  (void)canvas;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_Draw(GXgraphChart chart, GCanvas& canvas, const GCanvasRect& target) {
  (void)chart;
  (void)canvas;
  (void)target;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_BeginChart(GXgraphData data) {
  (void)data;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_SetPlotArea(GXgraphData data, double left, double top, double right, double bottom, int frame) {
  (void)data;
  (void)left;
  (void)top;
  (void)right;
  (void)bottom;
  (void)frame;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_GetPlotRect(GXgraphData data, GCanvasRect* rect) {
  (void)data;
  (void)rect;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_SetDataWindow(GXgraphData data, double xmin, double ymin, double xmax, double ymax) {
  (void)data;
  (void)xmin;
  (void)ymin;
  (void)xmax;
  (void)ymax;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_SetDataNote(GXgraphData data, double note) {
  (void)data;
  (void)note;
  return STATUS_NOT_SUPPORTED;
}

double GXgraph_GetDataNote(GXgraphData data) {
  (void)data;
  return 0.0;
}

GXgraphBlock GXgraph_MakeDataBlock(GXgraphData data, const double* x, const double* y, const std::uint8_t* missing, int count) {
  (void)data;
  (void)x;
  (void)y;
  (void)missing;
  (void)count;
  return 0;
}

GXgraphBlock GXgraph_MakeMultiDataBlock(GXgraphData data, const double* x, const double* y, const std::uint8_t* missing, int points, int series) {
  (void)data;
  (void)x;
  (void)y;
  (void)missing;
  (void)points;
  (void)series;
  return 0;
}

Status GXgraph_FreeDataBlock(GXgraphBlock block) {
  (void)block;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_SetLineAttributes(GXgraphData data, int penStyle, int weight, int colourIndex) {
  (void)data;
  (void)penStyle;
  (void)weight;
  (void)colourIndex;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_SetTextAttributes(GXgraphData data, int colourIndex, const char* face, double points, int style) {
  (void)data;
  (void)colourIndex;
  (void)face;
  (void)points;
  (void)style;
  return STATUS_NOT_SUPPORTED;
}

GXgraphItem GXgraph_Line(GXgraphData data, GXgraphBlock block, int flagB, int flagA) {
  (void)data;
  (void)block;
  (void)flagB;
  (void)flagA;
  return 0;
}

GXgraphItem GXgraph_Bars(GXgraphData data, GXgraphBlock block, double width, int edges, int barStyle, std::uint32_t fillRgb, int hatch, int secondColour) {
  (void)data;
  (void)block;
  (void)width;
  (void)edges;
  (void)barStyle;
  (void)fillRgb;
  (void)hatch;
  (void)secondColour;
  return 0;
}

GXgraphItem GXgraph_Markers(GXgraphData data, GXgraphBlock block, int marker, int colourIndex, int size, int hollow, int joined) {
  (void)data;
  (void)block;
  (void)marker;
  (void)colourIndex;
  (void)size;
  (void)hollow;
  (void)joined;
  return 0;
}

GXgraphItem GXgraph_LineMarkers(GXgraphData data, GXgraphBlock block, int marker, int colourIndex, int size, int hollow) {
  (void)data;
  (void)block;
  (void)marker;
  (void)colourIndex;
  (void)size;
  (void)hollow;
  return 0;
}

GXgraphItem GXgraph_MultiBars(GXgraphData data, GXgraphBlock block, double width, int edges, int barStyle, int mode, const std::uint32_t* fillRgb, const int* hatches, const int* secondColours) {
  (void)data;
  (void)block;
  (void)width;
  (void)edges;
  (void)barStyle;
  (void)mode;
  (void)fillRgb;
  (void)hatches;
  (void)secondColours;
  return 0;
}

GXgraphItem GXgraph_StackedLines(GXgraphData data, GXgraphBlock block, int flagB, const int* penStyles, const int* weights, const int* colourIndices) {
  (void)data;
  (void)block;
  (void)flagB;
  (void)penStyles;
  (void)weights;
  (void)colourIndices;
  return 0;
}

GXgraphItem GXgraph_Pie(GXgraphData data, const double* values, const std::uint8_t* missing, int count, int kind, double startDegrees, int ccw, double size, double cx, double cy, const std::uint32_t* fillRgb, const int* secondColours, const int* hatches, const double* explode) {
  (void)data;
  (void)values;
  (void)missing;
  (void)count;
  (void)kind;
  (void)startDegrees;
  (void)ccw;
  (void)size;
  (void)cx;
  (void)cy;
  (void)fillRgb;
  (void)secondColours;
  (void)hatches;
  (void)explode;
  return 0;
}

GXgraphItem GXgraph_VerticalAxis(GXgraphData data, double step, int option, int place) {
  (void)data;
  (void)step;
  (void)option;
  (void)place;
  return 0;
}

GXgraphItem GXgraph_HorizontalAxis(GXgraphData data, double step, int option, int place) {
  (void)data;
  (void)step;
  (void)option;
  (void)place;
  return 0;
}

GXgraphItem GXgraph_AxisNumbers(GXgraphData data, int axisCode, int decimals) {
  (void)data;
  (void)axisCode;
  (void)decimals;
  return 0;
}

GXgraphItem GXgraph_AxisTexts(GXgraphData data, int axisCode, const char* labels, int count, int entrySize) {
  (void)data;
  (void)axisCode;
  (void)labels;
  (void)count;
  (void)entrySize;
  return 0;
}

GXgraphItem GXgraph_AxisTitle(GXgraphData data, int axisCode, const char* text) {
  (void)data;
  (void)axisCode;
  (void)text;
  return 0;
}

GXgraphItem GXgraph_AddText(GXgraphData data, double x, double y, int align, int flags, const char* text) {
  (void)data;
  (void)x;
  (void)y;
  (void)align;
  (void)flags;
  (void)text;
  return 0;
}

Status GXgraph_SetItemText(GXgraphData data, GXgraphItem item, const char* text) {
  (void)data;
  (void)item;
  (void)text;
  return STATUS_NOT_SUPPORTED;
}

GXgraphItem GXgraph_Legend(GXgraphData data, double left, double top, double gap, int colourIndex, int frame, int rows, const char* texts, int count, GXgraphItem of, int entrySize) {
  (void)data;
  (void)left;
  (void)top;
  (void)gap;
  (void)colourIndex;
  (void)frame;
  (void)rows;
  (void)texts;
  (void)count;
  (void)of;
  (void)entrySize;
  return 0;
}

Status GXgraph_GetLegendRect(GXgraphData data, GXgraphItem legend, double* left, double* top, double* right, double* bottom) {
  (void)data;
  (void)legend;
  (void)left;
  (void)top;
  (void)right;
  (void)bottom;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_SetMousePosition(GXgraphChart chart, int x, int y) {
  (void)chart;
  (void)x;
  (void)y;
  return STATUS_NOT_SUPPORTED;
}

GXgraphItem GXgraph_HitTest(GXgraphChart chart, int* category, int* series) {
  (void)chart;
  (void)category;
  (void)series;
  return 0;
}

GXgraphItem GXgraph_HitTestAt(GXgraphChart chart, int x, int y, int* category, int* series) {
  (void)chart;
  (void)x;
  (void)y;
  (void)category;
  (void)series;
  return 0;
}

int GXgraph_ItemKind(GXgraphChart chart, GXgraphItem item) {
  (void)chart;
  (void)item;
  return 0;
}

Status GXgraph_DefaultAction(GXgraphChart chart, GXgraphItem item) {
  (void)chart;
  (void)item;
  return STATUS_NOT_SUPPORTED;
}

std::uint32_t GXgraph_PaletteRgb(int index) {
  (void)index;
  return 0;
}

int GXgraph_PaletteIndex(std::uint32_t rgb) {
  (void)rgb;
  return 0;
}

Status GXgraph_Print(GXgraphChart chart) {
  (void)chart;
  return STATUS_NOT_SUPPORTED;
}

Status GXgraph_Copy(GXgraphChart chart) {
  (void)chart;
  return STATUS_NOT_SUPPORTED;
}
