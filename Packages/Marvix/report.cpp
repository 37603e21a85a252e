#include "Marvix/report.h"

#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/qxutils.h"

Status GMarvix_ReportError(wxWindow* owner, Status status, bool application) {
  if (status == STATUS_OK || status == STATUS_CANCELLED) return STATUS_OK;
  const Status shown = GLangm_ShowPendingMessage();
  if (shown == STATUS_CANCELLED) return STATUS_OK;
  if (shown != STATUS_OK) return GLOG_TRACE(shown);
  GMarvix_ShowMessageById(owner, application ? GMARVIX_TEXT_APP_FAILED : GMARVIX_TEXT_COMMAND_FAILED, status);
  return STATUS_OK;
}
