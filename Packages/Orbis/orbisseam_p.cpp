// Engine operations that the opening, saving and closing of tables hand over to, whose own modules
// (stored view, purge, cell blocks) are not part of the engine yet. Each gives the answer
// that keeps a table whole without its module: nothing is read or written that the module would
// own. When a module provides one of these, its entry here is deleted.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

// Groups: an item that no group lists needs nothing; one that a group lists cannot be taken out
// before the groups module exists.
Status GOrbis_RemoveItemFromGroups(TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.type == ORBIS_DIM_TIME_SERIES) return STATUS_OK;
  if ((dim.itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_MEMBER) == 0) return STATUS_OK;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GOrbis_EmptyDimensionComponent(TableContext* ctx, std::int32_t dimension, std::int32_t component) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (component <= ORBIS_DIMCOMP_FIELD_DIR) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent empty;
  GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension), component, empty));
  return STATUS_OK;
}

