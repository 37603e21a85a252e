// The rules of the group definition dialog, without a window: when OK may be pressed, how a
// member's code goes into the formula, which formula a formula group starts from, and what OK
// checks. The dialog writes nothing to the table; the define-group command stores the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Log/handles.h"
#include "Log/status.h"

inline constexpr TextId GGROUPD_TEXT_BAD_FORMULA{6340};
inline constexpr TextId GGROUPD_TEXT_REPLACE_GROUP{6342};
inline constexpr TextId GGROUPD_TEXT_REPLACE_ITEM{6343};
inline constexpr TextId GGROUPD_TEXT_BAD_CODE{6344};

// OK is enabled for a member group (1, 7) with a code, for a formula group (2) with a code and a
// formula.
bool GGroupd_OkEnabled(std::int32_t kind, std::string_view code, std::string_view formula);

// The formula after a member's code is put over the selection [selStart, selEnd) of formula; the
// caret goes to *caret. A code that is not a plain name (letters and digits, not starting with a
// digit) goes in brackets; " + " comes first when nothing is selected, the caret is at the end of
// a formula whose last character is a letter, a digit or ']'.
std::string GGroupd_InsertMember(std::string_view formula, std::size_t selStart, std::size_t selEnd,
                                 std::string_view code, std::size_t* caret);

// The formula shown when the user chooses a formula group: that of the item with the code when it
// is a formula group already, else empty.
[[nodiscard]] Status GGroupd_ExistingFormula(TableHandle table, std::int32_t dimension, std::string_view code,
                                             std::string* formula);

// OK: the code is normalised (warning 6344 when that fails; the text is taken all the same); an
// existing item asks 6342 (a group) or 6343 (Yes/No; No keeps the dialog, 2); a formula group's
// formula must be valid (warning 6340 and 2 otherwise); a member group drops the existing item
// from its members. 0 ends the dialog with *code and *members as they now are.
[[nodiscard]] Status GGroupd_Ok(TableHandle table, std::int32_t dimension, std::int32_t kind, std::string* code,
                                std::vector<std::int32_t>* members, std::string_view formula);
