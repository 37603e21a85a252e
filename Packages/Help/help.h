// The help-context stack: a dialog pushes its help context before its modal loop and pops it
// afterwards; the help commands open the help at the context on top.
#pragma once

#include <functional>

#include "Log/status.h"
#include "Resid/resid.h"

inline constexpr int GHELP_STACK_SIZE = 8;
inline constexpr Status STATUS_HELP_STACK_EMPTY = 9010;
inline constexpr Status STATUS_HELP_STACK_FULL = 9011;

[[nodiscard]] Status GHelp_PushContext(HelpContextId id);
[[nodiscard]] Status GHelp_PopContext();
// Shows the help at the context on top of the stack through the installed viewer.
[[nodiscard]] Status GHelp_ShowCurrent();

// The application installs the viewer that opens its help book at a context; until then showing
// help does nothing. Returns the viewer it replaced.
using GHelpViewer = std::function<Status(HelpContextId)>;
GHelpViewer GHelp_SetViewer(GHelpViewer viewer);
