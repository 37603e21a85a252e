// Names of the item field types of tables in English and French, for dimension definition files
// and the field dialogs. Names are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr Status STATUS_FT_UNKNOWN_TYPE = 6420;
inline constexpr Status STATUS_FT_UNKNOWN_NAME = 6421;

// The name of the type in the language (1 English, 2 French); 6420 when the table has no such row.
[[nodiscard]] Status GFt_GetTypeName(std::int32_t type, std::string* out, LanguageNumber language);
// The type of the first row of the language whose name equals name exactly (letter case counts);
// 6421 when none.
[[nodiscard]] Status GFt_GetTypeFromName(std::string_view name, std::int32_t* out, LanguageNumber language);
// Calls visit with each type in table order (English rows) until it sets *stop or fails (its
// failure is returned).
using GFtVisitor = std::function<Status(std::int32_t type, bool* stop)>;
[[nodiscard]] Status GFt_ForEachType(const GFtVisitor& visit, bool* stop);
// Code and time-series fields are code types; 6420 for a type not in the table.
[[nodiscard]] Status GFt_IsCodeType(std::int32_t type, bool* out);
