// The build entry.
#include "Bld/bld.h"
#include "Bld/blddata.h"
#include "Blddef/blddef.h"
#include "Log/log.h"

// Runs a table build: extract-kind definitions take the extract path and all others go to
// BuildTable with itemsOnly; a null definition fails, and cancellation returns untraced.
Status GBld_RunTableBuild(GJobStatusBase* progress, GBuildDefinition* definition, bool itemsOnly) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Status st = STATUS_OK;
  if (definition->GetKind() == GBLDDEF_EXTRACT) {
    st = GBld_BuildFromExtract(progress, definition);
  } else {
    st = BuildTable(progress, definition, itemsOnly);
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
