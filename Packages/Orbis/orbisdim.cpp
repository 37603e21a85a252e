// Inserting, deleting and clearing dimensions, clearing a table's data, and keeping the stored
// map links in step.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// Bytes in one map link record. The links component must be a rank-2 byte array with rows of this
// width, and the first two bytes of each row hold a dimension number.
constexpr std::int32_t kMapLinkRecord = 266;

bool HasNoData(const TableContext* ctx) { return (ctx->tableFlags & ORBIS_TABLEFLAG_NO_DATA) != 0; }

// Writes the Dimension Directory with every dimension's texts from the context: after dimensions
// moved, the old records no longer belong to the same dimensions.
Status RewriteDirectoryFromContext(TableContext* ctx) {
  // The flag is restored before the status is checked, so a failed write still leaves it as the
  // caller had it.
  const bool saved = ctx->directoryTextsFlag;
  ctx->directoryTextsFlag = true;
  const Status st = GOrbis_WriteDimensionDirectory(ctx);
  ctx->directoryTextsFlag = saved;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  ctx->dimensionDirChanged = false;
  if (!ctx->languages.empty()) ctx->languagesChanged = true;  // the Extended Dimension Array moved
  return STATUS_OK;
}

}  // namespace

// Renumbers the leading 16-bit dimension number of each map link record. On insert, every number
// at or above position goes up by one. On delete, records of the deleted dimension are dropped and
// higher numbers go down by one. For example, deleting dimension 2 with links on 1, 2 and 3 keeps
// 1, drops 2 and turns 3 into 2. The component is then rewritten with only the kept rows.
Status GOrbis_RenumberMapLinks(TableContext* ctx, std::int32_t position, bool insert) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  // The table subfile has no links component, so there is nothing to renumber.
  if (count <= ORBIS_COMP_MAP_LINKS) return STATUS_OK;
  NodexComponent links;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, &links));
  // An empty rank-1 component of 2-byte elements is the form with no links, and it is left as it
  // is.
  if (links.elementSize == 2 && links.rank == 1 && links.dimension1 == 0) return STATUS_OK;
  if (links.elementSize != 1 || links.rank != 2 || links.dimension2 != kMapLinkRecord) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<std::uint8_t> kept;
  std::int32_t rows = 0;
  for (std::int32_t i = 0; i < links.dimension1; ++i) {
    // Each record is changed in place in the read buffer before it is copied out.
    std::uint8_t* p = links.elements + static_cast<std::ptrdiff_t>(i) * kMapLinkRecord;
    const std::int32_t dimension = OrbisGetU16(p);
    if (!insert && dimension == position) continue;  // the links of the deleted dimension go
    if (dimension >= position) OrbisPut16(p, insert ? dimension + 1 : dimension - 1);
    kept.insert(kept.end(), p, p + kMapLinkRecord);
    ++rows;
  }
  NodexComponent out;
  // With zero rows kept, this still writes a 0 x kMapLinkRecord component rather than the empty
  // form checked above.
  GLOG_CHECK(GNodex_MakeComponent(&out, 1, 2, rows, kMapLinkRecord));
  if (!kept.empty()) std::memcpy(out.elements, kept.data(), kept.size());
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, out));
  return STATUS_OK;
}

// Checks come before any change: a time-series dimension may only be added last, and nothing may
// be added after one. With 3 dimensions where the last is a time series, position must be 0 to 2
// and the type must not be a time series.
Status GOrbis_InsertDimensionCore(TableContext* ctx, std::string_view name, std::string_view description,
                                  std::int32_t type, std::int32_t flags, std::int32_t position) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::int32_t count = ctx->dimensionCount;
  // 1-2. Where it may go.
  if (position < 0 || position > count) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  bool lastIsSeries = false;
  GLOG_CHECK(GOrbis_IsLastDimensionTimeSeries(ctx, &lastIsSeries));
  if (lastIsSeries && (position == count || type == ORBIS_DIM_TIME_SERIES)) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  if (type == ORBIS_DIM_TIME_SERIES && position != count) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  if (type < ORBIS_DIM_CODE || type > ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  if (count >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(ORBIS_TOO_MANY_DIMENSIONS);
  // 3-4. Maps, then everything of the dimensions that move is put in the file.
  GLOG_CHECK(GOrbis_ShiftDimensionMaps(ctx, position, true));
  // Maps are shifted and the table saved first, so the state of every dimension that moves is in
  // the file before its subfile moves.
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  // 5. The dimensions from the position on move up, subfile and state.
  for (std::int32_t d = count - 1; d >= position; --d) {
    // Moving from the top down means each subfile goes into a slot that is already free: d = count
    // - 1 goes into count first.
    GLOG_CHECK(GNodex_MoveSubfile(ctx->file, ctx->DimensionSubfile(d + 1), ctx->DimensionSubfile(d)));
    ctx->dims[static_cast<std::size_t>(d + 1)] = std::move(ctx->dims[static_cast<std::size_t>(d)]);
    ctx->dims[static_cast<std::size_t>(d)] = OrbisDimensionState{};
  }
  // 6-7. The new dimension and its subfile.
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(position)];
  dim = OrbisDimensionState{};
  // The new dimension has one item when the table holds data and none otherwise.
  dim.itemCount = GOrbis_HoldsData(ctx) ? 1 : 0;
  dim.allocationShift = 0;
  dim.itemSlots = 1;
  dim.type = type;
  dim.flags = flags;
  dim.name.assign(name);
  dim.description.assign(description);
  // The count is raised before the subfile is created and the links renumbered, so calls from here
  // on see the new dimension.
  ctx->dimensionCount = count + 1;
  ctx->dimensionDirChanged = true;
  GLOG_CHECK(GOrbis_CreateDimensionSubfile(ctx, position, type));
  // 8. Map links, flags, directory, stored view, code indexes.
  GLOG_CHECK(GOrbis_RenumberMapLinks(ctx, position, true));
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, position));
  GLOG_CHECK(RewriteDirectoryFromContext(ctx));
  GLOG_CHECK(GOrbis_InsertViewDimension(ctx, position));
  // Dimensions from position on have new numbers, so their code indexes are dropped.
  for (std::int32_t d = position; d < ctx->dimensionCount; ++d) ctx->dims[static_cast<std::size_t>(d)].codeIndex.reset();
  return STATUS_OK;
}

Status GOrbis_DeleteDimensionCore(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // Deleting is refused unless the table carries the no-data flag, which GOrbis_ClearData sets.
  if (!HasNoData(ctx)) return GLOG_TRACE(ORBIS_HAS_DATA);
  GLOG_CHECK(GOrbis_ShiftDimensionMaps(ctx, dimension, false));
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  const std::int32_t count = ctx->dimensionCount;
  // The deleted dimension's subfile goes first, so its slot is free for the one above it. The loop
  // then moves upward, each subfile into the slot just emptied.
  GLOG_CHECK(GNodex_DeleteSubfile(ctx->file, ctx->DimensionSubfile(dimension)));
  for (std::int32_t d = dimension + 1; d < count; ++d) {
    GLOG_CHECK(GNodex_MoveSubfile(ctx->file, ctx->DimensionSubfile(d - 1), ctx->DimensionSubfile(d)));
    ctx->dims[static_cast<std::size_t>(d - 1)] = std::move(ctx->dims[static_cast<std::size_t>(d)]);
  }
  // After the moves, the last slot holds only moved-from state, and it is freed.
  GOrbis_FreeDimensionState(ctx, count - 1);
  ctx->dimensionCount = count - 1;
  GLOG_CHECK(RewriteDirectoryFromContext(ctx));
  GLOG_CHECK(GOrbis_RenumberMapLinks(ctx, dimension, false));
  GLOG_CHECK(GOrbis_RemoveViewDimension(ctx, dimension));
  return STATUS_OK;
}

// The dimension keeps its place, but its subfile is recreated as ORBIS_DIM_CODE whatever its type
// was, with one item slot. Like delete, this needs a table without data.
Status GOrbis_ClearDimensionCore(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (!HasNoData(ctx)) return GLOG_TRACE(ORBIS_HAS_DATA);
  GLOG_CHECK(GNodex_DeleteSubfile(ctx->file, ctx->DimensionSubfile(dimension)));
  GOrbis_FreeDimensionState(ctx, dimension);
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  dim.allocationShift = 0;
  dim.itemSlots = 1;
  ctx->dimensionDirChanged = true;
  GLOG_CHECK(GOrbis_CreateDimensionSubfile(ctx, dimension, ORBIS_DIM_CODE));
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
  GLOG_CHECK(GOrbis_ResetViewDimension(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_InsertDimension(TableHandle handle, std::string_view name, std::int32_t position) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // A default string_view has null data and is refused here. An empty but non-null name goes on to
  // the lookup and is refused as a bad name only after it.
  if (name.data() == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::int32_t existing = -1;
    GLOG_CHECK(GOrbis_FindDimensionInAnyLanguageCore(ctx, name, &existing));
    // The name is looked up before its length is checked, so an existing name reports
    // ORBIS_NAME_EXISTS even when it would be too long.
    if (existing >= 0) return ORBIS_NAME_EXISTS;  // an answer, not a failure: not traced
    if (name.empty()) return GLOG_TRACE(ORBIS_DIMENSION_NAME_BAD);
    if (name.size() > static_cast<std::size_t>(ORBIS_NAME_LENGTH)) {
      (void)OrbisPending(ORBIS_TEXT_NAME_TOO_LONG, ORBIS_DIMENSION_NAME_BAD, std::string(name));
      return GLOG_TRACE(ORBIS_DIMENSION_NAME_BAD);
    }
    // A dimension added this way is always a code dimension with flags 0 and no description.
    GLOG_CHECK(GOrbis_InsertDimensionCore(ctx, name, {}, ORBIS_DIM_CODE, 0, position));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_DeleteDimension(TableHandle handle, std::int32_t dimension) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_DeleteDimensionCore(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_ClearDimension(TableHandle handle, std::int32_t dimension) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_ClearDimensionCore(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_ClearData(TableHandle handle) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // Only files of the table type hold a data subfile to clear.
  if (ctx->fileType != ORBIS_FILE_TABLE) return GLOG_TRACE(STATUS_FAILURE);
  // Cells waiting in the single-cell cache belong to the data that goes.
  if (ctx->cellCache.active) {
    // The waiting count is zeroed before the cache is freed.
    ctx->cellCache.pending = 0;
    GLOG_CHECK(GOrbis_FreeCellCache(ctx));
  }
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_DATA, &count));
  GLOG_CHECK(GNodex_DeleteSubfile(ctx->file, ORBIS_SUBFILE_DATA));
  // After the data subfile is deleted, an empty rank-1 component of 2-byte elements is written at
  // the old last index, count - 1. When there were no components, nothing is written.
  if (count > 0) {
    NodexComponent empty;
    GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_DATA, count - 1, empty));
  }
  // Setting the no-data flag is what lets GOrbis_DeleteDimensionCore and GOrbis_ClearDimensionCore
  // proceed afterwards.
  ctx->tableFlags |= ORBIS_TABLEFLAG_NO_DATA;
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}
