/*
 * Parses a start's arguments into a CommandLineRecord and opens its files through an open step the
 * caller supplies. It also builds and reads the zero-separated hand-over request a second start
 * sends, and sends it once. On the running side, handed-over file lists wait in one static queue.
 * OpenPending drains that queue through CallAfter, or through a 100 ms timer while the program is
 * busy. GMarvix_StopHandOvers must run at shutdown: it drops that timer and names any files still
 * waiting.
 */
#include "App/cmdline.h"

#include <sys/stat.h>

#include <deque>
#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "App/marvixapp.h"
#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvixview.h"
#include "Nfile/nfile.h"
#include "Posix/profile.h"
#include "Shellutil/qxutils.h"
#include "Wx/ctl/ctlclient.h"

namespace {

// The request's head: the reader accepts it only when it is followed by the end of the request or
// a zero byte.
constexpr const char* kHandOver = "open";

// Shows text formatted with the field as a warning with code 5000; 2.
Status RefuseField(const char* format, const std::string& field) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  // Only the first "%s" is replaced, and the field is cut to 255 characters, so a 4095-character
  // argument still gives a short message.
  text.replace(at, 2, field.substr(0, 255));
  (void)GMarvix_ShowMessage(nullptr, text, STATUS_FAILURE);
  return STATUS_CANCELLED;
}

// The field is taken as a file when it is empty or has no leading "/", or holds a second "/". A
// lone "/name" counts as a file only if stat finds it: "/L:eng" is an option unless such a file
// exists.
bool IsFileArgument(const std::string& field) {
  if (field.empty() || field[0] != '/') return true;
  if (field.find('/', 1) != std::string::npos) return true;
  struct stat st {};
  return ::stat(field.c_str(), &st) == 0;
}

// Only spaces are trimmed: "  a b  " gives "a b", and an all-space name gives "", which the parser
// drops.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Called only for fields that begin with "/", so field[0] is not checked. The size test lets "/L:"
// with an empty value through.
bool Option(const std::string& field, char letter) {
  return field.size() >= 3 && field[1] == letter && field[2] == ':';
}

}  // namespace

Status GMarvix_ParseCommandLine(const std::vector<std::string>& args, CommandLineRecord* record) {
  // The count is checked before any field, so the record is left untouched.
  if (args.size() > static_cast<std::size_t>(GCMDLINE_MAX_FIELDS)) return GLOG_TRACE(GCMDLINE_TOO_MANY_FIELDS);
  for (const std::string& field : args) {
    // The length is checked before the field is classified, so an over-long path is refused like
    // an option.
    if (field.size() > GCMDLINE_MAX_FIELD) return RefuseField("Invalid Command Line Option: %s", field);
    if (IsFileArgument(field)) {
      const std::string name = Trim(field);
      if (!name.empty()) record->files.push_back(name);
    } else if (Option(field, 'L')) {
      const std::string code = field.substr(3);
      // An empty or wrong-length code fails with no message shown.
      if (code.size() != 3) return GLOG_TRACE(STATUS_FAILURE);
      bool found = false;
      LanguageNumber language = 0;
      GLOG_CHECK(GLang_FindCode(code, &found, &language));
      bool loaded = false;
      // A code that is not found, a failed query and an unloaded language all give the same
      // warning.
      if (!found || GLangm_IsLanguageLoaded(language, &loaded) != STATUS_OK || !loaded) {
        return RefuseField("Unavailable Language: %s", field);
      }
      record->language = language;
    } else if (Option(field, 'P')) {
      // A longer section name would be cut into another section's name: refused.
      if (field.size() - 3 > GCMDLINE_MAX_SECTION) return RefuseField("Invalid Command Line Option: %s", field);
      record->section = field.substr(3);
    } else if (Option(field, 'G')) {
      // An over-long logo program is cut silently, unlike /P:, which is refused.
      record->logoProgram = field.substr(3, GCMDLINE_MAX_LOGO);
    } else {
      return RefuseField("Invalid Command Line Option: %s", field);
    }
  }
  // A later option overwrites an earlier one while files accumulate; this function never clears
  // the record.
  return STATUS_OK;
}

Status GMarvix_ResetAndParseCommandLine(const std::vector<std::string>& args, CommandLineRecord* record) {
  *record = CommandLineRecord{};
  const Status st = GMarvix_ParseCommandLine(args, record);
  // STATUS_CANCELLED passes untraced because its warning was already shown.
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GMarvix_OpenCommandLineFiles(const CommandLineRecord& record, const GCommandLineOpener& open, bool* opened) {
  *opened = false;
  Status st = STATUS_OK;
  // Copied because a bare name may be prefixed with the search folder.
  for (std::string name : record.files) {
    std::string folder;
    bool exists = false;
    GLOG_CHECK(GFnutil_GetFolder(name, &folder));
    GLOG_CHECK(GNfile_Exists(name, &exists));
    // The search folder is used only for a name with no folder part, for example a missing "t.qxt"
    // with FileFindDir "/data" becomes "/data/t.qxt".
    if (folder.empty() && !exists) {
      const std::string findDir = GPosix_GetPrivateProfileString(GMarvix_SettingsSection().c_str(), "FileFindDir", "",
                                                                 260, GMARVIX_SETTINGS_FILE);
      if (!findDir.empty()) {
        GLOG_CHECK(GFnutil_PrefixFolder(&name, findDir));
        GLOG_CHECK(GNfile_Exists(name, &exists));
      }
    }
    if (!exists) {
      st = GLangm_WarnWithText(GCMDLINE_TEXT_NOT_FOUND, name.c_str(), STATUS_FAILURE);
      if (st == STATUS_CANCELLED) st = STATUS_OK;  // the warning's own answer
      continue;
    }
    *opened = true;
    st = open(name);
    if (st != STATUS_OK) {
      if (st != STATUS_CANCELLED) GLOG_TRACE(st);
      // The open step reports what it can; an unreported failure names the file here.
      (void)GLangm_WarnWithText(GCMDLINE_TEXT_NOT_OPENED, name.c_str(), st);
      (void)GLog_Clear();
    }
  }
  // Only the last name's status is returned; earlier failures were warned about and then dropped.
  return st == STATUS_CANCELLED ? STATUS_OK : st;
}

std::string GMarvix_HandOverRequest(const std::vector<std::string>& files, const std::string& folder) {
  std::string request = kHandOver;
  for (const std::string& f : files) {
    // Each file follows a zero byte. Files {"a", "/b"} with folder "/home/u" give
    // "open\0/home/u/a\0/b", and no files give "open" alone.
    request += '\0';
    if (!f.empty() && f[0] == '/') {
      request += f;
    } else {
      request += folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + f;
    }
  }
  return request;
}

bool GMarvix_ReadHandOverRequest(const std::string& request, std::vector<std::string>* files) {
  files->clear();
  const std::size_t head = std::char_traits<char>::length(kHandOver);
  // "openx" is refused, while "open" alone is a valid request with no files.
  if (request.compare(0, head, kHandOver) != 0 || (request.size() > head && request[head] != '\0')) return false;
  std::size_t pos = head;
  while (pos < request.size()) {
    const std::size_t next = request.find('\0', pos + 1);
    const std::string name = request.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    // Empty segments, as from two zero bytes in a row, are skipped.
    if (!name.empty()) files->push_back(name);
    pos = next == std::string::npos ? request.size() : next;
  }
  return true;
}

GHandOverReply GMarvix_TryHandOver(const std::string& request, int timeoutMs) {
  std::string folder;
  // Without the private folder there is no socket to reach, and the caller treats this like a
  // silent program.
  if (GInstance_PrivateFolder(&folder) != STATUS_OK) return GHandOverReply::NoAnswer;
  std::string reply;
  if (GInstance_Request(GInstance_SocketPath(folder), request, &reply, timeoutMs) != STATUS_OK)
    return GHandOverReply::NoAnswer;
  // Any other reply counts as closing, including an empty one.
  if (reply == GMARVIX_HANDOVER_TAKEN) return GHandOverReply::Taken;
  // A refusal from a program that does not know the closing answer reads as one that is closing:
  // the start waits for it to end either way.
  return GHandOverReply::Closing;
}

// ---------------------------------------------------------------------------------------------
// The running program's side.

namespace {

struct HandOverQueue {
  // File lists in arrival order; each is opened as its own batch.
  std::deque<std::vector<std::string>> pending;
  // Made on the first hand-over and released by GMarvix_StopHandOvers.
  std::unique_ptr<wxTimer> timer;
};

HandOverQueue& Queue() {
  static HandOverQueue queue;
  return queue;
}

// A job, a view's command or a modal dialog is under way: files opened now would open inside it.
bool ProgramBusy() {
  if (wxGetApp().JobStatus().IsRunning()) return true;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(w);
    if (dialog != nullptr && dialog->IsModal()) return true;
  }
  GMainFrame* frame = GMarvix_MainFrame();
  // With no main frame, the files wait rather than open with no window to hold them.
  if (frame == nullptr) return true;
  for (wxAuiMDIChildFrame* child : frame->ChildFrames()) {
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    auto* view = docChild != nullptr ? dynamic_cast<GMarvixView*>(docChild->GetView()) : nullptr;
    if (view != nullptr && view->CommandState() != 0) return true;
  }
  return false;
}

// The main window asked to close (a question about unsaved tables may still be up) or gone: files
// taken now would wait for a window that will not open them.
bool ProgramClosing() {
  GMainFrame* frame = GMarvix_MainFrame();
  return frame == nullptr || frame->IsClosing() || frame->IsBeingDeleted();
}

// Opens the waiting files now, or tries again shortly while the program is busy.
void OpenPending() {
  HandOverQueue& queue = Queue();
  if (ProgramBusy()) {
    // A repeating 100 ms timer, started only if it is not already running; it calls back here
    // until the program is idle.
    if (queue.timer && !queue.timer->IsRunning()) queue.timer->Start(100);
    return;
  }
  if (queue.timer) queue.timer->Stop();
  while (!queue.pending.empty()) {
    CommandLineRecord record;
    // Opened without tiling, so no tile command is queued for a later window.
    record.files = std::move(queue.pending.front());
    queue.pending.pop_front();
    GMainFrame* frame = GMarvix_MainFrame();
    // With the frame gone the batch is dropped; the loop still empties the queue.
    if (frame == nullptr) continue;
    const Status st = wxGetApp().OpenCommandLineFiles(record, frame, false);
    if (st != STATUS_OK) GLOG_TRACE(st);
    frame->Iconize(false);
    frame->Raise();
  }
}

}  // namespace

bool GMarvix_OpenHandedOverFiles(const std::vector<std::string>& files) {
  // Nothing is queued, and the caller answers "closing".
  if (ProgramClosing()) return false;
  HandOverQueue& queue = Queue();
  queue.pending.push_back(files);
  if (!queue.timer) {
    queue.timer = std::make_unique<wxTimer>();
    // Bound once, when the timer is made.
    queue.timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { OpenPending(); });
  }
  // Right after the request is answered, so that the second start ends without waiting for the open.
  wxGetApp().CallAfter([] { OpenPending(); });
  return true;
}

void GMarvix_StopHandOvers() {
  HandOverQueue& queue = Queue();
  // Reset first, so that no tick can run OpenPending once the pending lists are cleared.
  queue.timer.reset();
  std::string names;
  for (const std::vector<std::string>& files : queue.pending) {
    for (const std::string& f : files) names += "\n" + f;
  }
  queue.pending.clear();
  if (names.empty()) return;
  const std::string text = "The program closed before it opened the files another start handed over to it:" + names;
  GBoxResult pressed = GBoxResult::Ok;
  const Status st = GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Warning, &pressed);
  if (st != STATUS_OK) GLOG_TRACE(st);
}
