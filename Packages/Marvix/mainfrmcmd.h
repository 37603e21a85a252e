// The main frame's own commands: the file utilities, the printer choice, the arrangement and closing of the child
// windows, the window list, the next interface language and help. Their work without a window is
// in Marvix/framecmd.h; a failure goes to the error report as a failed command.
//
// The child windows are tabs: Tile splits the tab area so that every window has a pane of its
// own, side by side; Cascade brings them back together as the tabs of one pane. Arrange icons has
// nothing to arrange among tabs and stays greyed.
#pragma once

#include <cstddef>

#include "Log/status.h"

class GMainFrame;

inline constexpr int GCMD_CHECK_FILE = 31115;
inline constexpr int GCMD_PRINTER_SETUP = 31113;
inline constexpr int GCMD_REFRESH_EXTRACTS = 31120;
inline constexpr int GCMD_PREFERENCES = 31805;
inline constexpr int GCMD_NEXT_LANGUAGE = 32101;
inline constexpr int GCMD_SAVE_OLDER_FORMAT = 32104;
// The window list at the end of the Window popup: one item per child window, at most nine.
inline constexpr int GCMD_WINDOW_FIRST = 32701;
inline constexpr int GCMD_WINDOW_COUNT = 9;
// After the ninth: "More windows..." lists every window to choose the one to bring to the front.
inline constexpr int GCMD_WINDOW_MORE = GCMD_WINDOW_FIRST + GCMD_WINDOW_COUNT;
// The recent-file list in the File popup, after the separator above Exit: "&1 path" for each of
// the (at most four) files, newest first, then a separator of its own; nothing while the list is
// empty.
inline constexpr int GCMD_RECENT_FIRST = 27616;

void GMarvix_BindFrameCommands(GMainFrame* frame);
// The commands' bodies (the test channel runs them directly as well).
[[nodiscard]] Status GMarvix_TileWindows(GMainFrame* frame);
[[nodiscard]] Status GMarvix_CascadeWindows(GMainFrame* frame);
[[nodiscard]] Status GMarvix_CloseAllWindows(GMainFrame* frame);
// Lists every child window in a dialog and brings the chosen one to the front.
[[nodiscard]] Status GMarvix_ChooseWindow(GMainFrame* frame);
// Rebuilds the window list in the Window popup of the installed menu.
void GMarvix_UpdateWindowList(GMainFrame* frame);
// Rebuilds the recent-file list in the File popup of the installed menu.
void GMarvix_UpdateRecentFiles(GMainFrame* frame);
// Opens the recent file at index (0: the newest) as File > Open opens a file; one that cannot be
// opened says why and stays in the list.
[[nodiscard]] Status GMarvix_OpenRecentFile(std::size_t index);
