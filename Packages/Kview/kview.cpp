// The view model's life: construction, initialisation, close, and the helpers over the view state.
#include "Kview/kview.h"

#include <algorithm>

#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"

// --- Helpers over the view state --------------------------------------------------------------

std::int64_t GKview_ComputeLinearIndex(const std::int32_t* positions, const std::int32_t* sizes, std::int32_t n) {
  // Horner form, with the first position varying slowest: positions {1,2} over sizes {3,4} give
  // 0*3+1 = 1, then 1*4+2 = 6. The first size is never multiplied in, and n = 0 returns 0.
  std::int64_t index = 0;
  for (std::int32_t i = 0; i < n; ++i) index = index * sizes[i] + positions[i];
  return index;
}

Status GKview_SplitLinearIndex(std::int64_t index, const std::int32_t* sizes, std::int32_t n,
                               std::int32_t* positions) {
  Status result = STATUS_OK;
  // Stride is the product of the sizes after i. Splitting 6 over {3,4}: i = 1 gives 6 % 4 = 2,
  // stride becomes 4; i = 0 gives (6 / 4) % 3 = 1.
  std::int64_t stride = 1;
  for (std::int32_t i = n - 1; i >= 0; --i) {
    // A non-positive size would divide by zero. That position is left unset and the stride is not
    // multiplied, but the walk goes on, so the other positions are still filled.
    if (sizes[i] <= 0) {
      // Only the first bad size is traced; later ones keep the same failure.
      if (result == STATUS_OK) result = GLOG_TRACE(STATUS_FAILURE);
      continue;
    }
    positions[i] = static_cast<std::int32_t>((index / stride) % sizes[i]);
    stride *= sizes[i];
  }
  return result;
}

namespace {

// Builds a grid from the axis' dimensions in order. Numbers outside 0..KVIEW_DIMENSIONS-1 and
// dimensions with no current item (-1) are dropped, so the grid shrinks rather than failing.
std::int32_t AxisIndex(const ViewState& vs, const std::int32_t* dims, std::int32_t count) {
  std::int32_t positions[KVIEW_DIMENSIONS];
  std::int32_t sizes[KVIEW_DIMENSIONS];
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count && i < KVIEW_DIMENSIONS; ++i) {
    const std::int32_t d = dims[i];
    if (d < 0 || d >= KVIEW_DIMENSIONS) continue;
    const KviewDisplay& r = vs.display[KvAt(d)];
    if (r.currentItem == -1) continue;
    positions[kept] = r.currentItem;
    sizes[kept] = r.visibleCount;
    ++kept;
  }
  const std::int64_t index = GKview_ComputeLinearIndex(positions, sizes, kept);
  // The product of several visible counts can pass the 32-bit range, so the index is clamped into
  // 0..INT32_MAX before narrowing.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, INT32_MAX));
}

}  // namespace

void GKview_ComputeCurrentRow(ViewState* vs) { vs->currentRow = AxisIndex(*vs, vs->rows.data(), vs->rowCount); }

void GKview_ComputeCurrentColumn(ViewState* vs) {
  vs->currentColumn = AxisIndex(*vs, vs->columns.data(), vs->columnCount);
}

void GKview_ComputeCurrentCell(ViewState* vs) {
  GKview_ComputeCurrentRow(vs);
  GKview_ComputeCurrentColumn(vs);
}

Status GKview_ResizeItemLists(ViewState* vs, std::int32_t dimension, std::int32_t oldCount, std::int32_t newCount) {
  if (vs == nullptr || dimension < 0 || dimension >= KVIEW_DIMENSIONS || newCount < 0 || oldCount < 0)
    return GLOG_TRACE(STATUS_FAILURE);
  try {
    // The lists hold count + 1 entries, hence the +1. When old 5 becomes new 3, the fresh list has
    // 4 entries and all 4 are kept.
    const std::size_t keep = KvAt(std::min(oldCount, newCount) + 1);
    for (auto* list : {&vs->itemOrders[KvAt(dimension)], &vs->visibleLists[KvAt(dimension)]}) {
      std::vector<std::int32_t> fresh(KvAt(newCount) + 1, 0);
      // Bounded by the current size, so a list shorter than expected copies only what it has and
      // the rest stays zero.
      std::copy_n(list->begin(), std::min(keep, list->size()), fresh.begin());
      list->swap(fresh);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

void GKview_FreeItemLists(ViewState* vs, std::int32_t dimension) {
  if (vs == nullptr || dimension < 0 || dimension >= KVIEW_DIMENSIONS) return;
  const std::size_t d = KvAt(dimension);
  // Swapping with an empty vector frees the capacity, not only the size.
  std::vector<std::int32_t>().swap(vs->itemOrders[d]);
  std::vector<std::int32_t>().swap(vs->visibleLists[d]);
  std::vector<std::int32_t>().swap(vs->selections[d]);
  vs->selectionCounts[d] = 0;
}

Status GKview_SetItemWindowCurrent(ViewState* vs, std::int32_t dimension, std::int32_t position) {
  if (vs == nullptr || dimension < 0 || dimension >= KVIEW_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  // The current item is set even when no item window is open or the position is -1; only the
  // scrolling below needs both.
  vs->display[KvAt(dimension)].currentItem = position;
  KviewItemWindow& w = vs->itemWindows[KvAt(dimension)];
  if (w.window != nullptr && position >= 0) {
    if (position < w.firstShownLine) {
      w.firstShownLine = position;
    } else if (position >= w.firstShownLine + w.linesPerPage) {
      // Scrolls just far enough that the position lands on the last line. With firstShownLine 10,
      // 5 lines per page and position 17, the first line becomes 13, showing 13..17.
      w.firstShownLine = position - w.linesPerPage + 1;
    }
  }
  return STATUS_OK;
}

// --- Life -------------------------------------------------------------------------------------

Status GViewModelImpl::RequireState() const {
  if (!state) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GViewModelImpl::CheckDimension(std::int32_t d) const {
  // Bounded both by the table's dimension count and by the per-dimension arrays.
  if (d < 0 || d >= dimensionCount || d >= KVIEW_DIMENSIONS) return GLOG_TRACE(KVIEW_BAD_DIMENSION);
  return STATUS_OK;
}

// Needs state allocated, so Init calls it only after make_unique succeeds.
void GViewModelImpl::InitViewState() {
  ViewState& vs = *state;
  vs.gridColour = 0xC0C0C0;
  vs.mouseMode = 0;
  vs.itemLineHeight = 16;
  vs.buildDefinition = nullptr;
  vs.owner = nullptr;
  for (std::size_t d = 0; d < KVIEW_DIMENSIONS; ++d) {
    fieldCounts[d] = 0;
    listedCounts[d] = 0;
    vs.itemWindows[d].linesPerPage = 1;
    vs.shownItems[d] = -1;
  }
}

Status GViewModelImpl::Init() {
  table = ORBIS_NO_TABLE;
  // Dropped before allocating, so a failed allocation leaves no stale block behind.
  state.reset();
  currentDimension = -1;
  decimalsDimension = -1;
  tableStateFlag = 0;
  currentLanguage = 0;
  languageCount = 0;
  defaultDecimals = 0;
  hasMap = false;
  definitionLoans = 0;
  tablePeriodicity = 0;
  dataColumnWidth = 100;
  dimensionCount = 0;
  currentAxis = 0;
  currentPosition = 0;
  labelPositions.fill(0);
  currentFields.fill(0);
  for (auto& slot : labelFields) slot.fill(0);
  try {
    state = std::make_unique<ViewState>();
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  InitViewState();
  itemDecimals.clear();
  return STATUS_OK;
}

Status GViewModelImpl::Close() {
  // Releases the table data while the view state still exists.
  GLOG_CHECK(ReleaseTableData());
  state.reset();
  definition.reset();
  definitionLoans = 0;
  itemDecimals.clear();
  decimalsDimension = -1;
  // Runs after the state is gone, so FreeFields frees only the impl's own field lists. The
  // item-window lists went with the block.
  for (std::int32_t d = 0; d < KVIEW_DIMENSIONS; ++d) FreeFields(d);
  itemTexts.Clear();
  return STATUS_OK;
}

void GViewModelImpl::FreeFields(std::int32_t d) {
  const std::size_t i = KvAt(d);
  std::vector<std::int32_t>().swap(listedFields[i]);
  fields[i].clear();
  fieldCounts[i] = 0;
  listedCounts[i] = 0;
  // Close calls this after resetting state, hence the check.
  if (state) {
    std::vector<std::int32_t>().swap(state->itemWindows[i].fieldOrder);
    std::vector<std::int32_t>().swap(state->itemWindows[i].shownFields);
  }
}

GViewModel::GViewModel() {
  try {
    impl_ = std::make_unique<GViewModelImpl>();
  } catch (...) {
    throw GLOG_TRACE(STATUS_NO_MEMORY);
  }
  // A failed Init throws, so a half-built facade is never handed out.
  const Status st = impl_->Init();
  if (st != STATUS_OK) throw GLOG_TRACE(st);
}

GViewModel::~GViewModel() {
  if (!impl_) return;
  // A destructor must not throw: Close's failures and exceptions are traced and dropped.
  try {
    const Status st = impl_->Close();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  } catch (...) {
    (void)GLOG_TRACE(STATUS_FAILURE);
  }
}
