// How a failed command is shown: the process's pending message when there is one, otherwise
// the failure's status with the caller's default text. Statuses 0 and 2 show nothing. The table
// of status texts of the views completes this when it lands.
#pragma once

#include "Log/status.h"

class wxWindow;

inline constexpr TextId GMARVIX_TEXT_COMMAND_FAILED{355};
inline constexpr TextId GMARVIX_TEXT_APP_FAILED{1015};

// Shows status for owner (none for the application). 0 once shown; a failure of the box itself
// is traced and returned.
[[nodiscard]] Status GMarvix_ReportError(wxWindow* owner, Status status, bool application);
