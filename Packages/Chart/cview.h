// The chart view: one chart of a table view in a window of its own.
//
// GChartView is the wx view over the table's document (view kind 2); GChartWindow its child
// window, which paints the chart engine's scene and passes the mouse and the drag messages on.
// The chart lives in a chart slot of the table view's ViewState (Chart/chart.h): the view makes
// the record and opens the chart when it is opened (Chart/chartwnd.h), rebuilds it after a resize
// or a new setting, and gives its slot back when it closes. A chart that cannot be opened or
// rebuilt gives its slot back and closes its window with text 63.
//
// Commands: 31313 chart options, 31314 linked dimensions, 31315 exchange series and categories,
// 31109 print, 31201 copy (PNG and SVG). The mouse (hook.cpp): a click makes the clicked element's
// items current in the table view, the legend can be dragged to another side, a double click
// opens the element's dialog, the right button the popup menu, and a dimension dragged from the
// table view and dropped on the chart becomes its series or its categories.
#pragma once

#include <cstdint>
#include <string>

#include <wx/image.h>
#include <wx/window.h>

#include "Chart/chart.h"
#include "Chart/chartopt.h"
#include "Kview/kview.h"
#include "Log/status.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewlinks.h"

class GChartView;
class GDragObject;
class wxDocManager;
class wxDocTemplate;
class wxDocument;

// The document template of chart views (3569).
inline constexpr int GCHART_TEMPLATE = 3569;

// Commands.
inline constexpr int GCMD_CHART_OPEN = 31312;
inline constexpr int GCMD_CHART_OPTIONS = 31313;
inline constexpr int GCMD_CHART_LINKS = 31314;
inline constexpr int GCMD_CHART_SWAP = 31315;
inline constexpr int GCMD_CHART_PRINT = 31109;
inline constexpr int GCMD_CHART_COPY = 31201;

// Interaction modes of the table view's mode word that the chart uses.
inline constexpr std::int32_t GCHART_MODE_DIMENSION_DRAG = 2;
inline constexpr std::int32_t GCHART_MODE_LEGEND_DRAG = 14;
inline constexpr std::int32_t GCHART_MODE_LEGEND_ARMED = 15;

class GChartWindow : public wxWindow, public GKviewWindow {
 public:
  GChartWindow(wxWindow* parent, GChartView* view);
  GChartView* View() const { return view_; }

 private:
  friend class GChartView;
  GChartView* view_;
};

class GChartView : public GMarvixView {
 public:
  int ViewKind() const override { return GVIEW_CHART; }
  GChartView();
  ~GChartView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  std::string KindName() const override;
  void OnDraw(wxDC* dc) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  wxWindow* ViewWindow() const override;
  bool DisablesCommand(int commandId) const override;

  // The view model of the document; 5000 without a document.
  [[nodiscard]] Status AttachToDocument();
  // Makes the chart record in a free slot of the table view and opens the chart.
  [[nodiscard]] Status CreateChart();
  // Opens the chart of the view's slot again (after a resize, a new setting, a new language).
  [[nodiscard]] Status RebuildChart();
  // The chart is rebuilt at the next paint.
  void MarkForRebuild();

  // Commands.
  [[nodiscard]] Status OnOptions();
  [[nodiscard]] Status OnLinkedDimensions();
  [[nodiscard]] Status OnSwapAxes();
  [[nodiscard]] Status OnCopy();
  [[nodiscard]] Status OnPrint();

  // The mouse (hook.cpp).
  [[nodiscard]] Status OnLeftDown(int x, int y);
  [[nodiscard]] Status OnMouseMove(int x, int y);
  [[nodiscard]] Status OnLeftUp(int x, int y);
  [[nodiscard]] Status OnDoubleClick(int x, int y);
  [[nodiscard]] Status OnRightDown(int x, int y);
  void CancelLegendDrag();
  [[nodiscard]] Status OnDragMouseMove(GDragObject* object, int* answer);
  [[nodiscard]] Status OnDragButtonUp(GDragObject* object, int* answer);
  // Applies a dimension dropped at (x, y): the dragged dimension becomes the series or the
  // categories of the chart.
  [[nodiscard]] Status DropDimension(std::int32_t dimension, int x, int y);

  // The chart painted into a picture of the window's size.
  wxImage Picture() const;
  // What the test channel shows: the type, the plot area, the axis scale, the bars or points with
  // their colours and the legend entries.
  [[nodiscard]] Status Describe(std::string* out) const;

  ChartRecord* Record() const;
  [[nodiscard]] Status State(ViewState** out) const;
  GViewModel* Model() const;
  // The table window of the view's table view.
  wxWindow* TableWindow() const;

 private:
  friend class GChartWindow;
  void Paint(wxDC& dc);
  // Closes the view's frame later (a chart that failed).
  void CloseLater();
  [[nodiscard]] Status InvertDragRect();
  [[nodiscard]] Status SetMode(std::int32_t mode);
  [[nodiscard]] Status GetMode(std::int32_t* mode) const;
  [[nodiscard]] Status ShowElementDialog(int kind, std::int16_t item, int category, int series);

  GChartWindow* window_ = nullptr;
  bool chartAttached_ = false;
  bool viewAttached_ = false;
  bool closing_ = false;

  wxDECLARE_DYNAMIC_CLASS(GChartView);
};

// The chart view of window (the chart window or its frame), or null.
GChartView* GChartView_OfWindow(wxWindow* window);
// The template of chart views (made once at start-up, not offered in file dialogs).
wxDocTemplate* GChartView_RegisterTemplate(wxDocManager* manager);
// Command 31312 on a table view's document: chooses the dimensions, checks their counts (text 62
// over 20 series, 6870 over 8000 categories) and opens a chart view.
[[nodiscard]] Status GChartView_Open(wxDocument* doc, GChartView** out);
// The chart view that is active, or null.
GChartView* GChartView_FindActive();

// GMarvix_UpdateChartWindows: Marvix/viewlinks.h.
// GMarvix_CloseChartWindows and GMarvix_ReloadChartItems: Marvix/viewlinks.h.

// The chart dialogs (chartoptwx.cpp). result: 1 OK, 0 Cancel; the scale dialog 2 for automatic
// scaling. The font dialog answers 0 after OK and 2 after Cancel.
[[nodiscard]] Status GMarvix_ChartOptions(wxWindow* owner, GChartOptionsRecord* options, int* result);
[[nodiscard]] Status GMarvix_ElementDialog(wxWindow* owner, GChartElementDialog which, GChartElement* element,
                                           int* result);
[[nodiscard]] Status GMarvix_ScaleDialog(wxWindow* owner, ChartAxis* axis, int* result);
[[nodiscard]] Status GMarvix_ChooseChartFont(wxWindow* owner, ChartFont* font);
[[nodiscard]] Status GMarvix_LinkedDimensionsDialog(wxWindow* owner, ViewState* vs, ChartRecord* chart, int* result);

// The chart engine starts before the window classes and stops at shutdown.
[[nodiscard]] Status GMarvix_ChartLibraryStart();
void GMarvix_ChartLibraryExit();
