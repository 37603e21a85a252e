// The find command of the views (31405) and find next (32003): the find dialog (template 3537)
// over the document's criterion, and what its result does to the view (Shellutil/zoomutil.h holds
// the logic without a window).
//
// Beside it, the other commands that search or reorder the items of a view: sorting
// (Find/sortcmd.h, sortdlg.cpp) and the time-series settings (Find/tsdlg.h, tsdlgwx.cpp). Life:
// each dialog is modal and lives for one command; what stays afterwards is the document's find
// criterion, the view model's item order and the view's time-series settings.
#pragma once

#include "Log/status.h"
#include "Marvix/viewrules.h"

class GMarvixView;

// GCMD_FIND and GCMD_FIND_NEXT: Marvix/viewrules.h.
inline constexpr int GFIND_TEMPLATE = 3537;

// Runs the find dialog for the view's current dimension and applies its result; values tells
// whether the cell values may be searched (not in a dimension view). 2 when cancelled or when a
// message said that nothing matched.
[[nodiscard]] Status GMarvix_FindItems(GMarvixView* view, bool values);
// Find next with the document's stored criterion; the windows of the document follow.
[[nodiscard]] Status GMarvix_FindNext(GMarvixView* view);
