// Engine operations that the opening, saving and closing of tables hand over to, whose own modules
// (stored view, purge, cell blocks) are not part of the engine yet. Each gives the answer
// that keeps a table whole without its module: nothing is read or written that the module would
// own. When a module provides one of these, its entry here is deleted.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

// The stored view keeps what the Table Information says of its time-series settings, so that
// saving writes them back unchanged.
Status GOrbis_ReadStoredView(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ctx->view.language = ctx->currentLanguage;
  ctx->view.tsPeriodicity = ctx->viewPeriodicityStored;
  ctx->view.tsStartMonth = ctx->viewStartMonthStored + 1;
  ctx->view.changed = false;
  return STATUS_OK;
}

Status GOrbis_WriteStoredView(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ctx->view.changed = false;
  return STATUS_OK;
}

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

// Item notes: an item without a note in the current language needs nothing; one with a note
// cannot be cleared before the notes module exists.
Status GOrbis_ClearItemNotes(TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (item < 0 || static_cast<std::size_t>(item) >= dim.itemFlags.size()) return GLOG_TRACE(ORBIS_BAD_ITEM);
  if ((dim.itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_NOTE) == 0) return STATUS_OK;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GOrbis_FitViewItems(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_ResetViewItem(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  ctx->view.dimensions[static_cast<std::size_t>(dimension)].currentItem = 0;
  return STATUS_OK;
}

Status GOrbis_InsertViewDimension(TableContext* ctx, std::int32_t position) {
  if (ctx == nullptr || position < 0 || position >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  auto& records = ctx->view.dimensions;
  for (std::int32_t d = ORBIS_MAX_DIMENSIONS - 1; d > position; --d)
    records[static_cast<std::size_t>(d)] = std::move(records[static_cast<std::size_t>(d - 1)]);
  records[static_cast<std::size_t>(position)] = OrbisViewDimension{};
  return STATUS_OK;
}

Status GOrbis_RemoveViewDimension(TableContext* ctx, std::int32_t position) {
  if (ctx == nullptr || position < 0 || position >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  auto& records = ctx->view.dimensions;
  for (std::int32_t d = position; d + 1 < ORBIS_MAX_DIMENSIONS; ++d)
    records[static_cast<std::size_t>(d)] = std::move(records[static_cast<std::size_t>(d + 1)]);
  records[ORBIS_MAX_DIMENSIONS - 1] = OrbisViewDimension{};
  return STATUS_OK;
}

Status GOrbis_ResetViewDimension(TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  ctx->view.dimensions[static_cast<std::size_t>(dimension)] = OrbisViewDimension{};
  return STATUS_OK;
}
