/*
 * Runs the printer dialog with the given help context pushed, and pops that context whatever the
 * dialog answers.
 */
#include "Popdlg/askprn.h"

#include "Help/help.h"
#include "Log/log.h"

Status GPopdlg_AskPrinter(const GPrintRequest& request, HelpContextId help, GPrintChoice* choice) {
  GLOG_CHECK(GHelp_PushContext(help));
  const Status chosen = GLangm_ChoosePrinter(request, choice);
  const Status popped = GHelp_PopContext();
  // A cancellation wins over a failed pop.
  if (chosen == STATUS_CANCELLED) return chosen;
  GLOG_CHECK(chosen);
  GLOG_CHECK(popped);
  return STATUS_OK;
}
