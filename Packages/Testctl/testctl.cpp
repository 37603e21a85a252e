#include "Testctl/testctl.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <wx/display.h>
#include <wx/toolbar.h>
#include <wx/choice.h>
#include <wx/aui/auibook.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Chart/cview.h"
#include "Drgobj/drgobj.h"
#include "Drgobj/drgwx.h"
#include "Dview/dview.h"
#include "Files/catdlg.h"
#include "Items/itemdlg.h"
#include "Bbar/bbar.h"
#include "Fnutil/fnkind.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Mapview/mapview.h"
#include "Sview/sview.h"
#include "Wx/wxwebvw.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/mvxhelp.h"
#include "Marvix/viewmodel.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbislang.h"
#include "Qview/qview.h"
#include "Status/statusdlg.h"
#include "Testctl/testbld.h"
#include "Testctl/testdlg.h"
#include "Testctl/testscreen.h"
#include "Tips/tips.h"
#include "Tview/tview.h"
#include "Tview/tvprint.h"
#include "Wx/ctl/ctlclient.h"
#include "Wx/langmui.h"
#include "Wx/wxboxes.h"
#include "Wx/wxcanvas.h"
#include "Wx/wxtext.h"

namespace {

// Closes the main frame as its close command does. Modal dialogs still open (the catalogue at
// start, say) are cancelled first and the close waits until their loops have ended: the frame
// would otherwise destroy a dialog that lives on its caller's stack. (A person cannot close the
// frame while a modal dialog is up: the toolkit refuses it.) The wait is a timer: a call queued
// from idle time would keep the dialog's loop busy and never let it end.
// When the last open request began (steady clock nanoseconds; 0: none came).
std::int64_t g_openRequestAt = 0;

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void QuitProgram(int tries = 0);

// Calls back when the listening socket has a connection waiting.
class RequestWatch : public wxEventLoopSourceHandler {
 public:
  explicit RequestWatch(std::function<void()> ready) : ready_(std::move(ready)) {}
  void OnReadWaiting() override { ready_(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  std::function<void()> ready_;
};

class QuitRetry : public wxTimer {
 public:
  void Notify() override { QuitProgram(tries); }
  int tries = 0;
};

void QuitProgram(int tries) {
  bool waiting = false;
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      waiting = true;
    }
  }
  waiting = waiting || wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop();
  if (waiting && tries < 500) {
    static QuitRetry* retry = new QuitRetry;  // kept to the end of the process
    retry->tries = tries + 1;
    retry->StartOnce(10);
    return;
  }
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->Close();
}

// The long job of the test channel: counts through the job status until the user cancels.
Status RunTestJob(GJobStatus& job) {
  Status st = job.Begin(true);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  constexpr std::uint32_t kSteps = 60000;  // about ten minutes
  for (std::uint32_t i = 0; i < kSteps && st == STATUS_OK; ++i) {
    st = job.ReportCount(2, static_cast<std::int32_t>(i), kSteps);
    if (st == STATUS_OK) st = job.Tick(10);
    if (st == STATUS_OK) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Status ended = job.End();
  if (ended != STATUS_OK) GLOG_TRACE(ended);
  return st;
}

std::string Split(const std::string& text, std::string* rest) {
  const std::size_t sp = text.find(' ');
  if (sp == std::string::npos) {
    rest->clear();
    return text;
  }
  *rest = text.substr(sp + 1);
  return text.substr(0, sp);
}

void CollectMenuIds(wxMenu* menu, std::vector<int>* ids) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSubMenu()) {
      CollectMenuIds(item->GetSubMenu(), ids);
    } else if (!item->IsSeparator()) {
      ids->push_back(item->GetId());
    }
  }
}

// The items that open a submenu, which have no command id of their own: "<path>+|" when offered,
// "<path>-|" when greyed, the path the labels from the menu bar's down ("View/Decimals").
void DumpSubmenuItems(wxMenu* menu, const std::string& path, std::ostringstream& out) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (!item->IsSubMenu()) continue;
    const std::string here = path + "/" + GWx_FromWx(item->GetItemLabelText());
    out << " " << here << (item->IsEnabled() ? "+" : "-") << "|";
    DumpSubmenuItems(item->GetSubMenu(), here, out);
  }
}

// The window's pixels as a PNG, taken from the screen where the window is shown.
// A rectangle of the screen as the X server holds it now (a copy through wx's screen device can
// give back the first picture it took, long after the window changed).
wxImage ScreenRectangle(const wxRect& rect) {
  wxImage image(std::max(1, rect.width), std::max(1, rect.height));
  std::vector<unsigned char> rgb;
  if (GTestScreen_Read(rect.x, rect.y, image.GetWidth(), image.GetHeight(), &rgb)) {
    std::copy(rgb.begin(), rgb.end(), image.GetData());
  }
  return image;
}

std::string PngOf(const wxImage& image) {
  wxMemoryOutputStream out;
  if (!image.SaveFile(out, wxBITMAP_TYPE_PNG)) return "error png";
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

std::string Screenshot(wxWindow* window) {
  window->Raise();
  window->Refresh();
  window->Update();
  wxYield();
  return PngOf(ScreenRectangle(window->GetScreenRect()));
}

// The last shown dialog among the top-level windows.
wxDialog* TopDialog() {
  wxDialog* found = nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d != nullptr && d->IsShown()) found = d;
  }
  return found;
}

// A mouse request: down|up|move|dclick|rdown x y [shift|ctrl], at a client point of the window.
// The pointer goes there too, since a drag asks the pointer where it is.
std::string SendMouse(wxWindow* window, std::istringstream& in) {
  std::string kind, keys;
  int x = 0, y = 0;
  in >> kind >> x >> y >> keys;
  wxEventType type = wxEVT_NULL;
  if (kind == "down") type = wxEVT_LEFT_DOWN;
  if (kind == "up") type = wxEVT_LEFT_UP;
  if (kind == "move") type = wxEVT_MOTION;
  if (kind == "dclick") type = wxEVT_LEFT_DCLICK;
  if (kind == "rdown") type = wxEVT_RIGHT_DOWN;
  if (type == wxEVT_NULL) return "error bad mouse";
  wxMouseEvent mouse(type);
  mouse.m_x = x;
  mouse.m_y = y;
  mouse.m_leftDown = kind == "down" || kind == "move" || kind == "dclick";
  mouse.SetShiftDown(keys == "shift");
  mouse.SetControlDown(keys == "ctrl");
  mouse.SetEventObject(window);
  window->WarpPointer(x, y);
  // The X server moves the pointer later and sends its own motion events: wait until it is there
  // and let those events be handled first, so that none arrives late with an older point.
  const wxPoint want = window->ClientToScreen(wxPoint(x, y));
  for (int i = 0; i < 400 && wxGetMousePosition() != want; ++i) wxMilliSleep(5);
  // The motion events of the move reach the program a little after the server placed the pointer,
  // later still on a busy machine: take what came, wait a moment, take the rest.
  wxYield();
  wxMilliSleep(15);
  wxYield();
  window->GetEventHandler()->ProcessEvent(mouse);
  return "ok";
}

// One line per control of a dialog, children first-to-last, depth first: id, kind, enabled, and
// its state (a text's length and first 200 bytes, a check box's value, a list's selection).
void DumpControls(wxWindow* parent, std::ostringstream& out) {
  for (wxWindow* child : parent->GetChildren()) {
    if (child->IsTopLevel()) continue;
    const int id = child->GetId();
    // Our own control ids, not the toolkit's standard ones (wxID_LOWEST to wxID_HIGHEST); a
    // template's control named by its own number is ours even inside that range (5600...).
    const bool named = GWx_FromWx(child->GetName()) == std::to_string(id);
    if (id > 0 && (id < wxID_LOWEST || id > wxID_HIGHEST || named)) {
      out << "control " << id << " " << GWx_FromWx(child->GetClassInfo()->GetClassName())
          << (child->IsEnabled() ? " enabled" : " disabled") << (child->IsShown() ? "" : " hidden");
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
        const std::string value = GWx_FromWx(text->GetValue());
        // A password is never shown, only its length.
        std::string shown = text->HasFlag(wxTE_PASSWORD) ? std::string("(masked)") : value.substr(0, 200);
        for (char& c : shown) if (c == '\n') c = '|';
        out << (text->IsEditable() ? " editable" : " readonly") << " length=" << value.size() << " text=" << shown;
      } else if (auto* check = dynamic_cast<wxCheckBox*>(child)) {
        out << " checked=" << check->GetValue() << " label=" << GWx_FromWx(check->GetLabel());
      } else if (auto* radio = dynamic_cast<wxRadioButton*>(child)) {
        out << " checked=" << radio->GetValue() << " label=" << GWx_FromWx(radio->GetLabel());
      } else if (auto* list = dynamic_cast<wxListBox*>(child); list != nullptr && list->HasMultipleSelection()) {
        wxArrayInt chosen;
        list->GetSelections(chosen);
        out << " count=" << list->GetCount() << " selections=";
        for (std::size_t i = 0; i < chosen.size(); ++i) out << (i > 0 ? "," : "") << chosen[i];
        out << " items=";
        for (unsigned i = 0; i < list->GetCount(); ++i) out << (i > 0 ? "|" : "") << GWx_FromWx(list->GetString(i));
      } else if (auto* items = dynamic_cast<wxItemContainerImmutable*>(child)) {
        const int sel = items->GetSelection();
        out << " count=" << items->GetCount() << " selected=" << sel;
        if (sel >= 0) out << " value=" << GWx_FromWx(items->GetString(static_cast<unsigned>(sel)));
      } else {
        out << " label=" << GWx_FromWx(child->GetLabel());
      }
      out << "\n";
    }
    DumpControls(child, out);
  }
}


// The active table view (the table view of the active dimension window's document), or null.
GTableView* ActiveTableView() {
  GMainFrame* frame = GMarvix_MainFrame();
  GMarvixView* view = nullptr;
  bool has = false;
  if (frame == nullptr || frame->FindActiveView(&view, &has) != STATUS_OK || !has) return nullptr;
  if (auto* table = dynamic_cast<GTableView*>(view)) return table;
  if (dynamic_cast<GDimview*>(view) == nullptr || view->GetDocument() == nullptr) return nullptr;
  for (wxView* v : view->GetDocument()->GetViewsVector())
    if (auto* table = dynamic_cast<GTableView*>(v)) return table;
  return nullptr;
}

// Where a window's client area is on the screen: "x y width height".
std::string ScreenRectOf(wxWindow* window) {
  const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
  const wxSize size = window->GetClientSize();
  return std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(size.x) + " " +
         std::to_string(size.y);
}

std::string JoinInts(const std::int32_t* values, int n) {
  if (n <= 0) return "-";
  std::ostringstream out;
  for (int i = 0; i < n; ++i) out << (i == 0 ? "" : ",") << values[i];
  return out.str();
}

// The state of the active table view: axes, current cell, scroll position, layout, selections.
std::string DumpTableView(GTableView* view) {
  ViewState* vs = view->State();
  GViewModel* vm = view->Model();
  if (vs == nullptr || vm == nullptr) return "error no view model";
  std::ostringstream out;
  std::int32_t count = 0, current = -1, width = 0;
  bool has = false;
  (void)vm->GetDimensionCount(&count);
  (void)vm->GetCurrentDimensionIfAny(&current, &has);
  (void)vm->GetCellWidth(&width);
  std::int32_t pages[KVIEW_DIMENSIONS] = {};
  int pageCount = 0;
  for (int k = 0; k < KVIEW_DIMENSIONS && vs->pages[static_cast<std::size_t>(k)] >= 0 && k < count; ++k)
    pages[pageCount++] = vs->pages[static_cast<std::size_t>(k)];
  const GTableLayout& l = view->Layout();
  out << "dimensions: " << count << "\n";
  out << "current dimension: " << (has ? current : -1) << "\n";
  out << "rows: " << JoinInts(vs->rows.data(), vs->rowCount) << "\n";
  out << "columns: " << JoinInts(vs->columns.data(), vs->columnCount) << "\n";
  out << "pages: " << JoinInts(pages, pageCount) << "\n";
  out << "total rows: " << vs->totalRows << "\n";
  out << "total columns: " << vs->totalColumns << "\n";
  out << "current cell: " << vs->currentRow << "," << vs->currentColumn << "\n";
  out << "first visible: " << vs->firstVisibleRow << "," << vs->firstVisibleColumn << "\n";
  out << "full rows: " << vs->rowsThatFit << "\n";
  out << "full columns: " << vs->columnsThatFit << "\n";
  out << "drawn: " << vs->rowsPainted << "," << vs->columnsPainted << "\n";
  out << "row height: " << view->rowHeight << "\n";
  out << "data origin: " << view->dataLeft << "," << view->dataTop << "\n";
  out << "cell width: " << width << "\n";
  out << "client: " << l.clientWidth << "x" << l.clientHeight << "\n";
  std::int32_t currentItems[KVIEW_DIMENSIONS] = {};
  for (std::int32_t d = 0; d < count && d < KVIEW_DIMENSIONS; ++d)
    currentItems[d] = vs->display[static_cast<std::size_t>(d)].currentItem;
  out << "current items: " << JoinInts(currentItems, std::min(count, KVIEW_DIMENSIONS)) << "\n";
  // The keyboard pivot's mode and target (axis, slot).
  out << "keyboard move: " << (view->CommandState() == 1 ? 1 : 0) << " " << view->feedbackArea << ","
      << view->feedbackPosition << "\n";
  // The visible items of the current dimension by code (finding and sorting change them).
  if (has) {
    std::int32_t visible = 0;
    (void)vm->GetVisibleItemCount(current, &visible);
    out << "visible codes:";
    for (std::int32_t k = 0; k < visible; ++k) {
      std::string code;
      (void)vm->GetVisibleItemCode(current, k, &code);
      out << (k == 0 ? " " : ",") << GWx_Cp1252ToUtf8(code);
    }
    out << "\n";
  }
  for (std::int32_t d = 0; d < count; ++d) {
    const auto i = static_cast<std::size_t>(d);
    out << "selection " << d << ": " << JoinInts(vs->selections[i].data(), vs->selectionCounts[i]) << "\n";
  }
  double value = 0.0;
  std::uint8_t missing = 0, decimals = 0;
  std::int32_t read = 0;
  if (vm->ReadCellBlock(vs->currentRow, 1, vs->currentColumn, 1, &value, &missing, &decimals, &read, true) == STATUS_OK)
    out << "current value: " << value << (missing != 0 ? " missing" : "") << "\n" << "current decimals: " << int{decimals}
        << "\n";
  wxWindow* tipOwner = nullptr;
  wxWindow* tipWindow = nullptr;
  std::string tipText;
  bool tipShown = false;
  int tipX = 0, tipY = 0;
  if (GTips_GetState(&tipOwner, &tipWindow, &tipText, &tipShown, &tipX, &tipY) == STATUS_OK)
    out << "tip: " << (tipShown ? 1 : 0) << " " << GWx_Cp1252ToUtf8(tipText) << "\n";
  out << "page boxes: " << JoinInts(l.pageBoxWidths.data(), static_cast<int>(l.pageBoxWidths.size())) << "\n";
  out << "row widths: " << JoinInts(l.rowHeaderWidths.data(), static_cast<int>(l.rowHeaderWidths.size())) << "\n";
  out << "scroll: " << view->Window()->GetScrollPos(wxVERTICAL) << "/" << view->Window()->GetScrollRange(wxVERTICAL) << ","
      << view->Window()->GetScrollPos(wxHORIZONTAL) << "/" << view->Window()->GetScrollRange(wxHORIZONTAL) << "\n";
  return out.str();
}

// The drag under way and the table view's side of it: the manager's state and shown cursor, the
// view's mouse mode, drop feedback and answers, and the window's cursor.
std::string DumpDrag(GTableView* view) {
  std::ostringstream out;
  GMainFrame* frame = GMarvix_MainFrame();
  GDragManager* manager = frame != nullptr ? frame->DragManager() : nullptr;
  const int row = manager != nullptr ? manager->ShownCursorRow() : -1;
  ViewState* vs = view->State();
  out << "active=" << (manager != nullptr && manager->IsActive() ? 1 : 0)
      << " cursor=" << (row >= 0 ? GDRAG_CURSORS[static_cast<std::size_t>(row)].name : "arrow")
      << " mode=" << (vs != nullptr ? vs->mouseMode : -1) << " feedback=" << view->feedbackArea << ","
      << view->feedbackPosition << "," << view->feedbackFlags << " answer=" << view->dragAnswer
      << " anchor=" << view->selectionAnchor << " resize=" << view->resizeX;
  std::string cursor = "arrow";
  for (const auto& [name, c] : view->cursors) {
    if (view->Window()->GetCursor().IsSameAs(c)) cursor = name;
  }
  out << " windowcursor=" << cursor;
  const wxPoint pointer = view->Window()->ScreenToClient(wxGetMousePosition());
  out << " pointer=" << pointer.x << "," << pointer.y;
  return out.str();
}

// The window's client area as the X server holds it (XOR shapes included), read from the root
// window on a connection of its own: wx's screen copies lag behind drawing outside paint.
wxImage ScreenOfWindow(wxWindow* window) {
  window->Update();
  return ScreenRectangle(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
}

// The table view painted into a bitmap of its client size (what the screen shows, without
// reading the screen back).
wxBitmap PaintTableBitmap(GTableView* view) {
  const wxSize size = view->Window()->GetClientSize();
  wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  view->OnDraw(&dc);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

GScrollCode ScrollCodeNamed(const std::string& name, bool* ok) {
  *ok = true;
  if (name == "lineup") return GScrollCode::LineUp;
  if (name == "linedown") return GScrollCode::LineDown;
  if (name == "pageup") return GScrollCode::PageUp;
  if (name == "pagedown") return GScrollCode::PageDown;
  if (name == "thumb") return GScrollCode::ThumbPosition;
  if (name == "track") return GScrollCode::ThumbTrack;
  if (name == "end") return GScrollCode::EndScroll;
  *ok = false;
  return GScrollCode::EndScroll;
}


// The query view's requests (MARVIX_TEST=1): open | dump | where | cell <column> <row> | shot |
// mouse down|up|move x y | dclick x y (queued: a dialog may open) | scroll <code> [position] |
// dragfield <name> x y (a source field dragged from the builder, dropped at x y of the view) |
// bin (a drop target like the builder bar's, which takes query columns away; its screen rectangle).
class QviewBin : public wxFrame {
 public:
  // A child of the main window, so that it goes with it.
  explicit QviewBin(wxWindow* parent)
      : wxFrame(parent, wxID_ANY, "bin", wxPoint(1100, 40), wxSize(120, 120), wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
    GDrag_AcceptDrops(this);
    Bind(GEVT_DRAG_MOUSE_MOVE, [](GDragEvent& e) { e.SetAnswer(Answer(e.Object())); });
    Bind(GEVT_DRAG_BUTTON_UP, [](GDragEvent& e) { e.SetAnswer(Answer(e.Object())); });
  }
  static std::int32_t Answer(GDragObject* object) {
    int kind = -1;
    return object != nullptr && object->GetKind(&kind) == STATUS_OK && kind == GDRAG_KIND_NUMBER ? GDRAG_QUERY_DELETE
                                                                                                   : 0;
  }
};

std::string QviewRequest(GMainFrame* frame, const std::string& arg) {
  std::istringstream in(arg);
  std::string sub;
  in >> sub;
  const auto result = [](Status st) { return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st); };
  if (sub == "open") {
    GMarvixView* active = nullptr;
    if (frame->GetActiveView(&active) != STATUS_OK || active == nullptr) return "error no view";
    GQview* opened = nullptr;
    const Status st = GQview_Open(active->GetDocument(), &opened);
    if (st == STATUS_OK && opened->Window() != nullptr) opened->Window()->Update();
    return result(st);
  }
  if (sub == "bin") {
    auto* bin = new QviewBin(frame);
    bin->Show();
    bin->Raise();
    wxYield();
    // Where it is on the screen: "x y w h".
    const wxRect r = bin->GetScreenRect();
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
  }
  GQview* view = GQview_FindActive();
  if (view == nullptr || view->Window() == nullptr) return "error no query view";
  wxWindow* window = view->Window();
  if (sub == "dump") {
    window->Update();
    std::string out;
    const Status st = view->Describe(&out);
    return st == STATUS_OK ? out : result(st);
  }
  if (sub == "where") {
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    std::ostringstream out;
    out << "query: " << at.x << " " << at.y << " " << size.x << " " << size.y << "\n";
    if (wxWindow* b = view->Window()->Button(); b != nullptr && b->IsShown()) {
      const wxPoint p = b->ClientToScreen(wxPoint(0, 0));
      out << "button: " << p.x << " " << p.y << " " << b->GetSize().x << " " << b->GetSize().y << "\n";
    }
    return out.str();
  }
  if (sub == "cell") {
    int column = 0, row = 0;
    in >> column >> row;
    bool shown = false;
    GQueryRect r;
    const Status st = view->CellRect(column, row, &shown, &r);
    if (st != STATUS_OK) return result(st);
    if (!shown) return "hidden";
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
  }
  if (sub == "shot") {
    window->Update();
    return PngOf(ScreenOfWindow(window));
  }
  if (sub == "scroll") {
    std::string name;
    int position = 0;
    in >> name >> position;
    const std::pair<const char*, wxEventType> codes[] = {
        {"lineleft", wxEVT_SCROLL_LINEUP}, {"lineright", wxEVT_SCROLL_LINEDOWN}, {"pageleft", wxEVT_SCROLL_PAGEUP},
        {"pageright", wxEVT_SCROLL_PAGEDOWN}, {"thumb", wxEVT_SCROLL_THUMBRELEASE}, {"track", wxEVT_SCROLL_THUMBTRACK},
        {"left", wxEVT_SCROLL_TOP}, {"right", wxEVT_SCROLL_BOTTOM}, {"end", wxEVT_SCROLL_CHANGED}};
    for (const auto& [n, type] : codes) {
      if (name == n) {
        const Status st = view->OnHScroll(static_cast<int>(type), position);
        window->Update();
        return result(st);
      }
    }
    return "error bad scroll";
  }
  if (sub == "dclick") {
    int x = 0, y = 0;
    in >> x >> y;
    window->WarpPointer(x, y);
    auto* mouse = new wxMouseEvent(wxEVT_LEFT_DCLICK);
    mouse->m_x = x;
    mouse->m_y = y;
    mouse->SetEventObject(window);
    wxQueueEvent(window, mouse);
    return "ok";
  }
  if (sub == "mouse") {
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::istringstream mouse(rest);
    return SendMouse(window, mouse);
  }
  if (sub == "dragfield") {
    // The builder bar's side of a drag: a text payload from the view's document, the pointer moved
    // over the view and released there.
    std::string name;
    int x = 0, y = 0;
    in >> name >> x >> y;
    GDragManager* manager = frame->DragManager();
    if (manager == nullptr) return "error no drag manager";
    static GDragObject field;
    Status st = field.SetText(name);
    if (st == STATUS_OK) st = field.SetSourceDocument(view->GetDocument());
    if (st == STATUS_OK) st = manager->BeginDrag(GDrag_Window(frame), &field);
    if (st != STATUS_OK) return result(st);
    window->WarpPointer(x, y);
    const wxPoint want = window->ClientToScreen(wxPoint(x, y));
    for (int i = 0; i < 400 && wxGetMousePosition() != want; ++i) wxMilliSleep(5);
    int code = 0, answer = 0;
    st = manager->OnMouseMove(GDrag_Window(frame), &code);
    if (st == STATUS_OK) st = manager->OnButtonUp(GDrag_Window(frame), &answer);
    if (st != STATUS_OK) {
      (void)manager->CancelDrag(GDrag_Window(frame));
      return result(st);
    }
    window->Update();
    return "move " + std::to_string(code) + " drop " + std::to_string(answer);
  }
  return "error bad qview request";
}

}  // namespace

GTestControl::GTestControl(GShellApp* app, HandOver handOver)
    : app_(app), handOver_(std::move(handOver)), handler_(std::make_unique<RequestWatch>([this] { Wake(); })) {}

GTestControl::~GTestControl() { Stop(); }

Status GTestControl::Start() {
  std::string folder;
  GLOG_CHECK(GInstance_PrivateFolder(&folder));
  socketPath_ = GInstance_SocketPath(folder);
  GLOG_CHECK(GInstance_Listen(socketPath_, &listenFd_));
  timer_ = std::make_unique<wxTimer>();
  timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    Poll();
    if (!Watch() && listenFd_ >= 0) timer_->StartOnce(20);
  });
  if (!Watch()) {
    Stop();
    return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

bool GTestControl::Watch() {
  if (!source_ && listenFd_ >= 0)
    source_.reset(wxEventLoopBase::AddSourceForFD(listenFd_, handler_.get(), wxEVENT_SOURCE_INPUT));
  return source_ != nullptr;
}

void GTestControl::Wake() {
  // The requests are answered from a timer started now, where timers run: the watch itself is also
  // called inside the toolkit's narrow waits (for the clipboard's answer, say), and requests
  // answered there kept queued commands from running. The socket is not watched until then.
  source_.reset();
  if (timer_ && !timer_->IsRunning()) timer_->StartOnce(1);
}

void GTestControl::Stop() {
  source_.reset();
  if (timer_) timer_->Stop();
  timer_.reset();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
    listenFd_ = -1;
  }
}

void GTestControl::Poll() {
  int client = -1;
  std::string request;
  while (listenFd_ >= 0 && GInstance_AcceptRequest(listenFd_, &client, &request)) {
    std::string reply;
    if (request.rfind("ctl ", 0) == 0 && GWx_IsTestRun()) {
      reply = Handle(request.substr(4));
    } else {
      reply = handOver_ ? handOver_(request) : std::string();
      if (reply.empty()) reply = "error refused";
    }
    GInstance_Reply(client, reply);
  }
}

std::string GTestControl::Dump() {
  std::ostringstream out;
  GMainFrame* frame = GMarvix_MainFrame();
  if (frame == nullptr) return "error no main window";
  out << "title: " << GWx_FromWx(frame->GetTitle()) << "\n";
  out << "size: " << frame->GetSize().x << "x" << frame->GetSize().y << "\n";
  out << "iconized: " << (frame->IsIconized() ? 1 : 0) << "\n";
  out << "menu: " << frame->InstalledMenu() << "\n";
  LanguageNumber language = 0;
  if (GLangm_GetLanguage(&language) != STATUS_OK) language = 0;
  out << "language: " << language << "\n";
  const auto docs = app_->DocManager()->GetDocumentsVector();
  out << "documents: " << docs.size() << "\n";
  for (wxDocument* d : docs) {
    auto* doc = dynamic_cast<GMarvixDoc*>(d);
    if (doc == nullptr) continue;
    int state = 0;
    bool readOnly = false, unsaved = false;
    (void)doc->GetState(&state);
    (void)doc->IsUnsaved(&unsaved);
    if (doc->ViewModel() != nullptr && doc->ViewModel()->GetTableHandle() != ORBIS_NO_TABLE) {
      (void)doc->ViewModel()->IsReadOnly(&readOnly);
    }
    out << "document: state=" << state << " readonly=" << readOnly << " unsaved=" << unsaved
        << " views=" << doc->GetViewsVector().size() << " path=" << doc->Path() << " title=" << doc->Title() << "\n";
  }
  GMarvixView* active = nullptr;
  bool has = false;
  (void)frame->FindActiveView(&active, &has);
  out << "active: " << (has && active->Document() != nullptr ? active->Document()->Title() : std::string("none"))
      << "\n";
  out << "tabs: " << frame->ChildFrames().size() << "\n";
  {
    int place = 0, index = 0;
    for (wxAuiMDIChildFrame* child : frame->ChildFrames()) {
      ++index;
      if (child == frame->GetActiveChild()) place = index;
    }
    out << "active tab: " << place << "\n";
    // The panes the tabs are split into (one when they are all tabs of one pane).
    std::set<wxAuiTabCtrl*> panes;
    if (wxAuiMDIClientWindow* client = frame->GetClientWindow()) {
      for (size_t i = 0; i < client->GetPageCount(); ++i) {
        wxAuiTabCtrl* ctrl = nullptr;
        int at = 0;
        if (client->FindTab(client->GetPage(i), &ctrl, &at)) panes.insert(ctrl);
      }
    }
    out << "tab panes: " << panes.size() << "\n";
  }
  // Whether the keyboard is with the active view's window.
  out << "view focus: " << (has && active->ViewWindow() != nullptr && wxWindow::FindFocus() == active->ViewWindow() ? 1 : 0)
      << "\n";
  out << "tab labels:";
  for (wxAuiMDIChildFrame* child : frame->ChildFrames()) out << " " << GWx_FromWx(child->GetLabel()) << "|";
  out << "\n";
  out << "tab rects:";
  for (wxAuiMDIChildFrame* child : frame->ChildFrames()) {
    const wxRect r = child->IsShownOnScreen() ? child->GetScreenRect() : wxRect();
    out << " " << r.x << "," << r.y << "," << r.width << "," << r.height << "|";
  }
  out << "\n";
  if (wxStatusBar* bar = frame->GetStatusBar()) {
    for (int i = 0; i < bar->GetFieldsCount(); ++i) out << "pane " << i << ": " << GWx_FromWx(bar->GetStatusText(i)) << "\n";
  }
  if (wxMenuBar* bar = frame->GetMenuBar()) {
    frame->DoMenuUpdates();
    std::vector<int> ids;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) CollectMenuIds(bar->GetMenu(i), &ids);
    out << "enabled:";
    for (int id : ids) {
      if (bar->IsEnabled(id)) out << " " << id;
    }
    out << "\ndisabled:";
    for (int id : ids) {
      if (!bar->IsEnabled(id)) out << " " << id;
    }
    // The entries that show a tick.
    out << "\nticked:";
    for (int id : ids) {
      const wxMenuItem* item = bar->FindItem(id);
      if (item != nullptr && item->IsCheckable() && item->IsChecked()) out << " " << id;
    }
    out << "\nsubmenus:";
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
      DumpSubmenuItems(bar->GetMenu(i), GWx_FromWx(bar->GetMenuLabelText(i)), out);
    out << "\n";
  }
  out << "unhandled:";
  for (int id : frame->UnhandledCommands()) out << " " << id;
  out << "\n";
  if (wxToolBar* tools = frame->GetToolBar()) {
    tools->UpdateWindowUI();
    out << "tools:";
    for (std::size_t i = 0; i < tools->GetToolsCount(); ++i) {
      const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
      if (tool != nullptr && tool->IsButton()) out << " " << tool->GetId() << (tool->IsEnabled() ? "+" : "-");
    }
    out << "\n";
  }
  out << "job: " << (app_->JobStatus().IsRunning() ? 1 : 0) << "\n";
  if (wxDialog* dialog = TopDialog()) {
    out << "dialog: " << GWx_FromWx(dialog->GetName()) << " " << GWx_FromWx(dialog->GetTitle()) << "\n";
    for (wxWindow* child : dialog->GetChildren()) {
      if (child->GetId() > 0 && child->GetId() < wxID_LOWEST && !child->GetLabel().empty()) {
        out << "control " << child->GetId() << ": " << GWx_FromWx(child->GetLabel()) << "\n";
      }
    }
  } else {
    out << "dialog: none\n";
  }
  out << "command state: " << (has ? active->CommandState() : 0) << "\n";
  out << "beeps: " << GWx_BeepCount() << "\n";
  return out.str();
}

std::string GTestControl::Handle(const std::string& request) {
  std::string arg;
  const std::string verb = Split(request, &arg);
  GMainFrame* frame = GMarvix_MainFrame();
  if (verb == "dump") return Dump();
  if (frame == nullptr) return "error no main window";
  if (verb == "command") {
    auto* event = new wxCommandEvent(wxEVT_MENU, std::atoi(arg.c_str()));
    wxQueueEvent(frame, event);
    return "ok";
  }
  if (verb == "builderbar") {
    // The builder bar's rows (kind, name, selected, where on the screen), as it works them out now.
    if (frame->BuilderBar() == nullptr) return "error no builder bar";
    frame->BuilderBar()->Update();
    return frame->BuilderBar()->Dump();
  }
  if (verb == "key") {
    std::string rest;
    const int code = std::atoi(Split(arg, &rest).c_str());
    GMarvixView* view = nullptr;
    bool has = false;
    if (frame->FindActiveView(&view, &has) != STATUS_OK || !has || view->ViewWindow() == nullptr) return "error no view";
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetControlDown(rest == "ctrl");
    key.SetShiftDown(rest == "shift");
    key.SetEventObject(view->ViewWindow());
    view->ViewWindow()->GetEventHandler()->AddPendingEvent(key);
    return "ok";
  }
  if (verb == "where") {
    // Screen rectangles ("x y w h") of the active table view's window, of the active tab and of the
    // first tab, for
    // tests that press real keys and buttons.
    std::ostringstream out;
    if (GTableView* view = ActiveTableView(); view != nullptr && view->Window() != nullptr) {
      const wxPoint at = view->Window()->ClientToScreen(wxPoint(0, 0));
      const wxSize size = view->Window()->GetClientSize();
      out << "table: " << at.x << " " << at.y << " " << size.x << " " << size.y << "\n";
    }
    if (wxAuiMDIClientWindow* client = frame->GetClientWindow()) {
      for (wxWindow* child : client->GetChildren()) {
        auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child);
        if (tabs == nullptr || !tabs->IsShown() || tabs->GetActivePage() < 0) continue;
        const wxRect r = tabs->GetPage(static_cast<std::size_t>(tabs->GetActivePage())).rect;
        const wxPoint at = tabs->ClientToScreen(r.GetTopLeft());
        out << "tab: " << at.x << " " << at.y << " " << r.width << " " << r.height << "\n";
        const wxRect f = tabs->GetPage(0).rect;
        const wxPoint first = tabs->ClientToScreen(f.GetTopLeft());
        out << "first tab: " << first.x << " " << first.y << " " << f.width << " " << f.height << "\n";
      }
    }
    return out.str();
  }
  if (verb == "setclipboard") {
    if (!wxTheClipboard->Open()) return "error clipboard";
    wxTheClipboard->SetData(new wxTextDataObject(GWx_ToWx(GWx_Utf8ToCp1252(arg))));
    wxTheClipboard->Close();
    return "ok";
  }
  if (verb == "firstpaint") {
    // firstpaint: when the first table grid of this run reached its window (steady clock
    // nanoseconds), or "none"; then when the last open request began, if one came.
    const std::int64_t at = GTableView_FirstGridPaintTime();
    if (at == 0) return "none";
    return std::to_string(at) + (g_openRequestAt != 0 ? " open " + std::to_string(g_openRequestAt) : std::string());
  }
  if (verb == "painttime") {
    // painttime <repetitions>: milliseconds to paint the active table view into a bitmap: the
    // first paint, then the medians of repainting it and of a page down and a page right each
    // followed by a paint.
    GTableView* view = ActiveTableView();
    if (view == nullptr || view->Window() == nullptr) return "error no table view";
    const int reps = std::max(1, std::atoi(arg.c_str()));
    const wxSize size = view->Window()->GetClientSize();
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
    auto paint = [&] {
      const auto start = std::chrono::steady_clock::now();
      wxMemoryDC dc(bitmap);
      view->OnDraw(&dc);
      dc.SelectObject(wxNullBitmap);
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    const double first = paint();
    std::vector<double> again, down, right;
    for (int i = 0; i < reps; ++i) again.push_back(paint());
    // Each step starts from the top left, shown once, so that every step moves a whole page.
    for (const bool vertical : {true, false}) {
      for (int i = 0; i < reps; ++i) {
        if (view->OnVScroll(GScrollCode::ThumbPosition, 0) != STATUS_OK ||
            view->OnHScroll(GScrollCode::ThumbPosition, 0) != STATUS_OK)
          return "error scroll";
        paint();
        const auto start = std::chrono::steady_clock::now();
        const Status st = vertical ? view->OnVScroll(GScrollCode::PageDown, 0) : view->OnHScroll(GScrollCode::PageDown, 0);
        if (st != STATUS_OK) return "error scroll";
        paint();
        (vertical ? down : right)
            .push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
    }
    std::ostringstream out;
    out << "client " << size.x << "x" << size.y << " first " << first << " repaint " << median(again) << " pagedown "
        << median(down) << " pageright " << median(right);
    return out.str();
  }
  // The table print engine: begun, laid out, the pages of the last layout, the last print's status.
  if (verb == "tprint") return GMarvix_DumpTablePrint();
  if (verb == "table" || verb == "select" || verb == "move" || verb == "scroll" || verb == "wheel" || verb == "pixel" || verb == "tshot" ||
      verb == "cellrect" || verb == "hit" || verb == "mouse" || verb == "drag" || verb == "tscreen" ||
      verb == "dragout") {
    GTableView* view = ActiveTableView();
    if (view == nullptr || view->Window() == nullptr) return "error no table view";
    std::istringstream in(arg);
    if (verb == "table") {
      // The layout is the last paint's: a paint still waiting (after a resize or a scroll) runs first.
      view->Window()->Update();
      return DumpTableView(view);
    }
    if (verb == "move") {
      // move <dimension> <axis> <position>: pivots a dimension (0 rows, 1 columns, 2 pages).
      int d = 0, axis = 0, position = 0;
      in >> d >> axis >> position;
      Status st = view->Model() != nullptr ? view->Model()->MoveDimension(d, axis, position, true) : 5000;
      if (st == STATUS_OK) st = view->ComputeLayout();
      view->Window()->Refresh(false);
      view->Window()->Update();
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (verb == "dragout") {
      // dragout: the current dimension dragged out of the view and dropped on a window that takes
      // dimensions away (answer 4), as the table view's button-up then does.
      Status st = GMarvix_RemoveDraggedDimension(view);
      if (st == STATUS_OK) st = view->ComputeLayout();
      view->Window()->Refresh(true);
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (verb == "drag") return DumpDrag(view);
    if (verb == "tscreen") return PngOf(ScreenOfWindow(view->Window()));
    if (verb == "select") {
      // select <dimension> <first> <last>: adds a range of visible positions to the selection.
      int d = 0, first = 0, last = 0;
      in >> d >> first >> last;
      const Status st = view->Model() != nullptr ? view->Model()->AddSelectionRange(d, first, last) : 5000;
      view->Window()->Refresh(false);
      view->Window()->Update();
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (verb == "scroll") {
      // scroll v|h <code> [position]
      std::string axis, name;
      int position = 0;
      in >> axis >> name >> position;
      bool ok = false;
      const GScrollCode code = ScrollCodeNamed(name, &ok);
      if (!ok || (axis != "v" && axis != "h")) return "error bad scroll";
      const Status st = axis == "v" ? view->OnVScroll(code, position) : view->OnHScroll(code, position);
      view->Window()->Update();
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (verb == "wheel") {
      int delta = 0;
      in >> delta;
      const Status st = view->OnMouseWheel(delta);
      view->Window()->Update();
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (verb == "pixel") {
      // pixel x y: the colour there in the painted window.
      int x = 0, y = 0;
      in >> x >> y;
      const wxImage image = PaintTableBitmap(view).ConvertToImage();
      if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return "error outside";
      return std::to_string(image.GetRed(x, y)) + " " + std::to_string(image.GetGreen(x, y)) + " " +
             std::to_string(image.GetBlue(x, y));
    }
    if (verb == "tshot") return PngOf(PaintTableBitmap(view).ConvertToImage());
    if (verb == "cellrect") {
      // cellrect row column: the cell's rectangle, counted from the first visible cell.
      int row = 0, column = 0;
      in >> row >> column;
      const TableRect r = GTableGeom_CellRect(view->Layout(), row, column);
      return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
             std::to_string(r.bottom);
    }
    if (verb == "hit") {
      int x = 0, y = 0;
      in >> x >> y;
      TableHit hit;
      if (GTableGeom_HitTest(view->Layout(), x, y, &hit) != STATUS_OK) return "error hit";
      std::ostringstream out;
      out << "area=" << hit.area << " row=" << hit.row << " column=" << hit.column << " dimension=" << hit.dimension
          << " item=" << hit.itemPosition << " flags=" << hit.flags << " rect=" << hit.rect.left << "," << hit.rect.top
          << "," << hit.rect.right << "," << hit.rect.bottom;
      return out.str();
    }
    // mouse down|up|move|dclick|rdown x y [shift|ctrl]: a mouse event at a client point.
    return SendMouse(view->Window(), in);
  }
  if (verb == "chart") {
    // chart dump | shot | origin | pixel x y | mouse down|up|move|dclick|rdown x y | drop <dimension> x y |
    // slots: the active chart view (slots: the chart slots of the active document's table view).
    std::istringstream in(arg);
    std::string sub;
    in >> sub;
    GChartView* view = GChartView_FindActive();
    if (sub == "slots") {
      GMarvixView* active = nullptr;
      bool has = false;
      if (frame->FindActiveView(&active, &has) != STATUS_OK || !has || active->ViewModel() == nullptr ||
          active->ViewModel()->Model() == nullptr) {
        return "error no view";
      }
      ViewState* vs = nullptr;
      if (active->ViewModel()->Model()->GetViewState(&vs) != STATUS_OK) return "error no view state";
      return "slots " + std::to_string(GMarvix_CountChartSlotsInUse(vs));
    }
    if (view == nullptr || view->ViewWindow() == nullptr) return "error no chart view";
    view->ViewWindow()->Update();
    if (sub == "dump") {
      std::string out;
      const Status st = view->Describe(&out);
      return st == STATUS_OK ? out : "status " + std::to_string(st);
    }
    if (sub == "shot") return PngOf(view->Picture());
    if (sub == "origin") return ScreenRectOf(view->ViewWindow());
    if (sub == "pixel") {
      int x = 0, y = 0;
      in >> x >> y;
      const wxImage image = view->Picture();
      if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return "error outside";
      return std::to_string(image.GetRed(x, y)) + " " + std::to_string(image.GetGreen(x, y)) + " " +
             std::to_string(image.GetBlue(x, y));
    }
    if (sub == "probe") {
      // Every bar, point and slice of the dump (three-dimensional ones left out) looked up in one
      // picture: a probe matches when a pixel within 2 of it has the series colour, or that colour
      // blended with the white behind it (a thin line drawn anti-aliased).
      std::string dump;
      if (view->Describe(&dump) != STATUS_OK) return "error no dump";
      const wxImage image = view->Picture();
      auto near = [&image](int x, int y, int r, int g, int b) {
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight()) continue;
            const int pr = image.GetRed(px, py), pg = image.GetGreen(px, py), pb = image.GetBlue(px, py);
            if (pr == r && pg == g && pb == b) return true;
            // pixel = colour x (1 - a) + white x a, the same a in every channel, a below 0.6.
            double a = -1;
            bool blended = true;
            for (const auto& [want, got] : {std::pair{r, pr}, std::pair{g, pg}, std::pair{b, pb}}) {
              if (want == 255) {
                blended = blended && got == 255;
                continue;
              }
              const double share = static_cast<double>(got - want) / (255 - want);
              if (a < 0) a = share;
              blended = blended && share >= 0 && share < 0.6 && std::abs(share - a) < 0.08;
            }
            if (blended) return true;
          }
        }
        return false;
      };
      std::istringstream lines(dump);
      std::string line;
      int probes = 0, matched = 0;
      std::ostringstream misses;
      while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind, extra;
        int series = 0, category = 0, x = 0, y = 0, r = 0, g = 0, b = 0;
        f >> kind;
        if (kind == "slice") {
          f >> category >> x >> y >> r >> g >> b >> extra;
        } else if (kind == "bar" || kind == "point") {
          f >> series >> category >> x >> y >> r >> g >> b >> extra;
        } else {
          continue;
        }
        if (extra == "3d") continue;
        ++probes;
        if (near(x, y, r, g, b)) {
          ++matched;
        } else {
          misses << " " << kind << ":" << series << "," << category;
        }
      }
      return "probes " + std::to_string(probes) + " matched " + std::to_string(matched) + misses.str();
    }
    if (sub == "drop") {
      int d = 0, x = 0, y = 0;
      in >> d >> x >> y;
      const Status st = view->DropDimension(d, x, y);
      view->ViewWindow()->Update();
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (sub == "mouse") return SendMouse(view->ViewWindow(), in);
    if (sub == "dclick") {
      // A double click queued, so that the dialog it opens runs after this request is answered.
      int x = 0, y = 0;
      in >> x >> y;
      auto* mouse = new wxMouseEvent(wxEVT_LEFT_DCLICK);
      mouse->m_x = x;
      mouse->m_y = y;
      mouse->SetEventObject(view->ViewWindow());
      wxQueueEvent(view->ViewWindow(), mouse);
      return "ok";
    }
    return "error bad chart request";
  }
  if (verb == "qview") return QviewRequest(frame, arg);
  if (verb == "sview") {
    // sview open <kind 1-5> | dump | source | screen: the summary window in front.
    std::istringstream in(arg);
    std::string sub;
    in >> sub;
    if (sub == "open") {
      int kind = 0;
      in >> kind;
      GMarvixView* active = nullptr;
      if (frame->GetActiveView(&active) != STATUS_OK || active == nullptr) return "error no view";
      GSview* opened = nullptr;
      const Status st = GSview_Open(active->GetDocument(), kind, &opened);
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    if (sub == "list") {
      // Every summary window: its page's kind, dimension and item.
      std::ostringstream out;
      for (wxDocument* doc : GMarvix_App().DocManager()->GetDocumentsVector()) {
        for (wxView* v : doc->GetViewsVector()) {
          if (auto* page = dynamic_cast<GSview*>(v)) {
            out << "summary kind=" << page->Page().GetKind() << " dimension=" << page->Page().GetDimension()
                << " item=" << page->Page().GetItem() << "\n";
          }
        }
      }
      return out.str();
    }
    GSview* view = GSview_FindActive();
    if (view == nullptr) return "error no summary view";
    if (sub == "dump") {
      std::string out;
      const Status st = view->Describe(&out);
      return st == STATUS_OK ? out : "status " + std::to_string(st);
    }
    if (sub == "source") {
      // The page file the viewer was sent to.
      if (view->Page().GetPath().empty()) return "error no page";
      std::ifstream in(view->Page().GetPath(), std::ios::binary);
      std::ostringstream out;
      out << in.rdbuf();
      return out.str();
    }
    if (sub == "screen" && view->ViewWindow() != nullptr) return PngOf(ScreenOfWindow(view->ViewWindow()));
    return "error bad sview request";
  }
  if (verb == "dim") {
    // dim open | dump | shot | origin (client area on the screen) | pixel x y | cellrect field position |
    // key <name> [shift|ctrl] |
    // scroll v|h <code> [position] | mouse down|up|move|rdown x y [shift|ctrl] | paste
    std::istringstream in(arg);
    std::string sub;
    in >> sub;
    if (sub == "open") {
      GTableView* table = ActiveTableView();
      if (table == nullptr) return "error no table view";
      GDimview* opened = nullptr;
      const Status st = GDimview_OpenCurrent(table->GetDocument(), &opened);
      if (st == STATUS_OK && opened->Window() != nullptr) opened->Window()->Update();
      return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
    }
    GDimview* view = GDimview_FindActive();
    if (view == nullptr || view->Window() == nullptr) return "error no dimension view";
    const auto painted = [view] {
      const wxSize size = view->Window()->GetClientSize();
      wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
      wxMemoryDC dc(bitmap);
      view->OnDraw(&dc);
      dc.SelectObject(wxNullBitmap);
      return bitmap.ConvertToImage();
    };
    const auto result = [](Status st) { return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st); };
    if (sub == "dump") {
      view->Window()->Update();
      std::string out;
      const Status st = view->Describe(&out);
      return st == STATUS_OK ? out : "status " + std::to_string(st);
    }
    if (sub == "shot") return PngOf(painted());
    if (sub == "origin") return ScreenRectOf(view->Window());
    if (sub == "screen") return PngOf(ScreenOfWindow(view->Window()));
    if (sub == "pixel") {
      int x = 0, y = 0;
      in >> x >> y;
      const wxImage image = painted();
      if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return "error outside";
      return std::to_string(image.GetRed(x, y)) + " " + std::to_string(image.GetGreen(x, y)) + " " +
             std::to_string(image.GetBlue(x, y));
    }
    if (sub == "cellrect") {
      int field = 0, position = 0;
      in >> field >> position;
      bool shown = false;
      GDimRect r;
      const Status st = view->GetCellRect(field, position, &shown, &r);
      if (st != STATUS_OK) return "status " + std::to_string(st);
      return (shown ? std::string("shown ") : std::string("hidden ")) + std::to_string(r.left) + " " +
             std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom);
    }
    if (sub == "key") {
      std::string name, keys;
      in >> name >> keys;
      static const std::pair<const char*, int> kKeys[] = {
          {"up", WXK_UP},     {"down", WXK_DOWN},   {"left", WXK_LEFT},       {"right", WXK_RIGHT},
          {"home", WXK_HOME}, {"end", WXK_END},     {"pageup", WXK_PAGEUP}, {"pagedown", WXK_PAGEDOWN}};
      int code = 0;
      for (const auto& [n, c] : kKeys)
        if (name == n) code = c;
      if (code == 0) return "error bad key";
      const Status st = view->OnKeyDown(code, keys == "shift", keys == "ctrl");
      view->Window()->Update();
      return result(st);
    }
    if (sub == "scroll") {
      std::string axis, name;
      int position = 0;
      in >> axis >> name >> position;
      GDimScroll code = GDimScroll::Thumb;
      if (name == "lineup") code = GDimScroll::LineUp;
      else if (name == "linedown") code = GDimScroll::LineDown;
      else if (name == "pageup") code = GDimScroll::PageUp;
      else if (name == "pagedown") code = GDimScroll::PageDown;
      else if (name != "thumb") return "error bad scroll";
      const Status st = axis == "v" ? view->OnVScroll(code, position, false) : view->OnHScroll(code, position);
      view->Window()->Update();
      return result(st);
    }
    if (sub == "painttime") {
      // dim painttime <repetitions>: milliseconds of the first paint into a bitmap, then the
      // medians of a repaint and of a page down followed by a paint.
      int reps = 1;
      in >> reps;
      reps = std::max(reps, 1);
      const wxSize size = view->Window()->GetClientSize();
      wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
      const auto paint = [&] {
        const auto start = std::chrono::steady_clock::now();
        wxMemoryDC dc(bitmap);
        view->OnDraw(&dc);
        dc.SelectObject(wxNullBitmap);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      };
      const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
      };
      const double first = paint();
      std::vector<double> again, down;
      for (int i = 0; i < reps; ++i) again.push_back(paint());
      for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (view->OnVScroll(GDimScroll::PageDown, 0, false) != STATUS_OK) return "error scroll";
        paint();
        down.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::ostringstream out;
      out << "client " << size.x << "x" << size.y << " first " << first << " repaint " << median(again)
          << " pagedown " << median(down);
      return out.str();
    }
    if (sub == "paste") {
      const Status st = view->OnPaste();
      view->Window()->Update();
      return result(st);
    }
    if (sub == "mouse") {
      const std::string reply = SendMouse(view->Window(), in);
      view->Window()->Update();
      return reply;
    }
    return "error bad dim request";
  }
  if (verb == "combo") {
    // combo: the toolbar's dimension box; combo choose <n>: picks entry n as a click would.
    wxChoice* combo = frame->DimensionCombo();
    if (combo == nullptr) return "error no box";
    std::string rest;
    if (Split(arg, &rest) == "choose") {
      const int n = std::atoi(rest.c_str());
      if (!combo->IsEnabled() || n < 0 || n >= static_cast<int>(combo->GetCount())) return "error no such entry";
      combo->SetSelection(n);
      wxCommandEvent event(wxEVT_CHOICE, combo->GetId());
      event.SetEventObject(combo);
      event.SetInt(n);
      combo->GetEventHandler()->ProcessEvent(event);
      return "ok";
    }
    std::ostringstream out;
    out << "enabled: " << (combo->IsEnabled() ? 1 : 0) << "\nselection: " << combo->GetSelection() << "\n";
    for (unsigned i = 0; i < combo->GetCount(); ++i) out << "entry " << i << ": " << GWx_FromWx(combo->GetString(i)) << "\n";
    return out.str();
  }
  if (verb == "click") {
    const int id = arg == "cancel" ? wxID_CANCEL : arg == "ok" ? wxID_OK : std::atoi(arg.c_str());
    // The status window of a running job, else the dialog shown on top.
    // A modal dialog shown over a job's status window (or over a status window left behind) takes
    // the press; otherwise the status window of a running job, else the dialog shown on top.
    wxDialog* top = TopDialog();
    wxDialog* status = GStatusDialog_Current();
    wxWindow* dialog = top != nullptr && top != status && top->IsModal() ? top : (status != nullptr ? status : top);
    wxWindow* target = dialog != nullptr ? dialog->FindWindow(id) : nullptr;
    if (target == nullptr && dialog != top && top != nullptr) target = top->FindWindow(id);
    if (target == nullptr) return "error no such button";
    // A person cannot press a greyed button; its enabling may wait for the next idle pass.
    target->UpdateWindowUI();
    if (!target->IsEnabled()) return "error button disabled";
    auto* event = new wxCommandEvent(wxEVT_BUTTON, id);
    event->SetEventObject(target);
    wxQueueEvent(target, event);
    return "ok";
  }
  if (verb == "shot") {
    wxWindow* target = frame;
    if (arg == "dialog") {
      target = TopDialog();
    } else if (!arg.empty() && arg != "main") {
      target = wxWindow::FindWindowById(std::atoi(arg.c_str()));
    }
    if (target == nullptr) return "error no such window";
    return Screenshot(target);
  }
  if (verb == "clipboard") {
    std::string text;
    if (wxTheClipboard->Open()) {
      wxTextDataObject data;
      if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) {
        text = GWx_Cp1252ToUtf8(GWx_FromWx(data.GetText()));
      }
      wxTheClipboard->Close();
    }
    return text;
  }
  if (verb == "open") {
    g_openRequestAt = SteadyNanoseconds();
    wxWindow* view = nullptr;
    const std::string& path = arg;  // a path, as the file system names it
    // A file of no known kind goes the way File > Open takes it, to the open step's own message.
    FileKind kind = 0;
    bool known = false;
    if (GFnutil_FindKindOfPath(path, &kind, &known) == STATUS_OK && !known)
      return app_->OpenDocumentFile(path) != nullptr ? std::string("ok") : std::string("status 2");
    const Status st = GMarvix_OpenTableFile(frame, path, &view, false);
    return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
  }
  if (verb == "cursor") {
    wxCursor cursor;
    const Status st = GLangm_LoadCursor(arg, &cursor);
    return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
  }
  if (verb == "tip") {
    // tip <x> <y> <text>: the tooltip over the active view's window; "tip hide" hides it.
    GMarvixView* view = nullptr;
    bool has = false;
    if (frame->FindActiveView(&view, &has) != STATUS_OK || !has) return "error no view";
    Status st = STATUS_OK;
    if (arg == "hide") {
      st = GTips_ShowTip(view->ViewWindow(), "", false, 0, 0);
    } else {
      std::string rest;
      const int x = std::atoi(Split(arg, &rest).c_str());
      std::string text;
      const int y = std::atoi(Split(rest, &text).c_str());
      st = GTips_ShowTip(view->ViewWindow(), GWx_Utf8ToCp1252(text), true, x, y);
    }
    wxWindow* owner = nullptr;
    wxWindow* tip = nullptr;
    std::string shown;
    bool isShown = false;
    int x = 0, y = 0;
    if (st == STATUS_OK) st = GTips_GetState(&owner, &tip, &shown, &isShown, &x, &y);
    if (st != STATUS_OK) return "status " + std::to_string(st);
    std::ostringstream out;
    out << "shown=" << isShown << " x=" << x << " y=" << y;
    if (tip != nullptr) out << " w=" << tip->GetSize().x << " h=" << tip->GetSize().y;
    out << " text=" << GWx_Cp1252ToUtf8(shown);
    return out.str();
  }
  if (verb == "opendoc") {
    // The Open command's step after its dialog.
    return app_->OpenDocumentFile(arg) != nullptr ? std::string("ok") : std::string("status 2");
  }
  if (verb == "language") {
    const Status st = frame->SwitchLanguage(static_cast<LanguageNumber>(std::atoi(arg.c_str())));
    return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
  }
  if (verb == "tablelanguages") {
    // The active table's languages in their order, its first language and its missing-value setting.
    GTableView* view = ActiveTableView();
    if (view == nullptr || view->ViewModel() == nullptr) return "error no table view";
    const TableHandle table = view->ViewModel()->GetTableHandle();
    std::ostringstream out;
    out << "languages:";
    LanguageNumber language = 0;
    for (std::int32_t p = 0; GOrbis_GetLanguageAt(table, p, nullptr, nullptr, &language); ++p) out << " " << language;
    LanguageNumber first = 0;
    std::int32_t enabled = 0, second = 0;
    if (GOrbis_GetFirstLanguage(table, &first) != STATUS_OK || GOrbis_GetMissingMode(table, &enabled, &second) != STATUS_OK)
      return "error table";
    out << "\nfirst: " << first << "\nmissing: " << enabled << " " << second << "\n";
    return out.str();
  }
  if (verb == "answers") {
    ::setenv("MARVIX_BOX_ANSWERS", arg.c_str(), 1);
    return "ok";
  }
  if (verb == "popup") {
    // popup <command>|none|show: how the next context menu is answered (show: on the screen);
    // popup alone: the entries of the last one.
    if (arg.empty()) return GMarvix_LastContextMenu();
    GMarvix_SetContextMenuAnswer(arg == "show" ? -1 : arg == "none" ? 0 : std::atoi(arg.c_str()));
    return "ok";
  }
  if (verb == "itemdlg") {
    // The group, insert, periods, field or dimension-list dialog shown (Items/itemdlg.h).
    return GMarvix_DumpItemDialog(arg);
  }
  if (verb == "dialogstate") {
    wxDialog* dialog = TopDialog();
    if (dialog == nullptr) return "dialog: none\n";
    std::ostringstream out;
    out << "dialog: " << GWx_FromWx(dialog->GetName()) << " title=" << GWx_FromWx(dialog->GetTitle()) << "\n";
    DumpControls(dialog, out);
    return out.str();
  }
  if (verb == "dialogfit") {
    // What of the front dialog does not fit: "cut <id>" for a control narrower or lower than its
    // best size, "overlap <id> <id>" for two controls of one parent that cover each other, "title"
    // when the caption (in bold) is wider than the dialog, "blank" when it is much taller than its
    // contents, "offscreen" when it reaches beyond its display; "fits" when nothing is wrong.
    wxDialog* dialog = TopDialog();
    if (dialog == nullptr) return "dialog: none";
    std::ostringstream out;
    const auto checkChildren = [&out](wxWindow* parent, const auto& self) -> void {
      std::vector<wxWindow*> shown;
      for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || dynamic_cast<wxStaticBox*>(child) != nullptr) continue;
        const bool measured = dynamic_cast<wxStaticText*>(child) != nullptr || dynamic_cast<wxButton*>(child) != nullptr ||
                              dynamic_cast<wxCheckBox*>(child) != nullptr ||
                              dynamic_cast<wxRadioButton*>(child) != nullptr || dynamic_cast<wxListBox*>(child) != nullptr;
        const wxSize best = child->GetBestSize(), size = child->GetSize();
        if (measured && (size.x < best.x || size.y < best.y)) out << "cut " << child->GetId() << "\n";
        shown.push_back(child);
        self(child, self);
      }
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
          if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
            out << "overlap " << shown[i]->GetId() << " " << shown[j]->GetId() << "\n";
    };
    checkChildren(dialog, checkChildren);
    wxFont bold = dialog->GetFont();
    bold.MakeBold();
    int titleWidth = 0, titleHeight = 0;
    dialog->GetTextExtent(dialog->GetTitle(), &titleWidth, &titleHeight, nullptr, nullptr, &bold);
    if (titleWidth + 4 * titleHeight > dialog->GetSize().x) out << "title\n";
    // "blank" when the dialog is much taller than its contents need.
    if (wxSizer* sizer = dialog->GetSizer(); sizer != nullptr && dialog->GetClientSize().y > sizer->GetMinSize().y + 12)
      out << "blank\n";
    // "offscreen" when a part of it lies outside its display's work area.
    const int display = wxDisplay::GetFromWindow(dialog);
    if (!wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea().Contains(dialog->GetScreenRect()))
      out << "offscreen\n";
    const std::string found = out.str();
    return found.empty() ? "fits" : found;
  }
  if (verb == "help") {
    if (arg == "close") {
      GMarvix_CloseHelp();
      return "ok";
    }
    const GHelpState help = GMarvix_GetHelpState();
    std::ostringstream out;
    const std::size_t slash = help.book.rfind('/');
    out << "context=" << help.lastContext << " open=" << help.open << " page=" << help.page
        << " book=" << (slash == std::string::npos ? help.book : help.book.substr(slash + 1));
    return out.str();
  }
  if (verb == "dialogs") {
    // The script of the file and folder dialogs (Langm/dlgseam.h): answers separated by '|'.
    ::setenv("MARVIX_DIALOG_ANSWERS", arg.c_str(), 1);
    GLangm_RestartDialogScript();
    return "ok";
  }
  if (verb == "job") {
    GMarvixView* view = nullptr;
    bool has = false;
    if (frame->FindActiveView(&view, &has) != STATUS_OK || !has) return "error no view";
    wxWeakRef<wxWindow> window = view->GetFrame();
    app_->CallAfter([this, window] {
      auto* v = GMarvix_FindViewOfWindow(window.get());
      if (v == nullptr) return;
      const Status st = v->RunCommand([this] { return RunTestJob(app_->JobStatus()); });
      if (st != STATUS_OK) GLOG_TRACE(st);
    });
    return "ok";
  }
  if (verb == "quit") {
    app_->CallAfter([] { QuitProgram(); });
    return "ok";
  }
  if (verb == "map") {
    // map [shapes]: the front map view's state; map shot: its picture (PNG); map mouse <kind> x y
    // [shift|ctrl]: a mouse event on its window; map where: its window's screen rectangle.
    CMapView* view = GMapView_FindActive();
    if (view == nullptr || view->Window() == nullptr) return "error no map view";
    std::istringstream in(arg);
    std::string what;
    in >> what;
    if (what == "shot") return PngOf(view->Window()->Picture());
    if (what == "svg") {
      QxmapWindow* map = view->Window()->Map();
      if (map == nullptr) return "error no map";
      return GWxCanvas_RenderSvg(view->Window()->GetClientSize(),
                                 [map](GCanvas& canvas) { (void)GQxmap_PaintMap(map, canvas); });
    }
    if (what == "clipboard") {
      // The pictures on the clipboard: "png", "svg".
      std::string formats;
      if (wxTheClipboard->Open()) {
        // GTK names a PNG by its type; wxDF_PNG is no format of its there.
        if (wxTheClipboard->IsSupported(wxDataFormat("image/png")) || wxTheClipboard->IsSupported(wxDataFormat(wxDF_BITMAP)))
          formats += "png ";
        if (wxTheClipboard->IsSupported(wxDataFormat("image/svg+xml"))) formats += "svg";
        wxTheClipboard->Close();
      }
      return formats;
    }
    if (what == "mouse") {
      const std::string reply = SendMouse(view->Window(), in);
      view->Window()->Sync();
      return reply;
    }
    if (what == "where") {
      const wxPoint at = view->Window()->ClientToScreen(wxPoint(0, 0));
      const wxSize size = view->Window()->GetClientSize();
      return std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(size.x) + " " +
             std::to_string(size.y);
    }
    return GMapView_Dump(view, what);
  }
  if (std::string reply; GTestControl_DialogRequest(verb, arg, &reply)) return reply;
  // The build definition of the active view (Testctl/testbld.h).
  if (verb == "attributes") {
    // attributes: the builder's list of the active view's fields, run once this request is
    // answered; attributes chosen: the status and the field of the last one.
    static std::string last = "none";
    if (arg == "chosen") return last;
    wxTheApp->CallAfter([] {
      GMainFrame* main = GMarvix_MainFrame();
      GMarvixView* view = nullptr;
      bool has = false;
      if (main == nullptr || main->FindActiveView(&view, &has) != STATUS_OK || !has || view->ViewModel() == nullptr) {
        last = "error no view";
        return;
      }
      std::string chosen;
      const Status st = GMarvix_RunBuilderAttributeDialog(view->ViewModel()->Model(), main, &chosen);
      last = "status " + std::to_string(st) + "\nfield " + chosen;
    });
    return "ok";
  }
  if (verb == "tie" || verb == "weight" || verb == "definition" || verb == "cells" || verb == "datasource" ||
      verb == "fieldat") {
    GMarvixView* view = nullptr;
    bool has = false;
    if (frame->FindActiveView(&view, &has) != STATUS_OK || !has) return "error no view";
    std::string reply;
    (void)GTestControl_BuilderRequest(view, verb, arg, &reply);
    return reply;
  }
  return "error unknown request";
}
