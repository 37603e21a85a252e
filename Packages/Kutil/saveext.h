// The save-extract command without its windows: a view's extract saved as a new extract of the
// chosen fields (kind 3), or exported as dBASE III (17), fixed-width text (11), or fixed-width text
// with a SAS (25) or SPSS (26) program beside it. The field dialog is the caller's (the program
// runs the extract-field dialog; tests script it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Fnutil/fnkind.h"
#include "Log/status.h"

class GViewModel;
class GJobStatusBase;
class GSourceFieldList;

inline constexpr FileKind FILEKIND_EXTRACT = 3;
inline constexpr FileKind FILEKIND_DBASE = 17;
inline constexpr FileKind FILEKIND_SAS = 25;
inline constexpr FileKind FILEKIND_SPSS = 26;
inline constexpr TextId GKUTIL_TEXT_NAMES_CHANGED{1046};
inline constexpr TextId GKUTIL_TEXT_SAVE_OVER_OWN{10733};  // %s is the extract this view shows
inline constexpr TextId GKUTIL_TEXT_SAVE_OVER_OPEN{10790};  // %s is an extract another window shows

// Runs the field dialog: the cursor, the sort preference, in: whether the constraint can be
// applied, out: whether it is; out: the chosen source-field indexes in output order. 2 on Cancel.
using GExtractFieldDialog =
    std::function<Status(GSourceFieldList* fields, bool sort, bool* check, std::vector<std::int32_t>* chosen)>;

// The view's extract definition, its texts in the table language (else the interface language,
// else the definition's first), the field dialog, then the writer of the kind (dataPath: the data
// file of kinds 25 and 26). No field chosen: nothing is written and 0 returned. 5000 for a view
// without an extract definition and for another kind. An extract (kind 3) saved over the view's own
// definition file fails before the dialog with text 10733. namesChanged: a dBASE field name was made
// unique (the caller tells the user, text 1046).
[[nodiscard]] Status GKutil_SaveExtract(GViewModel* vm, const std::string& path, FileKind kind,
                                        const std::string& dataPath, GJobStatusBase* job,
                                        const GExtractFieldDialog& fieldDialog, bool* namesChanged);

// Whether one of the views shows the extract whose definition file is path (any spelling of its
// name): a view whose build definition is an extract kept in that file. Saving a new extract over
// it would leave that window on a definition its file no longer holds, and the window's next edit
// would write its old definition back over the new one.
[[nodiscard]] Status GKutil_FindViewOfExtract(const std::vector<GViewModel*>& views, const std::string& path,
                                              bool* found);

// The name Save extract proposes for the view's extract: beside its definition file, the file's
// base name followed by the first number from 1 up that gives no existing file ("person.qxx" gives
// "person1.qxx", or "person2.qxx" once that exists), so the open extract is never proposed. Empty
// for a view without an extract definition kept in a file.
[[nodiscard]] Status GKutil_ProposeExtractName(GViewModel* vm, std::string* proposed);
