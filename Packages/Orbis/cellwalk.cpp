// The walks over whole rows and vectors of cells that read, let a callback change, and write back
// the cells (group calculation uses them).
#include <algorithm>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbiscell_p.h"

namespace {

// The in-use items of a dimension in slot order.
std::vector<std::int32_t> InUseItems(const OrbisDimensionState& dim) {
  std::vector<std::int32_t> items;
  // A negative itemSlots gives no slots, and the count never passes the size of itemFlags: for
  // example, itemSlots 10 with 8 flags checks indices 0 to 7.
  const auto slots = std::min<std::size_t>(static_cast<std::size_t>(std::max(dim.itemSlots, 0)), dim.itemFlags.size());
  for (std::size_t i = 0; i < slots; ++i)
    if ((dim.itemFlags[i] & ORBIS_ITEM_IN_USE) != 0) items.push_back(static_cast<std::int32_t>(i));
  return items;
}

}  // namespace

// --- Row cursor -----------------------------------------------------------------------------------

GRowCursor::~GRowCursor() {
  // A cursor still open when destroyed is traced as a failure and then closed, so its loaded block
  // is still written back; an error from that close can only be traced here.
  if (!open) return;
  (void)GLOG_TRACE(STATUS_FAILURE);
  const Status st = Close();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

Status GRowCursor::Open(TableContext* context) {
  if (open) return GLOG_TRACE(STATUS_FAILURE);
  if (context == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The flags buffer holds one block's cell flags and is reused by every Load.
    flags.assign(ORBIS_CELLS_PER_BLOCK, 0);
  }
  GLOG_CATCH_ALL
  ctx = context;
  dimensionCount = context->dimensionCount;
  file = context->file;
  subfile = ORBIS_SUBFILE_DATA;
  width = 0;
  changed = false;
  // A blockNumber of -1 means no block is loaded, so the first Load writes nothing back and Close
  // returns at once.
  blockNumber = -1;
  open = true;
  return STATUS_OK;
}

Status GRowCursor::Load(std::int32_t block) {
  if (!open) return GLOG_TRACE(STATUS_FAILURE);
  // Asking for the block already loaded keeps its pending changes in memory instead of writing and
  // rereading it.
  if (block == blockNumber) return STATUS_OK;
  if (blockNumber >= 0) {
    const bool wasChanged = changed;
    changed = false;
    GLOG_CHECK(GOrbis_WriteCellBlock(file, subfile, &blockNumber, ctx->missingSetting, &component, flags.data(),
                                     wasChanged));
  }
  GLOG_CHECK(GOrbis_ReadCellBlock(file, subfile, block, ctx->missingSetting, &component, flags.data()));
  blockNumber = block;
  // width follows the element size of each block read, which can differ from block to block.
  width = static_cast<std::int32_t>(component.elementSize);
  return STATUS_OK;
}

Status GRowCursor::Close() {
  if (!open) return GLOG_TRACE(STATUS_FAILURE);
  // open is cleared before the write, so a second Close fails even when this write fails.
  open = false;
  if (blockNumber < 0) return STATUS_OK;
  const bool wasChanged = changed;
  changed = false;
  GLOG_CHECK(GOrbis_WriteCellBlock(file, subfile, &blockNumber, ctx->missingSetting, &component, flags.data(),
                                   wasChanged));
  return STATUS_OK;
}

// --- Row walk -------------------------------------------------------------------------------------

Status GOrbis_WalkCellRows(TableContext* ctx, GOrbisCellRowCallback callback, void* object, void* user) {
  if (ctx == nullptr || callback == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::int32_t dims = ctx->dimensionCount;
  if (dims <= 0 || dims > ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t last = dims - 1;
  std::int32_t shiftSum = 0;
  for (std::int32_t d = 0; d < dims; ++d) {
    const std::int32_t shift = ctx->dims[static_cast<std::size_t>(d)].allocationShift;
    if (shift < 0 || shift > 31) return GLOG_TRACE(STATUS_FAILURE);
    shiftSum += shift;
  }
  if (shiftSum > 31) return GLOG_TRACE(STATUS_FAILURE);

  GRowCursor cursor;
  // The walk runs in a lambda so that every early return from GLOG_CHECK still reaches the cursor
  // close below.
  const Status walked = [&]() -> Status {
  try {
    // The rows run over the items in use of the other dimensions, so that free and deleted slots
    // there are never taken for items.
    std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(last));
    // rows is the product of the in-use counts of all but the last dimension: a dimension with
    // none in use gives 0 rows and no callback, and a table with one dimension gives a single row.
    std::int64_t rows = 1;
    for (std::int32_t d = 0; d < last; ++d) {
      lists[static_cast<std::size_t>(d)] = InUseItems(ctx->dims[static_cast<std::size_t>(d)]);
      rows *= static_cast<std::int64_t>(lists[static_cast<std::size_t>(d)].size());
    }
    const std::int64_t rowLength = std::int64_t{1} << ctx->dims[static_cast<std::size_t>(last)].allocationShift;
    GLOG_CHECK(cursor.Open(ctx));
    cursor.rowCount = rows;
    // If a block held 1024 cells, a 4096-cell row would span 4 blocks of 1024 cells, while a
    // 32-cell row would use 32 cells of one block.
    cursor.blocksPerRow = static_cast<std::int32_t>(((rowLength - 1) >> ORBIS_CELL_BLOCK_SHIFT) + 1);
    cursor.cellsPerBlock = static_cast<std::int32_t>(std::min<std::int64_t>(rowLength, ORBIS_CELLS_PER_BLOCK));

    // The buffers cover the whole row, every slot of the last dimension and not only its items in
    // use.
    std::vector<double> values(static_cast<std::size_t>(rowLength));
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(rowLength));
    std::vector<std::int32_t> items(static_cast<std::size_t>(dims), 0);
    for (std::int64_t r = 0; r < rows; ++r) {
      // The dimension before the last varies fastest.
      std::int64_t rest = r;
      for (std::int32_t d = last - 1; d >= 0; --d) {
        const std::vector<std::int32_t>& list = lists[static_cast<std::size_t>(d)];
        const auto size = static_cast<std::int64_t>(list.size());
        items[static_cast<std::size_t>(d)] = list[static_cast<std::size_t>(rest % size)];
        rest /= size;
      }
      // Item 0 of the last dimension gives the address where the row starts.
      items[static_cast<std::size_t>(last)] = 0;
      std::int32_t base = 0;
      GLOG_CHECK(GOrbis_CellAddress(ctx, items.data(), &base));
      // The base address splits into a block number and the position of the row within that block.
      const std::int32_t firstBlock = base >> ORBIS_CELL_BLOCK_SHIFT;
      const std::int32_t offset = base & (ORBIS_CELLS_PER_BLOCK - 1);

      for (std::int32_t k = 0; k < cursor.blocksPerRow; ++k) {
        GLOG_CHECK(cursor.Load(firstBlock + k));
        const std::size_t at = static_cast<std::size_t>(k) * ORBIS_CELLS_PER_BLOCK;
        for (std::int32_t c = 0; c < cursor.cellsPerBlock; ++c) {
          values[at + static_cast<std::size_t>(c)] =
              OrbisCellValue(cursor.component.elements, cursor.component.elementSize, offset + c);
          flags[at + static_cast<std::size_t>(c)] = cursor.flags[static_cast<std::size_t>(offset + c)];
        }
      }

      std::uint8_t changed = 0;
      // The callback sets changed to nonzero to have the row stored; rows left at zero skip the
      // write pass and so never mark a block dirty.
      GLOG_CHECK(callback(ctx, items.data(), values.data(), flags.data(), static_cast<std::int32_t>(rowLength), &changed,
                          object, user));
      if (changed == 0) continue;

      // width starts at 2 and only grows over the row's blocks, so a block is widened to the
      // largest width needed by any value stored so far in the row.
      std::int32_t width = 2;
      for (std::int32_t k = 0; k < cursor.blocksPerRow; ++k) {
        GLOG_CHECK(cursor.Load(firstBlock + k));
        // Marking the block changed makes the next Load of another block, or the final Close,
        // write it back.
        cursor.changed = true;
        const std::size_t at = static_cast<std::size_t>(k) * ORBIS_CELLS_PER_BLOCK;
        for (std::int32_t c = 0; c < cursor.cellsPerBlock; ++c)
          width = std::max(width, GOrbis_ChooseCellWidthTolerant(values[at + static_cast<std::size_t>(c)]));
        if (width > static_cast<std::int32_t>(cursor.component.elementSize)) {
          // The block's component is converted to the wider element size before the new values are
          // stored in it.
          GLOG_CHECK(GNodex_ConvertComponent(&cursor.component, static_cast<std::uint32_t>(width)));
          cursor.width = width;
        }
        for (std::int32_t c = 0; c < cursor.cellsPerBlock; ++c) {
          OrbisSetCellValue(cursor.component.elements, cursor.component.elementSize, offset + c,
                            values[at + static_cast<std::size_t>(c)]);
          cursor.flags[static_cast<std::size_t>(offset + c)] = flags[at + static_cast<std::size_t>(c)];
        }
      }
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
  }();
  // The loaded block is written back whatever ended the walk; the first failure is the one returned.
  if (cursor.open) {
    const Status closed = cursor.Close();
    // An error from the close is returned only if the walk itself succeeded, so an earlier failure
    // is never masked.
    if (closed != STATUS_OK && walked == STATUS_OK) return GLOG_TRACE(closed);
  }
  return walked;
}

// --- Vector walk ----------------------------------------------------------------------------------

Status GOrbis_WalkCellVectors(TableContext* ctx, std::int32_t dimension, const std::int32_t* list,
                              std::int32_t length, GOrbisCellVectorCallback callback, void* object,
                              std::uint8_t* userByte) {
  if (ctx == nullptr || callback == nullptr || list == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // length is the number of cells per vector and must be at least 1, which also keeps the division
  // below defined.
  if (length <= 0) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t dims = ctx->dimensionCount;
  try {
    // Whole vectors of up to 64,000 bytes of values a batch; a vector longer than that makes a batch
    // of its own.
    const std::int32_t perBatch = std::max<std::int32_t>(1, ORBIS_VECTOR_BATCH_CELLS / length);
    const std::size_t batchCells = static_cast<std::size_t>(perBatch) * static_cast<std::size_t>(length);

    std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(dims));
    std::int64_t vectors = 1;
    for (std::int32_t d = 0; d < dims; ++d) {
      if (d == dimension) continue;
      const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
      lists[static_cast<std::size_t>(d)] = InUseItems(dim);
      // Every other dimension must have exactly itemCount items in use, or the walk fails before
      // reading any cell.
      if (static_cast<std::int64_t>(lists[static_cast<std::size_t>(d)].size()) != dim.itemCount)
        return GLOG_TRACE(STATUS_FAILURE);
      vectors *= dim.itemCount;
    }
    if (vectors == 0) return STATUS_OK;

    // Each dimension keeps a column giving its item for every cell of the batch, and the read and
    // write calls take these columns through const pointers.
    std::vector<std::vector<std::int32_t>> arrays(static_cast<std::size_t>(dims), std::vector<std::int32_t>(batchCells));
    std::vector<const std::int32_t*> columns(static_cast<std::size_t>(dims));
    for (std::int32_t d = 0; d < dims; ++d) columns[static_cast<std::size_t>(d)] = arrays[static_cast<std::size_t>(d)].data();
    std::vector<double> values(batchCells);
    std::vector<std::uint8_t> flags(batchCells);
    // others has at least one element, so its data pointer is valid even for a table with one
    // dimension.
    std::vector<std::int32_t> others(static_cast<std::size_t>(std::max(dims - 1, 1)));

    std::int32_t inBatch = 0;
    for (std::int64_t v = 0; v < vectors; ++v) {
      // The first of the other dimensions varies fastest.
      std::int64_t rest = v;
      const std::size_t at = static_cast<std::size_t>(inBatch) * static_cast<std::size_t>(length);
      // Unlike the row walk, the first of the other dimensions varies fastest here. The walked
      // dimension's column receives the caller's list, and each other column repeats one item for
      // the whole vector.
      for (std::int32_t d = 0; d < dims; ++d) {
        std::vector<std::int32_t>& column = arrays[static_cast<std::size_t>(d)];
        if (d == dimension) {
          std::copy(list, list + length, column.begin() + static_cast<std::ptrdiff_t>(at));
          continue;
        }
        const std::vector<std::int32_t>& items = lists[static_cast<std::size_t>(d)];
        const auto size = static_cast<std::int64_t>(items.size());
        std::fill_n(column.begin() + static_cast<std::ptrdiff_t>(at), length, items[static_cast<std::size_t>(rest % size)]);
        rest /= size;
      }
      ++inBatch;
      // A batch is processed once it is full or when the last vector has been added.
      if (inBatch < perBatch && v + 1 < vectors) continue;

      const std::int32_t cells = inBatch * length;
      GLOG_CHECK(GOrbis_ReadCellsPlain(ctx, cells, columns.data(), values.data(), flags.data()));
      bool anyChanged = false;
      for (std::int32_t b = 0; b < inBatch; ++b) {
        const std::size_t first = static_cast<std::size_t>(b) * static_cast<std::size_t>(length);
        std::size_t o = 0;
        for (std::int32_t d = 0; d < dims; ++d)
          if (d != dimension) others[o++] = arrays[static_cast<std::size_t>(d)][first];
        std::uint8_t changed = 0;
        GLOG_CHECK(callback(ctx, others.data(), values.data() + first, flags.data() + first, length, &changed, object,
                            userByte));
        anyChanged = anyChanged || changed != 0;
      }
      // If any vector in the batch changed, the whole batch is written, including the vectors left
      // unchanged.
      if (anyChanged) GLOG_CHECK(GOrbis_WriteCellsAtCore(ctx, cells, columns.data(), values.data(), flags.data()));
      inBatch = 0;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
