// Replacing a definition file as a whole: the new text goes to a new file in the same folder,
// which is synced and renamed over the old one, so the path holds at every moment either the old
// file or the complete new one. A failure leaves the old file as it was and removes the new one.
// The temporary files of the kind that a write stopped part-way left in the folder (nobody holds
// them and they have not changed for GNFILE_STALE_SECONDS) are removed first.
#pragma once

#include <string>
#include <string_view>

#include "Fnutil/fnkind.h"
#include "Log/status.h"

// kind gives the extension of the temporary file ("~qx<n>.<ext>").
[[nodiscard]] Status GBlddef_ReplaceFile(const std::string& path, std::string_view text, FileKind kind);
