// The map view: a window of an open table that shows its geographic dimension as a thematic map.
// It takes a map slot of the view state at its first update, owns the map library's window (one
// canvas that draws areas, labels, title and legend), forwards the map's clicks to the table view,
// and offers the map commands: options, drilling into a region's map and back, the whole map,
// reloading, saving moved labels, printing and copying.
//
// CMapView is the wx view; GMapWindow its child window. The map's slots, its values and the
// linking of items to map entries are the plain functions of Mapview/map.h; the table view keeps
// its maps in step through Marvix/viewlinks.h.
//
// Life: OnCreate makes the window; the initial update takes a free map slot (a table without a
// map, or with eight maps open, shows its message and gets none) and opens the map; a map that
// cannot be opened closes its window when it is next activated. OnClose gives the slot back; a
// map that is printing does not close.
#pragma once

#include <memory>
#include <string>

#include <wx/window.h>

#include "Kview/kview.h"
#include "Mapview/map.h"
#include "Marvix/marvixview.h"
#include "Qxmap/qxmap.h"

class CMapView;
class wxDocManager;
class wxDocTemplate;
class wxDocument;

inline constexpr int GMAP_TEMPLATE = 3571;
inline constexpr int GCMD_MAP_WINDOW = 31316;
inline constexpr int GCMD_MAP_OPTIONS = 31317;
inline constexpr int GCMD_MAP_ZOOM_IN = 31318;
inline constexpr int GCMD_MAP_ZOOM_OUT = 31319;
inline constexpr int GCMD_MAP_WHOLE = 31320;
inline constexpr int GCMD_MAP_SAVE_LABELS = 31329;
inline constexpr int GCMD_MAP_RELOAD = 31330;
inline constexpr int GMAP_OPTIONS_DIALOG = 3021;

// The map view's window: hosts the map library's window and draws it.
class GMapWindow : public wxWindow, public GKviewWindow {
 public:
  GMapWindow(wxWindow* parent, CMapView* view);
  ~GMapWindow() override;
  CMapView* View() const { return view_; }
  QxmapWindow* Map() const { return map_.get(); }
  // Takes the map library's window (null drops it).
  void SetMap(std::unique_ptr<QxmapWindow> map);
  // Repaints when the library asks for it.
  void Sync();
  // The map drawn into a picture of the window's size (tests, copy).
  wxImage Picture();

 private:
  friend class CMapView;
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnKey(wxKeyEvent& event);
  void InvertFeedback(const QxmapRect& rect);
  CMapView* view_;
  std::unique_ptr<QxmapWindow> map_;
  bool feedback_ = false;
  QxmapRect feedbackRect_;
};

class CMapView : public GMarvixView {
 public:
  int ViewKind() const override { return GVIEW_MAP; }
  CMapView();
  ~CMapView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  wxWindow* ViewWindow() const override;
  GMapWindow* Window() const { return window_; }
  [[nodiscard]] Status QueryClose(bool* mayClose) override;
  std::string KindName() const override;
  // The commands on the table's items belong to the table and dimension windows, and some to the
  // table window alone; save view saves the table's view, not the map. The decimals stay: the
  // areas' labels show them.
  bool DisablesCommand(int commandId) const override;

  // Takes a slot and opens the map; a refusal (no map, eight maps, no map file) shows its message
  // and leaves the view empty.
  [[nodiscard]] Status OnInitialUpdate();
  [[nodiscard]] Status OpenMap();
  // A notice of the map library's window (clicks, context menu).
  void OnMapNotice(const QxmapNotice& notice);
  std::int32_t Slot() const { return slot_; }
  bool Printing() const { return printing_; }

  [[nodiscard]] Status OnOptions();
  [[nodiscard]] Status OnZoomIn();
  [[nodiscard]] Status OnZoomOut();
  [[nodiscard]] Status OnWholeMap();
  [[nodiscard]] Status OnSaveLabels();
  [[nodiscard]] Status OnReload();
  [[nodiscard]] Status OnPrint();
  [[nodiscard]] Status OnCopy();
  bool CanShowSelectedMap() const;
  bool CanShowParentMap() const;
  ViewState* State() const;

 private:
  GMapWindow* window_ = nullptr;
  std::int32_t slot_ = -1;
  bool closeWhenActive_ = false;
  bool printing_ = false;
  bool activating_ = false;
  wxDECLARE_DYNAMIC_CLASS(CMapView);
};

wxDocTemplate* GMapView_RegisterTemplate(wxDocManager* manager);
// Command 31316: a new map view on the document of the active view.
[[nodiscard]] Status GMapView_Open(wxDocument* doc, CMapView** out);
// Whether command 31316 can run: the table has a map and a slot is free.
bool GMapView_CanOpen(wxDocument* doc);
// The map view in front, or null (the test channel).
CMapView* GMapView_FindActive();
// The state of a map view for the test channel: slot, map, extent, selection, areas with their
// keys, values, classes, colours and shapes, the legend's rows, labels and the title.
std::string GMapView_Dump(CMapView* view, const std::string& what);
// Whether the map can show the selected area's own map (it has one and is not the one shown), and
// whether it can go up to the parent's map (the parent has one and the shown map's key is a visible
// item of the slot's dimension): the enabling tests of zoom in and zoom out.
bool GMarvix_CanShowSelectedMap(QxmapWindow* map);
bool GMarvix_CanShowParentMap(QxmapWindow* map, const ViewState* vs, std::int32_t slotIndex);
// The options dialog (3021) over a map; changed when OK or save applied something.
[[nodiscard]] Status GMarvix_EditMapOptions(wxWindow* owner, QxmapWindow* map, bool* changed);
