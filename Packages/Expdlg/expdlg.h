// The extract-field dialog's window, beside the builder's other field dialogs; its choice without
// a window is Expfld/expfld.h.
#pragma once

#include <cstdint>
#include <vector>

#include "Expfld/expfld.h"
#include "Log/status.h"

// The dialog's window (template 7980): the fields of the cursor to choose from, the check box
// enabled when *check is set on entry; after OK *check is its state and *chosen the selected
// fields' indexes in list order (replacing what it held). 2 when cancelled: nothing handed back.
[[nodiscard]] Status GExpfld_RunDialog(GSourceFieldList* fields, bool sort, bool* check,
                                       std::vector<std::int32_t>* chosen);
