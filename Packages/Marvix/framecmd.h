// The work of the main frame's file utilities, without a window: checking a file and refreshing
// extract definitions. The main frame runs them and reports their status (Marvix/mainfrm.h).
#pragma once

#include <functional>
#include <string>

#include "Log/status.h"

inline constexpr TextId GFRAMECMD_TEXT_CHECK_TITLE{998};
inline constexpr TextId GFRAMECMD_TEXT_REFRESH_TITLE{33};
inline constexpr TextId GFRAMECMD_TEXT_NOT_A_KIND{120};
inline constexpr TextId GFRAMECMD_TEXT_REPORT_TOO_LARGE{362};
inline constexpr TextId GFRAMECMD_TEXT_REFRESHED{127};
inline constexpr TextId GFRAMECMD_TEXT_CANNOT_WRITE{8005};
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
