/*
 * Draws the builder bar's rows, works out which row a mouse position hits and turns clicks, drags,
 * double clicks and right clicks into actions on the active table's build definition. Every
 * handler first calls Compute, which borrows the definition through WithActiveDefinition, lists
 * its elements and works out the row height, first row and visible count. The bar keeps no rows
 * between events, so each paint, scroll and click rebuilds them. The first row shown and the
 * selected element are stored in the table view's builderElement and builderSourceField, so each
 * table view keeps its own position. The frame calls Follow when idle to show or hide the bar and
 * to repaint only when the row state changed.
 */
#include "Bbar/bbar.h"

#include <sstream>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>

#include "Blddef/blddef.h"
#include "Drgobj/drgwx.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"
#include "Prefs/prefs.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

// Command identifiers of the context-menu entries built in OnRightDown; the delete, recode and
// band entries are offered only for extract definitions.
constexpr int kInfoCommand = 31606, kDeleteCommand = 31607, kRecodeCommand = 31602, kBandCommand = 31603;
// Text of the warning Paint gives when a row has a kind it cannot draw.
constexpr TextId kUnknownKind{573};

// The definition of the active view's table, lent for one call.
template <class F>
Status WithActiveDefinition(GMarvixView** viewOut, F&& body) {
  *viewOut = nullptr;
  // With no main frame, no view or no definition, the body still runs, with two nulls, so callers
  // handle "nothing to show" in one place.
  GMainFrame* frame = GMarvix_MainFrame();
  if (frame == nullptr) return body(nullptr, nullptr);
  GMarvixView* view = nullptr;
  bool has = false;
  GLOG_CHECK(frame->FindActiveView(&view, &has));
  if (!has || view->ViewModel() == nullptr || view->ViewModel()->Model() == nullptr) return body(nullptr, nullptr);
  GViewModel* vm = view->ViewModel()->Model();
  bool hasDefinition = false;
  GLOG_CHECK(vm->HasBuildDefinition(&hasDefinition));
  if (!hasDefinition) return body(nullptr, nullptr);
  *viewOut = view;
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&definition));
  // The definition is released only after the body returns, so the body must not keep the pointer.
  Status st = body(vm, definition);
  const Status released = vm->ReleaseBuildDefinition(&definition);
  // A failure in the body takes precedence; a release failure is reported only when the body
  // succeeded.
  if (st == STATUS_OK) st = released;
  return st;
}

}  // namespace

// Handlers are bound for painting, each window scroll kind, the mouse buttons, motion and capture
// loss, and drags from other windows.
GBuilderBar::GBuilderBar(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxFULL_REPAINT_ON_RESIZE) {
  // Paint style, with the buffered DC in OnPaint, lets Paint draw every pixel without an erase
  // pass.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Rows are measured and drawn in the table font.
  if (GMainFrame* frame = GMarvix_MainFrame(); frame != nullptr && frame->TableFont().IsOk())
    SetFont(frame->TableFont());
  // The scroll bar starts empty; Compute sets position, thumb and range once rows exist.
  SetScrollbar(wxVERTICAL, 0, 0, 0);
  Bind(wxEVT_PAINT, &GBuilderBar::OnPaint, this);
  Bind(wxEVT_SCROLLWIN_LINEUP, &GBuilderBar::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEDOWN, &GBuilderBar::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEUP, &GBuilderBar::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEDOWN, &GBuilderBar::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBTRACK, &GBuilderBar::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &GBuilderBar::OnScroll, this);
  Bind(wxEVT_LEFT_DOWN, &GBuilderBar::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &GBuilderBar::OnLeftUp, this);
  Bind(wxEVT_MOTION, &GBuilderBar::OnMotion, this);
  Bind(wxEVT_LEFT_DCLICK, &GBuilderBar::OnDoubleClick, this);
  Bind(wxEVT_RIGHT_DOWN, &GBuilderBar::OnRightDown, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &GBuilderBar::OnCaptureLost, this);
  GDrag_AcceptDrops(this);
  Bind(GEVT_DRAG_MOUSE_MOVE, &GBuilderBar::OnDragMove, this);
  Bind(GEVT_DRAG_BUTTON_UP, &GBuilderBar::OnDragUp, this);
}

GBuilderBar::~GBuilderBar() {
  // Releases any capture OnLeftDown took, so the window is not destroyed while it holds the mouse.
  if (HasCapture()) ReleaseMouse();
}

int GBuilderBar::GetBarWidth() {
  const int width = GPrefs_GetProgramPreferences().builderBarWidth;
  // Clamps the preference to 0 to 250: 300 gives 250, and -5 gives 0.
  return width < 0 ? 0 : width > 250 ? 250 : width;
}

Status GBuilderBar::HasDefinition(bool* has) const {
  GMarvixView* view = nullptr;
  *has = false;
  return WithActiveDefinition(&view, [&](GViewModel*, GBuildDefinition* definition) -> Status {
    *has = definition != nullptr;
    return STATUS_OK;
  });
}

// Fills layout from the active definition and leaves it default, with found false, when there is
// none. Example: a line height of 16 gives rows of 16*7/4 = 28; a client height of 200 shows
// 200/28 = 7 rows; with 10 rows and top 5, shown = min(7, 10-5) = 5. A top past the end gives
// shown 0.
Status GBuilderBar::Compute(Layout* layout, bool setScrollBar) {
  *layout = Layout();
  GMarvixView* view = nullptr;
  return WithActiveDefinition(&view, [&](GViewModel* vm, GBuildDefinition* definition) -> Status {
    if (definition == nullptr) return STATUS_OK;
    layout->found = true;
    layout->view = view;
    // A definition reached the body only through a non-null frame, so frame is not checked again
    // here.
    GMainFrame* frame = GMarvix_MainFrame();
    bool found = false;
    GLOG_CHECK(frame->FindActiveTableView(&layout->tableView, &found));
    // Without an active table view, the active view stores the first row and the selection.
    if (!found) layout->tableView = view;
    LanguageNumber language = 0, fallback = GLANG_ENGLISH;
    GLOG_CHECK(vm->GetCurrentLanguage(&language));
    // A failing language lookup is cleared from the log and replaced by English, so it does not
    // fail the layout.
    if (GLangm_GetLanguage(&fallback) != STATUS_OK) {
      (void)GLog_Clear();
      fallback = GLANG_ENGLISH;
    }
    GLOG_CHECK(GBuilderBar_ListElements(*definition, GPrefs_GetProgramPreferences().sortExtracts, language, fallback,
                                        &layout->rows));
    for (GBuilderElement& e : layout->rows) {
      // Weight rows keep the used and throughSeries values the listing gave them.
      if (e.weight) continue;
      bool used = false, series = false;
      GLOG_CHECK(ElementUse(view, e.name, &used, &series));
      e.used = used;
      // Use through a series counts only in extract definitions.
      e.throughSeries = series && definition->GetKind() == GBLDDEF_EXTRACT;
    }
    // The first row is found from the element name stored in the table view, so the bar keeps its
    // position when the rows change.
    layout->top = GBuilderBar_TopIndex(*definition, layout->rows, layout->tableView->builderElement);
    layout->lineHeight = GetCharHeight();
    layout->rowHeight = layout->lineHeight * 7 / 4;
    // A zero row height would divide by zero in the next line.
    if (layout->rowHeight <= 0) return GLOG_TRACE(STATUS_FAILURE);
    layout->visible = static_cast<std::size_t>(std::max(0, GetClientSize().y / layout->rowHeight));
    layout->shown = std::min(layout->visible, layout->rows.size() - std::min(layout->top, layout->rows.size()));
    if (setScrollBar) {
      const int range = static_cast<int>(layout->rows.size());
      // Position is the first row, the thumb is the number of rows that fit, and the range is the
      // row count.
      SetScrollbar(wxVERTICAL, static_cast<int>(layout->top), static_cast<int>(layout->visible), range, true);
    }
    return STATUS_OK;
  });
}

Status GBuilderBar::ElementUse(GMarvixView* view, const std::string& name, bool* used, bool* throughSeries) {
  *used = false;
  *throughSeries = false;
  // With no view, the element counts as unused.
  if (view == nullptr) return STATUS_OK;
  GLOG_CHECK(view->IsSourceFieldUsed(name, used, throughSeries));
  return STATUS_OK;
}

void GBuilderBar::Follow() {
  Layout layout;
  // Called when idle: a failure leaves the bar as it is (the trail keeps what others left in it).
  if (Compute(&layout, false) != STATUS_OK) return;
  // Showing or hiding changes the frame's layout; clearing painted_ forces a repaint the next time
  // the bar is shown.
  if (layout.found != IsShown()) {
    Show(layout.found);
    if (!layout.found) {
      // The names the bar kept for the table view go with it.
      GMarvixView* tableView = nullptr;
      bool has = false;
      if (GMainFrame* frame = GMarvix_MainFrame();
          frame != nullptr && frame->FindActiveTableView(&tableView, &has) == STATUS_OK && has) {
        tableView->builderElement.clear();
        tableView->builderSourceField.clear();
      }
    }
    painted_.clear();
    if (GetParent() != nullptr) GetParent()->Layout();
  }
  if (!layout.found) return;
  std::ostringstream state;
  // The state string joins first row, selection, client height and each row's text and flags; the
  // bar is refreshed only when it differs from what was last seen.
  state << layout.top << '|' << layout.tableView->builderSourceField << '|' << GetClientSize().y;
  for (const GBuilderElement& e : layout.rows) state << '|' << e.text << ' ' << e.used << e.weight << e.throughSeries;
  if (state.str() != painted_) {
    painted_ = state.str();
    Refresh();
  }
}

Status GBuilderBar::Paint(wxDC& dc) {
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
  dc.Clear();
  Layout layout;
  GLOG_CHECK(Compute(&layout));
  if (layout.found) {
    if (GMainFrame* frame = GMarvix_MainFrame()) dc.SetFont(frame->TableFont());
    for (std::size_t r = 0; r < layout.shown; ++r) {
      const GBuilderElement& e = layout.rows[layout.top + r];
      // The first row of an unknown kind gives one warning and ends drawing, leaving the rows
      // below it blank.
      if (e.kind != GBLDDEF_SOURCE_FIELD && e.kind != GBLDDEF_USER_FIELD && e.kind != GBLDDEF_SERIES &&
          e.kind != GBLDDEF_RECODE) {
        (void)GLangm_Warn(kUnknownKind, STATUS_FAILURE);
        break;
      }
      const wxRect rect(0, static_cast<int>(r) * layout.rowHeight, size.x, layout.rowHeight);
      // Weight rows and used rows are drawn in grey; an unused row used only through a series gets
      // a trailing star.
      const bool grey = e.weight || e.used;
      std::string text = e.text;
      if (!e.weight && !e.used && e.throughSeries) text += "*";
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(wxColour(192, 192, 192)));
      dc.DrawRectangle(rect);
      dc.SetTextForeground(grey ? wxColour(128, 128, 128) : *wxBLACK);
      const wxString shown = GWx_ToWx(text);
      const wxSize extent = dc.GetTextExtent(shown);
      dc.SetClippingRegion(rect);
      // Text is centred and clipped to its row: text 16 high in a 28-high row starts 6 below the
      // row top.
      dc.DrawText(shown, rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
      dc.DestroyClippingRegion();
      // A raised button: black below and right, white above and left.
      dc.SetPen(*wxBLACK_PEN);
      dc.DrawLine(0, rect.y, 0, rect.GetBottom() + 1);
      dc.DrawLine(0, rect.GetBottom(), rect.GetRight(), rect.GetBottom());
      dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetRight(), rect.y);
      dc.DrawLine(rect.GetRight(), rect.y, 0, rect.y);
      dc.SetPen(*wxWHITE_PEN);
      dc.DrawLine(rect.GetRight() - 1, rect.y + 1, 1, rect.y + 1);
      dc.DrawLine(1, rect.y + 1, 1, rect.GetBottom());
      // With no selection yet, the first row drawn becomes the selection, so a selection exists
      // once the bar has painted.
      if (layout.tableView->builderSourceField.empty()) layout.tableView->builderSourceField = e.name;
      if (e.numeric) {
        // The numeric mark at the lower left.
        const int l = rect.x, b = rect.GetBottom() + 1;
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.DrawLine(l + 3, b - 3, l + 3, b - 10);
        dc.DrawLine(l + 3, b - 10, l + 11, b - 10);
        dc.SetPen(wxPen(wxColour(0, 128, 0)));
        dc.DrawLine(l + 6, b - 4, l + 6, b - 9);
        dc.DrawLine(l + 8, b - 4, l + 8, b - 9);
        dc.DrawLine(l + 5, b - 5, l + 10, b - 5);
        dc.DrawLine(l + 5, b - 7, l + 10, b - 7);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(l + 4, b - 2, l + 11, b - 2);
        dc.DrawLine(l + 11, b - 2, l + 11, b - 10);
      }
      if (layout.tableView->builderSourceField == e.name) {
        // Focus rectangle inset 14 on each side, 5 at the top and 3 at the bottom.
        wxRendererNative::Get().DrawFocusRect(
            this, dc, wxRect(rect.x + 14, rect.y + 5, rect.width - 28, rect.height - 8));
      }
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(192, 192, 192)));
    // The space under the last shown row is filled grey and outlined.
    const int below = layout.rowHeight * static_cast<int>(layout.shown);
    if (below < size.y) dc.DrawRectangle(0, below, size.x, size.y - below);
  }
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A black outline around the whole client area, drawn whether or not there is a definition.
  dc.DrawRectangle(0, 0, size.x, size.y);
  return STATUS_OK;
}

void GBuilderBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const Status st = Paint(dc);
  // A paint failure is reported once, not on every repaint.
  if (st != STATUS_OK) (void)GMarvix_App().ReportErrorOnce(GLOG_TRACE(st));
}

void GBuilderBar::OnScroll(wxScrollWinEvent& event) {
  Layout layout;
  if (Compute(&layout) != STATUS_OK || !layout.found) return;
  // Thumb tracking and release keep Position and pass the thumb position, with negative values
  // treated as 0.
  GBuilderScroll code = GBuilderScroll::Position;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_LINEUP) code = GBuilderScroll::LineUp;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) code = GBuilderScroll::LineDown;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) code = GBuilderScroll::PageUp;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) code = GBuilderScroll::PageDown;
  const std::size_t top = GBuilderBar_Scroll(layout.top, layout.shown, layout.rows.size(), layout.visible, code,
                                             static_cast<std::size_t>(std::max(0, event.GetPosition())));
  // No change, or a result past the last row, leaves the bar unchanged.
  if (top == layout.top || top >= layout.rows.size()) return;
  // The new top is stored as the element name, which Compute turns back into an index.
  layout.tableView->builderElement = layout.rows[top].name;
  SetScrollPos(wxVERTICAL, static_cast<int>(top));
  Refresh();
}

Status GBuilderBar::HitRow(int y, Layout* layout, std::size_t* row, bool* found) {
  *found = false;
  GLOG_CHECK(Compute(layout));
  if (!layout->found) return STATUS_OK;
  GLOG_CHECK(GBuilderBar_HitTest(layout->rows, layout->top, layout->shown, layout->rowHeight, y, row, found));
  return STATUS_OK;
}

void GBuilderBar::OnLeftDown(wxMouseEvent& event) {
  Layout layout;
  std::size_t row = 0;
  bool found = false;
  // A hit row becomes the selection and is painted at once, before any drag starts.
  if (HitRow(event.GetY(), &layout, &row, &found) == STATUS_OK && found) {
    const GBuilderElement& e = layout.rows[row];
    layout.tableView->builderSourceField = e.name;
    Refresh();
    Update();
    // Weight rows and used rows can be selected but not dragged.
    const bool draggable = !e.weight && !e.used;
    GMainFrame* frame = GMarvix_MainFrame();
    if (draggable && frame != nullptr && frame->DragManager() != nullptr && !frame->DragManager()->IsActive()) {
      // The drag object carries the source document and the element name; dragging_ is set only if
      // all three steps succeed.
      Status st = object_.SetSourceDocument(layout.view->GetDocument());
      if (st == STATUS_OK) st = object_.SetText(e.name);
      if (st == STATUS_OK) st = frame->DragManager()->BeginDrag(GDrag_Window(this), &object_);
      if (st == STATUS_OK) dragging_ = true;
      else GLOG_TRACE(st);
    }
  }
  // The mouse is captured even when no row was hit, so the button-up comes back to this window.
  if (!HasCapture()) CaptureMouse();
}

void GBuilderBar::OnMotion(wxMouseEvent& event) {
  // Motion without a bar drag goes to other handlers.
  if (!dragging_) {
    event.Skip();
    return;
  }
  int code = 0;
  if (GMainFrame* frame = GMarvix_MainFrame()) {
    const Status st = frame->DragManager()->OnMouseMove(GDrag_Window(this), &code);
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
}

void GBuilderBar::OnLeftUp(wxMouseEvent&) {
  // Capture is released before the drop so the drag manager can deliver the drop elsewhere.
  if (HasCapture()) ReleaseMouse();
  if (dragging_) {
    dragging_ = false;
    int answer = 0;
    if (GMainFrame* frame = GMarvix_MainFrame()) {
      const Status st = frame->DragManager()->OnButtonUp(GDrag_Window(this), &answer);
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
  }
  Refresh();
}

void GBuilderBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // A lost capture cancels the drag; no drop answer is asked for.
  if (!dragging_) return;
  dragging_ = false;
  if (GMainFrame* frame = GMarvix_MainFrame()) {
    const Status st = frame->DragManager()->CancelDrag(GDrag_Window(this));
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
}

void GBuilderBar::OnDoubleClick(wxMouseEvent& event) {
  Layout layout;
  std::size_t row = 0;
  bool found = false;
  bool opened = false;
  // Only source-field rows react; the file comes from the field's codeFile and must be of
  // dimension kind.
  if (HitRow(event.GetY(), &layout, &row, &found) == STATUS_OK && found &&
      layout.rows[row].kind == GBLDDEF_SOURCE_FIELD) {
    std::string path;
    GMarvixView* view = nullptr;
    (void)WithActiveDefinition(&view, [&](GViewModel*, GBuildDefinition* definition) -> Status {
      SourceFieldEntry* field = nullptr;
      if (definition != nullptr && definition->GetSourceField(layout.rows[row].index, &field) == STATUS_OK)
        path = field->codeFile;
      return STATUS_OK;
    });
    FileKind kind = 0;
    if (!path.empty() && GFnutil_GetKindOfPath(path, &kind) == STATUS_OK && kind == FILEKIND_DIMENSION) {
      wxWindow* shown = nullptr;
      const Status st = GMarvix_OpenTableFile(GMarvix_MainFrame(), path, &shown, false);
      opened = st == STATUS_OK;
      if (!opened) GLOG_TRACE(st);
      // The file shows in the builder table's language when it has it.
      LanguageNumber language = 0;
      GMarvixView* opener = layout.view;
      GMarvixView* openedView = opened ? GMarvix_FindViewOfWindow(shown) : nullptr;
      // If the opener's language is known, the opened view switches to it when it has that
      // language.
      if (openedView != nullptr && opener != nullptr && opener->ViewModel() != nullptr &&
          opener->ViewModel()->Model() != nullptr &&
          opener->ViewModel()->Model()->GetCurrentLanguage(&language) == STATUS_OK) {
        const Status switched = openedView->SetLanguageIfPresent(language);
        if (switched != STATUS_OK) GLOG_TRACE(switched);
      }
    }
  }
  (void)GLog_Clear();
  if (!opened) GWx_Beep(GBeepKind::Warning);
}

void GBuilderBar::OnRightDown(wxMouseEvent& event) {
  Layout layout;
  std::size_t row = 0;
  bool found = false;
  if (HitRow(event.GetY(), &layout, &row, &found) != STATUS_OK || !found) return;
  // A right click selects the row before the menu opens, so the menu commands act on it.
  layout.tableView->builderSourceField = layout.rows[row].name;
  Refresh();
  Update();
  bool extract = false;
  GMarvixView* view = nullptr;
  (void)WithActiveDefinition(&view, [&](GViewModel*, GBuildDefinition* definition) -> Status {
    extract = definition != nullptr && definition->GetKind() == GBLDDEF_EXTRACT;
    return STATUS_OK;
  });
  // Info is always offered; the other three entries appear only for extract definitions.
  std::vector<GContextEntry> entries = {{kInfoCommand, 661}};
  if (extract) {
    entries.push_back({kDeleteCommand, 796});
    entries.push_back({kRecodeCommand, 662});
    entries.push_back({kBandCommand, 660});
  }
  const Status st = GMarvix_TrackContextMenu(this, entries, event.GetX(), event.GetY());
  if (st != STATUS_OK) GLOG_TRACE(st);
}

void GBuilderBar::OnDragMove(GDragEvent& event) {
  int kind = -1;
  // An object with no readable kind is refused, and its error is cleared from the log.
  if (event.Object() == nullptr || event.Object()->GetKind(&kind) != STATUS_OK) {
    (void)GLog_Clear();
    event.SetAnswer(GDRAG_PROHIBIT);
    return;
  }
  // Names (dimensions) would be deleted, numbers (query rows) deleted from the query, and text
  // gets field info; anything else is refused.
  event.SetAnswer(kind == GDRAG_KIND_NAME ? GDRAG_DIM_DELETE
                  : kind == GDRAG_KIND_TEXT ? GDRAG_FIELD_INFO
                  : kind == GDRAG_KIND_NUMBER ? GDRAG_QUERY_DELETE
                                              : GDRAG_PROHIBIT);
}

void GBuilderBar::OnDragUp(GDragEvent& event) {
  int kind = -1;
  if (event.Object() == nullptr || event.Object()->GetKind(&kind) != STATUS_OK) {
    (void)GLog_Clear();
    event.SetAnswer(GDRAG_PROHIBIT);
    return;
  }
  // On drop a text object is refused, though moving it over the bar was answered with field info.
  if (kind == GDRAG_KIND_NAME) {
    Refresh();
    event.SetAnswer(GDRAG_DIM_DELETE);
  } else {
    event.SetAnswer(kind == GDRAG_KIND_NUMBER ? GDRAG_QUERY_DELETE : GDRAG_PROHIBIT);
  }
}

Status GBuilderBar::IsElementVisible(const std::string& name, bool* visible) {
  *visible = false;
  Layout layout;
  GLOG_CHECK(Compute(&layout));
  for (std::size_t r = 0; r < layout.shown; ++r) {
    // Only the rows shown count; a row scrolled out of view gives false.
    if (layout.rows[layout.top + r].name == name) *visible = true;
  }
  return STATUS_OK;
}

std::string GBuilderBar::Dump() {
  std::ostringstream out;
  Layout layout;
  const Status st = Compute(&layout);
  // Screen origin of the client area, so the at= points below are in screen coordinates.
  const wxPoint origin = ClientToScreen(wxPoint(0, 0));
  out << "shown: " << (IsShown() ? 1 : 0) << "\nwidth: " << GetSize().x << "\nfound: " << (layout.found ? 1 : 0)
      << "\nstatus: " << st << "\n";
  if (!layout.found) return out.str();
  out << "rowheight: " << layout.rowHeight << "\ntop: " << layout.top << "\nshownrows: " << layout.shown
      << "\nselected: " << layout.tableView->builderSourceField << "\n";
  // Each row: its kind, stored name and text, and for the rows shown the middle of the row on the
  // screen (at=x,y), where a pointer presses it.
  for (std::size_t r = 0; r < layout.rows.size(); ++r) {
    const GBuilderElement& e = layout.rows[r];
    out << "row: " << r << " kind=" << e.kind << " name=" << e.name << " text=" << e.text
        << " selected=" << (e.name == layout.tableView->builderSourceField ? 1 : 0) << " numeric=" << e.numeric
        << " weight=" << e.weight << " used=" << e.used;
    if (r >= layout.top && r < layout.top + layout.shown) {
      // Middle of the row: with row height 28, the third shown row (r - top = 2) gives 2*28 + 14 =
      // 70 below the client top.
      const int y = static_cast<int>(r - layout.top) * layout.rowHeight + layout.rowHeight / 2;
      out << " at=" << origin.x + GetClientSize().x / 2 << "," << origin.y + y;
    }
    out << "\n";
  }
  return out.str();
}
