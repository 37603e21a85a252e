// The derived-field dialog: the new field's name (7371, at most 16 characters) and the expression
// that computes it (7373, at most 255), with the source fields of the extract definition listed
// (7374) for insertion into the expression (7372, or a double click); a name text that is not all
// letters and digits is inserted in brackets. After an expression error the erroneous token is
// selected. On OK the field request gets the name and the expression; 2 when cancelled.
#pragma once

#include "Bld/derive.h"
#include "Lang/lang.h"
#include "Log/status.h"

class GBuildDefinition;

inline constexpr TextId GDERFLD_TEXT_NAME_TOO_LONG{7382};
inline constexpr TextId GDERFLD_TEXT_NAME_TAKEN{7380};
inline constexpr TextId GDERFLD_TEXT_CONFIRM{7381};

// The text a field's name is inserted as: bracketed unless every character is a letter or digit.
std::string GDerfld_InsertionText(const std::string& name);

[[nodiscard]] Status GDerfld_RunDialog(LanguageNumber view, LanguageNumber fallback, GBuildDefinition* definition,
                                       GUserFieldSpec* spec);
