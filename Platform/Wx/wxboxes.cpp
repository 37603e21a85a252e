/*
 * Shows the program's message boxes as wx message dialogs and makes its beeps, keeping the
 * captions and the beep count in file-level state. A caption set with SetNextCaption is used by
 * the next Show only, and Caption is used otherwise. Under MARVIX_TEST=1 a beep makes no sound: it
 * is written to stderr and, when MARVIX_BOX_LOG names a file, appended to that file.
 */
#include "Wx/wxboxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "Wx/wxtext.h"

namespace {
std::string g_caption;
// Cleared by Show as soon as its dialog is built, so it reaches exactly one box.
std::string g_nextCaption;
int g_beeps = 0;
}  // namespace

void GWxMessageBoxes::SetCaption(const std::string& caption) { g_caption = caption; }
const std::string& GWxMessageBoxes::Caption() { return g_caption; }
void GWxMessageBoxes::SetNextCaption(const std::string& caption) { g_nextCaption = caption; }

Status GWxMessageBoxes::Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) {
  long style = 0;
  switch (buttons) {
    case GBoxButtons::Ok: style = wxOK; break;
    case GBoxButtons::OkCancel: style = wxOK | wxCANCEL; break;
    case GBoxButtons::YesNo: style = wxYES_NO; break;
    case GBoxButtons::YesNoCancel: style = wxYES_NO | wxCANCEL; break;
    // wx has no Retry button, so OK is relabelled below and its answer is read back as Retry.
    case GBoxButtons::RetryCancel: style = wxOK | wxCANCEL; break;
  }
  switch (icon) {
    case GBoxIcon::Information: style |= wxICON_INFORMATION; break;
    case GBoxIcon::Warning: style |= wxICON_WARNING; break;
    case GBoxIcon::Error: style |= wxICON_ERROR; break;
    case GBoxIcon::Question: style |= wxICON_QUESTION; break;
  }
  wxMessageDialog box(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, GWx_ToWx(text),
                      GWx_ToWx(g_nextCaption.empty() ? g_caption : g_nextCaption), style);
  g_nextCaption.clear();
  if (buttons == GBoxButtons::RetryCancel) box.SetOKCancelLabels("&Retry", wxID_CANCEL);
  // pressed must point to a result. Cancel, a closed box or any other return takes
  // GLangm_SafeAnswer for the button set.
  switch (box.ShowModal()) {
    case wxID_OK: *pressed = buttons == GBoxButtons::RetryCancel ? GBoxResult::Retry : GBoxResult::Ok; break;
    case wxID_YES: *pressed = GBoxResult::Yes; break;
    case wxID_NO: *pressed = GBoxResult::No; break;
    default: *pressed = GLangm_SafeAnswer(buttons); break;
  }
  return STATUS_OK;
}

bool GWx_IsTestRun() {
  const char* v = std::getenv("MARVIX_TEST");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

void GWx_Beep(GBeepKind kind) {
  // Counted before the test check, so GWx_BeepCount includes silent test beeps.
  ++g_beeps;
  if (!GWx_IsTestRun()) {
    wxBell();
    return;
  }
  const char* name = kind == GBeepKind::Warning ? "warning" : "error";
  std::fprintf(stderr, "[beep] %s\n", name);
  if (const char* log = std::getenv("MARVIX_BOX_LOG")) {
    // A log that cannot be opened is skipped without an error.
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "beep %s\n", name);
      std::fclose(f);
    }
  }
}

int GWx_BeepCount() { return g_beeps; }
