// Moving the current dimension by keys, without a window: the targets a mark steps over and the
// rules that make one valid. A target is an axis (0 rows, 1 columns, 2 pages) and a slot: an axis
// with n dimensions has 2n + 1 slots, an even slot 2k the insertion line before dimension k (2n
// after the last), an odd slot 2k + 1 dimension k itself (a swap). GTableView (tview.cpp) draws the
// mark and applies the move.
#pragma once

#include "Log/status.h"
#include "Tview/tvdrag.h"

class GViewModel;

// The axes of the view model's dimensions and the current dimension's place.
[[nodiscard]] Status GMarvix_CollectKeyboardAxes(const GViewModel& vm, GPivotAxes* out);
// 2n + 1 for an axis with n dimensions; 0 for an axis that is not one.
int GMarvix_GetAxisSlotCount(const GPivotAxes& axes, int axis);
// Whether the current dimension may go to the slot: never next to or onto itself, and only by a
// swap when it is the only dimension on the rows or on the columns.
bool GMarvix_IsValidKeyboardTarget(const GPivotAxes& axes, int axis, int slot);
// Steps forward (rows, columns, pages, rows) or backward to the next valid target. False, with the
// target unchanged, when one full pass over the three axes finds none.
bool GMarvix_NextKeyboardTarget(const GPivotAxes& axes, int* axis, int* slot, bool forward);
// The mark of a target in the layout of the last paint: an insertion line (*line) or the
// rectangle of the dimension to swap with.
TableRect GMarvix_KeyboardTargetShape(const GTableLayout& layout, int axis, int slot, bool* line);
// The first target of the mode: from the line before the current dimension, forward.
bool GMarvix_FirstKeyboardTarget(const GPivotAxes& axes, int* axis, int* slot);
