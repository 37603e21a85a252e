// Method codes of method user fields: a method (1 to 8) computes a field from an argument; each has
// a name text and a description text in the language bundles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

using MethodCode = std::int32_t;

// No method has a name that equals the text (also the id of the first method's name).
inline constexpr Status STATUS_METHOD_UNKNOWN_NAME = 6940;

// 5000 for a code not in the table.
[[nodiscard]] Status GMethod_GetName(MethodCode code, LanguageNumber language, std::string* out);
// The description text formatted with the argument; 5000 for a code not in the table.
[[nodiscard]] Status GMethod_FormatDescription(MethodCode code, LanguageNumber language,
                                               std::string_view argument, std::string* out);
// The first method whose name text in the language equals name without regard to case; 6940 when
// none does.
[[nodiscard]] Status GMethod_ParseName(std::string_view name, LanguageNumber language, MethodCode* out);
// Calls visit with each code in table order until it sets *stop or fails (its failure is
// returned).
using GMethodVisitor = std::function<Status(MethodCode code, bool* stop)>;
[[nodiscard]] Status GMethod_ForEach(const GMethodVisitor& visit, bool* stop);
