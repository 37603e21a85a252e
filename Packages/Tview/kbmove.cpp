/*
 * Finds where the keyboard mark may move the current dimension among the rows, columns and pages,
 * and where to draw that mark. GMarvix_CollectKeyboardAxes copies the counts and the current place
 * from a view model into a GPivotAxes. The slot and validity functions work only on that value.
 * The next-target search walks the slots of the three axes in a cycle and stops at the first valid
 * one. The shape function turns a target into a line or a rectangle of a GTableLayout.
 */
#include "Tview/kbmove.h"

#include <cstdint>

#include "Kview/kview.h"
#include "Log/log.h"

// If any read fails, *out is left as it was. Otherwise *out is reset first, so the members not set
// here keep their default values.
Status GMarvix_CollectKeyboardAxes(const GViewModel& vm, GPivotAxes* out) {
  std::int32_t rows = 0, columns = 0, pages = 0, axis = 0, position = 0;
  GLOG_CHECK(vm.GetRowDimensionCount(&rows));
  GLOG_CHECK(vm.GetColumnDimensionCount(&columns));
  GLOG_CHECK(vm.GetOtherDimensionCount(&pages));
  GLOG_CHECK(vm.GetCurrentDimensionPlace(&axis, &position));
  *out = GPivotAxes{};
  out->rows = rows;
  out->columns = columns;
  out->pages = pages;
  out->currentAxis = axis;
  out->currentPosition = position;
  return STATUS_OK;
}

int GMarvix_GetAxisSlotCount(const GPivotAxes& axes, int axis) {
  if (axis < 0 || axis > 2) return 0;
  return 2 * axes.Count(axis) + 1;
}

bool GMarvix_IsValidKeyboardTarget(const GPivotAxes& axes, int axis, int slot) {
  if (slot < 0 || slot >= GMarvix_GetAxisSlotCount(axes, axis)) return false;
  const int own = axes.currentAxis;
  // When the current dimension is the only one on the rows or on the columns, every even slot (an
  // insertion line) on any axis is refused, so only swaps remain.
  if (own != 2 && axes.Count(own) == 1 && slot % 2 == 0) return false;
  // Refuses the line before the current dimension, the dimension itself and the line after it:
  // position 1 excludes slots 2, 3 and 4.
  if (axis == own && slot >= 2 * axes.currentPosition && slot <= 2 * axes.currentPosition + 2) return false;
  return true;
}

bool GMarvix_NextKeyboardTarget(const GPivotAxes& axes, int* axis, int* slot, bool forward) {
  static constexpr int kForward[3] = {1, 2, 0};   // rows -> columns -> pages -> rows
  static constexpr int kBackward[3] = {2, 0, 1};  // rows -> pages -> columns -> rows
  const int total = GMarvix_GetAxisSlotCount(axes, 0) + GMarvix_GetAxisSlotCount(axes, 1) +
                    GMarvix_GetAxisSlotCount(axes, 2);
  int a = *axis, s = *slot;
  if (a < 0 || a > 2) return false;
  // One full pass visits every slot once; a further step would only repeat it.
  for (int steps = 0; steps < total; ++steps) {
    // Leaving an axis moves to the next axis in the cycle, at its first slot going forward or its
    // last slot going back. An axis with no dimensions still has its single line slot 0.
    s += forward ? 1 : -1;
    if (s < 0 || s >= GMarvix_GetAxisSlotCount(axes, a)) {
      a = forward ? kForward[a] : kBackward[a];
      s = forward ? 0 : GMarvix_GetAxisSlotCount(axes, a) - 1;
    }
    if (GMarvix_IsValidKeyboardTarget(axes, a, s)) {
      *axis = a;
      *slot = s;
      return true;
    }
  }
  return false;
}

bool GMarvix_FirstKeyboardTarget(const GPivotAxes& axes, int* axis, int* slot) {
  // Starts from slot 2p, which is itself invalid. For example, with 2 row dimensions and p 0, the
  // forward steps pass over 1 and 2 and stop at 3, the swap with dimension 1.
  int a = axes.currentAxis, s = 2 * axes.currentPosition;
  if (!GMarvix_NextKeyboardTarget(axes, &a, &s, true)) return false;
  *axis = a;
  *slot = s;
  return true;
}

TableRect GMarvix_KeyboardTargetShape(const GTableLayout& l, int axis, int slot, bool* line) {
  // k is the dimension index of the slot; an even slot is the line before dimension k.
  const int k = slot / 2;
  *line = slot % 2 == 0;
  // Sums the widths of the dimensions before k, stopping at the end of the vector.
  auto sum = [k](const std::vector<std::int32_t>& widths) {
    int x = 0;
    for (int i = 0; i < k && i < static_cast<int>(widths.size()); ++i) x += widths[static_cast<std::size_t>(i)];
    return x;
  };
  auto width = [k](const std::vector<std::int32_t>& widths) {
    return k < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(k)] : 0;
  };
  TableRect r;
  // Page boxes lie along the top row. Their lines are vertical and zero wide at x.
  if (axis == 2) {
    const int x = sum(l.pageBoxWidths);
    r = *line ? TableRect{x, 0, x, l.rowHeight} : TableRect{x, 0, x + width(l.pageBoxWidths), l.rowHeight};
  } else if (axis == 0) {
    const int x = sum(l.rowHeaderWidths);
    r = *line ? TableRect{x, l.dataTop, x, l.clientHeight}
              : TableRect{x, l.dataTop, x + width(l.rowHeaderWidths), l.clientHeight};
  } else {
    const int columns = static_cast<int>(l.columnDimensions.size());
    // Columns are stacked one row per dimension under the top row. The line after the last column
    // dimension drops one more row, and the box of the last dimension is two rows tall. For
    // example, with rowHeight 20 and 2 columns, slot 4 gives a line at y 80 and slot 3 a box from
    // 40 to 80.
    const int y = (k + 1) * l.rowHeight + (*line && k == columns ? l.rowHeight : 0);
    const int height = k == columns - 1 ? 2 * l.rowHeight : l.rowHeight;
    r = *line ? TableRect{l.dataLeft, y, l.clientWidth, y} : TableRect{l.dataLeft, y, l.clientWidth, y + height};
  }
  return r;
}
