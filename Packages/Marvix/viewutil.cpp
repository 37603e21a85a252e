/*
 * Helpers the views share: a status-to-text table for failure reports, splitting a linear row or
 * column into the current items of that axis's dimensions, field and emptiness queries through the
 * view model, and a check before an extract is written. Setting a row or column runs
 * GMarvix_AxisCounts, then GMarvix_SplitCellIndex, then GMarvix_ScrollDimensionTo for each
 * dimension, and stores the row or column last.
 */
#include "Marvix/viewutil.h"

#include <algorithm>
#include <iterator>

#include "Kutil/saveext.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"

namespace {

// One status and the text id shown for it; several statuses may share one text.
struct ErrorText {
  Status status;
  int text;
};

// The statuses a failed command shows with a text of their own.
constexpr ErrorText kErrorTexts[] = {
    {4005, 392},   {5001, 138},   {5005, 209},   {5017, 389},   {5022, 371},   {5024, 393},   {5582, 357},
    {5583, 892},   {5591, 383},   {5593, 1034},  {5595, 205},   {5602, 984},   {5605, 273},   {5608, 363},
    {5614, 362},   {5618, 1059},  {5619, 359},   {5621, 360},   {5622, 1039},  {5632, 1025},  {5634, 383},
    {5670, 32308}, {5671, 32307}, {5792, 1045},  {5796, 415},   {5798, 1044},  {6053, 765},   {6070, 361},
    {6072, 361},   {6073, 361},   {6074, 361},   {6242, 782},   {6246, 1050},  {6473, 357},   {6476, 370},
    {6870, 6870},  {7002, 362},   {8701, 1051},  {8702, 1053},  {8703, 1054},  {8704, 1055},  {8708, 1056},
    {8709, 1057},  {8710, 1058},  {9890, 32309}, {10070, 32309},
    // A date whose month name is none of the language's ("Xyz2011" pasted as a period's code) is a
    // date that could not be read, as one whose month number is wrong.
    {6076, 361},
};

}  // namespace

// Searches in table order, so the first entry with the status wins; *out is left untouched when
// none matches.
bool GMarvix_ErrorTextOf(Status status, TextId* out) {
  const auto* found = std::find_if(std::begin(kErrorTexts), std::end(kErrorTexts),
                                   [status](const ErrorText& e) { return e.status == status; });
  if (found == std::end(kErrorTexts)) return false;
  *out = TextId{found->text};
  return true;
}

// The arguments are passed on in the order the kview call takes them, and a failure is traced here
// before it is returned.
Status GMarvix_SplitCellIndex(std::int32_t* out, int n, const std::int32_t* sizes, std::uint32_t index) {
  const Status st = GKview_SplitLinearIndex(index, sizes, n, out);
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

// The kview call stores the row in the view state, and the value returned is read back from there.
std::int32_t GMarvix_ComputeCurrentRow(ViewState* vs) {
  GKview_ComputeCurrentRow(vs);
  return vs->currentRow;
}

std::int32_t GMarvix_ComputeCurrentColumn(ViewState* vs) {
  GKview_ComputeCurrentColumn(vs);
  return vs->currentColumn;
}

// The dimension count is clamped to 0..KVIEW_DIMENSIONS, and a dimension number outside that range
// counts as 0 items. Example: row dimensions 2 and 0 showing 3 and 0 items give {3, 0}, or {3, 1}
// with zeroAsOne, so the product of the counts is never zero.
void GMarvix_AxisCounts(const ViewState& vs, bool rows, bool zeroAsOne, std::int32_t* counts, int* n) {
  *n = std::clamp(rows ? vs.rowCount : vs.columnCount, 0, KVIEW_DIMENSIONS);
  const auto& dims = rows ? vs.rows : vs.columns;
  for (int k = 0; k < *n; ++k) {
    const std::int32_t d = dims[static_cast<std::size_t>(k)];
    std::int32_t c = d >= 0 && d < KVIEW_DIMENSIONS ? vs.display[static_cast<std::size_t>(d)].visibleCount : 0;
    if (zeroAsOne && c == 0) c = 1;
    counts[k] = c;
  }
}

namespace {

// Splits index by the axis's visible counts, with the last dimension varying fastest: counts {3,
// 4} and index 7 give parts {1, 3}. Parts start as the dimensions' current items, so a slot the
// split leaves unchanged keeps its item. A negative index is split as 0.
Status SetCurrentOnAxis(ViewState* vs, bool rows, std::int32_t index) {
  std::int32_t counts[KVIEW_DIMENSIONS] = {};
  std::int32_t parts[KVIEW_DIMENSIONS] = {};
  int n = 0;
  GMarvix_AxisCounts(*vs, rows, false, counts, &n);
  const auto& dims = rows ? vs->rows : vs->columns;
  for (int k = 0; k < n; ++k) parts[k] = vs->display[static_cast<std::size_t>(dims[static_cast<std::size_t>(k)])].currentItem;
  GLOG_CHECK(GMarvix_SplitCellIndex(parts, n, counts, static_cast<std::uint32_t>(std::max(0, index))));
  for (int k = 0; k < n; ++k) GMarvix_ScrollDimensionTo(vs, dims[static_cast<std::size_t>(k)], parts[k]);
  (rows ? vs->currentRow : vs->currentColumn) = index;
  return STATUS_OK;
}

}  // namespace

Status GMarvix_SetCurrentRow(ViewState* vs, std::int32_t row) { return SetCurrentOnAxis(vs, true, row); }

Status GMarvix_SetCurrentColumn(ViewState* vs, std::int32_t column) { return SetCurrentOnAxis(vs, false, column); }

// A failed move is only traced, and STATUS_OK is always returned, so the caller goes on scrolling
// the remaining dimensions.
Status GMarvix_ScrollDimensionTo(ViewState* vs, std::int32_t dimension, std::int32_t position) {
  const Status st = GKview_SetItemWindowCurrent(vs, dimension, position);
  if (st != STATUS_OK) GLOG_TRACE(st);
  return STATUS_OK;
}

// Works in two steps through the owner: it reads the listed position (the current field for which
// 2, the label field otherwise), then maps that position to a field index. The trace carries the
// first step's status, or STATUS_FAILURE when only the mapping failed.
std::int32_t GMarvix_DimensionFieldIndex(ViewState* vs, std::int32_t dimension, int which) {
  if (vs == nullptr || vs->owner == nullptr) {
    GLOG_TRACE(STATUS_FAILURE);
    return -1;
  }
  std::int32_t listed = 0;
  const Status st = which == 2 ? vs->owner->GetCurrentField(dimension, &listed)
                               : vs->owner->GetLabelFieldChecked(dimension, &listed);
  std::int32_t field = -1;
  if (st != STATUS_OK || vs->owner->GetListedFieldIndex(dimension, listed, &field) != STATUS_OK) {
    GLOG_TRACE(st != STATUS_OK ? st : STATUS_FAILURE);
    return -1;
  }
  return field;
}

// A missing state or owner, an unreadable count and zero dimensions all count as empty. Only the
// first KVIEW_DIMENSIONS dimensions are checked.
bool GMarvix_HasEmptyDimension(const ViewState* vs) {
  if (vs == nullptr || vs->owner == nullptr) return true;
  std::int32_t count = 0;
  if (vs->owner->GetDimensionCount(&count) != STATUS_OK || count <= 0) return true;
  for (std::int32_t d = 0; d < count && d < KVIEW_DIMENSIONS; ++d) {
    if (vs->display[static_cast<std::size_t>(d)].visibleCount == 0) return true;
  }
  return false;
}

// *out is false before the first model call, and the loop stops at the first dimension that has a
// selected item.
Status GMarvix_AnyDimensionHasSelection(GViewModel* model, bool* out) {
  if (model == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = false;
  std::int32_t count = 0;
  GLOG_CHECK(model->GetDimensionCount(&count));
  for (std::int32_t d = 0; d < count && !*out; ++d) {
    std::int32_t selected = 0;
    GLOG_CHECK(model->GetSelectionCount(d, &selected));
    *out = selected > 0;
  }
  return STATUS_OK;
}

// Gathers the models of the main frame's views, skipping own and views without a view model; with
// no main frame the list is empty. When any of them shows path, the user is told and the write is
// refused with STATUS_CANCELLED whatever the answer.
Status GMarvix_CheckExtractNotShownElsewhere(const GViewModel* own, const std::string& path) {
  std::vector<GViewModel*> others;
  if (const GMainFrame* frame = GMarvix_MainFrame()) {
    for (const GMarvixView* view : frame->Views()) {
      GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
      if (vm != nullptr && vm != own) others.push_back(vm);
    }
  }
  bool shown = false;
  GLOG_CHECK(GKutil_FindViewOfExtract(others, path, &shown));
  if (!shown) return STATUS_OK;
  const Status answered = GLangm_MessageBoxCancel(2, GKUTIL_TEXT_SAVE_OVER_OPEN, path);
  if (answered != STATUS_OK && answered != STATUS_CANCELLED) GLOG_TRACE(answered);
  return STATUS_CANCELLED;
}
