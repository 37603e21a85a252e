// Moving the current dimension by keys: the mode (command state 1), its mark drawn as the drag's
// inverted feedback, and the keys that step, apply and give up. The targets and their rules are
// Tview/kbmove.h.
#include <wx/window.h>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/viewutil.h"
#include "Tips/tips.h"
#include "Tview/kbmove.h"
#include "Tview/tview.h"
#include "Wx/wxboxes.h"

namespace {

constexpr TextId kMoveTip{386};

Status HideTip(wxWindow* window) {
  GLOG_CHECK(GTips_ShowTip(window, "", false, 0, 0));
  return STATUS_OK;
}

}  // namespace

// Draws the target mark with the same inverting XOR drawing as drag feedback, then records it.
// StepKeyboardTarget and ApplyKeyboardMove read the axis and slot back from feedbackArea and
// feedbackPosition, so these fields are the mode's only record of where the dimension would go.
Status GTableView::DrawKeyboardTarget(int axis, int slot) {
  bool line = false;
  const TableRect rect = GMarvix_KeyboardTargetShape(Layout(), axis, slot, &line);
  GLOG_CHECK(DrawXor([&](wxDC& dc) { (void)DrawFeedbackShape(dc, rect, line); }));
  feedbackArea = axis;
  feedbackPosition = slot;
  feedbackRect = rect;
  feedbackFlags = line ? THIT_BOUNDARY : 0;
  return STATUS_OK;
}

Status GTableView::OnMoveDimensionByKeyboard() {
  // A true return from BeginCommand leaves without entering the mode.
  if (BeginCommand()) return STATUS_OK;
  Status st = STATUS_OK;
  GViewModel* vm = Model();
  // Failures are kept in st rather than returned at once, so the single cleanup below releases the
  // capture and resets the drag state.
  if (vm == nullptr || window_ == nullptr) st = GLOG_TRACE(STATUS_FAILURE);
  GPivotAxes axes;
  if (st == STATUS_OK) st = GMarvix_CollectKeyboardAxes(*vm, &axes);
  int axis = 0, slot = 0;
  if (st == STATUS_OK && !GMarvix_FirstKeyboardTarget(axes, &axis, &slot)) {
    // No place the dimension could go: one pass found nothing.
    GWx_Beep(GBeepKind::Warning);
    (void)SetDragState(0);
    return STATUS_OK;
  }
  if (st == STATUS_OK) {
    // The capture and the focus keep the mouse and the keys in this window while the mode lasts.
    if (!window_->HasCapture()) window_->CaptureMouse();
    window_->SetFocus();
    std::string tip;
    // A tip that cannot be fetched or shown is only traced; the mode still starts.
    if (GLangm_GetText(kMoveTip, &tip) == STATUS_OK) {
      const Status shown = GTips_ShowTip(window_, tip, true, Layout().dataLeft + 10, Layout().dataTop + 10);
      if (shown != STATUS_OK) GLOG_TRACE(shown);
    }
    // Cleared before drawing: DrawKeyboardTarget stores the axis only after its draw succeeds, so
    // a failed draw leaves TAREA_NONE here rather than an area left from earlier feedback.
    feedbackArea = TAREA_NONE;
    st = DrawKeyboardTarget(axis, slot);
  }
  if (st != STATUS_OK) {
    if (window_ != nullptr && window_->HasCapture()) window_->ReleaseMouse();
    (void)SetDragState(0);
    return GMarvix_ReportError(window_, st, false);
  }
  return SetDragState(1);
}

Status GTableView::StepKeyboardTarget(bool forward) {
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GPivotAxes axes;
  // The axes are collected again on every step, and the search starts from the slot that is marked
  // now.
  GLOG_CHECK(GMarvix_CollectKeyboardAxes(*vm, &axes));
  int axis = feedbackArea, slot = feedbackPosition;
  if (!GMarvix_NextKeyboardTarget(axes, &axis, &slot, forward)) {
    // A full pass found no place: the mode ends.
    GWx_Beep(GBeepKind::Warning);
    GLOG_CHECK(CancelKeyboardMove());
    return STATUS_OK;
  }
  // The old mark is erased before the new one is drawn, since both are inverted drawings.
  GLOG_CHECK(EraseDropFeedback());
  GLOG_CHECK(DrawKeyboardTarget(axis, slot));
  return STATUS_OK;
}

Status GTableView::ApplyKeyboardMove() {
  GViewModel* vm = Model();
  ViewState* vs = State();
  // The mode is ended before anything else (capture, drag state, tip), so a missing model below
  // still leaves the view out of it.
  if (window_ != nullptr && window_->HasCapture()) window_->ReleaseMouse();
  GLOG_CHECK(SetDragState(0));
  GLOG_CHECK(HideTip(window_));
  const int axis = feedbackArea, slot = feedbackPosition;
  GLOG_CHECK(EraseDropFeedback());
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GPivotAxes axes;
  GLOG_CHECK(GMarvix_CollectKeyboardAxes(*vm, &axes));
  // The marked slot is checked against freshly collected axes; an invalid slot moves nothing, but
  // the view is still refreshed.
  if (GMarvix_IsValidKeyboardTarget(axes, axis, slot)) {
    // A slot holds a position and a side: slot / 2 is the position, and even slots pass true. Slot
    // 5 gives position 2 with false.
    GLOG_CHECK(vm->MoveCurrentDimension(axis, slot / 2, slot % 2 == 0));
    GLOG_CHECK(ComputeLayout());
    // The layout is recomputed first so the current cell is placed from the view state of the new
    // arrangement.
    GLOG_CHECK(MoveCurrentCell(GMarvix_ComputeCurrentRow(vs), GMarvix_ComputeCurrentColumn(vs)));
  }
  feedbackRect = TableRect{};
  if (window_ != nullptr) window_->Refresh(true);
  GLOG_CHECK(GMarvix_RefreshView(window_, GREFRESH_TABLE));
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->UpdatePanes();
  return STATUS_OK;
}

// Ends the mode the same way as applying it, without moving anything.
Status GTableView::CancelKeyboardMove() {
  GLOG_CHECK(SetDragState(0));
  GLOG_CHECK(HideTip(window_));
  if (window_ != nullptr && window_->HasCapture()) window_->ReleaseMouse();
  GLOG_CHECK(EraseDropFeedback());
  return STATUS_OK;
}

// Tab steps forward and Shift+Tab back, Enter applies, Escape gives up; any other key only beeps
// and the mode goes on.
Status GTableView::OnKeyboardMoveKey(int keyCode, bool shift) {
  switch (keyCode) {
    case WXK_TAB:
      GLOG_CHECK(StepKeyboardTarget(!shift));
      break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      GLOG_CHECK(ApplyKeyboardMove());
      break;
    case WXK_ESCAPE:
      GLOG_CHECK(CancelKeyboardMove());
      break;
    default:
      GWx_Beep(GBeepKind::Warning);
      break;
  }
  return STATUS_OK;
}
