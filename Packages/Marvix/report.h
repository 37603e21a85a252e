// How a failed command is shown (GMarvix_ReportError, Marvix/viewutil.h): the process's pending
// message when there is one, otherwise the status's own text from the views' table of status
// texts, otherwise the question whether to look at the error log. Statuses 0 and 2 show nothing.
#pragma once

#include <functional>

#include "Log/status.h"
#include "Marvix/viewutil.h"

inline constexpr TextId GMARVIX_TEXT_COMMAND_FAILED{355};
inline constexpr TextId GMARVIX_TEXT_APP_FAILED{1015};

// The application installs the error-log viewer that OK in the question opens; returns the one
// it replaces.
std::function<Status()> GMarvix_SetErrorLogViewer(std::function<Status()> viewer);
