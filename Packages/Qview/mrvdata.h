// The build command of the views of a table document (31612): builds the table of the document's
// definition. For an extract definition it opens the finished table in a new window and lets the
// working view go on with a new temporary table. A definition over a data file is built into the
// view's own table: the query view is closed and the view, reloaded, shows the built table, now a
// table without definition. From the query view such a build is handed to the table's own view
// (after the query view's command has ended, since the build closes the query view).
#pragma once

#include "Log/status.h"

class GMarvixView;
class GViewModel;

inline constexpr int GCMD_BUILD_TABLE = 31612;
inline constexpr TextId GMRVDATA_TEXT_NEEDS_ROWS_AND_COLUMNS{32311};

// The command's work (inside the view's command frame).
[[nodiscard]] Status GMarvix_BuildTable(GMarvixView* view);
// Whether the command is enabled: the view's definition is complete and, unless it is an extract
// definition, the view is not a query view whose document lacks a table view.
[[nodiscard]] Status GMarvix_BuildTableEnabled(GMarvixView* view, bool* enabled);
// Binds the command and its update handler to the view.
void GMarvix_BindBuildCommand(GMarvixView* view);
