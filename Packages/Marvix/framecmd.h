// The work of the main frame's file utilities, without a window: checking a file and refreshing
// extract definitions. The main frame runs them and reports their status (Marvix/mainfrm.h).
#pragma once

#include <functional>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr TextId GFRAMECMD_TEXT_CHECK_TITLE{998};
inline constexpr TextId GFRAMECMD_TEXT_REFRESH_TITLE{33};
inline constexpr TextId GFRAMECMD_TEXT_NOT_A_KIND{120};
inline constexpr TextId GFRAMECMD_TEXT_REPORT_TOO_LARGE{362};
inline constexpr TextId GFRAMECMD_TEXT_REFRESHED{127};
inline constexpr TextId GFRAMECMD_TEXT_CANNOT_WRITE{8005};
inline constexpr TextId GFRAMECMD_TEXT_OLDER_TITLE{1047};
inline constexpr TextId GFRAMECMD_TEXT_OLDER_FAILED{1048};
inline constexpr TextId GFRAMECMD_TEXT_OLDER_DONE{10721};
// The largest report the log viewer is given.
inline constexpr std::uint32_t GFRAMECMD_MAX_REPORT = 64000;

// Check a file: an open dialog offers tables, dimension files and extract definitions (title 998).
// A table or dimension file is validated by the engine, an extract definition has each of its
// field data files validated; the report goes to a new temporary file, which show is given when
// it holds at most 64000 bytes (larger: warning 362). Any other kind gives warning 120. The
// temporary file is deleted in every case; a failure to delete it is the result only when nothing
// else failed. 2 when the dialog is cancelled or a warning was shown.
[[nodiscard]] Status GFrameCmd_CheckFile(const std::function<Status(const std::string& reportPath)>& show);

// Refresh extract definitions: an open dialog offers extract definitions and dimension files
// (title 33). The chosen kind is checked (any other kind: warning 120, 2); an extract definition
// must exist (5000) and be writable (warning 8005 with its path, 2). refresh then does the work
// for the path and kind and gives the path to report; text 127 tells it.
using GFrameCmdRefresh = std::function<Status(const std::string& path, bool dimensionFile, std::string* reported)>;
[[nodiscard]] Status GFrameCmd_RefreshExtractDefinitions(const GFrameCmdRefresh& refresh);

// The work of refresh for the program: an extract definition is refreshed from the field data
// files of its folder and *reported is its path; a dimension file (a field data file) has the
// extract definitions of its extract made again from the files of its folder, and *reported is
// the path that gives.
[[nodiscard]] Status GFrameCmd_RefreshDefinitionFiles(const std::string& path, bool dimensionFile, std::string* reported);

// Runs work (with the wait cursor, in the program).
using GFrameCmdWait = std::function<Status(const std::function<Status()>& work)>;

// Save a table in the older format: an open dialog offers tables and dimension files (title 1047);
// another kind gives warning 120. The file is opened refusing a table locked by another holder
// (its status is the result: texts 5593, 5637) and rewritten with the short identification that
// older readers read; when the table holds what that form cannot, warning 1048 and the file is
// left as it was. The table is closed; a failure to close is the result when nothing failed
// before; when all went well, text 10721 says so with the path. 2 when the dialog is cancelled or
// a warning was shown.
[[nodiscard]] Status GFrameCmd_SaveInOlderFormat(const GFrameCmdWait& wait = nullptr);

// Next interface language: from the row after the current language in the language table, going
// round, the first language whose bundle is loaded. *found is false when no other is loaded. 5000
// when the current language is not in the table.
[[nodiscard]] Status GFrameCmd_NextLanguage(LanguageNumber current, const std::function<bool(LanguageNumber)>& loaded,
                                            LanguageNumber* next, bool* found);
