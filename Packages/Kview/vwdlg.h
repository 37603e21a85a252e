// The view-file dialog: a file-open dialog for table files whose choice is taken only when the
// chosen table's stored view can be taken over by the current view (the acceptance callback
// decides, given the chosen table's view and the current one). A path that does not exist is
// refused without a message; a table whose view does not fit is refused with warning 8051 and the
// dialog stays open for another choice; so is a table this program has open, with warning 7.
#pragma once

#include <functional>
#include <string>

#include "Log/status.h"

class GViewModel;

inline constexpr TextId VWDLG_TEXT_TITLE{8050};
inline constexpr TextId VWDLG_TEXT_DOES_NOT_FIT{8051};
inline constexpr TextId VWDLG_TEXT_TABLE_OPEN{7};  // "The table %s is open in this program. ..."

// (the chosen table's view, the current view, accept out).
using GViewFileAcceptance = std::function<Status(GViewModel& chosen, GViewModel& current, bool* accept)>;

// The check of one chosen path (what the dialog calls before it closes).
[[nodiscard]] Status GVwdlg_CheckViewFile(GViewModel& current, const GViewFileAcceptance& acceptance,
                                          const std::string& path, bool* accept);
// Runs the dialog from the view's table path: 0 with the accepted path, 2 when cancelled.
[[nodiscard]] Status GVwdlg_ChooseViewFile(GViewModel& current, const GViewFileAcceptance& acceptance,
                                           std::string* path);
