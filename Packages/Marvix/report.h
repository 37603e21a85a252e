// How a failed command is shown (GMarvix_ReportError, Marvix/viewutil.h): the process's pending
// message when there is one, otherwise the status's own text from the views' table of status
// texts, otherwise the question whether to look at the error log. Statuses 0 and 2 show nothing.
#pragma once

#include "Log/status.h"
#include "Marvix/viewutil.h"

inline constexpr TextId GMARVIX_TEXT_COMMAND_FAILED{355};
inline constexpr TextId GMARVIX_TEXT_APP_FAILED{1015};
