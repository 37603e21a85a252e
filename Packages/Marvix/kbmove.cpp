/*
 * Keyboard moves of the current dimension among the pivot axes 0 (rows), 1 (columns) and 2
 * (pages). An axis of n dimensions has 2n+1 slots, and the slots 2p to 2p+2 around the current
 * dimension at position p are never targets. GMarvix_NextKeyboardTarget walks the slots in axis
 * order, skipping those that GMarvix_IsValidKeyboardTarget refuses.
 */
#include "Marvix/kbmove.h"

#include <cstdint>

#include "Kview/kview.h"
#include "Log/log.h"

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

// Example: 3 dimensions give 7 slots and 0 give 1; an axis outside 0 to 2 has none.
int GMarvix_GetAxisSlotCount(const GPivotAxes& axes, int axis) {
  if (axis < 0 || axis > 2) return 0;
  return 2 * axes.Count(axis) + 1;
}

bool GMarvix_IsValidKeyboardTarget(const GPivotAxes& axes, int axis, int slot) {
  if (slot < 0 || slot >= GMarvix_GetAxisSlotCount(axes, axis)) return false;
  const int own = axes.currentAxis;
  // When the current dimension's axis is not pages and holds it alone, every even slot on every
  // axis is refused.
  if (own != 2 && axes.Count(own) == 1 && slot % 2 == 0) return false;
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
    s += forward ? 1 : -1;
    // Stepping off an axis end moves to the next axis in turn, at its first slot going forward or
    // its last going back.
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
  // Starting at 2p, the first steps land on 2p+1 and 2p+2, both refused, so the first target is
  // 2p+3 when that slot exists on the same axis.
  int a = axes.currentAxis, s = 2 * axes.currentPosition;
  if (!GMarvix_NextKeyboardTarget(axes, &a, &s, true)) return false;
  *axis = a;
  *slot = s;
  return true;
}
