#include "Marvix/report.h"

#include "Langm/langm.h"
#include "Log/log.h"

#include <string>

namespace {
std::function<Status()> g_errorLogViewer;
}  // namespace

Status GMarvix_ReportError(wxWindow*, Status status, bool application) {
  if (status == STATUS_OK || status == STATUS_CANCELLED) return status;
  const Status shown = GLangm_ShowPendingMessage();
  if (shown == STATUS_CANCELLED) return STATUS_CANCELLED;
  if (shown != STATUS_OK) return GLOG_TRACE(shown);
  TextId text{0};
  if (GMarvix_ErrorTextOf(status, &text)) {
    // Texts that name a file get an empty name here: the failing code names it in its pending
    // message, which wins above.
    std::string raw;
    const bool named = GLangm_GetText(text, &raw) == STATUS_OK && raw.find("%s") != std::string::npos;
    const Status st = named ? GLangm_MessageBoxCancel(2, text, "") : GLangm_MessageBoxCancel(2, text);
    return st == STATUS_CANCELLED ? STATUS_CANCELLED : GLOG_TRACE(st);
  }
  // OK opens the error log in the viewer (when one is installed).
  int answer = GLANGM_ANSWER_CANCEL;
  const Status st =
      GLangm_Question(GLANGM_ASK_OK_CANCEL, &answer, application ? GMARVIX_TEXT_APP_FAILED : GMARVIX_TEXT_COMMAND_FAILED);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (answer == GLANGM_ANSWER_OK && g_errorLogViewer) {
    const Status shown = g_errorLogViewer();
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
  }
  return STATUS_OK;
}

std::function<Status()> GMarvix_SetErrorLogViewer(std::function<Status()> viewer) {
  std::swap(viewer, g_errorLogViewer);
  return viewer;
}
