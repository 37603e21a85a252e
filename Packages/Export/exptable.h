// Saving a view as a new table file.
//
// The new table holds the view's dimensions in the source's order (the page dimensions too unless
// they are to be dropped), and of each dimension only the items the view shows (the selected
// ones when it has a selection), with their codes or dates, fields, notes, label fields and the
// groups among them; the table's settings, texts and notes (the notes whole, after a note on where
// the table came from); the dimensions' links to their map files; the cells of the view; and,
// when the page dimensions are kept, the view itself as the new table's stored view.
//
// The table is built under a temporary name beside the target and renamed over it only when
// complete: a failed save leaves an existing file as it was.
#pragma once

#include <string>

#include "Log/status.h"

class GViewModel;

inline constexpr std::int32_t EXPORT_TEXT_TABLE_OPEN = 7;      // %s is open in this program
inline constexpr std::int32_t EXPORT_TEXT_NOTE_SOURCE = 259;   // "Saved from the table %s."
inline constexpr std::int32_t EXPORT_TEXT_NOTE_AUTHOR = 272;   // "Author of that table: %s."

class GJobStatusBase;

struct GSaveTableOptions {
  bool keepPageDimensions = true;
  bool copyCells = true;
  // The job the caller began: told the cells written; its Cancel ends the save with 2, nothing
  // written. Null: none.
  GJobStatusBase* job = nullptr;
};

// 0 when written; 2 after a warning (the target is an open table); else the failing status.
[[nodiscard]] Status GExport_SaveViewAsTable(GViewModel* vm, const std::string& path, const GSaveTableOptions& options);

// Saves one dimension of the view as a dimension file (a table file of one dimension and no
// cells): the table's settings and texts, the dimension whole as the view shows it (the listed
// items with their fields, groups among them and notes), the dimension's notes as the file's
// notes. Built under a temporary name beside the target like a table.
[[nodiscard]] Status GExport_SaveDimensionFile(GViewModel* vm, std::int32_t dimension, const std::string& path);
