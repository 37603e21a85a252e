// Source data types: how the bytes of one field of a data record are read.
//
// A type is one bit (SourceDataType). The table gives each its English name, which the definition
// files store, whether it is numeric (the weight field, the builder bar and the builder ask), and
// the id of its name text in the language bundles, which the dialogs show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

using SourceDataType = std::int32_t;

inline constexpr SourceDataType GDT_CHARACTER = 1;
inline constexpr SourceDataType GDT_NUMERIC = 2;
inline constexpr SourceDataType GDT_DATE = 4;
inline constexpr SourceDataType GDT_SHORT = 8;
inline constexpr SourceDataType GDT_LONG = 16;
inline constexpr SourceDataType GDT_DOUBLE = 32;
inline constexpr SourceDataType GDT_COUNTS = 64;
inline constexpr SourceDataType GDT_BOOLEAN = 128;
inline constexpr SourceDataType GDT_RAW = 256;
inline constexpr SourceDataType GDT_CODED = 512;
inline constexpr SourceDataType GDT_ZONED = 1024;

// A type or name the table lacks. It is also the id of the text "Character", so the message shown
// for it is that text.
inline constexpr Status STATUS_DT_UNKNOWN_TYPE = 8260;

// Language 1: the English name of the table; any other language: the name text (8260 + row) in
// that language. 8260 for a type not in the table.
[[nodiscard]] Status GDt_GetTypeName(SourceDataType type, std::string* out, LanguageNumber language);
// Language 1: the first type whose English name equals name without regard to case; other
// languages: whose name text in that language equals name exactly. 8260 when none.
[[nodiscard]] Status GDt_ParseTypeName(std::string_view name, SourceDataType* out, LanguageNumber language);
// 8260 for a type not in the table.
[[nodiscard]] Status GDt_IsNumericType(SourceDataType type, bool* out);
