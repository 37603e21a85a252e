/*
 * The log viewer. GLogView_Load reads the file into a GLogViewLoad, or copies a large one
 * elsewhere. GLogViewDialog::Run calls it and shows the dialog only when no copy was made, and
 * InitStep puts the loaded text into the template's text control. GMarvix_ShowErrorLog writes the
 * trail into the log, shows the log and clears the trail after an OK close.
 */
#include "Marvix/logview.h"

#include <vector>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Help/help.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Shellutil/filedlg.h"
#include "Shellutil/qxutils.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTextControl = 2144;
constexpr int kEditButton = 2145;
constexpr int kHelpButton = 1000;

// Set by Run around the dialog's run and read by GLogView_Current; null at all other times.
GLogViewDialog* g_current = nullptr;

}  // namespace

// The temporary name is made in destination's folder ("." when it has none), so the rename stays
// within that folder; if the copy or the rename fails, the temporary file is deleted.
Status GLogView_CopyFile(const std::string& source, const std::string& destination) {
  std::string folder;
  GLOG_CHECK(GFnutil_GetFolder(destination, &folder));
  if (folder.empty()) folder = ".";
  std::string temp;
  GLOG_CHECK(GNfile_MakeTempName(&temp, GNFILE_MAX_PATH, folder, "~lv", "tmp"));
  Status st = GNfile_Copy(source, temp);
  if (st == STATUS_OK) {
    GNfile_TakeTargetMode(temp, destination);
    st = GNfile_Rename(temp, destination);
  }
  if (st != STATUS_OK) {
    const Status removed = GNfile_Delete(temp);
    if (removed != STATUS_OK) GLOG_TRACE(removed);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GLogView_Load(const std::string& path, GLogViewLoad* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = GLogViewLoad{};
  std::FILE* file = nullptr;
  GLOG_CHECK(GNfile_OpenRead(path, &file));
  std::uint32_t size = 0;
  Status st = GNfile_GetSize(file, &size);
  bool copy = false;
  std::string copyPath;
  // Example: a file of 100000 bytes asks the question; on No, Cancel or a cancelled save dialog,
  // size drops to 64000 and only those bytes are read.
  if (st == STATUS_OK && size > GLOGVIEW_MAX_SHOWN) {
    int answer = GLANGM_ANSWER_CANCEL;
    st = GLangm_Question(GLANGM_ASK_YES_NO_CANCEL, &answer, GLOGVIEW_TEXT_TOO_LARGE);
    if (st == STATUS_OK && answer == GLANGM_ANSWER_YES) {
      GFileSaveDialog dialog(true);
      st = dialog.AddFileType(FILEKIND_TEXT);
      if (st == STATUS_OK) st = dialog.Run(&copyPath);
      if (st == STATUS_OK) copy = true;
      // A cancelled save dialog shows the start of the file, as No does.
      if (st == STATUS_CANCELLED) st = STATUS_OK;
    }
    size = GLOGVIEW_MAX_SHOWN;
  }
  if (st == STATUS_OK && !copy) {
    std::vector<char> buffer(size);
    if (size > 0) {
      // The read starts at byte 0; a short read keeps the bytes it got and gives
      // STATUS_NFILE_SHORT_READ.
      std::fseek(file, 0, SEEK_SET);
      const std::size_t got = std::fread(buffer.data(), 1, size, file);
      out->text.assign(buffer.data(), got);
      if (got != size) st = STATUS_NFILE_SHORT_READ;
    }
  }
  // The file is closed on every path; a close failure counts only when nothing failed before it.
  const Status closed = GNfile_Close(&file);
  if (st == STATUS_OK) st = closed;
  // The copy runs after the source is closed; copied is set even when the copy fails, so Run
  // returns its status without showing the dialog.
  if (st == STATUS_OK && copy) {
    st = GLogView_CopyFile(path, copyPath);
    out->copied = true;
    out->copyPath = copyPath;
  }
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

GLogViewDialog::GLogViewDialog(wxWindow* parent) : GDialog(GLOGVIEW_TEMPLATE, parent) {}

Status GLogViewDialog::SetPath(const std::string& path) {
  path_ = path;
  return STATUS_OK;
}

Status GLogViewDialog::Run() {
  loadStatus_ = GLogView_Load(path_, &load_);
  if (load_.copied) return loadStatus_;
  // A file that cannot be read is an empty viewer; its failure is in the trail.
  g_current = this;
  const Status st = GDialog::Run();
  g_current = nullptr;
  return st;
}

std::string GLogViewDialog::ShownText() const {
  auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(kTextControl));
  // Empty when the template has no text control; the control's UTF-8 text is turned into code page
  // 1252.
  return text != nullptr ? GWx_Utf8ToCp1252(std::string(text->GetValue().utf8_str())) : std::string();
}

Status GLogViewDialog::InitStep(bool*) {
  SetTitle(GWx_ToWx(caption_));
  auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(kTextControl));
  if (text == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  text->SetValue(GWx_ToWx(load_.text));
  if (loadStatus_ != STATUS_OK) return STATUS_OK;
  text->SetEditable(false);
  if (wxWindow* edit = FindWindow(kEditButton)) edit->Disable();
  if (wxWindow* help = FindWindow(kHelpButton)) {
    help->Bind(wxEVT_BUTTON, &GLogViewDialog::OnHelp, this);
  }
  return STATUS_OK;
}

Status GLogViewDialog::OkStep(bool* close) {
  *close = true;
  return STATUS_OK;
}

void GLogViewDialog::OnHelp(wxCommandEvent&) {
  // The viewer's own page, whatever context its caller pushed.
  Status st = GHelp_PushContext(GLOGVIEW_TEMPLATE);
  if (st == STATUS_OK) {
    st = GHelp_ShowCurrent();
    // The pushed context is popped once the page was asked for; a show failure outranks a pop
    // failure.
    const Status popped = GHelp_PopContext();
    if (st == STATUS_OK) st = popped;
  }
  if (st != STATUS_OK) GLOG_TRACE(st);
}

GLogViewDialog* GLogView_Current() { return g_current; }

Status GMarvix_ShowErrorLog() {
  // When the trail cannot be written to the log, a plain information box says so and that failure
  // is the result; the viewer is not opened.
  Status st = GLog_ReportEvents("MVXT5");
  if (st != STATUS_OK) {
    GBoxResult pressed = GBoxResult::Ok;
    const Status shown = GLangm_ShowBox("GLog_ReportEvents reported a failure", GBoxButtons::Ok,
                                        GBoxIcon::Information, &pressed);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
    return GLOG_TRACE(st);
  }
  std::string path;
  GLOG_CHECK(GLog_GetLogPath(&path));
  GLogViewDialog dialog;
  GLOG_CHECK(dialog.SetPath(path));
  // The window says what it shows: the program's error log, not a file the user chose.
  std::string caption;
  GLOG_CHECK(GLangm_GetText(TextId{9901}, &caption));
  dialog.SetCaption(caption);
  st = dialog.Run();
  // Cancel leaves the trail as it was; only an OK close clears it.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  GLOG_CHECK(GLog_Clear());
  return STATUS_OK;
}
