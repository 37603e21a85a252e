// The save-extract command of a view whose table has an extract definition behind it: the target
// file and its kind chosen in a save dialog, the data file of a SAS or SPSS program, the fields
// chosen in the extract-field dialog, then the extract saved or exported (Kutil/saveext.h).
#pragma once

#include "Log/status.h"

class GViewModel;
class GJobStatus;

inline constexpr int GCMD_SAVE_EXTRACT = 31117;

[[nodiscard]] Status GMarvix_SaveExtract(GViewModel* vm, GJobStatus* job);
