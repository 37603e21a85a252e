// Functions the views share: the report of a failed command, the view state behind a window,
// converting between a linear row or column of the grid and the current items of the dimensions
// on that axis, scrolling an item window to a position, the close checks of views and child
// frames, and two small window tests.
//
// Rows and columns are mixed-radix indexes: a row of the grid is one visible position per row
// dimension, the last row dimension varying fastest (GKview_ComputeLinearIndex); columns alike.
#pragma once

#include <cstdint>
#include <string>

#include "Kview/kview.h"
#include "Log/status.h"

class wxWindow;
class GMarvixView;

// The text id the error report shows for status; false for a status it has no text for.
bool GMarvix_ErrorTextOf(Status status, TextId* out);

// out[i] for i from n - 1 down to 0: (index / product of the sizes after i) mod sizes[i]. A size of
// 0 is traced as 5000 and its slot left unchanged; the others are still computed; the status is
// 5000 then.
[[nodiscard]] Status GMarvix_SplitCellIndex(std::int32_t* out, int n, const std::int32_t* sizes, std::uint32_t index);
// The row (column) from the current positions of the row (column) dimensions, stored as the
// view state's current row (column) and returned.
std::int32_t GMarvix_ComputeCurrentRow(ViewState* vs);
std::int32_t GMarvix_ComputeCurrentColumn(ViewState* vs);
// Makes the row's (column's) parts the current positions of the row (column) dimensions and
// the row (column) current; their item windows follow.
[[nodiscard]] Status GMarvix_SetCurrentRow(ViewState* vs, std::int32_t row);
[[nodiscard]] Status GMarvix_SetCurrentColumn(ViewState* vs, std::int32_t column);
// Makes position the dimension's current position and scrolls its item window to show it. 0.
Status GMarvix_ScrollDimensionTo(ViewState* vs, std::int32_t dimension, std::int32_t position);
// which 2: the dimension's current field; otherwise its label field (through the view model);
// the listed position mapped to the field index through the item-window record. -1 when the
// label field cannot be read (traced).
std::int32_t GMarvix_DimensionFieldIndex(ViewState* vs, std::int32_t dimension, int which);
// True without dimensions, when the count cannot be read, or when a dimension shows no item.
bool GMarvix_HasEmptyDimension(const ViewState* vs);

// The axes' visible counts of the view state, a count of 0 taken as 1 where asked.
void GMarvix_AxisCounts(const ViewState& vs, bool rows, bool zeroAsOne, std::int32_t* counts, int* n);

// Shows a failure to the user: nothing for 0 and 2; the pending message when there is one (2);
// the status's text from the table (2); otherwise the question whether to look at the error log
// (1015 for the application's failures, 355 for a view's).
[[nodiscard]] Status GMarvix_ReportError(wxWindow* owner, Status status, bool application);
// The view state of the view whose window is window, or null.
ViewState* GMarvix_FindViewStateOfWindow(wxWindow* window);
bool GMarvix_IsWindowMaximized(wxWindow* window);
// Close checks by view kind and of a child frame.
[[nodiscard]] Status GMarvix_QueryCloseView(GMarvixView* view, bool* mayClose);
[[nodiscard]] Status GMarvix_QueryCloseChildWindow(GMarvixView* view, bool* mayClose);

// Refuses to write an extract over the one another window than own's shows: that window would go on
// with a definition its file no longer holds. 2 after text 10790 naming path; 0 when no other
// window shows it.
[[nodiscard]] Status GMarvix_CheckExtractNotShownElsewhere(const GViewModel* own, const std::string& path);

// Some dimension of the view has selected items.
[[nodiscard]] Status GMarvix_AnyDimensionHasSelection(GViewModel* model, bool* out);
// The same question as the table print asks it (whether to offer printing the selection only).
[[nodiscard]] inline Status GMarvix_HasAnySelection(GViewModel* model, bool* out) {
  return GMarvix_AnyDimensionHasSelection(model, out);
}
