/*
 * Keeps a fixed-size stack of help contexts and the viewer in file-scope state; showing reads the
 * top entry without popping it.
 */
#include "Help/help.h"

#include "Log/log.h"

namespace {
HelpContextId g_stack[GHELP_STACK_SIZE] = {};
int g_count = 0;
GHelpViewer g_viewer;
}  // namespace

Status GHelp_PushContext(HelpContextId id) {
  if (g_count >= GHELP_STACK_SIZE) return GLOG_TRACE(STATUS_HELP_STACK_FULL);
  g_stack[g_count++] = id;
  return STATUS_OK;
}

Status GHelp_PopContext() {
  if (g_count == 0) return GLOG_TRACE(STATUS_HELP_STACK_EMPTY);
  // Zeroing the popped slot leaves only zeros above the top of the stack.
  g_stack[--g_count] = 0;
  return STATUS_OK;
}

Status GHelp_ShowCurrent() {
  if (g_count == 0) return GLOG_TRACE(STATUS_HELP_STACK_EMPTY);
  if (!g_viewer) return STATUS_OK;
  GLOG_CHECK(g_viewer(g_stack[g_count - 1]));
  return STATUS_OK;
}

GHelpViewer GHelp_SetViewer(GHelpViewer viewer) {
  GHelpViewer old = std::move(g_viewer);
  g_viewer = std::move(viewer);
  return old;
}
