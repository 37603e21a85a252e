// The recode dialog: the codes of a source field grouped under new codes. The user types or
// chooses a new code (5600), moves codes of the field (5601) under it (5602), and on OK hands back
// the new field's name and the mapping as a recode table, one row per new code in the order of
// the new-code box, each listing the items of its codes. OK is offered once every code is
// assigned, and never for a field without codes (a numeric field). 2 when cancelled; 5008 without
// a table.
#pragma once

#include <string>

#include "Bld/recbld.h"
#include "Log/status.h"
#include "Srcfld/srcfld.h"

// Texts of the dialog (the numbers of the engine's own statuses are taken, so these differ from
// the dialog's control numbers).
inline constexpr TextId GRECDLG_TEXT_CHANGE_FIELD{5610};  // new codes exist: take another field?
inline constexpr TextId GRECDLG_TEXT_NO_NAME{5612};
inline constexpr TextId GRECDLG_TEXT_NO_NEW_CODE{5613};
inline constexpr TextId GRECDLG_TEXT_NAME_TAKEN{7380};
inline constexpr TextId GRECDLG_TEXT_CONFIRM{7381};

[[nodiscard]] Status GRecdlg_RunDialog(GAllSourceFields* cursor, std::string* name, RecodeTable* table);
