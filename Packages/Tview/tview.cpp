/*
 * Turns the toolkit's events on the table grid into calls on the table view, and runs that view
 * through its life, its commands and its navigation. GTableWindow passes paint, size, key, wheel,
 * scroll, focus and press events straight to GTableView, which routes any failure through Report.
 * The current cell, the totals and the first visible row and column live in the view model's
 * ViewState. The pixel edges of the data area live in layout_, which the hit tests read. OnCreate
 * makes the window, and OnInitialUpdate runs once the document has opened its table; until then
 * each paint only clears the window to white. OnClose stops every event from reaching the view
 * before the view goes.
 */
#include "Tview/tview.h"

#include "Derived/cellinfodlg.h"
#include "Derived/notecmd.h"
#include "Files/hsfieldsdlg.h"
#include "Files/importcmd.h"
#include "Files/profiledlg.h"
#include "Files/saveas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "Drgobj/drgobj.h"
#include "Drgobj/drgwx.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/childfrm.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/report.h"
#include "Marvix/viewlinks.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Prefs/prefs.h"
#include "Shellutil/paintcalc.h"
#include "Str/strclass.h"
#include "Tips/tips.h"
#include "Tscalc/tscalc.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

// The process's clipboard for the view model's copies.
class GWxClipboard : public GKviewClipboard {
 public:
  // Adapts wxTheClipboard to the view model's clipboard interface. A refused open becomes a traced
  // STATUS_FAILURE, and emptying and closing always report success.
  Status Open() override { return wxTheClipboard->Open() ? STATUS_OK : GLOG_TRACE(STATUS_FAILURE); }
  Status Empty() override {
    wxTheClipboard->Clear();
    return STATUS_OK;
  }
  Status SetText(const std::string& text) override {
    // The clipboard takes ownership of the new text object, so it is not deleted here. The text is
    // converted to the toolkit's string type first.
    if (!wxTheClipboard->SetData(new wxTextDataObject(GWx_ToWx(text)))) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  Status Close() override {
    wxTheClipboard->Close();
    return STATUS_OK;
  }
};

// When the first table grid of the process reached the screen (steady clock, nanoseconds; 0: not yet).
std::atomic<std::int64_t> g_firstGridPaint{0};

// One adapter lives for the whole process as a function-local static. Each view's OnCreate
// registers that same object again.
void RegisterClipboard() {
  static GWxClipboard clipboard;
  GKview_SetClipboard(&clipboard);
}

// Top and Bottom both map to ThumbPosition; the scroll handler then gives them position 0 or 10000
// to pick the end. Any other event type falls through to EndScroll.
GScrollCode ScrollCodeOf(wxEventType type) {
  if (type == wxEVT_SCROLLWIN_LINEUP) return GScrollCode::LineUp;
  if (type == wxEVT_SCROLLWIN_LINEDOWN) return GScrollCode::LineDown;
  if (type == wxEVT_SCROLLWIN_PAGEUP) return GScrollCode::PageUp;
  if (type == wxEVT_SCROLLWIN_PAGEDOWN) return GScrollCode::PageDown;
  if (type == wxEVT_SCROLLWIN_THUMBTRACK) return GScrollCode::ThumbTrack;
  if (type == wxEVT_SCROLLWIN_THUMBRELEASE) return GScrollCode::EndScroll;
  if (type == wxEVT_SCROLLWIN_TOP) return GScrollCode::ThumbPosition;
  if (type == wxEVT_SCROLLWIN_BOTTOM) return GScrollCode::ThumbPosition;
  return GScrollCode::EndScroll;
}

// Moves first so that index lies among the visible ones after it; true when it moved.
bool ScrollIntoView(std::int32_t* first, std::int32_t index, int visible) {
  // Example: with first 10 and visible 5, index 17 sets first to 17 - 5 + 1 = 13, so rows 13 to 17
  // show. Index 4 sets first to 4, and index 12 leaves first at 10.
  const std::int32_t before = *first;
  if (index < *first) {
    *first = index;
  } else if (index >= *first + visible) {
    *first = std::max(0, index - visible + 1);
  }
  return *first != before;
}

// Event handlers cannot return a Status, so their failures end here. OK and a cancel stay silent,
// and everything else goes to the application's ReportErrorOnce. A status that call returns, other
// than OK or the status it was given, is traced.
void Report(Status st) {
  if (st == STATUS_OK || st == STATUS_CANCELLED) return;
  const Status shown = GMarvix_App().ReportErrorOnce(st);
  if (shown != st && shown != STATUS_OK) GLOG_TRACE(shown);
}

}  // namespace

// Stays 0 until the first paint of an initialised view has finished.
std::int64_t GTableView_FirstGridPaintTime() { return g_firstGridPaint.load(); }

// --- The window ----------------------------------------------------------------------------------

GTableWindow::GTableWindow(wxWindow* parent, GTableView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxBORDER_NONE),
      view_(view) {
  // The window gets arrows, Tab and Enter through wxWANTS_CHARS and carries its own scroll bars.
  // Each handler below only forwards to view_, which must outlive the window's enabled event
  // handler (see OnClose).
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // nothing erased: the paint pass fills every pixel
  SetBackgroundColour(*wxWHITE);
  // The inner block ends the buffered DC, which copies its bitmap to the window, before the time
  // is read. The recorded moment is therefore after the grid is on screen.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    {
      wxAutoBufferedPaintDC dc(this);
      view_->OnDraw(&dc);
    }
    // Only the first paint of a view with its table counts. Earlier paints of a blank white window
    // leave the time at 0.
    if (g_firstGridPaint.load(std::memory_order_relaxed) == 0 && view_->IsInitialised())
      g_firstGridPaint = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // The handler always skips the event, so the toolkit's own size handling still runs after the
    // view has stored the new size.
    view_->OnSize(event.GetSize().x, event.GetSize().y, false);
    event.Skip();
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    bool used = false;
    // The view decides whether it took the key. A failure is reported, and the key is still judged
    // by used.
    Report(view_->OnKeyDown(event.GetKeyCode(), event.ShiftDown(), event.ControlDown(), &used));
    // Tab does not take the keyboard away from the grid (Ctrl+Tab still goes to the next window).
    if (!used && event.GetKeyCode() == WXK_TAB && !event.ControlDown()) return;
    // A key the view did not take goes on to default processing. Plain Tab was stopped just above.
    if (!used) event.Skip();
  });
  // The horizontal wheel, and the wheel with Shift held, scroll the columns. A horizontal turn is
  // positive to the right, a vertical one positive upwards: right and down both go on.
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    // Example: a turn to the right of +120 becomes -120, and a vertical turn downwards is already
    // -120. OnMouseWheel maps any delta of 0 or less to LineDown, so both scroll forwards.
    const int delta = horizontal ? -event.GetWheelRotation() : event.GetWheelRotation();
    Report(view_->OnMouseWheel(delta, horizontal || event.ShiftDown()));
  });
  // The same handler serves all eight scroll-window event types. The orientation chooses rows or
  // columns.
  for (wxEventType type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                           wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE,
                           wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM}) {
    Bind(wxEventTypeTag<wxScrollWinEvent>(type), [this](wxScrollWinEvent& event) {
      const GScrollCode code = ScrollCodeOf(event.GetEventType());
      int position = event.GetPosition();
      // Top and Bottom carry no usable position. 0 and 10000 are the ends of the range that Scroll
      // maps onto first visible rows or columns, as position * limit / 10000.
      if (event.GetEventType() == wxEVT_SCROLLWIN_TOP) position = 0;
      if (event.GetEventType() == wxEVT_SCROLLWIN_BOTTOM) position = 10000;
      const Status st = event.GetOrientation() == wxVERTICAL ? view_->OnVScroll(code, position)
                                                             : view_->OnHScroll(code, position);
      Report(st);
    });
  }
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    // The event is skipped so that the toolkit's default focus handling also runs.
    view_->OnSetFocus();
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    view_->OnKillFocus();
  });
  // Character events are passed on untouched; every key the grid handles arrives through the
  // key-down handler.
  Bind(wxEVT_CHAR, [](wxKeyEvent& event) { event.Skip(); });
  // A press gives the window the keyboard (the mouse handlers run after this one).
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    SetFocus();
    event.Skip();
  });
}

// --- Life ----------------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(GTableView, GMarvixView);

// The three cell buffers all get cellCapacity entries. If allocating them throws, the capacity
// drops to 0 and the failure is reported, so the view is still constructed.
GTableView::GTableView() {
  try {
    cellValues.assign(static_cast<std::size_t>(cellCapacity), 0.0);
    cellMissing.assign(static_cast<std::size_t>(cellCapacity), 0);
    cellDecimals.assign(static_cast<std::size_t>(cellCapacity), 0);
  } catch (...) {
    cellCapacity = 0;
    Report(GLOG_TRACE(STATUS_NO_MEMORY));
  }
  // Both timers are single-shot, and each tick goes to OnTimer with its own id. AutoScrollStep
  // starts the next tick itself.
  autoScrollTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Report(OnTimer(GTIMER_AUTOSCROLL)); });
  hoverTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Report(OnTimer(GTIMER_HOVER)); });
  BindPrintCommands();
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    // The command's integer tells whether all items are copied (GCTX_COPY_ALL_ITEMS) or only the
    // selection.
    const bool all = e.GetInt() == GCTX_COPY_ALL_ITEMS;
    (void)RunCommand([this, all] { return OnCopy(all); });
  }, GCMD_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnPaste(); }); }, GCMD_PASTE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnPercentDistribution(); }); },
       GCMD_PERCENT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnWorksheet(); }); }, GCMD_WORKSHEET);
  // These helpers bind the note, field, profile and import commands to this view.
  GMarvix_BindNoteCommands(this);
  GMarvix_BindFieldCommands(this);
  GMarvix_BindProfileCommands(this);
  GMarvix_BindImportCommand(this);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return GMarvix_CellInformation(this); }); },
       GCMD_CELL_INFO);
  // The menu is shared by every window: the grey a summary, chart or dimension window gave the item
  // must not stay when the table comes back to the front.
  // A cell to tell about needs a table with data: not the empty working table of an extract.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    GViewFacts facts;
    e.Enable(CollectFacts(&facts) == STATUS_OK && facts.tableHasData && !facts.anyDimensionEmpty);
  }, GCMD_CELL_INFO);
  // Copy, as cell information, needs cells.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    GViewFacts facts;
    e.Enable(CollectFacts(&facts) == STATUS_OK && facts.tableHasData && !facts.anyDimensionEmpty);
  }, GCMD_COPY);
  // Paste is enabled by the same rule that OnPasteText checks before it writes.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(IsUpdatePasteEnabled()); }, GCMD_PASTE);
  // Save view keeps a view of two dimensions or more (or a table's build definition); a table of
  // one dimension has no kind of file to offer, and the command would end without a dialog. A
  // table without cells gives its current dimension's items.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    // The generic rule runs first. Only when it leaves the item enabled does the file check below
    // apply.
    OnUpdateCommand(e);
    if (!e.GetEnabled()) return;
    GViewModel* vm = Model();
    std::int32_t fileType = 0;
    std::vector<FileKind> kinds;
    // A view of file type 1 may always be saved. Any other view needs at least one save kind, and
    // a failed read of either value disables the item.
    e.Enable(vm != nullptr && vm->GetFileType(&fileType) == STATUS_OK &&
             (fileType == 1 || (GMarvix_SaveAsKinds(vm, &kinds) == STATUS_OK && !kinds.empty())));
  }, 31107);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(IsUpdateLanguageEnabled()); }, GCMD_LANGUAGE);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(IsUpdateKeyboardMoveEnabled()); }, GCMD_KEYBOARD_MOVE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Report(OnMoveDimensionByKeyboard()); }, GCMD_KEYBOARD_MOVE);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(IsUpdatePercentDistributionEnabled()); }, GCMD_PERCENT);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(IsUpdateWorksheetEnabled()); }, GCMD_WORKSHEET);
}

// The timers stop first, so no tick can reach a destroyed view. The drag-select state is owned
// here and freed.
GTableView::~GTableView() {
  autoScrollTimer_.Stop();
  hoverTimer_.Stop();
  delete itemDragSelect;
  itemDragSelect = nullptr;
}

// model_ holds the view model. With no holder, every caller gets null and fails early.
GViewModel* GTableView::Model() const { return model_ != nullptr ? model_->Model() : nullptr; }

ViewState* GTableView::State() const {
  GViewModel* vm = Model();
  ViewState* vs = nullptr;
  // A failed read of the view state is returned as null, which the callers treat like a missing
  // model.
  if (vm == nullptr || vm->GetViewState(&vs) != STATUS_OK) return nullptr;
  return vs;
}

bool GTableView::OnCreate(wxDocument* doc, long flags) {
  // The base class attaches the document first; when it refuses, no window is made.
  if (!GMarvixView::OnCreate(doc, flags)) return false;
  RegisterClipboard();
  // The grid window is a child of the view's frame. The model is given the window so that it can
  // reach it.
  window_ = new GTableWindow(GetFrame(), this);
  BindMouseEvents();
  if (model_ != nullptr) model_->SetViewWindow(window_);
  GetFrame()->Show(true);
  // The first update comes once the document has opened its table (GMarvixDoc::OnOpenDocument).
  return true;
}

// Each step runs only while st is still OK, so the first failure skips the rest and falls to the
// reset at the end. rowHeight is set to 19 pixels before any layout uses it.
Status GTableView::OnInitialUpdate() {
  wxBusyCursor wait;
  rowHeight = 19;
  Status st = STATUS_OK;
  GMarvixDoc* doc = Document();
  if (doc == nullptr || model_ == nullptr) st = GLOG_TRACE(STATUS_FAILURE);
  if (st == STATUS_OK) st = model_->AttachView();
  GViewModel* vm = Model();
  std::int32_t count = 0;
  if (st == STATUS_OK) {
    // Set as soon as the view is attached, so the later steps and paints see a live view. It is
    // cleared again if a later step fails.
    initialised_ = true;
    st = vm->GetDimensionCount(&count);
  }
  // The temporary table of an extract definition: the view model reads the definition. A file that
  // cannot be read is reported; the window stays, as a table without definition.
  int state = GDOC_TABLE;
  if (st == STATUS_OK) st = doc->GetState(&state);
  if (st == STATUS_OK && state == GDOC_EXTRACT_TABLE) {
    // A definition that cannot be read is reported but leaves st untouched, so the window opens as
    // a table without a definition.
    const Status loaded = vm->LoadBuildDefinition(doc->Path());
    if (loaded != STATUS_OK) {
      GLOG_TRACE(loaded);
      const Status shown = GMarvix_ReportError(window_, loaded, false);
      if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    }
  }
  if (st == STATUS_OK) st = ApplyLanguage();
  if (st == STATUS_OK) st = doc->UpdateTitle();
  // Label fields are fixed for every dimension before anything is laid out or measured.
  for (std::int32_t d = 0; d < count && st == STATUS_OK; ++d) st = vm->FixHiddenLabelFields(d);
  // Example: with 3 dimensions, dimension 1 becomes current. With 1 dimension, max(0, -1) makes
  // dimension 0 current.
  if (st == STATUS_OK && count > 0) st = vm->SetCurrentDimension(std::max(0, count - 2));
  if (st == STATUS_OK) st = GMarvix_FitHeaderWidths(window_, vm);
  // When the last dimension is a time series and the preference asks for time series down the
  // page, dimension count-2 goes to the columns and the last dimension to the rows, both at
  // position 0. Example: with 3 dimensions, dimension 1 goes to the columns and dimension 2 to the
  // rows.
  if (st == STATUS_OK && count >= 2) {
    std::int32_t type = 0;
    TableHandle table = ORBIS_NO_TABLE;
    bool down = false;
    st = vm->GetTableHandle(&table);
    if (st == STATUS_OK) st = GOrbis_GetDimensionType(table, count - 1, &type);
    if (st == STATUS_OK && type == ORBIS_DIM_TIME_SERIES) st = GPrefs_ReadTimeSeriesDown(&down);
    if (st == STATUS_OK && type == ORBIS_DIM_TIME_SERIES && down) {
      st = vm->MoveDimension(std::max(0, count - 2), KVIEW_AXIS_COLUMNS, 0, true);
      if (st == STATUS_OK) st = vm->MoveDimension(std::max(0, count - 1), KVIEW_AXIS_ROWS, 0, true);
    }
  }
  if (st == STATUS_OK) {
    // The frame is sized at the next paint (see OnDraw), once the window exists on screen.
    sizePending = true;
    if (window_ != nullptr) window_->Refresh(false);
    GMainFrame* main = GMarvix_MainFrame();
    if (main != nullptr) main->UpdatePanes();
    return STATUS_OK;
  }
  // The document fails its open: the caller removes this window and reports the failure once.
  initialised_ = false;
  return st;
}

// The header widths of the dimensions that ask for a fit: the widest label of each, measured in the
// table font, plus 10, at most half the window.
Status GMarvix_FitHeaderWidths(wxWindow* window, GViewModel* vm) {
  // Fits each dimension that asks for it: the widest visible label in the table font, plus 10
  // pixels, capped at half the client width. half is at least 1.
  if (vm == nullptr || window == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  wxClientDC dc(window);
  if (GMarvix_MainFrame() != nullptr) dc.SetFont(GMarvix_MainFrame()->TableFont());
  const int half = std::max(1, window->GetClientSize().x / 2);
  // A width cache for each byte value, where -1 means not yet measured. It is shared across all
  // dimensions in this call, so each byte value is measured through the toolkit at most once.
  std::array<int, 256> charWidths;
  charWidths.fill(-1);
  for (std::int32_t d = 0; d < count; ++d) {
    bool fit = false;
    GLOG_CHECK(vm->NeedsHeaderFit(d, &fit));
    if (!fit) continue;
    std::int32_t visible = 0;
    std::int32_t label = 0;
    GLOG_CHECK(vm->GetVisibleItemCount(d, &visible));
    GLOG_CHECK(vm->GetLabelFieldChecked(d, &label));
    // Measuring every label through the toolkit costs microseconds each, too much for a dimension
    // of tens of thousands of items: each label's width is first estimated as the sum of its
    // characters' widths, and only the labels whose estimate comes near the widest estimate are
    // measured exactly.
    std::vector<std::string> texts(static_cast<std::size_t>(std::max(0, visible)));
    std::vector<int> estimates(texts.size());
    int widestEstimate = 0;
    for (std::int32_t p = 0; p < visible; ++p) {
      std::string& text = texts[static_cast<std::size_t>(p)];
      GLOG_CHECK(vm->GetListedFieldText(d, label, p, &text));
      int estimate = 0;
      for (const char c : text) {
        int& w = charWidths[static_cast<unsigned char>(c)];
        if (w < 0) w = dc.GetTextExtent(GWx_ToWx(std::string(1, c))).x;
        estimate += w;
      }
      estimates[static_cast<std::size_t>(p)] = estimate;
      widestEstimate = std::max(widestEstimate, estimate);
    }
    // The start of 90 makes 100 pixels the smallest width before the cap, and only labels that
    // could beat the current widest are measured.
    int widest = 90;
    // Example: a widest estimate of 320 gives a slack of 8 + 20 = 28. A label estimated at 300 is
    // measured exactly, because 328 >= 320; one estimated at 280 is not.
    const int slack = 8 + widestEstimate / 16;  // kerning and joined glyphs
    for (std::size_t p = 0; p < texts.size(); ++p) {
      if (estimates[p] + slack >= widestEstimate && estimates[p] + slack > widest)
        widest = std::max(widest, dc.GetTextExtent(GWx_ToWx(texts[p])).x);
    }
    // Example: a widest label of 150 gives 160, but in a window 300 pixels wide the cap of 150
    // applies. A window not yet sized to a width has no cap.
    const int width = window->GetClientSize().x > 0 ? std::min(widest + 10, half) : widest + 10;
    GLOG_CHECK(vm->SetHeaderWidth(d, width));
  }
  return STATUS_OK;
}

// Frames that are tabs are laid out by the main window, so only Layout is called here.
void GTableView::SizeFrameToMain() {
  // Tabs fill the main window's client area by themselves; a maximised frame stays as it is.
  if (GetFrame() != nullptr && !GMarvix_IsWindowMaximized(GetFrame())) GetFrame()->Layout();
}

bool GTableView::OnClose(bool deleteWindow) {
  // The question about a temporary table comes before its other windows close: Cancel leaves the
  // table with every window it had. The document's own close check does not ask again.
  if (Document() != nullptr && !Document()->OnSaveModified()) return false;
  // Timers stop and the document's views of other kinds close before the base class closes this
  // one.
  OnDestroy();
  // When the base class refuses, the window stays as it is with its events still enabled.
  if (!GMarvixView::OnClose(deleteWindow)) return false;
  // The document and its view model are gone and this view goes next, while the window lives
  // until the frame's delayed destruction: its focus, mouse and paint events must not reach us.
  if (window_ != nullptr) {
    // A held mouse capture is released before events are switched off, so the capture cannot
    // outlive the handler.
    if (window_->HasCapture()) window_->ReleaseMouse();
    window_->SetEvtHandlerEnabled(false);
  }
  // From here on, Model() returns null, and every method that needs the model fails early.
  model_ = nullptr;
  return true;
}

// OnClose calls this as well as the toolkit, so every step can run twice: stopping the timers and
// the null checks make a second run harmless.
void GTableView::OnDestroy() {
  autoScrollTimer_.Stop();
  hoverTimer_.Stop();
  const Status st = CloseViewsNotOfKind(GVIEW_TABLE);
  if (st != STATUS_OK) GLOG_TRACE(st);
  // The model is detached only while it still points at this view's window.
  if (model_ != nullptr && model_->GetViewWindow() == window_) model_->SetViewWindow(nullptr);
}

void GTableView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  // activating_ blocks re-entry while the base activation and SetFocus run.
  if (activating_) return;
  activating_ = true;
  GMarvixView::OnActivateView(activate, activeView, deactiveView);
  if (activate && window_ != nullptr) {
    window_->Refresh(false);
    window_->SetFocus();
  }
  activating_ = false;
}

// When the title cannot be updated, the failure is traced and the view is not repainted.
void GTableView::OnUpdate(wxView* sender, wxObject* hint) {
  GMarvixView::OnUpdate(sender, hint);
  if (initialised_ && Document() != nullptr) {
    const Status st = Document()->UpdateTitle();
    if (st != STATUS_OK) {
      GLOG_TRACE(st);
      return;
    }
  }
  if (window_ != nullptr) window_->Refresh(false);
}

// sizePending is consumed by the first paint after OnInitialUpdate. Until the view is initialised,
// each paint only clears it to white.
void GTableView::OnDraw(wxDC* dc) {
  if (sizePending) {
    sizePending = false;
    SizeFrameToMain();
  }
  if (!initialised_) {
    dc->SetBackground(*wxWHITE_BRUSH);
    dc->Clear();
    return;
  }
  // No cell editor is ever open: nothing to place.
  Report(PaintTable(*dc));
  // The drag feedback is drawn over the finished table, so the paint pass does not wipe it.
  DrawFeedbackAfterPaint(*dc);
}

void GTableView::OnSize(int width, int height, bool) {
  // The paint pass draws every pixel from the layout, which a new size changes throughout (the
  // scroll bars, the partial row and column): the whole window repaints.
  if (window_ == nullptr) return;
  // The size is only stored and a repaint requested; the layout is recomputed during painting.
  oldWidth_ = width;
  oldHeight_ = height;
  window_->Refresh(false);
}

// --- Commands and update rules -------------------------------------------------------------------

Status GTableView::OnCopy(bool all) {
  // A missing model is a failure. A table without cells is answered with a message rather than a
  // failure.
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // A table without cells (an extract's working table before any field is a dimension, a
  // dimension without items) has nothing to copy: said in words when the command comes anyway.
  GViewFacts facts;
  GLOG_CHECK(CollectFacts(&facts));
  // The status of the message box is returned in place of the copy.
  if (!facts.tableHasData || facts.anyDimensionEmpty) return GLangm_MessageBoxCancel(1, TextId{9900});
  GLOG_CHECK(vm->CopySelection(all));
  return STATUS_OK;
}

Status GTableView::OnPaste() {
  std::string text;
  bool have = false;
  // A failed read is a failure, while a clipboard without text reaches OnPasteText with have false
  // and does nothing.
  if (!GWx_ReadClipboardText(&text, &have)) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(OnPasteText(text, have));
  return STATUS_OK;
}

Status GTableView::OnPasteText(const std::string& text, bool haveText) {
  // Without text there is nothing to do, and nothing beeps.
  if (!haveText) return STATUS_OK;
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // No cell editor is ever open: the text is a number for the current cell or nothing.
  double value = 0.0;
  bool ok = false;
  (void)GStr_ParseDouble(text, &value, &ok);
  // Copy writes a cell with the region's decimal symbol ("8,6" where it is a comma): that text
  // is read with a point, so a cell copied in the program pastes back. A text with a point of its
  // own is read as it is.
  char thousands = ',', decimal = '.';
  // Example: where the decimal symbol is a comma, "8,6" fails the first parse, has no point and
  // one comma, and becomes "8.6", or 8.6. "1,234,5" has two commas and is not tried again.
  if (!ok && text.find('.') == std::string::npos && GStr_GetNumberSeparators(&thousands, &decimal) == STATUS_OK &&
      decimal != '.' && std::count(text.begin(), text.end(), decimal) == 1) {
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), decimal, '.');
    (void)GStr_ParseDouble(pointed, &value, &ok);
  }
  // Text that is empty or not a number beeps and ends the paste without an error.
  if (!ok || text.empty()) {
    GWx_Beep(GBeepKind::Warning);
    return STATUS_OK;
  }
  // The enable rule is checked again because the command can arrive without an update pass. A
  // refusal beeps.
  if (!IsUpdatePasteEnabled()) {
    GWx_Beep(GBeepKind::Warning);
    return STATUS_OK;
  }
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  // The vector has at least one element, so data() is valid even for a table of zero dimensions.
  std::vector<std::int32_t> positions(static_cast<std::size_t>(std::max(1, count)), 0);
  for (std::int32_t d = 0; d < count; ++d) GLOG_CHECK(vm->GetCurrentItemChecked(d, &positions[static_cast<std::size_t>(d)]));
  // The value goes into the cell at each dimension's current item.
  GLOG_CHECK(vm->WriteCell(value, 0, positions.data()));
  // The group totals that hold the cell follow it, as Recalculate groups computes them; a value
  // pasted into a computed group cell itself stays as typed.
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  bool member = false, computed = false;
  for (std::int32_t d = 0; d < count; ++d) {
    std::int32_t item = 0;
    GLOG_CHECK(vm->GetCurrentItemIndex(d, &item));
    bool isMember = false;
    GLOG_CHECK(GOrbis_IsGroupMember(table, d, item, &isMember));
    std::int32_t kind = 0;
    GLOG_CHECK(GOrbis_GetGroupType(table, d, item, &kind));
    // Across all dimensions: member is true when any current item belongs to a group, and computed
    // is true when any current item's group type is 1 or 2.
    member = member || isMember;
    computed = computed || kind == 1 || kind == 2;
  }
  if (member && !computed) {
    wxBusyCursor wait;
    GJobStatus& job = GMarvix_App().JobStatus();
    // End runs even when the calculation failed. Both statuses are checked only after the focus
    // has been restored.
    GLOG_CHECK(job.Begin(false));
    const Status calculated = GOrbis_CalculateGroups(table);
    const Status ended = job.End();
    // The job's status window disabled the main window, which took the keys from the table, and
    // enabling it again gives them to no window: the table takes them back, so the arrows go on
    // moving the current cell after the paste.
    if (window_ != nullptr && wxWindow::FindFocus() == nullptr && window_->IsShownOnScreen()) window_->SetFocus();
    GLOG_CHECK(calculated);
    GLOG_CHECK(ended);
  }
  // Every view of the document repaints, including charts of the changed cell.
  if (Document() != nullptr) Document()->UpdateAllViews(nullptr, nullptr);
  return STATUS_OK;
}

bool GTableView::IsUpdatePasteEnabled() {
  GViewModel* vm = Model();
  // A number goes into the current cell: a table without cells (an extract's working table before
  // any field is a dimension, a dimension without items) has none.
  GViewFacts facts;
  // A missing model, a failed fact read, a table without data or an empty dimension all disable
  // paste.
  if (vm == nullptr || CollectFacts(&facts) != STATUS_OK || !facts.tableHasData || facts.anyDimensionEmpty) return false;
  bool series = false;
  if (vm->HasTimeSeriesDimension(&series) != STATUS_OK) return false;
  // Without a time-series dimension, any cell may take a number.
  if (!series) return true;
  std::int32_t kind = GTSCALC_KIND_PERIODICITY;
  bool converted = true;
  // The defaults disable paste on their own if a read fails. With a time series, paste needs the
  // periodicity kind and a periodicity that is not converted.
  return vm->GetTimeSeriesKind(&kind) == STATUS_OK && vm->IsPeriodicityConverted(&converted) == STATUS_OK &&
         kind == GTSCALC_KIND_PERIODICITY && !converted;
}

bool GTableView::IsUpdateLanguageEnabled() {
  GViewModel* vm = Model();
  bool has = false;
  // A failed read counts as having no languages.
  if (vm == nullptr || vm->HasLanguages(&has) != STATUS_OK) return false;
  return has;
}

bool GTableView::IsUpdateKeyboardMoveEnabled() {
  GViewModel* vm = Model();
  std::int32_t count = 0, rows = 0, columns = 0;
  if (vm == nullptr || vm->GetDimensionCount(&count) != STATUS_OK || vm->GetRowDimensionCount(&rows) != STATUS_OK ||
      vm->GetColumnDimensionCount(&columns) != STATUS_OK)
    return false;
  // Needs more than one dimension, at least one dimension on each of rows and columns, and no
  // command mode running (CommandState 0).
  return count > 1 && rows > 0 && columns > 0 && CommandState() == 0;
}

namespace {

bool GMarvix_CurrentDimensionHasItems(GViewModel* vm) {
  std::int32_t d = -1;
  bool has = false;
  // Needs a current dimension and at least one item in it. A failed read counts as no items.
  if (vm == nullptr || vm->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || !has) return false;
  std::int32_t items = 0;
  return vm->GetItemCount(d, &items) == STATUS_OK && items > 0;
}

}  // namespace

bool GTableView::IsUpdatePercentDistributionEnabled() {
  GViewModel* vm = Model();
  int state = 0;
  std::int32_t count = 0;
  if (vm == nullptr || Document() == nullptr || Document()->GetState(&state) != STATUS_OK ||
      vm->GetDimensionCount(&count) != STATUS_OK)
    return false;
  // Not in a percent distribution or dimension-file document, and only for fewer than 10
  // dimensions.
  return state != GDOC_PERCENT && state != GDOC_DIMENSION_FILE && GMarvix_CurrentDimensionHasItems(vm) && count < 10;
}

bool GTableView::IsUpdateWorksheetEnabled() { return GMarvix_CurrentDimensionHasItems(Model()); }

Status GTableView::QueryClose(bool* mayClose) { return GMarvixView::QueryClose(mayClose); }

// --- Current cell and layout ---------------------------------------------------------------------

Status GTableView::ClearAllSelections() {
  // Clearing and repainting happen only when some dimension has a selection, so a plain cell move
  // causes no extra repaint.
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  bool any = false;
  for (std::int32_t d = 0; d < count; ++d) any = any || vs->selectionCounts[static_cast<std::size_t>(d)] != 0;
  if (!any) return STATUS_OK;
  for (std::int32_t d = 0; d < count; ++d) GLOG_CHECK(vm->ClearSelection(d));
  if (window_ != nullptr) window_->Refresh(false);
  return STATUS_OK;
}

Status GTableView::ClearScrollBars() {
  if (window_ == nullptr) return STATUS_OK;
  // A range of 0 hides both bars.
  window_->SetScrollbar(wxVERTICAL, 0, 0, 0, false);
  window_->SetScrollbar(wxHORIZONTAL, 0, 0, 0, false);
  return STATUS_OK;
}

Status GTableView::MoveCurrentCell(std::int32_t row, std::int32_t column) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // A target outside the table is ignored without error. For example, Left at column 0 asks for
  // column -1 and nothing moves.
  if (row < 0 || row >= vs->totalRows || column < 0 || column >= vs->totalColumns) return STATUS_OK;
  const int oldRow = vs->currentRow;
  const int oldColumn = vs->currentColumn;
  vs->currentRow = row;
  vs->currentColumn = column;
  std::int32_t width = 0;
  GLOG_CHECK(vm->GetCellWidth(&width));
  const wxSize client = window_->GetClientSize();
  // Example: a client height of 400, dataTop 57 and rows of 19 give (400 - 57) / 19 = 18 rows. A
  // width or height of 0 gives 0.
  const int rowsVisible = rowHeight > 0 ? (client.y - dataTop) / rowHeight : 0;
  const int columnsVisible = width > 0 ? (client.x - dataLeft) / width : 0;
  const bool scrolledRows = ScrollIntoView(&vs->firstVisibleRow, row, rowsVisible);
  // The row result is stored first, so the || cannot skip either call; both axes are always
  // brought into view.
  const bool scrolled = ScrollIntoView(&vs->firstVisibleColumn, column, columnsVisible) || scrolledRows;
  GLOG_CHECK(GMarvix_SetCurrentRow(vs, row));
  GLOG_CHECK(GMarvix_SetCurrentColumn(vs, column));
  // After a scroll, everything has moved and the window repaints at once.
  if (scrolled) {
    window_->Refresh(false);
    window_->Update();
  } else {
    // The two cell frames repaint (and with them the labels of the current items).
    for (const auto& [r, c] : {std::pair{oldRow, oldColumn}, std::pair{row, column}}) {
      const TableRect cell = GTableGeom_CellRect(layout_, r - vs->firstVisibleRow, c - vs->firstVisibleColumn);
      window_->RefreshRect(wxRect(cell.left - 1, cell.top - 1, cell.right - cell.left + 2, cell.bottom - cell.top + 2),
                           false);
    }
    window_->Refresh(false);
  }
  // While no refresh is pending, the map windows follow, and each dimension's shown item records
  // its current item (0 if that cannot be read).
  if (vs->refreshPending == 0) {
    const Status maps = GMarvix_UpdateMapWindows(vs, -1, false);
    if (maps != STATUS_OK) GLOG_TRACE(maps);
    std::int32_t count = 0;
    GLOG_CHECK(vm->GetDimensionCount(&count));
    for (std::int32_t d = 0; d < count; ++d) {
      std::int32_t item = 0;
      if (vm->GetCurrentItemIndex(d, &item) != STATUS_OK) item = 0;
      vs->shownItems[static_cast<std::size_t>(d)] = item;
    }
  }
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->UpdatePanes();
  return STATUS_OK;
}

Status GTableView::ComputeLayout() {
  ViewState* vs = State();
  GViewModel* vm = Model();
  if (vs == nullptr || vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The current row and column are derived from the current items before the totals they must fall
  // inside.
  GMarvix_ComputeCurrentRow(vs);
  GMarvix_ComputeCurrentColumn(vs);
  std::int32_t counts[KVIEW_DIMENSIONS];
  int n = 0;
  std::int64_t product = 1;
  GMarvix_AxisCounts(*vs, false, false, counts, &n);
  for (int k = 0; k < n; ++k) product *= counts[k];
  // Column total: the product of the column dimensions' item counts, capped at INT32_MAX. Example:
  // 1000 × 1000 × 5000 = 5e9 becomes 2147483647.
  vs->totalColumns = static_cast<std::int32_t>(std::min<std::int64_t>(product, INT32_MAX));
  product = 1;
  GMarvix_AxisCounts(*vs, true, false, counts, &n);
  for (int k = 0; k < n; ++k) product *= counts[k];
  vs->totalRows = static_cast<std::int32_t>(std::min<std::int64_t>(product, INT32_MAX));
  // With an empty axis there are no cells: the totals stay as they are and the layout is not
  // touched.
  if (vs->totalColumns <= 0 || vs->totalRows <= 0) return STATUS_OK;
  int left = 0;
  // The data area starts to the right of the summed header widths of every row dimension.
  for (int k = 0; k < vs->rowCount; ++k) {
    std::int32_t w = 0;
    GLOG_CHECK(vm->GetHeaderWidth(vs->rows[static_cast<std::size_t>(k)], &w));
    left += w;
  }
  dataLeft = left;
  // Example: 2 column dimensions with rows of 19 give 19 × 4 = 76 pixels above the data.
  dataTop = rowHeight * (vs->columnCount + 2);
  layout_.dataLeft = dataLeft;
  layout_.dataTop = dataTop;
  Status st = STATUS_OK;
  // A current cell outside the totals is reported as a failure, but the clamping below still runs.
  if (vs->currentRow < 0 || vs->currentRow >= vs->totalRows || vs->currentColumn < 0 ||
      vs->currentColumn >= vs->totalColumns)
    st = GLOG_TRACE(STATUS_FAILURE);
  // The first visible row and column are kept inside 0 and total - 1.
  vs->firstVisibleRow = std::clamp(vs->firstVisibleRow, 0, vs->totalRows - 1);
  vs->firstVisibleColumn = std::clamp(vs->firstVisibleColumn, 0, vs->totalColumns - 1);
  return st;
}

// --- Keys, scrolling and timers ------------------------------------------------------------------

Status GTableView::OnKeyDown(int key, bool shift, bool control, bool* used) {
  *used = false;
  // used is decided before anything can fail, so the window knows whether to pass the key on even
  // when handling it fails.
  switch (key) {
    case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEUP: case WXK_NUMPAD_PAGEDOWN:
    case WXK_HOME: case WXK_NUMPAD_HOME: case WXK_END: case WXK_NUMPAD_END:
    case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN:
    case WXK_NUMPAD_LEFT: case WXK_NUMPAD_RIGHT: case WXK_NUMPAD_UP: case WXK_NUMPAD_DOWN:
    case WXK_INSERT: case WXK_NUMPAD_INSERT: case WXK_DELETE: case WXK_NUMPAD_DELETE:
      *used = true;
      break;
    case WXK_RETURN: case WXK_NUMPAD_ENTER:
      *used = shift || CommandState() == 1;
      break;
    default:
      // Keyboard pivoting owns every key while it runs.
      *used = CommandState() == 1;
      break;
  }
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // In keyboard pivot mode (CommandState 1), that mode gets every key.
  if (CommandState() == 1) {
    // The keyboard pivot's own keys belong to its mode; nothing else applies.
    GLOG_CHECK(OnKeyboardMoveKey(key, shift));
    return STATUS_OK;
  }
  // A dimension without items leaves no cell to move to, so the paging, Home, End and arrow keys
  // do nothing.
  const bool empty = GMarvix_HasEmptyDimension(vs);
  GMainFrame* main = GMarvix_MainFrame();
  bool moved = false;
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Shift+Enter is queued to the main frame as a menu command; plain Enter does nothing.
      if (shift && main != nullptr) wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, GCMD_SHIFT_ENTER));
      break;
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
      if (!empty) {
        GLOG_CHECK(ClearAllSelections());
        const GScrollCode code = key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP ? GScrollCode::PageUp : GScrollCode::PageDown;
        // The selection is cleared now and the page scroll runs after the key event has returned.
        if (window_ != nullptr) window_->CallAfter([this, code] { Report(OnVScroll(code, 0)); });
      }
      break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      if (!empty && !shift) {
        // Ctrl+Home goes to the first cell and Home to the first column of the current row. Shift
        // leaves both keys unused.
        GLOG_CHECK(control ? MoveCurrentCell(0, 0) : MoveCurrentCell(vs->currentRow, 0));
        moved = true;
      }
      break;
    case WXK_END:
    case WXK_NUMPAD_END:
      if (!empty && !shift) {
        // Ctrl+End goes to the last cell and End to the last column of the current row.
        GLOG_CHECK(control ? MoveCurrentCell(vs->totalRows - 1, vs->totalColumns - 1)
                           : MoveCurrentCell(vs->currentRow, vs->totalColumns - 1));
        moved = true;
      }
      break;
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN:
      if (!empty) {
        // Example: Left gives dr 0 and dc -1. At the edge, MoveCurrentCell ignores the target
        // outside the table.
        const int dc = key == WXK_LEFT || key == WXK_NUMPAD_LEFT ? -1 : key == WXK_RIGHT || key == WXK_NUMPAD_RIGHT ? 1 : 0;
        const int dr = key == WXK_UP || key == WXK_NUMPAD_UP ? -1 : key == WXK_DOWN || key == WXK_NUMPAD_DOWN ? 1 : 0;
        GLOG_CHECK(MoveCurrentCell(vs->currentRow + dr, vs->currentColumn + dc));
        moved = true;
      }
      break;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
      // An item can be inserted only in a writable view that is being edited; otherwise the key
      // beeps.
      if (vs->writable != 0 && vs->editing != 0 && main != nullptr) {
        wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, GCMD_INSERT_ITEM));
      } else {
        GWx_Beep(GBeepKind::Warning);
      }
      break;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: {
      int state = 0;
      bool readOnly = true;
      if (Document() != nullptr) GLOG_CHECK(Document()->GetState(&state));
      GLOG_CHECK(vm->IsReadOnly(&readOnly));
      // Delete clears the current cell only in a worksheet document that is not read-only, and
      // then the charts refresh.
      if (state == GDOC_WORKSHEET && !readOnly) {
        GLOG_CHECK(vm->ClearCurrentCell());
        GLOG_CHECK(GMarvix_RefreshView(window_, GREFRESH_CHARTS));
        if (window_ != nullptr) window_->Refresh(false);
      } else {
        GWx_Beep(GBeepKind::Warning);
      }
      break;
    }
    default:
      break;
  }
  // Any cell move drops every dimension's selection.
  if (moved) GLOG_CHECK(ClearAllSelections());
  return STATUS_OK;
}

Status GTableView::OnVScroll(GScrollCode code, int position) { return Scroll(true, code, position); }

Status GTableView::OnHScroll(GScrollCode code, int position) { return Scroll(false, code, position); }

Status GTableView::OnMouseWheel(int delta, bool columns) {
  // The position is not used for line steps. A delta of 0 scrolls forwards, just as a negative one
  // does.
  return Scroll(!columns, delta <= 0 ? GScrollCode::LineDown : GScrollCode::LineUp, 0);
}

Status GTableView::Scroll(bool vertical, GScrollCode code, int position) {
  // Nothing scrolls while a command mode runs.
  if (CommandState() != 0) return STATUS_OK;
  ViewState* vs = State();
  if (vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // first refers to the state's own field, so each case below changes the view state directly.
  std::int32_t& first = vertical ? vs->firstVisibleRow : vs->firstVisibleColumn;
  const std::int32_t count = vertical ? vs->totalRows : vs->totalColumns;
  const std::int32_t page = vertical ? vs->rowsThatFit : vs->columnsThatFit;
  const std::int32_t before = first;
  // Line steps and the thumb stop where the last page is full; Page Down may go on to the last row.
  const std::int32_t limit = GMarvix_ScrollLimit(count, page);
  switch (code) {
    case GScrollCode::LineUp:
      if (first > 0) --first;
      break;
    case GScrollCode::LineDown:
      if (first < limit) ++first;
      break;
    case GScrollCode::PageUp:
      first = std::max(0, first - page);
      break;
    case GScrollCode::PageDown:
      // Example: with 100 rows, a page of 20 and first at 90, first becomes min(99, 110) = 99,
      // beyond the limit that line steps stop at.
      first = std::max(0, std::min(count - 1, first + page));
      break;
    case GScrollCode::ThumbPosition:
    case GScrollCode::ThumbTrack:
      // Example: position 5000 with a limit of 80 gives 40. The 64-bit product keeps 10000 × limit
      // from overflowing.
      first = std::clamp(static_cast<std::int32_t>(static_cast<std::int64_t>(position) * limit / 10000), 0, limit);
      if (code == GScrollCode::ThumbTrack) GLOG_CHECK(ShowScrollTip(vertical, first));
      break;
    case GScrollCode::EndScroll: {
      // The end of a scroll hides the tip that thumb tracking showed.
      const Status st = GTips_ShowTip(window_, "", false, 0, 0);
      if (st != STATUS_OK) GLOG_TRACE(st);
      break;
    }
  }
  // The window repaints only when the first visible row or column changed.
  if (first != before && window_ != nullptr) window_->Refresh(false);
  return STATUS_OK;
}

Status GTableView::ShowScrollTip(bool vertical, std::int32_t first) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t counts[KVIEW_DIMENSIONS];
  std::int32_t parts[KVIEW_DIMENSIONS] = {};
  int n = 0;
  GMarvix_AxisCounts(*vs, vertical, true, counts, &n);
  if (n == 0) return STATUS_OK;
  // The flat row or column index is split into one item position for each dimension on that axis.
  // The tip names the outermost dimension's item.
  GLOG_CHECK(GMarvix_SplitCellIndex(parts, n, counts, static_cast<std::uint32_t>(first)));
  const std::int32_t d = (vertical ? vs->rows : vs->columns)[0];
  std::int32_t item = 0;
  GLOG_CHECK(vm->GetVisibleItemIndex(d, parts[0], &item));
  TableHandle table = ORBIS_NO_TABLE;
  LanguageNumber language = 0;
  GTsCalc ts;
  GLOG_CHECK(vm->GetTableHandle(&table));
  GLOG_CHECK(vm->GetCurrentLanguage(&language));
  GLOG_CHECK(vm->CopyTimeSeriesSettingsTo(&ts));
  std::string text;
  // The text is capped at 254 characters, and a text that was cut is still shown.
  const Status st = GOrbis_GetItemFieldText(table, &ts, language, d, 0, item, &text, 254);
  if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
  const wxSize client = window_->GetClientSize();
  // The tip goes 90 pixels from the right edge at mid-height for rows, or mid-width and 60 pixels
  // above the bottom for columns.
  const int x = vertical ? client.x - 90 : client.x / 2;
  const int y = vertical ? client.y / 2 : client.y - 60;
  GLOG_CHECK(GTips_ShowTip(window_, text, true, x, y));
  return STATUS_OK;
}

Status GTableView::OnTimer(int id) {
  if (id == GTIMER_AUTOSCROLL) return AutoScrollStep();
  if (id == GTIMER_HOVER) return ShowHoverTip();
  // An unknown timer id is a failure.
  return GLOG_TRACE(STATUS_FAILURE);
}

Status GTableView::StartAutoScroll() {
  // One tick after 50 ms. autoScrollTimer records the id of the timer that is running.
  if (!autoScrollTimer_.StartOnce(50)) return GLOG_TRACE(STATUS_FAILURE);
  autoScrollTimer = GTIMER_AUTOSCROLL;
  return STATUS_OK;
}

Status GTableView::StartHoverTimer() {
  hoverTimer_.Stop();
  const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
  // 1.1 times the double-click time. Example: 500 ms gives 550 ms, and 550 ms is also used when
  // the metric is not available.
  const int period = doubleClick > 0 ? doubleClick * 11 / 10 : 550;
  if (!hoverTimer_.StartOnce(period)) return GLOG_TRACE(STATUS_FAILURE);
  hoverTimer = GTIMER_HOVER;
  return STATUS_OK;
}

Status GTableView::StopTimer(int id) {
  if (id == GTIMER_AUTOSCROLL) {
    autoScrollTimer_.Stop();
    autoScrollTimer = 0;
  } else if (id == GTIMER_HOVER) {
    hoverTimer_.Stop();
    hoverTimer = 0;
  } else {
    // An unknown id stops nothing and fails.
    return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

Status GTableView::AutoScrollStep() {
  // The tick is consumed here, so each early return below ends the auto-scroll chain.
  autoScrollTimer = 0;
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || window_ == nullptr || itemDragSelect == nullptr) return STATUS_OK;
  std::int32_t axis = 0, position = 0;
  GLOG_CHECK(vm->GetCurrentDimensionPlace(&axis, &position));
  // Auto-scroll only runs while the current dimension is on rows or columns.
  if (axis != KVIEW_AXIS_ROWS && axis != KVIEW_AXIS_COLUMNS) return STATUS_OK;
  GItemDragSelect& r = *itemDragSelect;
  const wxPoint p = window_->ScreenToClient(wxGetMousePosition());
  const wxSize client = window_->GetClientSize();
  const bool columns = axis == KVIEW_AXIS_COLUMNS;
  std::int32_t width = 0;
  GLOG_CHECK(vm->GetCellWidth(&width));
  const int unit = columns ? width : rowHeight;
  // Example: a step of 3 rows of 19 pixels gives 57 pixels for each item moved.
  const int stepPixels = std::max(1, r.step * unit);
  const int along = columns ? p.x : p.y;
  const int across = columns ? p.y : p.x;
  // The pointer must stay within the label band across the drag: for columns, between the first
  // row and dataTop; for rows, left of dataLeft.
  if (columns ? !(across >= 0 && across < client.y && across > rowHeight && across < dataTop)
              : !(across >= 0 && across < client.x && across < dataLeft))
    return STATUS_OK;
  const int origin = columns ? dataLeft : dataTop;
  const int end = columns ? client.x : client.y;
  std::int32_t& first = columns ? vs->firstVisibleColumn : vs->firstVisibleRow;
  const std::int32_t fit = columns ? vs->columnsThatFit : vs->rowsThatFit;
  int d = 0;
  if (r.backwards) {
    if (r.current <= r.blockFirst) return STATUS_OK;
    // Example: a pointer 120 pixels before the data origin, with 57-pixel steps, moves 120 / 57 +
    // 1 = 3 items, no further than blockFirst.
    d = std::max(1, (origin - along) / stepPixels + 1);
    d = std::min(d, r.current - r.blockFirst);
    r.current -= d;
    first = std::max(0, first - d * r.step);
  } else {
    if (r.current > r.blockLast) return STATUS_OK;
    d = std::max(1, (along - end) / stepPixels + 1);
    d = std::min(d, r.blockLast - r.current);
    // With the pointer inside the window, the scroll still steps once while the block's last item
    // lies beyond the visible part.
    if (d == 0 && r.blockLast * r.step >= first + fit) d = 1;
    if (d == 0) return STATUS_OK;
    r.current = std::min(r.current + d, r.blockLast);
    first += d * r.step;
  }
  // The selection anchor follows the items moved, in the same direction.
  selectionAnchor += r.backwards ? -d : d;
  // Only the label band and data strip along the scrolled axis repaint, at once.
  const wxRect strip = columns ? wxRect(dataLeft, rowHeight, client.x - dataLeft, client.y - rowHeight)
                               : wxRect(0, dataTop, client.x, client.y - dataTop);
  window_->RefreshRect(strip, false);
  window_->Update();
  // The next tick is scheduled, so scrolling goes on while the pointer stays outside.
  GLOG_CHECK(StartAutoScroll());
  return STATUS_OK;
}

Status GTableView::ShowHoverTip() {
  hoverTimer = 0;
  GViewModel* vm = Model();
  if (vm == nullptr || window_ == nullptr) return STATUS_OK;
  wxWindow* owner = nullptr;
  wxWindow* tip = nullptr;
  std::string shownText;
  bool shown = false;
  int tx = 0, ty = 0;
  GLOG_CHECK(GTips_GetState(&owner, &tip, &shownText, &shown, &tx, &ty));
  const wxPoint screen = wxGetMousePosition();
  // A pointer over the tip itself leaves the tip as it is.
  if (tip != nullptr && tip->GetScreenRect().Contains(screen)) return STATUS_OK;
  const wxPoint p = window_->ScreenToClient(screen);
  std::string text;
  TableRect rect;
  bool over = window_->GetClientRect().Contains(p);
  if (over) {
    TableHit hit;
    GLOG_CHECK(GTableGeom_HitTest(layout_, p.x, p.y, &hit));
    // Only an item label in the row, column or page area can get a tip.
    over = hit.dimension >= 0 && hit.itemPosition >= 0 &&
           (hit.area == TAREA_ROW_LABELS || hit.area == TAREA_COLUMN_LABELS || hit.area == TAREA_PAGES);
    if (over) {
      std::int32_t label = 0;
      GLOG_CHECK(vm->GetLabelFieldChecked(hit.dimension, &label));
      GLOG_CHECK(vm->GetListedFieldText(hit.dimension, label, hit.itemPosition, &text));
      // A page label gets its dimension's name in front, since the page area shows items of
      // several dimensions.
      if (hit.area == TAREA_PAGES) {
        std::string name;
        GLOG_CHECK(vm->GetDimensionName(hit.dimension, &name));
        text = name + ": " + text;
      }
      rect = hit.rect;
      wxClientDC dc(window_);
      if (GMarvix_MainFrame() != nullptr) dc.SetFont(GMarvix_MainFrame()->TableFont());
      // The tip is shown only when the label is wider than its cell, that is, when the cell shows
      // it cut.
      over = dc.GetTextExtent(GWx_ToWx(text)).x > rect.right - rect.left;
    }
  }
  if (over) {
    GLOG_CHECK(GTips_ShowTip(window_, text, true, rect.left + 1, rect.top + 1));
    // The mouse is held while the tip shows; it is released below once the pointer no longer needs
    // a tip.
    if (!window_->HasCapture()) window_->CaptureMouse();
    return STATUS_OK;
  }
  hoverTimer_.Stop();
  if (tip != nullptr) {
    ViewState* vs = State();
    // The capture stays while a mouse mode runs, because that mode needs it.
    if (window_->HasCapture() && (vs == nullptr || vs->mouseMode == 0)) window_->ReleaseMouse();
    GLOG_CHECK(GTips_ShowTip(window_, "", false, 0, 0));
  }
  return STATUS_OK;
}

void GTableView::OnSetFocus() {
  // No cell editor is ever open: the window keeps the focus.
}

void GTableView::OnKillFocus() {
  // Losing the focus ends any mouse mode: the capture is released, the drag-select state is freed,
  // auto-scroll stops and an active drag is cancelled.
  if (window_ != nullptr && window_->HasCapture()) window_->ReleaseMouse();
  ViewState* vs = State();
  if (vs != nullptr && vs->mouseMode != 0) {
    vs->mouseMode = 0;
    delete itemDragSelect;
    itemDragSelect = nullptr;
    (void)StopTimer(GTIMER_AUTOSCROLL);
    GMainFrame* main = GMarvix_MainFrame();
    if (main != nullptr && main->DragManager() != nullptr && main->DragManager()->IsActive()) {
      const Status st = main->DragManager()->CancelDrag(GDrag_Window(window_));
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
  }
}

// --- Hit tests -----------------------------------------------------------------------------------

Status GTableView::HitTestAreas(int x, int y, bool tolerance, int* row, int* column, int* position, int* flags,
                                TableRect* rect, int* area) const {
  // Each hit test needs a model and reads only layout_, so it follows the last computed layout.
  if (Model() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(layout_, x, y, tolerance, &hit));
  *row = hit.row;
  *column = hit.column;
  *position = hit.position;
  *flags = hit.flags;
  *rect = hit.rect;
  *area = hit.area;
  return STATUS_OK;
}

Status GTableView::HitTestHeaders(const TablePoint* point, int* area, int* dimension, TableRect* rect) const {
  if (Model() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GTableGeom_HitTestHeaders(layout_, *point, area, dimension, rect));
  return STATUS_OK;
}

Status GTableView::HitTest(int x, int y, int* row, int* column, int* dimension, int* itemPosition, int* area,
                           int* flags, TableRect* rect) const {
  // The hit is copied field by field into the caller's outputs.
  if (Model() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableHit hit;
  GLOG_CHECK(GTableGeom_HitTest(layout_, x, y, &hit));
  *row = hit.row;
  *column = hit.column;
  *dimension = hit.dimension;
  *itemPosition = hit.itemPosition;
  *area = hit.area;
  *flags = hit.flags;
  *rect = hit.rect;
  return STATUS_OK;
}

Status GTableView::IsInAxisBand(const TablePoint* point, int margin, int axis, int level, bool* inside) const {
  if (Model() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GTableGeom_IsInAxisBand(layout_, *point, margin, axis, level, inside);
}

Status GTableView::IsInAxisLabels(const TablePoint* point, int axis, int level, bool* inside) const {
  if (Model() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GTableGeom_IsInAxisLabels(layout_, *point, axis, level, inside);
}

GTableView* GMarvix_FindTableViewOfWindow(wxWindow* window) {
  // The result is null when the window's view is not a table view.
  return dynamic_cast<GTableView*>(GMarvix_FindViewOfWindow(window));
}

// --- Window utilities ----------------------------------------------------------------------------

ViewState* GMarvix_FindViewStateOfWindow(wxWindow* window) {
  // A missing window or main frame is a traced failure. A window that is not the view's own grid
  // window gives null without a trace.
  if (window == nullptr || GMarvix_MainFrame() == nullptr) {
    GLOG_TRACE(STATUS_FAILURE);
    return nullptr;
  }
  GTableView* view = GMarvix_FindTableViewOfWindow(window);
  if (view == nullptr || view->ViewWindow() != window) return nullptr;
  return view->State();
}

bool GMarvix_IsWindowMaximized(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(window);
  return top != nullptr && top->IsMaximized();
}

Status GMarvix_QueryCloseView(GMarvixView* view, bool* mayClose) {
  int kind = -1;
  GLOG_CHECK(view->GetViewKind(&kind));
  // A table asks whether to save. Charts and summaries may always close, and any other kind of
  // view is a failure.
  switch (kind) {
    case GVIEW_TABLE:
      GLOG_CHECK(view->QuerySaveTable(mayClose));
      return STATUS_OK;
    case GVIEW_CHART:
    case GVIEW_SUMMARY:
      *mayClose = true;
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GMarvix_QueryCloseChildWindow(GMarvixView* view, bool* mayClose) {
  *mayClose = true;
  int kind = -1;
  GLOG_CHECK(view->GetViewKind(&kind));
  // Only a table whose document has more than one view asks here. With a single view, closing is
  // allowed without asking.
  if (kind == GVIEW_TABLE && view->Document() != nullptr && view->Document()->GetViewsVector().size() > 1)
    GLOG_CHECK(GMarvix_QueryCloseView(view, mayClose));
  return STATUS_OK;
}
