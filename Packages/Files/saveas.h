// Saving what a view shows under another name: the save-as command of table views and the export
// command of dimension views, without their windows.
//
// The save dialog offers the kinds of file the view can be written as; the kind of the chosen
// name picks the writer (Export/export.h). A name of a kind that cannot be written keeps the
// dialog open with a warning; an existing file is replaced only after the user agreed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Fnutil/fnkind.h"
#include "Log/status.h"

class GJobStatus;
class GViewModel;
struct GSaveTableOptions;

inline constexpr TextId TEXT_SAVEAS_TITLE{130};
inline constexpr TextId TEXT_EXPORT_TITLE{129};
inline constexpr TextId TEXT_SAVEAS_CANNOT_WRITE{8549};  // "The view cannot be saved as %s ..."
inline constexpr TextId TEXT_SAVEAS_KEEP_PAGES{8551};     // the check box "Keep page dimensions"
inline constexpr TextId TEXT_SAVEAS_COPY_CELLS{8552};     // the check box "Copy cell data"
inline constexpr FileKind FILEKIND_CSV = 10;
inline constexpr FileKind FILEKIND_WKS = 13;
inline constexpr FileKind FILEKIND_WK1 = 14;
inline constexpr FileKind FILEKIND_DBF = 17;
inline constexpr FileKind FILEKIND_TSD = 20;

// The kinds the save dialog offers for the view, in order (none: the command has nothing to do).
[[nodiscard]] Status GMarvix_SaveAsKinds(GViewModel* vm, std::vector<FileKind>* kinds);
// Whether a name of the kind can be written by the save-as command.
bool GMarvix_CanSaveViewAsKind(FileKind kind);
// Opens a table file the command wrote in a window of its own (none: it is not opened).
using GSavedTableOpener = std::function<Status(const std::string& path)>;
// Writes the view to the path with the writer of the path's kind (a name whose extension has no
// kind is written as text); *kind receives that kind. A table file is written with the options
// (by default keeping the page dimensions and the cells) and is then opened. Given a job status,
// the writer runs as its job (Export/export.h): 2 when the user cancelled it.
[[nodiscard]] Status GMarvix_WriteViewAs(GViewModel* vm, const std::string& path, FileKind* kind,
                                         const GSavedTableOpener& open = nullptr,
                                         const GSaveTableOptions* options = nullptr, GJobStatus* job = nullptr);
// The save-as command: the dialog (initialName shown first when not empty; *kind, when not 0,
// selects its type first), then the writer. 2 when the user cancelled or a writer refused. The
// close check of a table asks for it with the table-file kind, to keep its work under a new name.
// The dialog's check boxes "Keep page dimensions" and "Copy cell data", both ticked at first and
// changeable only under the table-file type, are applied to a table file after it closed.
[[nodiscard]] Status GMarvix_SaveViewAs(GViewModel* vm, const std::string& initialName, FileKind* kind,
                                        const GSavedTableOpener& open = nullptr, GJobStatus* job = nullptr);
// The close check's save of a temporary table (Marvix/closecheck.h): a table offers the save-as
// dialog with the table-file type first; a structure-only file exports its current dimension.
// The page dimensions are always kept (the dialog's option cannot be changed). Nothing is opened:
// the window closes when the save succeeded. 2 when the user cancelled or a
// writer refused, another status when the save failed: the window then stays open.
[[nodiscard]] Status GMarvix_SaveBeforeClose(GViewModel* vm, bool exportDimension, GJobStatus* job = nullptr);
// The export command: the current dimension as a dimension file (then opened), or its items and
// item fields as delimited text in the code page of the preference SaveAsCharset.
[[nodiscard]] Status GMarvix_ExportView(GViewModel* vm, const GSavedTableOpener& open = nullptr);
