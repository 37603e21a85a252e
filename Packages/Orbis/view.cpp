// The stored view: read from subfile 2 and the "_Hidden" fields when a table is opened or made,
// kept in the context, written when the table is saved, and its getters and setters.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbislang_p.h"
#include "Orbis/orbisview.h"
#include "Orbis/orbisview_p.h"

namespace {

// Holds a table's stored view in ctx->view and moves it to and from the file. The view is the
// language, cell width and time-series settings, one record per dimension, and the split of
// dimensions into columns, rows and others. The record holds the current item, the header and
// page-box widths with their fit flags, and the hidden-item bits. GOrbis_ReadStoredView sets
// defaults, overlays the header and row components of the view subfile when both exist, then loads
// each dimension's hidden bits from its boolean "_Hidden" field and shows free slots.
// GOrbis_WriteStoredView writes them back only when a change flag is set, which the setters raise
// through MarkView. Hidden() makes and resizes a dimension's bits to its slot count and must run
// before the bits are indexed.
constexpr std::int32_t kHeaderSize = 18;
// Bytes per dimension row in component 1: current item 0-3, header width 4-5, header fit 6,
// page-box width 7-8, page-box fit 9, axis code 10-11, position 12-13.
constexpr std::int32_t kRowSize = 14;
// The "_Hidden" field is kept as one boolean block of this many slots; a dimension with more slots
// fails when its hidden bits are written.
constexpr std::int32_t kHiddenBlockSlots = 32768;
constexpr const char* kHiddenField = "_Hidden";
// Text passed with the pending error when a data-holding table is given no column or no row
// dimension.
constexpr TextId kTextNoAxis{5584};

// Indexes the fixed record array without a range check, so callers must keep d below
// ORBIS_MAX_DIMENSIONS.
OrbisViewDimension& Rec(TableContext* ctx, std::int32_t d) { return ctx->view.dimensions[static_cast<std::size_t>(d)]; }

// A set fit flag means the width is the default and is not taken from the file. Dropping the bits
// makes the next Hidden() call start with every slot shown.
void ResetRecord(OrbisViewDimension* record) {
  record->currentItem = 0;
  record->pageBoxWidth = ORBIS_VIEW_DEFAULT_PAGE_BOX_WIDTH;
  record->pageBoxFit = true;
  record->headerWidth = ORBIS_VIEW_DEFAULT_HEADER_WIDTH;
  record->headerFit = true;
  record->hidden.reset();
}

// The dimension's hidden bits, made and sized to its slots (new slots shown, surplus cut).
Status Hidden(TableContext* ctx, std::int32_t d, BitVector** out) {
  OrbisViewDimension& record = Rec(ctx, d);
  // A negative itemSlots counts as zero slots.
  const auto slots = static_cast<std::uint32_t>(std::max(0, ctx->dims[static_cast<std::size_t>(d)].itemSlots));
  // The bits are created on first use; an allocation failure is reported through GLOG_CATCH_ALL
  // instead of throwing.
  if (record.hidden == nullptr) {
    try {
      record.hidden = std::make_unique<BitVector>();
    }
    GLOG_CATCH_ALL
  }
  std::uint32_t count = 0;
  GLOG_CHECK(record.hidden->GetCount(&count));
  // Example: 10 bits and 14 slots appends 4 zero (shown) bits; 20 bits and 14 slots truncates to
  // 14 and discards the marks of slots 14 to 19.
  if (count < slots) {
    const std::uint8_t zero = 0;
    GLOG_CHECK(record.hidden->AppendCopies(slots - count, &zero));
  } else if (count > slots) {
    GLOG_CHECK(record.hidden->Truncate(slots));
  }
  *out = record.hidden.get();
  return STATUS_OK;
}

// Writes every slot's bit from hidden and onlyInUse. A slot past the end of itemFlags counts as
// not in use. With hidden=true and onlyInUse=true, in-use slots get 1 and free or deleted ones get
// 0. With hidden=false every bit becomes 0.
Status SetAllHidden(TableContext* ctx, std::int32_t d, bool hidden, bool onlyInUse) {
  BitVector* bits = nullptr;
  GLOG_CHECK(Hidden(ctx, d, &bits));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
  for (std::int32_t i = 0; i < dim.itemSlots; ++i) {
    const bool inUse = static_cast<std::size_t>(i) < dim.itemFlags.size() &&
                       (dim.itemFlags[static_cast<std::size_t>(i)] & ORBIS_ITEM_IN_USE) != 0;
    const std::uint8_t value = hidden && (inUse || !onlyInUse) ? 1 : 0;
    GLOG_CHECK(bits->Set(static_cast<std::uint32_t>(i), &value));
  }
  return STATUS_OK;
}

// Sizes the bits to the slots and shows every free slot (neither in use nor deleted): an item a
// delete freed at once leaves no hidden mark for the next item in its slot.
Status ShowFreeSlots(TableContext* ctx, std::int32_t d) {
  // Hidden() runs first so the bit count equals itemSlots. A flag index past that count fails Get
  // and is skipped, so Set only touches indexes that exist.
  BitVector* bits = nullptr;
  GLOG_CHECK(Hidden(ctx, d, &bits));
  const std::vector<std::uint8_t>& flags = ctx->dims[static_cast<std::size_t>(d)].itemFlags;
  const std::uint8_t zero = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if ((flags[i] & (ORBIS_ITEM_IN_USE | ORBIS_ITEM_DELETED)) != 0) continue;
    std::uint8_t v = 0;
    if (bits->Get(static_cast<std::uint32_t>(i), &v) == STATUS_OK && v != 0) {
      GLOG_CHECK(bits->Set(static_cast<std::uint32_t>(i), &zero));
      // The view is marked changed, but when called from GOrbis_ReadStoredView the flag is cleared
      // again at the end of that read.
      ctx->view.changed = true;
    }
  }
  return STATUS_OK;
}

// Reads without creating or resizing the bits; no bit vector means nothing is hidden.
// WriteHiddenItems uses the result to decide between deleting and writing the field.
bool AnyHidden(TableContext* ctx, std::int32_t d) {
  const BitVector* bits = Rec(ctx, d).hidden.get();
  if (bits == nullptr) return false;
  std::uint32_t count = 0;
  if (bits->GetCount(&count) != STATUS_OK) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t v = 0;
    if (bits->Get(i, &v) == STATUS_OK && v != 0) return true;
  }
  return false;
}

// Replaces the array's contents; an empty vector leaves it empty.
Status Assign(MemArray<std::int32_t>* target, const std::vector<std::int32_t>& values) {
  GLOG_CHECK(target->RemoveAll());
  if (!values.empty()) GLOG_CHECK(target->AppendArray(static_cast<std::uint32_t>(values.size()), values.data()));
  return STATUS_OK;
}

// Replaces out with a copy of the array; an allocation failure is caught and reported.
Status CopyOut(const MemArray<std::int32_t>& source, std::vector<std::int32_t>* out) {
  try {
    out->assign(source.GetItems(), source.GetItems() + source.GetCount());
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// tableInfoChanged is raised too, and either flag alone makes GOrbis_WriteStoredView do its work.
void MarkView(TableContext* ctx) {
  ctx->view.changed = true;
  ctx->tableInfoChanged = true;
}

// Gets the context and fails with ORBIS_DATE_NOT_TIME_SERIES unless the last dimension is a time
// series; all time-series getters and most setters go through it.
Status TimeSeriesTable(TableHandle handle, TableContext** ctx) {
  GLOG_CHECK(GOrbis_GetContext(handle, ctx));
  bool series = false;
  GLOG_CHECK(GOrbis_IsLastDimensionTimeSeries(*ctx, &series));
  if (!series) return GLOG_TRACE(ORBIS_DATE_NOT_TIME_SERIES);
  return STATUS_OK;
}

// Gets the context and fails unless the table may be written.
Status WritableTable(TableHandle handle, TableContext** ctx) {
  GLOG_CHECK(GOrbis_GetContext(handle, ctx));
  GLOG_CHECK(GOrbis_CheckWritable(*ctx));
  return STATUS_OK;
}

// Only the last dimension can be a time series, so only its item flags are rebuilt. It runs at the
// end of default setup and of reading, once tsPeriodicity has its final value.
Status RebuildSeriesFlags(TableContext* ctx) {
  bool series = false;
  GLOG_CHECK(GOrbis_IsLastDimensionTimeSeries(ctx, &series));
  if (series) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, ctx->dimensionCount - 1));
  return STATUS_OK;
}

// --- Reading ----------------------------------------------------------------------------------------

Status ReadHeader(TableContext* ctx) {
  NodexComponent header;
  // Component 0 of the view subfile is the header.
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_VIEW, 0, &header));
  // It must be a one-dimensional byte array of at least 18 bytes; a longer header is accepted and
  // the extra bytes are ignored.
  if (header.elementSize != 1 || header.rank != 1 || header.dimension1 < kHeaderSize)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  const std::uint8_t* p = header.elements;
  // A stored periodicity of 0 means the table's own periodicity, and a stored value above it
  // rejects the file. Example with table periodicity 4: stored 0 gives 4, stored 2 gives 2, stored
  // 6 fails.
  std::int32_t periodicity = OrbisGet16(p + 10);
  if (periodicity == 0) periodicity = ctx->periodicity;
  if (periodicity > ctx->periodicity) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  std::int32_t month = OrbisGet16(p + 16);
  // A start month outside 1..12 is replaced by 1 and does not reject the file.
  if (month < 1 || month > 12) month = 1;
  OrbisStoredView& view = ctx->view;
  // Bytes 6 and 7 of the header are neither read here nor written by WriteViewComponents.
  view.language = OrbisGet32(p);
  view.cellWidth = OrbisGet16(p + 4);
  view.tsKind = OrbisGet16(p + 8);
  view.tsPeriodicity = periodicity;
  view.tsBase = OrbisGet16(p + 12);
  view.tsSpan = OrbisGet16(p + 14);
  view.tsStartMonth = month;
  return STATUS_OK;
}

Status ReadRecords(TableContext* ctx) {
  NodexComponent rows;
  // Component 1 holds one row per dimension.
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_VIEW, 1, &rows));
  const std::int32_t n = ctx->dimensionCount;
  // It must have exactly dimensionCount rows of at least 14 bytes. Rows are stepped by dimension2,
  // so longer rows are accepted and their tail is ignored.
  if (rows.elementSize != 1 || rows.rank != 2 || rows.dimension1 != n || rows.dimension2 < kRowSize)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  // For each axis, maps position to dimension, with -1 marking an empty position; placed counts
  // the dimensions given to each axis.
  std::array<std::array<std::int32_t, ORBIS_MAX_DIMENSIONS>, 3> axes;
  for (auto& axis : axes) axis.fill(-1);
  std::array<std::int32_t, 3> placed{};
  for (std::int32_t d = 0; d < n; ++d) {
    const std::uint8_t* p = rows.elements + static_cast<std::ptrdiff_t>(d) * rows.dimension2;
    OrbisViewDimension& record = Rec(ctx, d);
    record.currentItem = OrbisGet32(p);
    // A width is read only when its fit flag is 0; otherwise the default width is used.
    record.headerFit = p[6] != 0;
    record.headerWidth = record.headerFit ? ORBIS_VIEW_DEFAULT_HEADER_WIDTH : OrbisGet16(p + 4);
    record.pageBoxFit = p[9] != 0;
    record.pageBoxWidth = record.pageBoxFit ? ORBIS_VIEW_DEFAULT_PAGE_BOX_WIDTH : OrbisGet16(p + 7);
    const std::int32_t code = OrbisGet16(p + 10);
    // Maps file codes to list slots: code 0 (rows) goes to slot 1 and code 1 (columns) to slot 0.
    // Any other code, 2 or beyond, goes to slot 2 (others).
    const std::size_t axis = code == 0 ? 1 : code == 1 ? 0 : 2;  // 0 rows, 1 columns, other
    const std::int32_t position = OrbisGet16(p + 12);
    // A position out of range, or one already taken on the same axis, rejects the file.
    if (position < 0 || position >= ORBIS_MAX_DIMENSIONS || axes[axis][static_cast<std::size_t>(position)] != -1)
      return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    axes[axis][static_cast<std::size_t>(position)] = d;
    ++placed[axis];
  }
  // Each list holds its dimensions without gaps.
  std::array<std::vector<std::int32_t>, 3> lists;
  try {
    for (std::size_t a = 0; a < 3; ++a) {
      // Positions 0 to placed-1 must all be filled. Example: two row dimensions at positions 0 and
      // 2 leave position 1 at -1 and fail. Because duplicates were rejected, any position at or
      // above the count implies such a gap.
      for (std::int32_t i = 0; i < placed[a]; ++i) {
        const std::int32_t d = axes[a][static_cast<std::size_t>(i)];
        if (d < 0) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
        lists[a].push_back(d);
      }
    }
  }
  GLOG_CATCH_ALL
  // lists[0] columns, [1] rows, [2] other.
  GLOG_CHECK(Assign(&ctx->view.columns, lists[0]));
  GLOG_CHECK(Assign(&ctx->view.rows, lists[1]));
  GLOG_CHECK(Assign(&ctx->view.others, lists[2]));
  return STATUS_OK;
}

Status ReadHiddenItems(TableContext* ctx, std::int32_t d) {
  std::int32_t field = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, d, kHiddenField, &field, &found));
  // Old bits are dropped and Hidden() rebuilds them all shown and sized to the slots, so a
  // dimension without the field ends with nothing hidden.
  Rec(ctx, d).hidden.reset();
  BitVector* bits = nullptr;
  GLOG_CHECK(Hidden(ctx, d, &bits));
  if (!found) return STATUS_OK;
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, field, &blocks));
  // More than one block, or a type other than boolean, rejects the file; a field with zero blocks
  // means nothing is hidden.
  if (blocks.count > 1 || blocks.type != ORBIS_FIELD_BOOLEAN) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  if (blocks.count == 0) return STATUS_OK;
  NodexComponent block;
  GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, 0, &block));
  // Reads no more slots than the dimension has, the block limit allows, or the block's bytes hold.
  // Example: 100 slots and a 10-byte block read 80 slots, and slots 80 to 99 stay shown.
  const std::int32_t slots = std::min({ctx->dims[static_cast<std::size_t>(d)].itemSlots, kHiddenBlockSlots,
                                       static_cast<std::int32_t>(block.dimension1) * 8});
  for (std::int32_t i = 0; i < slots; ++i) {
    // Bits are packed low bit first: slot 10 is bit 2 of byte 1.
    const std::uint8_t value = (block.elements[i >> 3] >> (i & 7)) & 1;
    if (value != 0) GLOG_CHECK(bits->Set(static_cast<std::uint32_t>(i), &value));
  }
  return STATUS_OK;
}

// --- Writing ----------------------------------------------------------------------------------------

Status WriteViewComponents(TableContext* ctx) {
  const OrbisStoredView& view = ctx->view;
  NodexComponent header;
  // Header is a one-dimensional 18-byte array laid out as ReadHeader expects.
  GLOG_CHECK(GNodex_MakeComponent(&header, 1, 1, kHeaderSize, 0));
  std::uint8_t* p = header.elements;
  OrbisPut32(p, view.language);
  OrbisPut16(p + 4, view.cellWidth);
  OrbisPut16(p + 8, view.tsKind);
  OrbisPut16(p + 10, view.tsPeriodicity);
  OrbisPut16(p + 12, view.tsBase);
  OrbisPut16(p + 14, view.tsSpan);
  OrbisPut16(p + 16, view.tsStartMonth);
  NodexComponent rows;
  // One row of kRowSize bytes for each dimension.
  GLOG_CHECK(GNodex_MakeComponent(&rows, 1, 2, ctx->dimensionCount, kRowSize));
  // The order here fixes the axis code written below (rows 0, columns 1, others 2), which
  // ReadRecords maps back.
  const std::array<const MemArray<std::int32_t>*, 3> lists{&view.rows, &view.columns, &view.others};
  for (std::int32_t axis = 0; axis < 3; ++axis) {
    const MemArray<std::int32_t>& list = *lists[static_cast<std::size_t>(axis)];
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
      const std::int32_t d = list.GetItems()[i];
      // An out-of-range dimension in any list fails before either component is written.
      if (d < 0 || d >= ctx->dimensionCount) return GLOG_TRACE(STATUS_FAILURE);
      const OrbisViewDimension& record = view.dimensions[static_cast<std::size_t>(d)];
      // A row's place follows the dimension index, not its place in the list.
      std::uint8_t* row = rows.elements + static_cast<std::ptrdiff_t>(d) * kRowSize;
      OrbisPut32(row, record.currentItem);
      // The width is written even when its fit flag is set; the reader then ignores it.
      OrbisPut16(row + 4, record.headerWidth);
      row[6] = record.headerFit ? 1 : 0;
      OrbisPut16(row + 7, record.pageBoxWidth);
      row[9] = record.pageBoxFit ? 1 : 0;
      OrbisPut16(row + 10, axis);
      // The position is the dimension's index within its own list.
      OrbisPut16(row + 12, static_cast<std::int32_t>(i));
    }
  }
  // The header and rows are written together, only after both were filled without error.
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_VIEW, 0, header));
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_VIEW, 1, rows));
  return STATUS_OK;
}

Status WriteHiddenItems(TableContext* ctx, std::int32_t d) {
  std::int32_t field = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, d, kHiddenField, &field, &found));
  // With no slot hidden, the field is removed if present, and reading then finds no field and
  // shows everything.
  if (!AnyHidden(ctx, d)) {
    if (found) GLOG_CHECK(GOrbis_DeleteFieldCore(ctx, d, field));
    return STATUS_OK;
  }
  // One block of a boolean field holds 32,768 slots: more cannot be kept.
  if (ctx->dims[static_cast<std::size_t>(d)].itemSlots > kHiddenBlockSlots) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  // A missing field is added as a boolean field.
  if (!found) GLOG_CHECK(GOrbis_AddFieldCore(ctx, d, kHiddenField, ORBIS_FIELD_BOOLEAN, 0, true, true, &field));
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, field, &blocks));
  // Exactly one block is expected once the field exists.
  if (blocks.count != 1 || blocks.type != ORBIS_FIELD_BOOLEAN) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  NodexComponent block;
  GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, 0, &block));
  // The whole block is zeroed first so old marks and bytes past the slot count do not survive.
  std::memset(block.elements, 0, static_cast<std::size_t>(block.dimension1));
  BitVector* bits = nullptr;
  GLOG_CHECK(Hidden(ctx, d, &bits));
  // Hidden() above sized the bits to itemSlots, so each Get below is in range. Slots beyond the
  // block's bits are not written.
  const std::int32_t slots = std::min(ctx->dims[static_cast<std::size_t>(d)].itemSlots, block.dimension1 * 8);
  for (std::int32_t i = 0; i < slots; ++i) {
    std::uint8_t v = 0;
    GLOG_CHECK(bits->Get(static_cast<std::uint32_t>(i), &v));
    // Same low-bit-first packing that ReadHiddenItems decodes.
    if (v != 0) block.elements[i >> 3] = static_cast<std::uint8_t>(block.elements[i >> 3] | (1u << (i & 7)));
  }
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, d, 0, blocks.directory, block));
  return STATUS_OK;
}

}  // namespace

// --- The view in the engine ---------------------------------------------------------------------------

Status GOrbis_ResetViewAxes(TableContext* ctx) {
  // Puts the last dimension on columns, the one before it on rows and the rest in others. Example
  // with 4 dimensions: columns {3}, rows {2}, others {0,1}. One dimension leaves rows empty, and
  // none leaves all three lists empty.
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::int32_t n = ctx->dimensionCount;
  std::vector<std::int32_t> columns;
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> others;
  try {
    if (n >= 1) columns.push_back(n - 1);
    if (n >= 2) rows.push_back(n - 2);
    for (std::int32_t d = 0; d + 2 < n; ++d) others.push_back(d);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(Assign(&ctx->view.columns, columns));
  GLOG_CHECK(Assign(&ctx->view.rows, rows));
  GLOG_CHECK(Assign(&ctx->view.others, others));
  return STATUS_OK;
}

// Defaults used when the file has no view, and as a base before a stored view is read over it.
Status GOrbis_SetDefaultView(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  OrbisStoredView& view = ctx->view;
  view.language = ctx->currentLanguage;
  view.cellWidth = ORBIS_VIEW_DEFAULT_CELL_WIDTH;
  view.tsKind = 0;
  view.tsBase = 0;
  view.tsSpan = 0;
  view.tsStartMonth = 1;
  view.tsPeriodicity = ctx->periodicity;
  // Every record up to ORBIS_MAX_DIMENSIONS is reset, not only those in use, so records past
  // dimensionCount stay at defaults.
  for (std::int32_t d = 0; d < ORBIS_MAX_DIMENSIONS; ++d) ResetRecord(&Rec(ctx, d));
  // Only dimensions in use get bits sized to their slots.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    BitVector* bits = nullptr;
    GLOG_CHECK(Hidden(ctx, d, &bits));
  }
  GLOG_CHECK(GOrbis_ResetViewAxes(ctx));
  GLOG_CHECK(RebuildSeriesFlags(ctx));
  return STATUS_OK;
}

Status GOrbis_ReadStoredView(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_VIEW, &count));
  // No components means the file stores no view, and the defaults stand.
  if (count == 0) {
    GLOG_CHECK(GOrbis_SetDefaultView(ctx));
  } else {
    // A header without its rows component is not a valid table.
    if (count == 1) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    // Defaults come first so records past dimensionCount and anything the components do not carry
    // are set.
    GLOG_CHECK(GOrbis_SetDefaultView(ctx));
    GLOG_CHECK(ReadHeader(ctx));
    GLOG_CHECK(ReadRecords(ctx));
  }
  // Hidden bits are read whether or not the view components exist.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    GLOG_CHECK(ReadHiddenItems(ctx, d));
    // A purge that cleared the wrong bit left a free slot hidden: it is shown.
    GLOG_CHECK(ShowFreeSlots(ctx, d));
  }
  GLOG_CHECK(RebuildSeriesFlags(ctx));
  // Opening leaves the view unchanged even if ShowFreeSlots cleared a stale mark; that mark leaves
  // the file only when a later change triggers a write.
  ctx->view.changed = false;
  return STATUS_OK;
}

Status GOrbis_WriteStoredView(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A table opened read-only writes nothing, and its change flags stay set.
  if (ctx->openedReadOnly) return STATUS_OK;
  // Nothing is written unless the view, the table info or the dimension directory changed.
  if (!ctx->view.changed && !ctx->tableInfoChanged && !ctx->dimensionDirChanged) return STATUS_OK;
  // The header and row components are written only for longId tables.
  if (ctx->longId) {
    GLOG_CHECK(WriteViewComponents(ctx));
  } else {
    bool series = false;
    GLOG_CHECK(GOrbis_IsLastDimensionTimeSeries(ctx, &series));
    // The hidden bits name the table's own periods.
    if (series && ctx->view.tsPeriodicity != ctx->periodicity)
      GLOG_CHECK(SetAllHidden(ctx, ctx->dimensionCount - 1, false, false));
  }
  // Each dimension's "_Hidden" field is rewritten, or deleted when nothing is hidden.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) GLOG_CHECK(WriteHiddenItems(ctx, d));
  // Cleared only after every write succeeded; a failure above keeps the flag set.
  ctx->view.changed = false;
  return STATUS_OK;
}

Status GOrbis_FitViewItems(TableContext* ctx, std::int32_t dimension, std::int32_t added) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // Free slots are shown when the view is read and whenever a delete frees one; new slots come
  // shown. Of the rest only the slot the add took can be hidden (a hide of every slot): it alone
  // is looked at, so that adding items one after another stays linear.
  BitVector* bits = nullptr;
  GLOG_CHECK(Hidden(ctx, dimension, &bits));
  std::uint32_t count = 0;
  GLOG_CHECK(bits->GetCount(&count));
  // added must index an existing bit, that is, lie below the dimension's slot count.
  if (added < 0 || static_cast<std::uint32_t>(added) >= count) return GLOG_TRACE(STATUS_FAILURE);
  std::uint8_t v = 0;
  GLOG_CHECK(bits->Get(static_cast<std::uint32_t>(added), &v));
  // The bit is cleared, and the view marked, only when it was set.
  if (v != 0) {
    const std::uint8_t zero = 0;
    GLOG_CHECK(bits->Set(static_cast<std::uint32_t>(added), &zero));
    ctx->view.changed = true;
  }
  return STATUS_OK;
}

// Sets the current item back to 0 and shows any free slot that still carries a hidden mark.
Status GOrbis_ResetViewItem(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  Rec(ctx, dimension).currentItem = 0;
  GLOG_CHECK(ShowFreeSlots(ctx, dimension));
  return STATUS_OK;
}

// Shifts records from position upward by one, moving each bit vector with its record. The record
// at the last index is overwritten and so lost, and the new record at position gets defaults.
Status GOrbis_InsertViewDimension(TableContext* ctx, std::int32_t position) {
  if (ctx == nullptr || position < 0 || position >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  auto& records = ctx->view.dimensions;
  for (std::int32_t d = ORBIS_MAX_DIMENSIONS - 1; d > position; --d)
    records[static_cast<std::size_t>(d)] = std::move(records[static_cast<std::size_t>(d - 1)]);
  ResetRecord(&records[static_cast<std::size_t>(position)]);
  // The axis lists are rebuilt from ctx->dimensionCount as it stands at the call, so any custom
  // arrangement is replaced by the default one.
  GLOG_CHECK(GOrbis_ResetViewAxes(ctx));
  ctx->view.changed = true;
  return STATUS_OK;
}

// Inverse of the insert: records above position move down one, and the freed last record is reset.
Status GOrbis_RemoveViewDimension(TableContext* ctx, std::int32_t position) {
  if (ctx == nullptr || position < 0 || position >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  auto& records = ctx->view.dimensions;
  for (std::int32_t d = position; d + 1 < ORBIS_MAX_DIMENSIONS; ++d)
    records[static_cast<std::size_t>(d)] = std::move(records[static_cast<std::size_t>(d + 1)]);
  // Axes are reset for the same reason as on insert, since the dimension indexes in the lists
  // shift.
  ResetRecord(&records[ORBIS_MAX_DIMENSIONS - 1]);
  GLOG_CHECK(GOrbis_ResetViewAxes(ctx));
  ctx->view.changed = true;
  return STATUS_OK;
}

Status GOrbis_ResetViewDimension(TableContext* ctx, std::int32_t dimension) {
  // Only the fixed array bound is checked here, not dimensionCount.
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  ResetRecord(&Rec(ctx, dimension));
  ctx->view.changed = true;
  return STATUS_OK;
}

Status GOrbis_CopyViewDimension(TableContext* ctx, std::int32_t dimension, const TableContext* source,
                                std::int32_t sourceDimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  GLOG_CHECK(GOrbis_CheckDimension(source, sourceDimension));
  // Only a target of type ORBIS_FILE_TABLE keeps a view; other targets return with nothing
  // changed.
  if (ctx->fileType != ORBIS_FILE_TABLE) return STATUS_OK;
  OrbisViewDimension& record = Rec(ctx, dimension);
  ResetRecord(&record);
  // A structure-only source has no view, so the target keeps the defaults set just above.
  if (source->fileType != ORBIS_FILE_STRUCTURE_ONLY) {
    const OrbisViewDimension& from = source->view.dimensions[static_cast<std::size_t>(sourceDimension)];
    record.currentItem = from.currentItem;
    record.pageBoxWidth = from.pageBoxWidth;
    record.pageBoxFit = from.pageBoxFit;
    record.headerWidth = from.headerWidth;
    record.headerFit = from.headerFit;
    // The bits are copied into a new vector rather than shared with the source.
    if (from.hidden != nullptr) {
      try {
        record.hidden = std::make_unique<BitVector>();
      }
      GLOG_CATCH_ALL
      GLOG_CHECK(record.hidden->Assign(*from.hidden));
    }
  }
  BitVector* bits = nullptr;
  // Resizes the copied bits to this dimension's slots: surplus marks are cut and new slots shown.
  GLOG_CHECK(Hidden(ctx, dimension, &bits));
  MarkView(ctx);
  return STATUS_OK;
}

// Language 0 means none is set; an existing language is kept.
Status GOrbis_SetViewLanguageIfUnset(TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (ctx->view.language == 0) {
    ctx->view.language = language;
    MarkView(ctx);
  }
  return STATUS_OK;
}

Status GOrbis_DropViewLanguage(TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (ctx->view.language == language) {
    // Falls back to the first listed language, or to 0 when the table lists none.
    ctx->view.language = ctx->languages.empty() ? 0 : ctx->languages.front().language;
    MarkView(ctx);
  }
  return STATUS_OK;
}

bool GOrbis_IsSlotHidden(const TableContext* ctx, std::int32_t dimension, std::int32_t slot) {
  // Out-of-range input, missing bits, or a slot past the bit count all read as shown. The
  // dimension is checked against the array bound only.
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS || slot < 0) return false;
  const BitVector* bits = ctx->view.dimensions[static_cast<std::size_t>(dimension)].hidden.get();
  std::uint8_t v = 0;
  return bits != nullptr && bits->Get(static_cast<std::uint32_t>(slot), &v) == STATUS_OK && v != 0;
}

void GOrbis_ShowSlot(TableContext* ctx, std::int32_t dimension, std::int32_t slot) {
  // Does nothing unless the slot is hidden, so the view is marked only when a bit is actually
  // cleared.
  if (!GOrbis_IsSlotHidden(ctx, dimension, slot)) return;
  const std::uint8_t zero = 0;
  (void)ctx->view.dimensions[static_cast<std::size_t>(dimension)].hidden->Set(static_cast<std::uint32_t>(slot), &zero);
  ctx->view.changed = true;
}

// --- Public calls ---------------------------------------------------------------------------------------

Status GOrbis_GetViewAxes(TableHandle handle, std::vector<std::int32_t>* columns, std::vector<std::int32_t>* rows,
                          std::vector<std::int32_t>* others) {
  // All three outputs are required, and each is replaced with a copy of its list.
  if (columns == nullptr || rows == nullptr || others == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(CopyOut(ctx->view.columns, columns));
  GLOG_CHECK(CopyOut(ctx->view.rows, rows));
  GLOG_CHECK(CopyOut(ctx->view.others, others));
  return STATUS_OK;
}

Status GOrbis_SetViewAxes(TableHandle handle, const std::vector<std::int32_t>& columns,
                          const std::vector<std::int32_t>& rows, const std::vector<std::int32_t>& others) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(WritableTable(handle, &ctx));
  // A table holding data must keep at least one column and one row dimension; other files may
  // leave those lists empty.
  if (ctx->fileType == ORBIS_FILE_TABLE && GOrbis_HoldsData(ctx)) {
    if (columns.empty()) return GLOG_TRACE(OrbisPending(kTextNoAxis, ORBIS_VIEW_NO_COLUMNS));
    if (rows.empty()) return GLOG_TRACE(OrbisPending(kTextNoAxis, ORBIS_VIEW_NO_ROWS));
  }
  // Each dimension must appear exactly once across the three lists. With duplicates and bad
  // indexes rejected, a total equal to dimensionCount proves all are present. Example with 3
  // dimensions: columns {2}, rows {0}, others {} totals 2 and fails as missing.
  std::array<bool, ORBIS_MAX_DIMENSIONS> seen{};
  std::size_t total = 0;
  for (const std::vector<std::int32_t>* list : {&columns, &rows, &others}) {
    for (std::int32_t d : *list) {
      if (d < 0 || d >= ctx->dimensionCount) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
      if (seen[static_cast<std::size_t>(d)]) return GLOG_TRACE(ORBIS_VIEW_DIMENSION_TWICE);
      seen[static_cast<std::size_t>(d)] = true;
      ++total;
    }
  }
  if (total != static_cast<std::size_t>(ctx->dimensionCount)) return GLOG_TRACE(ORBIS_VIEW_DIMENSION_MISSING);
  // The lists are replaced only after the whole check passed.
  GLOG_CHECK(Assign(&ctx->view.columns, columns));
  GLOG_CHECK(Assign(&ctx->view.rows, rows));
  GLOG_CHECK(Assign(&ctx->view.others, others));
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_GetViewCurrentItem(TableHandle handle, std::int32_t dimension, std::int32_t* item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // A dimension with no items has no current item to report, even though its record holds one.
  if (ctx->dims[static_cast<std::size_t>(dimension)].itemCount <= 0) return GLOG_TRACE(ORBIS_VIEW_NO_ITEMS);
  *item = Rec(ctx, dimension).currentItem;
  return STATUS_OK;
}

Status GOrbis_SetViewCurrentItem(TableHandle handle, std::int32_t dimension, std::int32_t item) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // The item must be below the dimension's item count.
  if (item < 0 || item >= ctx->dims[static_cast<std::size_t>(dimension)].itemCount)
    return GLOG_TRACE(ORBIS_VIEW_BAD_CURRENT_ITEM);
  Rec(ctx, dimension).currentItem = item;
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_GetViewDimSetting(TableHandle handle, std::int32_t dimension, std::int32_t kind, std::int32_t* width,
                                bool* fit) {
  if (width == nullptr || fit == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  const OrbisViewDimension& record = Rec(ctx, dimension);
  // kind selects the header or page-box setting; any other kind fails.
  if (kind == ORBIS_VIEW_HEADER_WIDTH) {
    *width = record.headerWidth;
    *fit = record.headerFit;
  } else if (kind == ORBIS_VIEW_PAGE_BOX_WIDTH) {
    *width = record.pageBoxWidth;
    *fit = record.pageBoxFit;
  } else {
    return GLOG_TRACE(ORBIS_VIEW_BAD_WIDTH_KIND);
  }
  return STATUS_OK;
}

Status GOrbis_SetViewDimSetting(TableHandle handle, std::int32_t dimension, std::int32_t kind, std::int32_t width) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  OrbisViewDimension& record = Rec(ctx, dimension);
  // Setting a width clears its fit flag, so it is kept and written. Only ResetRecord, through
  // reset, insert, remove or copy, sets the fit flag again.
  if (kind == ORBIS_VIEW_HEADER_WIDTH) {
    record.headerWidth = width;
    record.headerFit = false;
  } else if (kind == ORBIS_VIEW_PAGE_BOX_WIDTH) {
    record.pageBoxWidth = width;
    record.pageBoxFit = false;
  } else {
    return GLOG_TRACE(ORBIS_VIEW_BAD_WIDTH_KIND);
  }
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_IsViewItemShown(TableHandle handle, std::int32_t dimension, std::int32_t item, bool* shown) {
  if (shown == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  *shown = !GOrbis_IsSlotHidden(ctx, dimension, item);
  return STATUS_OK;
}

Status GOrbis_SetViewItemShown(TableHandle handle, std::int32_t dimension, std::int32_t item, bool shown) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  BitVector* bits = nullptr;
  // Hidden() sizes the bits to the slots before the mark is written.
  GLOG_CHECK(Hidden(ctx, dimension, &bits));
  const std::uint8_t value = shown ? 0 : 1;
  GLOG_CHECK(bits->Set(static_cast<std::uint32_t>(item), &value));
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_SetViewAllItemsShown(TableHandle handle, std::int32_t dimension, bool shown) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // Hiding touches only in-use slots, while showing clears every slot's mark.
  GLOG_CHECK(SetAllHidden(ctx, dimension, !shown, true));
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_GetViewCellWidth(TableHandle handle, std::int32_t* width) {
  if (width == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *width = ctx->view.cellWidth;
  return STATUS_OK;
}

Status GOrbis_SetViewCellWidth(TableHandle handle, std::int32_t width) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(WritableTable(handle, &ctx));
  // The width is stored without a range check.
  ctx->view.cellWidth = width;
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_GetViewLanguage(TableHandle handle, LanguageNumber* language) {
  if (language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *language = ctx->view.language == 0 && !ctx->languages.empty() ? ctx->currentLanguage : ctx->view.language;
  return STATUS_OK;
}

Status GOrbis_SetViewLanguage(TableHandle handle, LanguageNumber language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  // The current language must stay one the table lists.
  GLOG_CHECK(GOrbis_CheckTextLanguage(ctx, language));
  // When the table lists languages, the requested one also becomes the current language.
  if (!ctx->languages.empty() && language != ctx->currentLanguage)
    GLOG_CHECK(GOrbis_SetCurrentLanguage(ctx, language));
  if (ctx->view.language != language) {
    ctx->view.language = language;
    // A read-only table takes the new language in memory but is not marked for writing.
    if (!ctx->readOnly) MarkView(ctx);
  }
  return STATUS_OK;
}

Status GOrbis_GetViewTsKind(TableHandle handle, std::int32_t* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  *value = ctx->view.tsKind;
  return STATUS_OK;
}

Status GOrbis_GetViewTsBase(TableHandle handle, std::int32_t* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  *value = ctx->view.tsBase;
  return STATUS_OK;
}

Status GOrbis_GetViewTsPeriodicity(TableHandle handle, std::int32_t* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  *value = ctx->view.tsPeriodicity;
  return STATUS_OK;
}

Status GOrbis_GetViewTsStartMonth(TableHandle handle, std::int32_t* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  *value = ctx->view.tsStartMonth;
  return STATUS_OK;
}

Status GOrbis_GetViewTsSpan(TableHandle handle, std::int32_t* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  *value = ctx->view.tsSpan;
  return STATUS_OK;
}

Status GOrbis_SetViewTsKind(TableHandle handle, std::int32_t value) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  // Unlike the start-month setter, no change flag is set here.
  ctx->view.tsKind = value;
  return STATUS_OK;
}

Status GOrbis_SetViewTsBase(TableHandle handle, std::int32_t value) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  // No change flag is set here either.
  ctx->view.tsBase = value;
  return STATUS_OK;
}

Status GOrbis_SetViewTsSpan(TableHandle handle, std::int32_t value) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  // A value outside 0..16 is ignored, and the call still returns STATUS_OK.
  if (value >= 0 && value <= 16) ctx->view.tsSpan = value;
  return STATUS_OK;
}

Status GOrbis_SetViewTsStartMonth(TableHandle handle, std::int32_t value) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(TimeSeriesTable(handle, &ctx));
  ctx->view.tsStartMonth = value;
  // A read-only table takes the value in memory but is not marked.
  if (!ctx->readOnly) MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_SetViewTsPeriodicity(TableHandle handle, std::int32_t value) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  // This setter does not go through TimeSeriesTable; it only rejects a periodicity above the
  // table's own.
  if (value > ctx->periodicity) return GLOG_TRACE(ORBIS_VIEW_BAD_PERIODICITY);
  ctx->view.tsPeriodicity = value;
  // The last dimension's item flags are rebuilt, and its bits are dropped and recreated all shown.
  // Example: table periodicity 4 set to 2 clears every hidden mark on that dimension.
  if (ctx->dimensionCount > 0) {
    const std::int32_t last = ctx->dimensionCount - 1;
    GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, last));
    Rec(ctx, last).hidden.reset();
    BitVector* bits = nullptr;
    GLOG_CHECK(Hidden(ctx, last, &bits));
  }
  return STATUS_OK;
}

Status GOrbis_GetLabelField(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                            std::int32_t* field) {
  if (field == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckTextLanguage(ctx, language));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  std::int32_t index = dim.labelField;
  // For a language other than the current one, the label field comes from that language's
  // dimension record rather than the dimension state.
  if (!ctx->languages.empty() && language != ctx->currentLanguage) {
    OrbisExtInfoRow row;
    GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, dimension, language, &row));
    index = row.labelField;
  }
  // The index must name one of the dimension's fields.
  if (index < 0 || static_cast<std::size_t>(index) >= dim.fields.size()) return GLOG_TRACE(ORBIS_BAD_FIELD);
  // A label field that is marked as none becomes one (an older writer's mark).
  bool label = false;
  GLOG_CHECK(GOrbis_IsFieldLabelCore(ctx, dimension, index, &label));
  // The flag fix is applied only when the table is not read-only.
  if (!label && !ctx->readOnly) GLOG_CHECK(GOrbis_ClearFieldFlags(ctx, dimension, index));
  const Status st = GOrbis_ToUserField(ctx, dimension, index, field);
  // A label that maps to a system field rejects the table as not a table.
  if (st == ORBIS_SYSTEM_FIELD) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  GLOG_CHECK(st);
  return STATUS_OK;
}

Status GOrbis_SetLabelField(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                            std::int32_t field) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_CheckTextLanguage(ctx, language));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const std::int32_t tied = dim.fields[static_cast<std::size_t>(index)].language;
  // A field tied to another language cannot label this one; language 0 on the field means untied.
  if (tied != 0 && tied != language) return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  // When languages exist, the choice is stored in that language's dimension record.
  if (!ctx->languages.empty()) {
    OrbisExtInfoRow row;
    GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, dimension, language, &row));
    row.labelField = index;
    GLOG_CHECK(GOrbis_WriteDimensionLanguageRecord(ctx, dimension, language, row));
  }
  // The dimension state changes only for the current language, or when no languages are listed;
  // that also marks the directory for writing.
  if (ctx->languages.empty() || language == ctx->currentLanguage) {
    dim.labelField = index;
    ctx->dimensionDirChanged = true;
  }
  MarkView(ctx);
  return STATUS_OK;
}

Status GOrbis_GetDefaultDecimals(TableHandle handle, std::int32_t* decimals) {
  if (decimals == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *decimals = ctx->defaultDecimals;
  return STATUS_OK;
}

Status GOrbis_SetDefaultDecimals(TableHandle handle, std::int32_t decimals) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(WritableTable(handle, &ctx));
  // Stored without a range check; only the table-info flag is raised.
  ctx->defaultDecimals = decimals;
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

Status GOrbis_GetDecimalsCompat(TableHandle handle, std::int32_t* decimals) {
  if (decimals == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_GetDefaultDecimals(handle, decimals));
  return STATUS_OK;
}

Status GOrbis_SetDecimalsCompat(TableHandle handle, std::int32_t decimals) {
  // Unlike GOrbis_SetDefaultDecimals, this entry accepts only 0 to 9.
  if (decimals < 0 || decimals > 9) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_SetDefaultDecimals(handle, decimals));
  return STATUS_OK;
}

Status GOrbis_GetLabelFieldCompat(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                  std::int32_t* field) {
  if (field == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Same result as GOrbis_GetLabelField, with the output pointer checked first.
  GLOG_CHECK(GOrbis_GetLabelField(handle, dimension, language, field));
  return STATUS_OK;
}

Status GOrbis_SetLabelFieldCompat(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                  std::int32_t field) {
  // Passes straight through to GOrbis_SetLabelField.
  GLOG_CHECK(GOrbis_SetLabelField(handle, dimension, language, field));
  return STATUS_OK;
}
