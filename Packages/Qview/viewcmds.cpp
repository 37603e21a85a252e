/*
 * Registers the build-command binder and the builder-commands binder with the base view's command
 * table.
 */
#include "Qview/viewcmds.h"

#include "Marvix/cmdtable.h"
#include "Qview/bldcmd.h"
#include "Qview/mrvdata.h"

void GQview_RegisterViewCommands() {
  GMarvix_RegisterViewBinder(GMarvix_BindBuildCommand);
  GMarvix_RegisterViewBinder(GMarvix_BindBuilderCommands);
}
