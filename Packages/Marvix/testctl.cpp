/*
 * Serves a local socket through which a test run drives and inspects the running application.
 * Start opens the listening socket in the instance's private folder and a 20 ms timer that calls
 * Poll on the event loop. Poll accepts every waiting request. It passes "ctl " requests to Handle
 * only during a test run, opens files handed over by a second start, and refuses anything else.
 * Handle splits off a verb and either answers at once or queues events and deferred calls, so the
 * work runs after the reply. Stop ends the timer, closes the socket and removes its path, and the
 * destructor calls it.
 */
#include "Marvix/testctl.h"

#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/dataobj.h>
#include <wx/mstream.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/cmdline.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Status/statusdlg.h"
#include "Tips/tips.h"
#include "Wx/langmui.h"
#include "Wx/ctl/ctlclient.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

// The long job of the test channel: counts through the job status until the user cancels.
Status RunTestJob(GJobStatus& job) {
  // A failed Begin returns before any counting, so End is only reached once the job has begun.
  Status st = job.Begin(true);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  constexpr std::uint32_t kSteps = 60000;  // about ten minutes
  // The loop stops at the first status from ReportCount or Tick that is not OK, which is how a
  // cancel ends it; the sleep is skipped on that step.
  for (std::uint32_t i = 0; i < kSteps && st == STATUS_OK; ++i) {
    st = job.ReportCount(2, static_cast<std::int32_t>(i), kSteps);
    if (st == STATUS_OK) st = job.Tick(10);
    if (st == STATUS_OK) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // End runs whatever the loop ended with. Its own failure is only traced, and the caller gets the
  // loop's status, for example a cancel, rather than End's.
  const Status ended = job.End();
  if (ended != STATUS_OK) GLOG_TRACE(ended);
  return st;
}

// Splits at the first space: "key 65 ctrl" gives "key" and sets rest to "65 ctrl". Without a space
// the whole text is the head and rest is emptied.
std::string Split(const std::string& text, std::string* rest) {
  const std::size_t sp = text.find(' ');
  if (sp == std::string::npos) {
    rest->clear();
    return text;
  }
  *rest = text.substr(sp + 1);
  return text.substr(0, sp);
}

// Descends into submenus depth first and collects the id of each item that is neither a submenu
// nor a separator, in menu order, so Dump's id lists follow the menu layout.
void CollectMenuIds(wxMenu* menu, std::vector<int>* ids) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSubMenu()) {
      CollectMenuIds(item->GetSubMenu(), ids);
    } else if (!item->IsSeparator()) {
      ids->push_back(item->GetId());
    }
  }
}

// The window's pixels as a PNG, taken from the screen where the window is shown.
std::string Screenshot(wxWindow* window) {
  // The copy reads the screen rather than the window. Raising, repainting and yielding first let
  // the window cover whatever lay over it.
  window->Raise();
  window->Refresh();
  window->Update();
  wxYield();
  const wxRect rect = window->GetScreenRect();
  wxBitmap bitmap(rect.width, rect.height, 24);
  {
    // The DCs live in their own scope, so the bitmap is released from the memory DC before it is
    // converted.
    wxMemoryDC mem(bitmap);
    wxScreenDC screen;
    // Copies from the window's screen position to the bitmap's origin, at the window's full size.
    mem.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  wxMemoryOutputStream out;
  // A failed PNG encoding answers with the text "error png" instead of image bytes.
  if (!bitmap.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG)) return "error png";
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// The last shown dialog among the top-level windows.
wxDialog* TopDialog() {
  wxDialog* found = nullptr;
  // Hidden dialogs and top-level windows that are not dialogs are skipped; the result is null when
  // no dialog is shown.
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d != nullptr && d->IsShown()) found = d;
  }
  return found;
}

}  // namespace

GTestControl::GTestControl(GMarvixApp* app) : app_(app) {}

GTestControl::~GTestControl() { Stop(); }

// Fails before the timer exists if the private folder or the listening socket cannot be had. On
// success, requests are polled every 20 ms.
Status GTestControl::Start() {
  std::string folder;
  GLOG_CHECK(GInstance_PrivateFolder(&folder));
  socketPath_ = GInstance_SocketPath(folder);
  GLOG_CHECK(GInstance_Listen(socketPath_, &listenFd_));
  timer_ = std::make_unique<wxTimer>();
  timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
  timer_->Start(20);
  return STATUS_OK;
}

// Setting listenFd_ to -1 makes a second call, such as the destructor's after an explicit Stop, do
// nothing, and it also ends Poll's loop.
void GTestControl::Stop() {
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
  // Loops until no request is waiting, so each timer tick drains every queued client, with one
  // reply each.
  while (listenFd_ >= 0 && GInstance_AcceptRequest(listenFd_, &client, &request)) {
    std::string reply;
    // rfind at position 0 tests the "ctl " prefix, which is stripped before Handle. Outside a test
    // run a ctl request falls through to the hand-over check and, failing that, is refused.
    if (request.rfind("ctl ", 0) == 0 && GWx_IsTestRun()) {
      reply = Handle(request.substr(4));
    } else if (std::vector<std::string> files; GMarvix_ReadHandOverRequest(request, &files)) {
      // Files handed over by a second start open when nothing else runs.
      GMarvix_OpenHandedOverFiles(files);
      reply = "ok";
    } else {
      reply = "error refused";
    }
    GInstance_Reply(client, reply);
  }
}

// Builds a text snapshot, one fact per line, covering the main window, documents, active view,
// status panes, menu enabling, job, top dialog and beeps, for a test to compare.
std::string GTestControl::Dump() {
  std::ostringstream out;
  GMainFrame* frame = GMarvix_MainFrame();
  if (frame == nullptr) return "error no main window";
  out << "title: " << GWx_FromWx(frame->GetTitle()) << "\n";
  out << "size: " << frame->GetSize().x << "x" << frame->GetSize().y << "\n";
  out << "menu: " << frame->InstalledMenu() << "\n";
  LanguageNumber language = 0;
  // A failed language query shows as 0.
  if (GLangm_GetLanguage(&language) != STATUS_OK) language = 0;
  out << "language: " << language << "\n";
  const auto docs = app_->DocManager()->GetDocumentsVector();
  out << "documents: " << docs.size() << "\n";
  for (wxDocument* d : docs) {
    auto* doc = dynamic_cast<GMarvixDoc*>(d);
    if (doc == nullptr) continue;
    // Each query's status is ignored, so a failed query shows as state 0 or a false flag.
    int state = 0;
    bool readOnly = false, unsaved = false;
    (void)doc->GetState(&state);
    (void)doc->IsUnsaved(&unsaved);
    // Read-only is asked only when a view model has a table attached; otherwise it shows as false.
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
  if (wxStatusBar* bar = frame->GetStatusBar()) {
    for (int i = 0; i < bar->GetFieldsCount(); ++i) out << "pane " << i << ": " << GWx_FromWx(bar->GetStatusText(i)) << "\n";
  }
  if (wxMenuBar* bar = frame->GetMenuBar()) {
    // The menu update handlers run first, so the enabled and disabled lists show the current
    // state.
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
    out << "\n";
  }
  out << "job: " << (app_->JobStatus().IsRunning() ? 1 : 0) << "\n";
  if (wxDialog* dialog = TopDialog()) {
    out << "dialog: " << GWx_FromWx(dialog->GetName()) << " " << GWx_FromWx(dialog->GetTitle()) << "\n";
    for (wxWindow* child : dialog->GetChildren()) {
      // Lists only children with an id between 1 and wxID_LOWEST - 1 and a label. This leaves out
      // automatic negative ids and the standard ids such as OK and Cancel.
      if (child->GetId() > 0 && child->GetId() < wxID_LOWEST && !child->GetLabel().empty()) {
        out << "control " << child->GetId() << ": " << GWx_FromWx(child->GetLabel()) << "\n";
      }
    }
  } else {
    out << "dialog: none\n";
  }
  // Shows 0 when there is no active view.
  out << "command state: " << (has ? active->CommandState() : 0) << "\n";
  out << "beeps: " << GWx_BeepCount() << "\n";
  return out.str();
}

std::string GTestControl::Handle(const std::string& request) {
  std::string arg;
  const std::string verb = Split(request, &arg);
  GMainFrame* frame = GMarvix_MainFrame();
  // dump is answered even without a main window, because Dump reports that case itself; every
  // other verb needs the frame.
  if (verb == "dump") return Dump();
  if (frame == nullptr) return "error no main window";
  if (verb == "command") {
    // The menu command is queued, not processed, so it runs after the reply is sent and "ok" means
    // only that it was queued. An argument that is not a number gives id 0.
    auto* event = new wxCommandEvent(wxEVT_MENU, std::atoi(arg.c_str()));
    wxQueueEvent(frame, event);
    return "ok";
  }
  if (verb == "key") {
    std::string rest;
    // The request is "key <code> [ctrl]", and only the exact word ctrl sets the Control modifier.
    const int code = std::atoi(Split(arg, &rest).c_str());
    GMarvixView* view = nullptr;
    bool has = false;
    if (frame->FindActiveView(&view, &has) != STATUS_OK || !has || view->ViewWindow() == nullptr) return "error no view";
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetControlDown(rest == "ctrl");
    key.SetEventObject(view->ViewWindow());
    // The key event is posted as a pending copy to the view window's handler, so it too runs after
    // the reply.
    view->ViewWindow()->GetEventHandler()->AddPendingEvent(key);
    return "ok";
  }
  if (verb == "click") {
    // "cancel" and "ok" name the standard buttons; anything else is read as a numeric id.
    const int id = arg == "cancel" ? wxID_CANCEL : arg == "ok" ? wxID_OK : std::atoi(arg.c_str());
    // The status window of a running job, else the dialog shown on top.
    wxWindow* dialog = GStatusDialog_Current();
    if (dialog == nullptr) dialog = TopDialog();
    wxWindow* target = dialog != nullptr ? dialog->FindWindow(id) : nullptr;
    if (target == nullptr) return "error no such button";
    auto* event = new wxCommandEvent(wxEVT_BUTTON, id);
    event->SetEventObject(target);
    // The event is queued to the button itself with the button as its source, as a real click
    // would be.
    wxQueueEvent(target, event);
    return "ok";
  }
  if (verb == "shot") {
    wxWindow* target = frame;
    // Defaults to the main frame, else the window with the given numeric id. The reply is the PNG
    // bytes themselves.
    if (!arg.empty() && arg != "main") target = wxWindow::FindWindowById(std::atoi(arg.c_str()));
    if (target == nullptr) return "error no such window";
    return Screenshot(target);
  }
  if (verb == "clipboard") {
    std::string text;
    if (wxTheClipboard->Open()) {
      wxTextDataObject data;
      if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) {
        // The clipboard text is converted from cp1252 to UTF-8 for the reply. If the clipboard
        // cannot be opened or holds no Unicode text, the reply is empty.
        text = GWx_Cp1252ToUtf8(GWx_FromWx(data.GetText()));
      }
      wxTheClipboard->Close();
    }
    return text;
  }
  if (verb == "open") {
    wxWindow* view = nullptr;
    // Paths arrive as UTF-8 and are converted to cp1252. A failure answers "status <n>" with the
    // numeric status.
    const Status st = GMarvix_OpenTableFile(frame, GWx_Utf8ToCp1252(arg), &view, false);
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
      // For "tip 10 20 some text", x is 10, y is 20 and text is "some text". The text may hold
      // spaces, since only the first two are split off.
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
    // The reply reports the tip's state as read back afterwards rather than the arguments, so a
    // test sees where the tip really is.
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
    return app_->OpenDocumentFile(GWx_Utf8ToCp1252(arg)) != nullptr ? std::string("ok") : std::string("status 2");
  }
  if (verb == "language") {
    const Status st = frame->SwitchLanguage(static_cast<LanguageNumber>(std::atoi(arg.c_str())));
    return st == STATUS_OK ? std::string("ok") : "status " + std::to_string(st);
  }
  if (verb == "answers") {
    ::setenv("MARVIX_BOX_ANSWERS", arg.c_str(), 1);
    return "ok";
  }
  if (verb == "job") {
    GMarvixView* view = nullptr;
    bool has = false;
    if (frame->FindActiveView(&view, &has) != STATUS_OK || !has) return "error no view";
    // A weak reference to the view's frame lets the deferred call find out whether the window has
    // gone in the meantime.
    wxWeakRef<wxWindow> window = view->GetFrame();
    // The job blocks for minutes, so it starts only after this reply. The view is looked up again
    // from the window at that time and skipped if none is found.
    app_->CallAfter([this, window] {
      auto* v = GMarvix_FindViewOfWindow(window.get());
      if (v == nullptr) return;
      const Status st = v->RunCommand([this] { return RunTestJob(app_->JobStatus()); });
      if (st != STATUS_OK) GLOG_TRACE(st);
    });
    return "ok";
  }
  if (verb == "quit") {
    // Closing is deferred so the reply goes out first; the main frame is looked up again when the
    // call runs.
    app_->CallAfter([] {
      if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->Close();
    });
    return "ok";
  }
  return "error unknown request";
}
