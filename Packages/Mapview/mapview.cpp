// The map view and its window.
#include "Mapview/mapview.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <wx/aui/tabmdi.h>
#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/docview.h>
#include <wx/graphics.h>
#include <wx/radiobut.h>

#include "Canvas/reccanvas.h"
#include "Dialog/dialog.h"
#include "Gpctrl/gpctrl.h"
#include "Help/help.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/cmdtable.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/logview.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewkind.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Popdlg/askprn.h"
#include "Popdlg/popdlg.h"
#include "Shellutil/qxutils.h"
#include "Wx/wxcanvas.h"
#include "Wx/wxprint.h"
#include "Wx/wxtext.h"

namespace {

// Created on the first call to GMapView_RegisterTemplate and handed back on every later call, so
// all map views share one template; nothing here deletes it.
wxDocTemplate* g_mapTemplate = nullptr;

// Only Shift and Control are passed to the map engine; Alt and the state of the mouse buttons are
// left out.
std::uint32_t MouseFlags(const wxMouseEvent& e) {
  return (e.ShiftDown() ? QXMAP_MK_SHIFT : 0u) | (e.ControlDown() ? QXMAP_MK_CONTROL : 0u);
}

// Logs a failing status where the caller cannot return it, as in event handlers, destructors and
// paint callbacks; STATUS_CANCELLED counts as normal and is not logged.
void Report(Status st) {
  if (st != STATUS_OK && st != STATUS_CANCELLED) GLOG_TRACE(st);
}

// The viewer OpenMap installs through GMarvix_SetUnmatchedViewer. It shows the file in a log view
// dialog and disables the dialog's window 2145 when it exists. If the caption text cannot be
// formatted, the dialog keeps its own caption. Closing the dialog with Cancel is reported as
// STATUS_OK, so the matching that asked for the list goes on.
Status ShowUnmatchedList(const std::string& path) {
  GLogViewDialog dialog(GMarvix_MainFrame());
  GLOG_CHECK(dialog.SetPath(path));
  std::string caption;
  if (GLangm_FormatText(GMAP_TEXT_UNMATCHED_TITLE, &caption) == STATUS_OK) dialog.SetCaption(caption);
  if (wxWindow* edit = dialog.FindWindow(2145)) edit->Enable(false);
  const Status st = dialog.Run();
  return st == STATUS_CANCELLED ? STATUS_OK : st;
}

}  // namespace

// --- The window -------------------------------------------------------------------------------------

GMapWindow::GMapWindow(wxWindow* parent, CMapView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      view_(view) {
  // The paint background style goes with the buffered DC in OnPaint: wx erases nothing itself, and
  // each paint fills the whole client area, which avoids flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &GMapWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &GMapWindow::OnSize, this);
  // These five mouse events are the only ones that reach the engine; right up, the wheel and
  // leaving the window are not bound.
  for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN})
    Bind(type, &GMapWindow::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &GMapWindow::OnCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, &GMapWindow::OnKey, this);
}

// OnClose has usually detached the map already through SetMap(nullptr); this covers a window
// destroyed while a map is still attached.
GMapWindow::~GMapWindow() {
  if (map_ != nullptr) Report(GQxmap_DestroyMapWindow(&map_));
}

// Any previous engine window is destroyed through the engine before the new one takes its place.
// The new map gets the current client rectangle, is marked visible and flagged for relayout so the
// first paint lays it out. A null map only detaches, and the next paint clears the window to
// white.
void GMapWindow::SetMap(std::unique_ptr<QxmapWindow> map) {
  if (map_ != nullptr) Report(GQxmap_DestroyMapWindow(&map_));
  map_ = std::move(map);
  if (map_ != nullptr) {
    const wxSize size = GetClientSize();
    map_->client = QxmapRect{0, 0, size.x, size.y};
    map_->visible = true;
    map_->data->relayout = true;
    // Engine notices go to the view while view_ is set; OnClose clears view_ before it detaches
    // the map, so a notice raised during teardown is dropped. The lambda captures this, and the
    // map is owned by this window, so the callback cannot outlive it.
    map_->notify = [this](const QxmapNotice& n) {
      if (view_ != nullptr) view_->OnMapNotice(n);
    };
  }
  Refresh(false);
}

// Turns the engine's invalidated flag into a wx repaint. Callers run it after each action that may
// have changed the map. Both flags are cleared here, and Refresh(false) repaints without erasing
// the background.
void GMapWindow::Sync() {
  if (map_ == nullptr || !map_->invalidated) return;
  map_->invalidated = false;
  map_->erase = false;
  Refresh(false);
}

// feedback_ is reset because the repaint covers the inverted drag rectangle drawn earlier with a
// client DC; if it stayed set, the next mouse event would invert pixels that no longer hold the
// rectangle. The client rectangle is set again on each paint in case the size changed, and
// invalidated is cleared so Sync does not queue a second refresh for what is being drawn now.
void GMapWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  feedback_ = false;
  GWxCanvas canvas(dc);
  if (map_ == nullptr) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    return;
  }
  const wxSize size = GetClientSize();
  map_->client = QxmapRect{0, 0, size.x, size.y};
  map_->invalidated = false;
  Report(GQxmap_PaintMap(map_.get(), canvas));
  // An empty map asks the legend to be placed again once there is something to show.
}

// Renders the map off screen at the window's client size. The result is an empty wxImage when
// there is no map or when the window has no area, for example 0 x 200.
wxImage GMapWindow::Picture() {
  const wxSize size = GetClientSize();
  if (map_ == nullptr || size.x <= 0 || size.y <= 0) return wxImage();
  map_->client = QxmapRect{0, 0, size.x, size.y};
  return GWxCanvas_RenderImage(size, [this](GCanvas& canvas) { Report(GQxmap_PaintMap(map_.get(), canvas)); });
}

// The new size goes to the engine, and the colour flag and relayout are raised so the next paint
// rebuilds the layout. Skip lets the default size handling run as well.
void GMapWindow::OnSize(wxSizeEvent& event) {
  if (map_ != nullptr) {
    const wxSize size = GetClientSize();
    map_->client = QxmapRect{0, 0, size.x, size.y};
    map_->data->flags |= QXMAP_FLAG_COLOURS;
    map_->data->relayout = true;
  }
  Refresh(false);
  event.Skip();
}

// Draws the rectangle with wxINVERT, so drawing it twice restores the pixels; OnMouse erases the
// old band this way before it draws the new one. Anti-aliasing is turned off because blended edges
// would not invert back exactly. Width and height are at least 1, so a band of zero size still
// draws one pixel.
void GMapWindow::InvertFeedback(const QxmapRect& r) {
  wxClientDC dc(this);
  if (!dc.IsOk()) return;
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
  dc.SetLogicalFunction(wxINVERT);
  dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
  dc.SetLogicalFunction(wxCOPY);
}

// Each event goes through the same order: erase the old feedback, pass the event to the engine,
// draw the engine's new feedback, set the cursor, and Sync. Focus is taken only on button events,
// not on motion, so that keys then reach OnKey.
void GMapWindow::OnMouse(wxMouseEvent& event) {
  if (map_ == nullptr) return;
  if (event.GetEventType() != wxEVT_MOTION) SetFocus();
  const QxmapPoint p{event.GetX(), event.GetY()};
  const std::uint32_t flags = MouseFlags(event);
  // The drag's rectangle is drawn inverted: erased before the mouse moves it, drawn after.
  if (feedback_) {
    InvertFeedback(feedbackRect_);
    feedback_ = false;
  }
  Status st = STATUS_OK;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    st = GQxmap_LeftDown(map_.get(), p, flags, type == wxEVT_LEFT_DCLICK);
    // Once a left press starts a drag, the mouse is captured so the moves and the release still
    // arrive when the pointer leaves the window.
    if (map_ != nullptr && map_->drag.kind != QxmapDrag::Kind::None && !HasCapture()) CaptureMouse();
  } else if (type == wxEVT_MOTION) {
    // Motion without a drag is ignored, so the engine sees no hovering.
    if (map_->drag.kind != QxmapDrag::Kind::None) st = GQxmap_MouseMove(map_.get(), p, flags);
  } else if (type == wxEVT_LEFT_UP) {
    // Capture is released on every left release, whether or not a drag was running, before the
    // engine handles the release.
    if (HasCapture()) ReleaseMouse();
    st = GQxmap_LeftUp(map_.get(), p, flags);
  } else if (type == wxEVT_RIGHT_DOWN) {
    st = GQxmap_RightDown(map_.get(), p, flags);
  }
  Report(st);
  if (map_ == nullptr) return;
  QxmapRect r;
  // The rectangle is remembered so the next mouse event, or a lost capture, can invert it away
  // again.
  if (GQxmap_DragFeedback(map_.get(), &r)) {
    InvertFeedback(r);
    feedback_ = true;
    feedbackRect_ = r;
  }
  // During a band drag the cursor is a magnifier until a rectangle shows, then a cross. Other drag
  // kinds show the sizing cursor, and with no drag the default cursor returns.
  if (map_->drag.kind == QxmapDrag::Kind::Band)
    SetCursor(wxCursor(feedback_ ? wxCURSOR_CROSS : wxCURSOR_MAGNIFIER));
  else if (map_->drag.kind != QxmapDrag::Kind::None)
    SetCursor(wxCursor(wxCURSOR_SIZING));
  else
    SetCursor(wxNullCursor);
  Sync();
}

// When capture is taken away in the middle of a drag, the band is erased and the engine's drag is
// cancelled, so no half-finished drag stays behind; the window is not refreshed here.
void GMapWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (map_ == nullptr) return;
  if (feedback_) InvertFeedback(feedbackRect_);
  feedback_ = false;
  GQxmap_CancelDrag(map_.get());
}

// Shift+Enter queues menu command 31311 to the main frame, so it runs after this handler returns,
// not inside it. Ctrl+Insert and Ctrl+C copy through RunCommand, as the menu copy does. All other
// keys are skipped and go to the normal handling.
void GMapWindow::OnKey(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  if (code == WXK_RETURN && event.ShiftDown()) {
    if (GMainFrame* frame = GMarvix_MainFrame()) wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, 31311));
    return;
  }
  if (event.ControlDown() && (code == WXK_INSERT || code == 'C')) {
    if (view_ != nullptr) (void)view_->RunCommand([this] { return view_->OnCopy(); });
    return;
  }
  event.Skip();
}

// --- The view ------------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CMapView, GMarvixView);

// command binds a menu id to a member function and runs it through RunCommand; the resulting
// status is dropped at this point. update binds a predicate that decides whether the id is
// enabled. Id 31328 is always disabled while a map view is active.
CMapView::CMapView() {
  auto command = [this](int id, Status (CMapView::*work)()) {
    Bind(wxEVT_MENU, [this, work](wxCommandEvent&) { (void)RunCommand([this, work] { return (this->*work)(); }); }, id);
  };
  command(31109, &CMapView::OnPrint);
  command(31201, &CMapView::OnCopy);
  command(GCMD_MAP_OPTIONS, &CMapView::OnOptions);
  command(GCMD_MAP_ZOOM_IN, &CMapView::OnZoomIn);
  command(GCMD_MAP_ZOOM_OUT, &CMapView::OnZoomOut);
  command(GCMD_MAP_WHOLE, &CMapView::OnWholeMap);
  command(GCMD_MAP_SAVE_LABELS, &CMapView::OnSaveLabels);
  command(GCMD_MAP_RELOAD, &CMapView::OnReload);
  auto update = [this](int id, std::function<bool()> enabled) {
    Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& event) { event.Enable(enabled()); }, id);
  };
  auto hasMap = [this] { return window_ != nullptr && window_->Map() != nullptr; };
  // Printing is disabled while a print job of this view is running, and while the map has no areas
  // loaded.
  update(31109, [this, hasMap] { return hasMap() && window_->Map()->areas != nullptr && !printing_; });
  update(31201, [this, hasMap] { return hasMap() && window_->Map()->areas != nullptr; });
  update(GCMD_MAP_OPTIONS, hasMap);
  update(GCMD_MAP_ZOOM_IN, [this] { return CanShowSelectedMap(); });
  update(GCMD_MAP_ZOOM_OUT, [this] { return CanShowParentMap(); });
  update(GCMD_MAP_WHOLE, [this, hasMap] { return hasMap() && window_->Map()->areas != nullptr; });
  update(GCMD_MAP_SAVE_LABELS, [this, hasMap] {
    bool readOnly = true, can = false;
    // readOnly starts as true, so a failed query leaves the command disabled; it is enabled only
    // when the engine says labels can be saved and the file is not read-only.
    return hasMap() && GQxmap_CanSaveLabelPositions(window_->Map(), &readOnly, &can) == STATUS_OK && !readOnly && can;
  });
  update(GCMD_MAP_RELOAD, hasMap);
  update(31328, [] { return false; });
}

CMapView::~CMapView() = default;

wxWindow* CMapView::ViewWindow() const { return window_; }

// Commands 31107 and the table window's commands are always disabled. Item list commands are
// allowed only when they change visibility and the model's current dimension is the slot's own.
// Example: the slot shows dimension 2 and the current dimension is 2, so the command is enabled;
// if the current dimension is 0, or there is none, it is disabled. Any failed query also disables.
bool CMapView::DisablesCommand(int commandId) const {
  if (commandId == 31107 || GMarvix_IsTableWindowCommand(commandId)) return true;
  if (!GMarvix_IsItemListCommand(commandId)) return false;
  // The map shows which items of its own dimension are shown and selected; the other item
  // commands, and any on another dimension, change only the table behind it.
  if (!GMarvix_IsItemVisibilityCommand(commandId)) return true;
  const MapSlot* slot = GMarvix_MapSlot(State(), slot_);
  GViewModel* vm = ViewModel() != nullptr ? ViewModel()->Model() : nullptr;
  std::int32_t d = -1;
  bool has = false;
  if (slot == nullptr || vm == nullptr || vm->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK) return true;
  return !has || d != slot->dimension;
}

// Text 10601, or an empty name when the text cannot be read.
std::string CMapView::KindName() const {
  std::string name;
  return GLangm_GetText(TextId{10601}, &name) == STATUS_OK ? name : std::string();
}

// Only the empty window is made here. The map is attached later, by OnInitialUpdate through
// OpenMap.
bool CMapView::OnCreate(wxDocument* doc, long flags) {
  if (!GMarvixView::OnCreate(doc, flags)) return false;
  window_ = new GMapWindow(GetFrame(), this);
  GetFrame()->Show(true);
  return true;
}

// Null when the document has no model or the model cannot give its view state; every caller must
// check.
ViewState* CMapView::State() const {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  ViewState* vs = nullptr;
  if (vm == nullptr || vm->GetViewState(&vs) != STATUS_OK) return nullptr;
  return vs;
}

// Closing is refused while printing. The slot is freed so another map view can take it. view_ is
// cleared before the map is detached, so the engine's notices stop reaching this view while it is
// being torn down.
bool CMapView::OnClose(bool deleteWindow) {
  if (printing_) return false;
  if (ViewState* vs = State(); vs != nullptr && slot_ >= 0) GMarvix_FreeMapSlot(vs, slot_);
  slot_ = -1;
  if (window_ != nullptr) {
    window_->view_ = nullptr;
    window_->SetMap(nullptr);
  }
  window_ = nullptr;
  return GMarvix_ReleaseViewFrame(this, deleteWindow);
}

Status CMapView::QueryClose(bool* mayClose) {
  *mayClose = !printing_;
  return STATUS_OK;
}

// activating_ blocks re-entry while the frame closes or the base class activates views. A view
// whose initial update failed (closeWhenActive_) closes its frame on its first activation. Each
// activation raises the label-texts flag of the map data.
void CMapView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  if (activating_) return;
  activating_ = true;
  if (activate && closeWhenActive_) {
    activating_ = false;
    if (GetFrame() != nullptr) GetFrame()->Close();
    return;
  }
  if (activate && window_ != nullptr && window_->Map() != nullptr && window_->Map()->data != nullptr)
    window_->Map()->data->flags |= QXMAP_FLAG_LABEL_TEXTS;
  GMarvixView::OnActivateView(activate, activeView, deactiveView);
  activating_ = false;
}

// The steps must run in this order: the view state, then the empty-dimension check, then a slot.
// The host must be set before OpenMap, because OpenMap works on slot_. When no slot is granted, a
// message is shown and STATUS_OK is returned: the view stays open with an empty window and is not
// marked to close. Only a failing state or OpenMap sets closeWhenActive_.
Status CMapView::OnInitialUpdate() {
  ViewState* vs = State();
  if (vs == nullptr) {
    closeWhenActive_ = true;
    return GLOG_TRACE(STATUS_FAILURE);
  }
  if (GMarvix_HasEmptyDimension(vs)) {
    (void)GMarvix_ShowMessageById(GMarvix_MainFrame(), GMAP_TEXT_NO_MAP, 1);
    return STATUS_OK;
  }
  std::int32_t slot = GMAP_SLOT_NO_MAP;
  GLOG_CHECK(GMarvix_AllocMapSlot(vs, &slot));
  if (slot < 0) {
    const TextId text = slot == GMAP_SLOT_ALL_USED ? GMAP_TEXT_EIGHT_MAPS
                        : slot == GMAP_SLOT_NO_FILE ? GMAP_TEXT_NO_MAP_FILE
                                                    : GMAP_TEXT_NO_MAP;
    (void)GMarvix_ShowMessageById(GMarvix_MainFrame(), text, 1);
    return STATUS_OK;
  }
  slot_ = slot;
  // Recording the host lets GMarvix_FindMapSlotOfHost find this slot from the window.
  GMarvix_MapSlot(vs, slot)->host = window_;
  const Status st = OpenMap();
  if (st != STATUS_OK) {
    closeWhenActive_ = true;
    return GLOG_TRACE(st);
  }
  Report(GMarvix_RefreshDimensionCombo(window_));
  Report(AutoTileIfNotMaximized());
  return STATUS_OK;
}

// The path and the map dimension come from the model and the table. The options start from the new
// map's own settings, and the section of the ini file is read over them. Each class colour fills
// both the colour and the brush, with hatch 0. The items are matched next. The slot learns the map
// before ownership moves to the window; a moved unique_ptr keeps the object's address, so
// slot->map stays valid.
Status CMapView::OpenMap() {
  ViewState* vs = State();
  MapSlot* slot = GMarvix_MapSlot(vs, slot_);
  if (slot == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GViewModel* vm = model_->Model();
  const std::int32_t g = slot->dimension;
  std::string path;
  GLOG_CHECK(vm->GetMapFilePath(g, &path));
  std::int32_t field = 0;
  GLOG_CHECK(vm->GetMapField(g, &field));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  std::int32_t mapDimension = 0;
  GLOG_CHECK(GMarvix_MapDimension(table, g, &mapDimension));
  wxBusyCursor wait;
  std::unique_ptr<QxmapWindow> map;
  GLOG_CHECK(GQxmap_CreateMapWindow(mapDimension, path, nullptr, &map));
  GMapOptions options = GMarvix_MapOptionsOf(map.get());
  ReadMapOptions(&options);
  QxmapWindowData& data = *map->data;
  data.options = options.options;
  data.footnoteFlag = options.footnote;
  for (std::size_t k = 0; k < 3; ++k) {
    data.classColours[k] = options.colours[k];
    data.classBrushes[k] = QxmapBrush{options.colours[k], 0};
  }
  GMarvix_SetUnmatchedViewer(ShowUnmatchedList);
  GLOG_CHECK(MatchItemsToMapAreas(map.get(), vm, g, slot->showUnmatched));
  // The unmatched list is offered at most once per slot: this matching may list them, later
  // matchings on the slot do not.
  slot->showUnmatched = false;
  bool readOnly = true;
  GLOG_CHECK(vm->IsReadOnly(&readOnly));
  // The engine gets 1 as the argument when the model is read-only or the view state is not
  // editing, and 0 otherwise.
  GLOG_CHECK(GQxmap_Command(map.get(), 1700, readOnly || vs->editing == 0 ? 1 : 0, 0));
  slot->map = map.get();
  // -1 makes the next update load the area names again.
  slot->labelField = -1;
  vs->mapWindows[static_cast<std::size_t>(slot_)] = window_;
  window_->SetMap(std::move(map));
  GLOG_CHECK(GMarvix_UpdateMapWindows(vs, slot_, true));
  window_->Sync();
  return STATUS_OK;
}

// A context notice activates the frame and builds a menu of command and text pairs: options
// always, zoom out and zoom in only when allowed, the whole map, a separator (0, 0), then copy and
// print. Any other notice counts as a click that the table view follows; a double click sets
// drill. The current dimension is changed only when the click names one and it differs from the
// current one, or when there is no current one.
void CMapView::OnMapNotice(const QxmapNotice& notice) {
  ViewState* vs = State();
  if (vs == nullptr || window_ == nullptr || window_->Map() == nullptr) return;
  if (notice.message == QXMAP_MSG_CONTEXT) {
    if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(GetFrame())) frame->Activate();
    std::vector<GContextEntry> entries = {{GCMD_MAP_OPTIONS, 249}};
    if (CanShowParentMap()) entries.push_back({GCMD_MAP_ZOOM_OUT, 250});
    if (CanShowSelectedMap()) entries.push_back({GCMD_MAP_ZOOM_IN, 251});
    entries.push_back({GCMD_MAP_WHOLE, 252});
    entries.push_back({0, 0});
    entries.push_back({31201, 243});
    entries.push_back({31109, 244});
    Report(GMarvix_TrackContextMenu(window_, entries, notice.point.x, notice.point.y));
    return;
  }
  // Clicks: the table view follows.
  wxWindow* table = model_ != nullptr ? model_->GetViewWindow() : nullptr;
  std::int32_t dimension = -1;
  Status st = GMarvix_MapClick(table, vs, window_->Map(), notice.lParam, notice.message == QXMAP_MSG_DOUBLE_CLICK,
                               &dimension);
  GViewModel* vm = model_->Model();
  std::int32_t current = -1;
  bool has = false;
  if (st == STATUS_OK && dimension >= 0 && vm->GetCurrentDimensionIfAny(&current, &has) == STATUS_OK &&
      (!has || current != dimension)) {
    st = GMarvix_SetCurrentDimension(window_, vm, dimension);
  }
  Report(st);
  if (table != nullptr) table->Refresh(false);
  Report(GMarvix_RefreshView(window_, GREFRESH_ALL));
  window_->Sync();
}

// True only when the selected area is not the map shown and has a map of its own; a failed query
// gives false.
bool GMarvix_CanShowSelectedMap(QxmapWindow* map) {
  if (map == nullptr || map->areas == nullptr) return false;
  std::int32_t selected = QXMAP_NO_KEY, shown = QXMAP_NO_KEY;
  if (GQxmap_GetSelectedArea(map, &selected) != STATUS_OK || GQxmap_GetCurrentMap(map, true, &shown) != STATUS_OK)
    return false;
  if (selected == shown) return false;
  bool has = false;
  return GQxmap_EntryHasMap(map, selected, &has) == STATUS_OK && has;
}

// Four conditions must all hold: the selected area's parent has a map, the shown map is contained
// in another, the slot exists, and the shown map's item is visible in the slot's dimension. A
// hidden item gives the negative complement of its place, which fails the last test; an item
// missing from the order gives the order's length, which passes. Example: three visible items
// before it give 3, so the command is allowed.
bool GMarvix_CanShowParentMap(QxmapWindow* map, const ViewState* vs, std::int32_t slotIndex) {
  if (map == nullptr || map->areas == nullptr) return false;
  std::int32_t selected = QXMAP_NO_KEY, shown = QXMAP_NO_KEY;
  if (GQxmap_GetSelectedArea(map, &selected) != STATUS_OK || GQxmap_GetCurrentMap(map, true, &shown) != STATUS_OK)
    return false;
  bool has = false;
  if (GQxmap_ParentHasMap(map, selected, &has) != STATUS_OK || !has) return false;
  // The top map is contained in no other: there is nothing to zoom out to.
  bool contained = false;
  if (GQxmap_ParentHasMap(map, shown, &contained) != STATUS_OK || !contained) return false;
  const MapSlot* slot = GMarvix_MapSlot(const_cast<ViewState*>(vs), slotIndex);
  if (slot == nullptr) return false;
  return GMarvix_MapVisiblePosition(vs, slot->dimension, shown) >= 0;
}

bool CMapView::CanShowSelectedMap() const { return window_ != nullptr && GMarvix_CanShowSelectedMap(window_->Map()); }

bool CMapView::CanShowParentMap() const {
  return window_ != nullptr && GMarvix_CanShowParentMap(window_->Map(), State(), slot_);
}

// Builds a double click notice with the selected area in the low 16 bits and the shown map in the
// high 16 bits. Example: selected 12 and shown 3 give 0x0003000C, which the click handling treats
// as a drill into area 12.
Status CMapView::OnZoomIn() {
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t selected = QXMAP_NO_KEY, shown = QXMAP_NO_KEY;
  GLOG_CHECK(GQxmap_GetSelectedArea(map, &selected));
  GLOG_CHECK(GQxmap_GetCurrentMap(map, true, &shown));
  OnMapNotice(QxmapNotice{QXMAP_MSG_DOUBLE_CLICK, 0, (static_cast<std::uint32_t>(selected) & 0xFFFFu) |
                                                        ((static_cast<std::uint32_t>(shown) & 0xFFFFu) << 16), {}});
  return STATUS_OK;
}

// Both halves hold the shown map's key, for example 3 gives 0x00030003, which GMarvix_MapClick
// treats as a drill out to the map containing it.
Status CMapView::OnZoomOut() {
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t shown = QXMAP_NO_KEY;
  GLOG_CHECK(GQxmap_GetCurrentMap(map, true, &shown));
  const std::uint32_t key = static_cast<std::uint32_t>(shown) & 0xFFFFu;
  OnMapNotice(QxmapNotice{QXMAP_MSG_DOUBLE_CLICK, 0, key | (key << 16), {}});
  return STATUS_OK;
}

// Refused when the table view has no window. Engine command 1300 is run, then the map is
// invalidated and Sync repaints it.
Status CMapView::OnWholeMap() {
  if (model_ == nullptr || model_->GetViewWindow() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GQxmap_Command(map, 1300, 0, 0));
  GLOG_CHECK(GQxmap_Invalidate(map));
  window_->Sync();
  return STATUS_OK;
}

Status CMapView::OnSaveLabels() {
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GQxmap_SaveLabelPositions(map));
  return STATUS_OK;
}

// The engine's map is cleared, and the update for this slot fills it again from the view.
Status CMapView::OnReload() {
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GQxmap_ClearMap(map));
  GLOG_CHECK(GMarvix_UpdateMapWindows(State(), slot_, true));
  window_->Sync();
  return STATUS_OK;
}

// After a change the update runs with -1 as the slot instead of slot_, and this window is
// refreshed.
Status CMapView::OnOptions() {
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool changed = false;
  GLOG_CHECK(GMarvix_EditMapOptions(window_, map, &changed));
  if (changed) {
    GLOG_CHECK(GMarvix_UpdateMapWindows(State(), -1, true));
    window_->Refresh(false);
  }
  return STATUS_OK;
}

// An empty dimension copies nothing and still returns STATUS_OK. The clipboard picture has the
// window's client size.
Status CMapView::OnCopy() {
  ViewState* vs = State();
  if (vs == nullptr || GMarvix_HasEmptyDimension(vs)) return STATUS_OK;
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  wxBusyCursor wait;
  const wxSize size = window_->GetClientSize();
  if (!GWxCanvas_CopyToClipboard(size, [map](GCanvas& canvas) { Report(GQxmap_PaintMap(map, canvas)); }))
    return GLOG_TRACE(STATUS_FAILURE);
  window_->Refresh(false);
  return STATUS_OK;
}

// printing_ blocks closing and the print command until the end. The document counts as started
// only once StartDoc succeeds; after that, any failure aborts the document instead of ending it.
// EndPage runs whenever the page step was reached, but its status counts only if nothing failed
// before it. The job window is ended only if Begin succeeded. The window is enabled again on every
// path, and a cancel is returned without logging.
Status CMapView::OnPrint() {
  QxmapWindow* map = window_ != nullptr ? window_->Map() : nullptr;
  if (map == nullptr || map->areas == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GPrintRequest request;
  request.selectionAvailable = false;
  request.pageNumbersAllowed = false;
  request.collate = true;
  request.copies = 1;
  GPrintChoice choice;
  const Status chosen = GPopdlg_AskPrinter(request, HelpContextId{6}, &choice);
  if (chosen == STATUS_CANCELLED) return chosen;
  GLOG_CHECK(chosen);
  std::unique_ptr<GPrintJobDevice> device;
  GLOG_CHECK(GPopdlg_MakeDevice(choice, false, &device));
  printing_ = true;
  wxBusyCursor wait;
  window_->Enable(false);
  PtrWgdi dcPtr;
  Status st = device->GetDC(dcPtr);
  if (st == STATUS_OK) st = device->StartDoc(QXMAP_DOCUMENT_NAME);
  bool started = st == STATUS_OK;
  if (st == STATUS_OK) st = device->StartPage();
  // The job's window shows the progress and offers Cancel while the page is drawn.
  GJobStatus& job = GMarvix_App().JobStatus();
  bool jobBegun = false;
  if (st == STATUS_OK) {
    st = job.Begin(true);
    jobBegun = st == STATUS_OK;
    // The step report of kind 0 names a count: the page is "step 1 of 1".
    if (st == STATUS_OK) st = job.ReportCount(0, 1, 1);
  }
  // The tick forwards the engine's progress calls to the job, which can report a cancel; the job
  // belongs to the application, so the captured reference stays valid.
  const QxmapTick tick = [&job](std::int32_t every) { return job.Tick(every); };
  if (st == STATUS_OK) {
    try {
      auto* wgdi = dynamic_cast<GWxWgdiDC*>(dcPtr.Pointee());
      wxDC* dc = wgdi != nullptr ? wgdi->Device() : nullptr;
      auto* pdf = dynamic_cast<GWxPdfDevice*>(device.get());
      if (dc == nullptr || pdf == nullptr) st = GLOG_TRACE(STATUS_FAILURE);
      if (st == STATUS_OK) {
        // The map's page is the room inside the margin a chart keeps too.
        const GWxPageRoom room = GWx_PageRoom(pdf->Paper(), GWX_PICTURE_MARGIN_HMM);
        // The device's origin moves by whole points, rounded inwards; the room loses that point.
        constexpr double kUnitsPerPoint = 2540.0 / 72.0;
        // kUnitsPerPoint is 2540 / 72, about 35.28 room units. Example: room.x = 1000 gives 28.35,
        // so the origin moves 29 points.
        dc->SetDeviceOrigin(static_cast<wxCoord>(std::ceil(room.x / kUnitsPerPoint)),
                            static_cast<wxCoord>(std::ceil(room.y / kUnitsPerPoint)));
        {
          GWxCanvas canvas(*dc);
          // Example: a room width of 19000 units gives 19000 - 35.28 = 18964.7, which is truncated
          // to 18964.
          const GCanvasSize size{static_cast<std::int32_t>(room.width - kUnitsPerPoint),
                                 static_cast<std::int32_t>(room.height - kUnitsPerPoint)};
          st = GQxmap_PrintJob(map, canvas, size, tick);
        }
        dc->SetDeviceOrigin(0, 0);
      }
    }
    GLOG_CATCH_ALL
    const Status ended = device->EndPage();
    if (st == STATUS_OK) st = ended;
  }
  if (st == STATUS_OK && started) st = device->EndDoc();
  else if (started) Report(device->AbortDoc());
  if (jobBegun) {
    const Status ended = job.End();
    if (st == STATUS_OK) st = ended;
  }
  window_->Enable(true);
  printing_ = false;
  window_->Refresh(false);
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

// --- Opening ----------------------------------------------------------------------------------------

wxDocTemplate* GMapView_RegisterTemplate(wxDocManager* manager) {
  // The template is invisible, so wx does not offer it in the file dialogs; a view is made for it
  // only through GMapView_Open.
  if (g_mapTemplate == nullptr && manager != nullptr) {
    g_mapTemplate = new wxDocTemplate(manager, "Map", "*.qxt", "", "qxt", "GMarvixDoc", "CMapView",
                                      CLASSINFO(GMarvixDoc), CLASSINFO(CMapView), wxTEMPLATE_INVISIBLE);
  }
  return g_mapTemplate;
}

// The document must be a Marvix document whose model has a map, and its view state needs at least
// one free map block (a null pointer).
bool GMapView_CanOpen(wxDocument* doc) {
  auto* marvixDoc = dynamic_cast<GMarvixDoc*>(doc);
  if (marvixDoc == nullptr || marvixDoc->ViewModel() == nullptr || marvixDoc->ViewModel()->Model() == nullptr)
    return false;
  GViewModel* vm = marvixDoc->ViewModel()->Model();
  bool has = false;
  if (vm->HasMap(&has) != STATUS_OK || !has) return false;
  ViewState* vs = nullptr;
  if (vm->GetViewState(&vs) != STATUS_OK || vs == nullptr) return false;
  return std::any_of(vs->mapBlocks.begin(), vs->mapBlocks.end(), [](void* p) { return p == nullptr; });
}

// *out is cleared first, so every failure leaves it null. A failing initial update is returned
// without another trace. On success the frame is activated, then the view.
Status GMapView_Open(wxDocument* doc, CMapView** out) {
  *out = nullptr;
  auto* marvixDoc = dynamic_cast<GMarvixDoc*>(doc);
  if (marvixDoc == nullptr || marvixDoc->ViewModel() == nullptr || marvixDoc->ViewModel()->Model() == nullptr)
    return GLOG_TRACE(STATUS_FAILURE);
  bool has = false;
  GLOG_CHECK(marvixDoc->ViewModel()->Model()->HasMap(&has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  auto* view = GMarvix_CreateView<CMapView>(GMapView_RegisterTemplate(GMarvix_App().DocManager()), doc);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (const Status st = GMarvix_InitialUpdateOrClose(view); st != STATUS_OK) return st;
  if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) frame->Activate();
  view->Activate(true);
  *out = view;
  return STATUS_OK;
}

CMapView* GMapView_FindActive() { return GMarvix_FindActiveView<CMapView>(); }

// --- The test channel's view of a map ---------------------------------------------------------------

std::string GMapView_Dump(CMapView* view, const std::string& what) {
  // Writes one line per field for the test channel. With "shapes", each area line also carries its
  // shape.
  std::ostringstream out;
  if (view == nullptr) return "error no map view";
  GMapWindow* window = view->Window();
  QxmapWindow* map = window != nullptr ? window->Map() : nullptr;
  out << "slot: " << view->Slot() << "\n";
  if (map == nullptr) {
    out << "map: none\n";
    return out.str();
  }
  const QxmapWindowData& d = *map->data;
  const wxSize size = window->GetClientSize();
  out << "client: " << size.x << "x" << size.y << "\n";
  out << "map: " << d.currentMapKey << "\nselected: " << d.selectedKey << "\n";
  out << "options: " << d.options << "\nmode: " << GQxmap_PaintMode(d) << "\nfootnote: " << d.footnoteFlag << "\n";
  out << "extent: " << d.extent.left << " " << d.extent.top << " " << d.extent.right << " " << d.extent.bottom << "\n";
  out << "maprect: " << d.mapRect.left << " " << d.mapRect.top << " " << d.mapRect.right << " " << d.mapRect.bottom
      << "\n";
  out << "breaks: " << d.lowBreak << " " << d.mean << " " << d.highBreak << "\n";
  char colours[64];
  // Each class colour is printed as six hexadecimal digits.
  std::snprintf(colours, sizeof colours, "%06X %06X %06X", d.classColours[0], d.classColours[1], d.classColours[2]);
  out << "colours: " << colours << "\n";
  for (const std::string& line : map->title.lines) out << "title: " << GWx_Cp1252ToUtf8(line) << "\n";
  std::vector<std::string> rows;
  if (GQxmap_LegendRows(map, &rows) == STATUS_OK)
    for (const std::string& r : rows) out << "legend: " << r << "\n";
  out << "legendbox: " << (map->legendShown ? 1 : 0) << " " << map->legend.left << " " << map->legend.top << " "
      << map->legend.right << " " << map->legend.bottom << "\n";
  if (map->areas == nullptr) return out.str();
  for (const QxmapArea& a : map->areas->areas) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "%06X", a.colour);
    // strnlen bounds the name by the array's size, so a name that fills the whole array prints
    // without reading past it.
    out << "area " << a.key << " kind=" << a.kind << " name=" << GWx_Cp1252ToUtf8(std::string(a.name, strnlen(a.name, sizeof a.name)))
        << " has=" << int{a.hasValue} << " visible=" << int{a.itemVisible} << " missing=" << int{a.missing}
        << " value=" << a.value << " class=" << GQxmap_ClassOf(d, a.missing != 0 ? 0.0 : a.value)
        << " colour=" << colour << " hatch=" << a.brush.hatch << " inextent=" << int{a.inExtent};
    if (!a.label.lines.empty() && a.labelHidden == 0) {
      const QxmapRect r = GQxmap_LabelRect(a.label);
      out << " label=" << r.left << "," << r.top << "," << r.right << "," << r.bottom
          << " covered=" << (a.label.covered ? 1 : 0);
    }
    if (what == "shapes") {
      out << " shape=";
      // The shape is printed from its third entry on; the first two entries are left out.
      for (std::size_t i = 2; i < a.shape.size(); ++i) out << (i > 2 ? "," : "") << a.shape[i];
    }
    // The label's lines last, as they may hold blanks.
    if (!a.label.lines.empty() && a.labelHidden == 0) {
      out << " text=";
      for (std::size_t i = 0; i < a.label.lines.size(); ++i) out << (i > 0 ? "|" : "") << GWx_Cp1252ToUtf8(a.label.lines[i]);
    }
    out << "\n";
  }
  return out.str();
}

// --- Options dialog --------------------------------------------------------------------------------

namespace {

// The dialog's controls: radio buttons 1171 to 1175 choose paint modes 1 to 5, check boxes 1176 to
// 1183 switch option bits, 1184 is the footnote, combo boxes 1250 to 1252 hold the three class
// colours, and button 1253 saves and accepts. A control that is not found is skipped.
class GMapOptionsDialog : public GDialog {
 public:
  GMapOptionsDialog(wxWindow* owner, const GMapOptions& current) : GDialog(GMAP_OPTIONS_DIALOG, owner), edit_(current) {}
  const GMapOptionsEdit& Edit() const { return edit_; }
  bool Save() const { return save_; }

 protected:
  Status InitStep(bool*) override {
    const GMapOptions& o = edit_.Current();
    for (int m = 1; m <= 5; ++m) {
      auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(1170 + m));
      if (radio == nullptr) continue;
      // A radio button is set when the mode bits equal its number. Example: mode 3 sets 1173 only.
      radio->SetValue((o.options & QXMAP_OPT_PAINT_MODE) == m);
      // Each change also calls Enable, so the label class boxes follow the current label bits.
      radio->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) { edit_.SetPaintMode(m); Enable(); });
    }
    const std::pair<int, std::uint16_t> boxes[] = {{1176, QXMAP_OPT_LABEL_NAME}, {1177, QXMAP_OPT_LABEL_VALUE},
                                                   {1178, 0x0100}, {1179, 0x0200}, {1180, 0x0400}, {1181, 0x0800},
                                                   {1182, QXMAP_OPT_LINKED}, {1183, QXMAP_OPT_CITIES}};
    for (const auto& [id, bit] : boxes) {
      auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id));
      if (box == nullptr) continue;
      box->SetValue((o.options & bit) != 0);
      box->Bind(wxEVT_CHECKBOX, [this, bit](wxCommandEvent&) { edit_.Toggle(bit); Enable(); });
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(1184))) {
      box->SetValue(o.footnote != 0);
      box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { edit_.ToggleFootnote(); });
    }
    const auto& table = GMarvix_ColourTable();
    for (int k = 0; k < 3; ++k) {
      auto* list = dynamic_cast<wxBitmapComboBox*>(FindWindow(1250 + k));
      if (list == nullptr) continue;
      list->Clear();
      for (const GColourEntry& e : table) {
        wxBitmap swatch(16, 16);
        {
          wxMemoryDC dc(swatch);
          dc.SetBackground(*wxWHITE_BRUSH);
          dc.Clear();
          dc.SetPen(*wxBLACK_PEN);
          dc.SetBrush(wxBrush(wxColour(GCanvas_Red(e.colour), GCanvas_Green(e.colour), GCanvas_Blue(e.colour))));
          dc.DrawRectangle(2, 2, 12, 12);
        }
        list->Append(e.name, swatch);
      }
      // The selected entry is the first one that shows the colour, or entry 0 when none does.
      list->SetSelection(GMarvix_ColourEntryOf(o.colours[static_cast<std::size_t>(k)]));
      list->Bind(wxEVT_COMBOBOX, [this, k, list](wxCommandEvent&) { edit_.SetColour(k, list->GetSelection()); });
    }
    if (wxWindow* save = FindWindow(1253))
      save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Saving is accepting with save_ set; the dialog then closes through the normal OK path.
        save_ = true;
        HandleOk();
      });
    Enable();
    return STATUS_OK;
  }
  // Every change is already stored in edit_, so OK only closes the dialog.
  Status OkStep(bool* close) override {
    *close = true;
    return STATUS_OK;
  }

 private:
  // Boxes 1178 to 1181 are enabled only while names or values are shown as labels.
  void Enable() {
    for (int id = 1178; id <= 1181; ++id)
      if (wxWindow* w = FindWindow(id)) w->Enable(edit_.LabelClassesEnabled());
  }
  GMapOptionsEdit edit_;
  bool save_ = false;
};

}  // namespace

// The dialog's help context is pushed for the whole dialog and popped on every outcome; a failing
// pop is only logged. Cancel returns STATUS_OK with changed false. Accepting applies the edited
// options, and writes them as defaults when Save was pressed.
Status GMarvix_EditMapOptions(wxWindow* owner, QxmapWindow* map, bool* changed) {
  *changed = false;
  if (map == nullptr || map->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GHelp_PushContext(HelpContextId{GMAP_OPTIONS_DIALOG}));
  GMapOptionsDialog dialog(owner, GMarvix_MapOptionsOf(map));
  const Status st = dialog.Run();
  const Status popped = GHelp_PopContext();
  if (popped != STATUS_OK) GLOG_TRACE(popped);
  if (st == STATUS_CANCELLED) return STATUS_OK;  // Cancel leaves the map as it was, footnote too
  GLOG_CHECK(st);
  GLOG_CHECK(GMarvix_ApplyMapOptions(map, dialog.Edit().Current(), dialog.Save(), changed));
  return STATUS_OK;
}
