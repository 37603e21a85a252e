/*
 * Shows the items of one dimension in a window of its own and passes that window's input to the
 * view. GDimWindow binds paint, size, keys, scroll bars, the wheel, the mouse and focus, and
 * forwards each event to the GDimview it points at; it drops events once the view has cleared that
 * pointer. Most of what a line shows comes from the view model. The current item, the current
 * field, the first shown line and the lines per page are read into a GDimCursor by Cursor, changed
 * by the dvgeom rules, and written back by ApplyCursor. OnInitialUpdate must run before painting
 * or input do anything: it fixes the dimension, measures the line height, registers the window as
 * the dimension's item window and sets initialised_, which the handlers check. Changes to the
 * current item or to the data refresh the table view and the other dimension views of the document
 * through RefreshOthers.
 */
#include "Dview/dview.h"

#include <algorithm>
#include <cinttypes>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include "Dimf/dimf.h"
#include "Dview/printdim.h"
#include "Derived/notecmd.h"
#include "Files/hsfieldsdlg.h"
#include "Files/importcmd.h"
#include "Files/profiledlg.h"
#include "Items/fieldlogic.h"
#include "Items/itemdlg.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewkind.h"
#include "Marvix/viewmodel.h"
#include "Orbis/orbis.h"
#include "Orbis/orbistable.h"
#include "Wx/wxtext.h"

namespace {

// Every event type not tested here maps to Thumb, including thumb track and release, top and
// bottom, so for those the handler's position argument carries the place to go.
GDimScroll ScrollOf(wxEventType type) {
  if (type == wxEVT_SCROLLWIN_LINEUP) return GDimScroll::LineUp;
  if (type == wxEVT_SCROLLWIN_LINEDOWN) return GDimScroll::LineDown;
  if (type == wxEVT_SCROLLWIN_PAGEUP) return GDimScroll::PageUp;
  if (type == wxEVT_SCROLLWIN_PAGEDOWN) return GDimScroll::PageDown;
  return GDimScroll::Thumb;
}

}  // namespace

// --- The window ----------------------------------------------------------------------------------

GDimWindow::GDimWindow(wxWindow* parent, GDimview* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxBORDER_NONE),
      view_(view) {
  // With the paint background style wx does not erase the background itself, and
  // wxAutoBufferedPaintDC requires it; the paint pass then covers the whole client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    if (view_ != nullptr) view_->OnDraw(&dc);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // A new size invalidates fullColumns (-1, which the border hit tests read as 0). The window is
    // then repainted without erasing, and Skip lets the default size handling run as well.
    if (view_ != nullptr) view_->fullColumns = -1;
    Refresh(false);
    event.Skip();
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (view_ == nullptr) return;
    const int key = event.GetKeyCode();
    // Every key reaches OnKeyDown; it ignores all but the eight navigation keys, and also every
    // key while a command is running or before the initial update.
    GMarvix_ReportOnce(view_->OnKeyDown(key, event.ShiftDown(), event.ControlDown()));
    // The keys of the list stay here, so the focus does not wander.
    switch (key) {
      // Only these keys are consumed here. Every other key goes on through Skip, including keys
      // that OnKeyDown ignored.
      case WXK_UP: case WXK_DOWN: case WXK_LEFT: case WXK_RIGHT: case WXK_HOME: case WXK_END:
      case WXK_PAGEUP: case WXK_PAGEDOWN:
        return;
      default:
        event.Skip();
    }
  });
  for (wxEventType type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                           wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE,
                           wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM}) {
    Bind(wxEventTypeTag<wxScrollWinEvent>(type), [this](wxScrollWinEvent& event) {
      if (view_ == nullptr) return;
      int position = event.GetPosition();
      // Top and bottom bring no useful position of their own, so one is set here; both then reach
      // the view with the code Thumb.
      if (event.GetEventType() == wxEVT_SCROLLWIN_TOP) position = 0;
      if (event.GetEventType() == wxEVT_SCROLLWIN_BOTTOM) position = event.GetOrientation() == wxVERTICAL ? 10000 : 9999;
      const GDimScroll code = ScrollOf(event.GetEventType());
      GMarvix_ReportOnce(event.GetOrientation() == wxVERTICAL ? view_->OnVScroll(code, position, false)
                                                              : view_->OnHScroll(code, position));
    });
  }
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    if (view_ == nullptr) return;
    // Only the sign of the rotation counts. Any rotation above zero gives three LineUp steps, and
    // any other rotation, zero included, gives three LineDown steps.
    const GDimScroll code = event.GetWheelRotation() > 0 ? GDimScroll::LineUp : GDimScroll::LineDown;
    for (int i = 0; i < 3; ++i) GMarvix_ReportOnce(view_->OnVScroll(code, 0, false));
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // Focus is taken before the view sees the click, so keys come to this window even when the
    // view ignores the click (no view, or a drag already running).
    SetFocus();
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnLeftDown(event.GetX(), event.GetY(), event.ShiftDown(), event.ControlDown()));
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnMouseMove(event.GetX(), event.GetY()));
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnLeftUp(event.GetX(), event.GetY()));
  });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnRightDown(event.GetX(), event.GetY()));
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    // A lost capture ends the drag without applying it, so no half-made selection, resize or move
    // is left behind.
    if (view_ != nullptr) view_->CancelDrag();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    // The focus event is skipped first so wx still does its own focus handling; the drag is then
    // cancelled like a lost capture.
    event.Skip();
    if (view_ != nullptr) view_->CancelDrag();
  });
  Bind(wxEVT_CHAR, [](wxKeyEvent& event) { event.Skip(); });
}

// --- Life ----------------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(GDimview, GMarvixView);

GDimview::GDimview() {
  // The timer is single-shot. AutoScroll starts it during a drag, and each tick replays the
  // pointer through OnTimer, which keeps the scrolling going while the pointer stays outside the
  // list.
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { GMarvix_ReportOnce(OnTimer()); });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    // The two copy commands share one id; the event's integer tells a copy of all items from a
    // copy of the selection.
    const bool all = e.GetInt() == GCTX_COPY_ALL_ITEMS;
    (void)RunCommand([this, all] { return OnCopy(all); });
  }, 31201);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnPaste(); }); }, 31202);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnEditField(); }); }, GCMD_DIM_EDIT_FIELD);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnDeleteField(); }); },
       GCMD_DIM_DELETE_FIELD);
  // Print: the items of the view's dimension, as the view lists them.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    (void)RunCommand([this] {
      // The view's own filter flags are passed on, so the printout lists the same fields as the
      // window.
      return GMarvix_PrintDimensionItems(Model(), dimension, filterHidden, filterNotLabel, filterOtherLanguages);
    });
  }, GCMD_DIM_PRINT);
  // Import: the view's dimension filled from comma-separated text or a dimension file.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnImportItems(); }); },
       GCMD_DIM_IMPORT);
  // The notes, the item fields shown and the profile commands work on the current dimension,
  // which is this window's while it is active.
  GMarvix_BindNoteCommands(this);
  GMarvix_BindFieldCommands(this);
  GMarvix_BindProfileCommands(this);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    bool enable = false;
    // Import is enabled only when the check succeeds and also reports true; a failed check
    // disables it.
    event.Enable(GMarvix_CanImport(Model(), dimension, false, true, &enable) == STATUS_OK && enable);
  }, GCMD_DIM_IMPORT);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    bool empty = true;
    GViewModel* vm = Model();
    // Print needs a view model whose check succeeds and reports a non-empty dimension. If the
    // check fails, the command stays disabled.
    event.Enable(vm != nullptr && vm->HasEmptyDimension(&empty) == STATUS_OK && !empty);
  }, GCMD_DIM_PRINT);
}

bool GDimview::DisablesCommand(int id) const {
  switch (id) {
    case 31311:  // the dimension window
    case 31321:  // the dimension list
      return true;
    default:
      // Apart from the two window ids above, a command is disabled exactly when it is one of the
      // table-only commands.
      return GMarvix_IsTableOnlyCommand(id);
  }
}

// Edit field: a writable table with a current dimension; delete field also needs a current
// column other than the code column.
bool GDimview::FieldCommandEnabled(int id) const {
  GViewModel* vm = Model();
  // A view that has no model, or whose dimension is not yet set (-1), offers neither field
  // command.
  if (vm == nullptr || dimension < 0) return false;
  bool readOnly = true;
  std::int32_t field = 0;
  if (vm->IsReadOnly(&readOnly) != STATUS_OK || readOnly) return false;
  if (id == GCMD_DIM_EDIT_FIELD) return true;
  // Field 0 is the code column. For example, with the current field at 0, delete stays disabled
  // while edit is still enabled.
  return vm->GetCurrentField(dimension, &field) == STATUS_OK && field > 0;
}

Status GDimview::OnImportItems() {
  const Status st = GMarvix_ImportItems(window_, Model(), dimension);
  // A cancelled import returns before the refresh, since nothing changed; any other failure stops
  // at GLOG_CHECK, also without a refresh.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  window_->Refresh(false);
  RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  return STATUS_OK;
}

Status GDimview::OnEditField() {
  GViewModel* vm = Model();
  if (vm == nullptr || dimension < 0) return GLOG_TRACE(STATUS_FAILURE);
  const GFieldFilter filter{filterHidden, filterNotLabel, filterOtherLanguages};
  const Status st = GMarvix_RunEditFieldDialog(window_, *vm, dimension, filter);
  // The dialog is cancelled: nothing is repainted, and the status goes back to RunCommand
  // unchanged.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  window_->Refresh(false);
  RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  return STATUS_OK;
}

Status GDimview::OnDeleteField() {
  GViewModel* vm = Model();
  if (vm == nullptr || dimension < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::string name;
  GLOG_CHECK(vm->GetCurrentFieldName(dimension, &name));
  int answer = GLANGM_ANSWER_CANCEL;
  // The user is asked with the field's name filled into the question; any answer other than OK
  // returns STATUS_CANCELLED before any change.
  GLOG_CHECK(GLangm_Question(GLANGM_ASK_OK_CANCEL, &answer, TextId{505}, name));
  if (answer != GLANGM_ANSWER_OK) return STATUS_CANCELLED;
  std::int32_t listed = -1;
  // The field is found again by its name among the listed fields, and that listed index is the one
  // deleted.
  GLOG_CHECK(vm->FindListedFieldByName(dimension, name, &listed));
  GLOG_CHECK(vm->DeleteItemField(dimension, listed));
  // The deleted column may have been the first shown or the current one, so both go back to the
  // first field.
  firstField = 0;
  GLOG_CHECK(vm->SetCurrentField(dimension, 0));
  window_->Refresh(false);
  RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  return STATUS_OK;
}

GDimview::~GDimview() {
  // Stopping the timer ensures no tick calls OnTimer on a destroyed view. Clearing the window's
  // back pointer makes the window drop every later event.
  timer_.Stop();
  if (window_ != nullptr) window_->view_ = nullptr;
}

bool GDimview::OnCreate(wxDocument* doc, long flags) {
  if (!GMarvixView::OnCreate(doc, flags)) return false;
  // The window is a child of the view's frame; it is created before the frame is shown so the
  // frame never appears empty.
  window_ = new GDimWindow(GetFrame(), this);
  GetFrame()->Show(true);
  return true;
}

bool GDimview::OnClose(bool deleteWindow) {
  // The drag is cancelled first, while window_ is still set, so a held mouse capture is released.
  CancelDrag();
  ViewState* vs = nullptr;
  if (dimension >= 0 && State(&vs) == STATUS_OK) {
    KviewItemWindow& w = vs->itemWindows[static_cast<std::size_t>(dimension)];
    // The item-window slot is cleared only if it still names this window, so a slot that another
    // window has taken over is left alone.
    if (w.window == window_) w.window = nullptr;
  }
  if (window_ != nullptr) window_->view_ = nullptr;
  window_ = nullptr;
  // The document stays with its table view: only this window goes.
  return GMarvix_ReleaseViewFrame(this, deleteWindow);
}

GViewModel* GDimview::Model() const { return model_ != nullptr ? model_->Model() : nullptr; }

Status GDimview::State(ViewState** out) const { return GMarvix_ViewStateOf(Model(), out); }

Status GDimview::OnInitialUpdate() {
  GViewModel* vm = Model();
  if (vm == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  GLOG_CHECK(vm->GetCurrentDimension(&dimension));
  // The dimension must be valid among the view model's dimensions; otherwise the view stays
  // uninitialised and draws nothing.
  if (count <= 0 || dimension < 0 || dimension >= count) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t items = 0;
  GLOG_CHECK(vm->GetItemCount(dimension, &items));
  marginWidth = GDimview_MarginWidth(items);
  headerHeight = GDIMVIEW_HEADER_HEIGHT;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  // The line height of the item-list font, before the first paint measures it again.
  {
    wxClientDC dc(window_);
    GMainFrame* main = GMarvix_MainFrame();
    dc.SetFont(main != nullptr && main->TableFont().IsOk() ? main->TableFont() : *wxNORMAL_FONT);
    // The line height is at least 8 pixels, so the page arithmetic below never divides by a tiny
    // or zero step.
    lineHeight_ = std::max(dc.GetCharHeight(), 8);
  }
  KviewItemWindow& w = vs->itemWindows[static_cast<std::size_t>(dimension)];
  w.window = window_;
  w.firstShownLine = 0;
  GLOG_CHECK(vm->GetVisibleItemCount(dimension, &w.shownCount));
  const int height = window_->GetClientSize().y;
  // One line of header height plus 5 is taken off the client height, and each item line takes
  // lineHeight_ + 3. For example, a height of 300 with lineHeight_ 16 gives (300 - 21) / 19 = 14
  // lines, and never fewer than 1.
  w.linesPerPage = std::max(1, (height - (lineHeight_ + 5)) / (lineHeight_ + 3));
  std::int32_t current = -1;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentItem(dimension, &current, &has));
  // When there is a current item, the first shown line is chosen so that the item falls within the
  // first page.
  if (has) w.firstShownLine = GDimview_MakeVisible(current, 0, w.linesPerPage);
  initialised_ = true;
  // initialised_ is set before this call because KindName returns an empty name until then.
  OnChangeFilename();
  window_->Refresh(false);
  GLOG_CHECK(AutoTileIfNotMaximized());
  return STATUS_OK;
}

Status GDimview::GetDimension(std::int32_t* out) const {
  *out = dimension;
  return STATUS_OK;
}

void GDimview::OnDraw(wxDC* dc) {
  // Paints before the initial update draw nothing, since the dimension and layout are not known
  // yet.
  if (dc == nullptr || !initialised_) return;
  GMarvix_ReportOnce(PaintDimensionItems(*dc));
}

void GDimview::OnUpdate(wxView* sender, wxObject* hint) {
  GMarvixView::OnUpdate(sender, hint);
  // Any document change may alter the field widths, so the count of whole columns is invalidated
  // and the window repainted.
  fullColumns = -1;
  if (window_ != nullptr) window_->Refresh(false);
}

std::string GDimview::KindName() const {
  std::string name;
  // Before initialisation, or when the name cannot be read, the kind name is empty.
  if (!initialised_ || Model() == nullptr || Model()->GetDimensionName(dimension, &name) != STATUS_OK) return {};
  return name;
}

void GDimview::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  if (activate && initialised_ && Model() != nullptr) {
    // Activating the window makes its dimension the view model's current one; a failure is only
    // traced, and activation goes on.
    const Status st = Model()->SetCurrentDimension(dimension);
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  if (window_ != nullptr) window_->Refresh(false);
  GMarvixView::OnActivateView(activate, activeView, deactiveView);
}

void GDimview::Report(Status st) { GMarvix_ReportOnce(st); }

void GDimview::RefreshOthers(int flags) {
  // The table view is repainted only when GREFRESH_TABLE is in flags. The other dimension views of
  // the document are repainted whatever the flags.
  if (model_ != nullptr && model_->GetViewWindow() != nullptr && (flags & GREFRESH_TABLE) != 0)
    model_->GetViewWindow()->Refresh(false);
  if (GetDocument() != nullptr) {
    for (wxView* v : GetDocument()->GetViewsVector()) {
      if (v == this) continue;
      if (auto* other = dynamic_cast<GDimview*>(v); other != nullptr && other->Window() != nullptr)
        other->Window()->Refresh(false);
    }
  }
  // This view's own window is refreshed last, through GMarvix_RefreshView with the same flags.
  const Status st = GMarvix_RefreshView(window_, flags);
  if (st != STATUS_OK) GLOG_TRACE(st);
}

// --- Layout --------------------------------------------------------------------------------------

Status GDimview::FieldCount(std::int32_t* out) const {
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The count depends on the three filter flags; MakeLayout, Describe and the pastes use the same
  // flags, so their field indexes agree.
  GLOG_CHECK(vm->CountItemFields(dimension, out, filterHidden, filterNotLabel, filterOtherLanguages));
  return STATUS_OK;
}

// Fills the layout from the view model and the view state: one width per listed field in listing
// order, plus the margin, line height, first field and first shown line.
Status GDimview::MakeLayout(GDimLayout* out) const {
  GViewModel* vm = Model();
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  std::int32_t fields = 0;
  GLOG_CHECK(FieldCount(&fields));
  out->marginWidth = marginWidth;
  out->lineHeight = lineHeight_;
  out->firstField = firstField;
  out->firstLine = vs->itemWindows[static_cast<std::size_t>(dimension)].firstShownLine;
  out->widths.assign(static_cast<std::size_t>(fields), 0);
  for (std::int32_t f = 0; f < fields; ++f) {
    GDimField field;
    GLOG_CHECK(vm->GetNthItemField(dimension, f, &field, filterHidden, filterNotLabel, filterOtherLanguages));
    std::uint32_t width = 0;
    GLOG_CHECK(field.GetWidth(&width));
    out->widths[static_cast<std::size_t>(f)] = static_cast<int>(width);
  }
  return STATUS_OK;
}

Status GDimview::GetCellRect(std::int32_t field, std::int32_t position, bool* shown, GDimRect* out) const {
  GDimLayout layout;
  GLOG_CHECK(MakeLayout(&layout));
  *shown = GDimview_CellRect(layout, field, position, out);
  return STATUS_OK;
}

Status GDimview::Cursor(GDimCursor* c) const {
  GViewModel* vm = Model();
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  const auto i = static_cast<std::size_t>(dimension);
  bool has = false;
  GLOG_CHECK(vm->GetCurrentItem(dimension, &c->current, &has));
  // The view model's item value is kept only when it reports a current item; otherwise the cursor
  // holds -1, which the callers test before writing back.
  if (!has) c->current = -1;
  c->top = vs->itemWindows[i].firstShownLine;
  GLOG_CHECK(vm->GetVisibleItemCount(dimension, &c->count));
  c->page = vs->itemWindows[i].linesPerPage;
  GLOG_CHECK(vm->GetCurrentField(dimension, &c->field));
  GLOG_CHECK(FieldCount(&c->fieldCount));
  c->firstField = firstField;
  return STATUS_OK;
}

Status GDimview::ApplyCursor(const GDimCursor& c) {
  GViewModel* vm = Model();
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  // A negative top is written back as 0. The current item is not written here; callers that move
  // it call SetCurrentItem themselves.
  vs->itemWindows[static_cast<std::size_t>(dimension)].firstShownLine = std::max(c.top, 0);
  firstField = c.firstField;
  std::int32_t field = 0;
  GLOG_CHECK(vm->GetCurrentField(dimension, &field));
  // The current field is written only when it changed, so an unchanged cursor causes no write to
  // the view model.
  if (field != c.field) GLOG_CHECK(vm->SetCurrentField(dimension, c.field));
  return STATUS_OK;
}

// --- Keys and scroll bars --------------------------------------------------------------------------

Status GDimview::OnKeyDown(int keyCode, bool shift, bool control) {
  // Keys are ignored while a command is running.
  if (commandState_ != 0 || !initialised_) return STATUS_OK;
  GDimKey key;
  switch (keyCode) {
    case WXK_UP: key = GDimKey::Up; break;
    case WXK_DOWN: key = GDimKey::Down; break;
    case WXK_LEFT: key = GDimKey::Left; break;
    case WXK_RIGHT: key = GDimKey::Right; break;
    case WXK_HOME: key = GDimKey::Home; break;
    case WXK_END: key = GDimKey::End; break;
    case WXK_PAGEUP: key = GDimKey::PageUp; break;
    case WXK_PAGEDOWN: key = GDimKey::PageDown; break;
    default: return STATUS_OK;
  }
  GViewModel* vm = Model();
  GDimCursor c;
  GLOG_CHECK(Cursor(&c));
  // The key rule edits the cursor in place and reports what else to do: clear the selection, page,
  // or make the new item current.
  const GDimKeyEffect e = GDimview_ApplyKey(&c, key, control, shift);
  if (e.clearSelection) GLOG_CHECK(vm->ClearSelection(dimension));
  GLOG_CHECK(ApplyCursor(c));
  if (e.pageStep != 0) {
    // Paging is handed to OnVScroll with position -1 and fromKeyboard set. That call moves the
    // current item and refreshes, so this method returns at once.
    GLOG_CHECK(OnVScroll(e.pageStep < 0 ? GDimScroll::PageUp : GDimScroll::PageDown, -1, true));
    return STATUS_OK;
  }
  if (e.setCurrent && c.current >= 0) {
    GLOG_CHECK(vm->SetCurrentItem(dimension, c.current));
    RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  }
  if (window_ != nullptr) window_->Refresh(false);
  return STATUS_OK;
}

Status GDimview::OnVScroll(GDimScroll code, int position, bool fromKeyboard) {
  if (!initialised_) return STATUS_OK;
  GDimCursor c;
  GLOG_CHECK(Cursor(&c));
  const bool moved = GDimview_VScroll(&c, code, position, fromKeyboard);
  GLOG_CHECK(ApplyCursor(c));
  // The current item is written only when the scroll rule reports a move and a current item
  // exists; a plain scroll of the page leaves it alone.
  if (moved && c.current >= 0) {
    GLOG_CHECK(Model()->SetCurrentItem(dimension, c.current));
    RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  }
  fullColumns = -1;
  if (window_ != nullptr) window_->Refresh(false);
  return STATUS_OK;
}

Status GDimview::OnHScroll(GDimScroll code, int position) {
  if (!initialised_) return STATUS_OK;
  GDimCursor c;
  GLOG_CHECK(Cursor(&c));
  // The horizontal rule reads fullColumns as it stands before it is invalidated. Only firstField
  // is taken back from the cursor.
  GDimview_HScroll(&c, code, position, fullColumns);
  firstField = c.firstField;
  fullColumns = -1;
  if (window_ != nullptr) window_->Refresh(false);
  return STATUS_OK;
}

// --- Commands ------------------------------------------------------------------------------------

Status GDimview::OnCopy(bool all) {
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm->CopyDimensionLabels(dimension, all));
  return STATUS_OK;
}

Status GDimview::OnPaste() {
  std::string text;
  bool have = false;
  // A failed clipboard read is an error. A clipboard with no text is not: the paste simply does
  // nothing.
  if (!GWx_ReadClipboardText(&text, &have)) return GLOG_TRACE(STATUS_FAILURE);
  if (!have) return STATUS_OK;
  GLOG_CHECK(OnPasteText(text));
  return STATUS_OK;
}

Status GDimview::OnPasteText(const std::string& text) {
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t position = -1;
  GLOG_CHECK(vm->GetCurrentItemChecked(dimension, &position));
  std::int32_t field = 0;
  GLOG_CHECK(vm->GetCurrentField(dimension, &field));
  bool codeColumn = false;
  GLOG_CHECK(vm->IsFirstListedFieldCode(dimension, field, &codeColumn));
  std::string value = text;
  // Text pasted into the code column goes through GOrbis_NormalizeCode first; every other column
  // takes the text as it is.
  if (codeColumn) {
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(vm->GetTableHandle(&table));
    GLOG_CHECK(GOrbis_NormalizeCode(text, &value, 16));
  }
  // The text goes into the current field of the current item; the position is a visible position
  // under the view's filters.
  GLOG_CHECK(vm->SetVisibleItemFieldText(dimension, field, position, value, filterHidden, filterNotLabel,
                                         filterOtherLanguages));
  fullColumns = -1;
  RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  if (window_ != nullptr) window_->Refresh(false);
  return STATUS_OK;
}

// --- The test channel ----------------------------------------------------------------------------

Status GDimview::Describe(std::string* out) const {
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GDimLayout layout;
  GLOG_CHECK(MakeLayout(&layout));
  GDimCursor c;
  GLOG_CHECK(Cursor(&c));
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  std::string name;
  GLOG_CHECK(vm->GetDimensionName(dimension, &name));
  std::string s = "dimension=" + std::to_string(dimension) + " name=" + name + "\n";
  s += "items=" + std::to_string(c.count) + " current=" + std::to_string(c.current) + " top=" +
       std::to_string(c.top) + " page=" + std::to_string(c.page) + " field=" + std::to_string(c.field) +
       " firstField=" + std::to_string(firstField) + " fullColumns=" + std::to_string(fullColumns) +
       " margin=" + std::to_string(marginWidth) + " lineHeight=" + std::to_string(lineHeight_) + " mode=" +
       std::to_string(vs->mouseMode) + "\n";
  s += "fields=";
  for (std::int32_t f = 0; f < c.fieldCount; ++f) {
    GDimField field;
    GLOG_CHECK(vm->GetNthItemField(dimension, f, &field, filterHidden, filterNotLabel, filterOtherLanguages));
    std::string fieldName;
    GLOG_CHECK(field.GetName(&fieldName));
    s += (f > 0 ? "|" : "") + fieldName + ":" + std::to_string(layout.widths[static_cast<std::size_t>(f)]);
  }
  s += "\nselection=";
  const std::vector<std::int32_t>& selection = vs->selections[static_cast<std::size_t>(dimension)];
  for (std::size_t k = 0; k < selection.size(); ++k) s += (k > 0 ? "," : "") + std::to_string(selection[k]);
  s += "\n";
  // The lines shown: every listed field's text.
  for (std::int32_t p = c.top; p < c.count && p < c.top + std::max(c.page, 1); ++p) {
    s += "line " + std::to_string(p) + ":";
    for (std::int32_t f = 0; f < c.fieldCount; ++f) {
      std::string text;
      GLOG_CHECK(vm->GetVisibleItemFieldText(dimension, f, p, &text, filterHidden, filterNotLabel,
                                             filterOtherLanguages));
      s += (f > 0 ? "|" : "") + text;
    }
    s += "\n";
  }
  *out = s;
  return STATUS_OK;
}

GDimview* GDimview_OfWindow(wxWindow* window) {
  auto* w = dynamic_cast<GDimWindow*>(window);
  return w != nullptr ? w->View() : nullptr;
}

namespace {
// Created on the first call to GDimview_RegisterTemplate and kept for the rest of the program.
wxDocTemplate* g_dimTemplate = nullptr;
}  // namespace

wxDocTemplate* GDimview_RegisterTemplate(wxDocManager* manager) {
  // Later calls return the first template and ignore their manager argument; a null manager before
  // the first creation gives null.
  if (g_dimTemplate == nullptr && manager != nullptr) {
    g_dimTemplate = new wxDocTemplate(manager, "Dimension", "*.qxt", "", "qxt", "GMarvixDoc", "GDimview",
                                      CLASSINFO(GMarvixDoc), CLASSINFO(GDimview), wxTEMPLATE_INVISIBLE);
  }
  return g_dimTemplate;
}

Status GDimview_OpenCurrent(wxDocument* doc, GDimview** out) {
  *out = nullptr;
  auto* marvixDoc = dynamic_cast<GMarvixDoc*>(doc);
  if (marvixDoc == nullptr || marvixDoc->ViewModel() == nullptr || marvixDoc->ViewModel()->Model() == nullptr)
    return GLOG_TRACE(STATUS_FAILURE);
  GViewModel* vm = marvixDoc->ViewModel()->Model();
  std::int32_t d = -1;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&d, &has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  // A dimension view already open on the current dimension is brought forward, both its MDI frame
  // and the view, instead of opening a second one.
  for (wxView* v : doc->GetViewsVector()) {
    auto* dv = dynamic_cast<GDimview*>(v);
    if (dv != nullptr && dv->dimension == d) {
      if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(dv->GetFrame())) frame->Activate();
      dv->Activate(true);
      *out = dv;
      return STATUS_OK;
    }
  }
  auto* view = GMarvix_CreateView<GDimview>(GDimview_RegisterTemplate(GMarvix_App().DocManager()), doc);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // A view whose initial update fails is not activated; its status is returned as it is.
  if (const Status st = GMarvix_InitialUpdateOrClose(view); st != STATUS_OK) return st;
  view->Activate(true);
  *out = view;
  return STATUS_OK;
}

GDimview* GDimview_FindActive() { return GMarvix_FindActiveView<GDimview>(); }

// For example, when dimension 1 is deleted, a view on dimension 3 moves to 2 and returns false,
// while a view on dimension 1 returns true so that it closes.
bool GDimview::FollowDeletedDimension(std::int32_t d) {
  if (dimension == d) return true;
  if (dimension > d) --dimension;
  return false;
}
