// Facts of an open table that the shell asks the engine and that the engine's public layer does
// not offer yet: the access mode, the format version, the file type, the path and the title.
// They read the engine's table context; they move into the engine when it publishes them.
#pragma once

#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

inline constexpr std::int32_t ORBIS_ACCESS_READ_ONLY = 2;
inline constexpr std::int32_t ORBIS_ACCESS_WRITABLE = 4;
inline constexpr std::int32_t ORBIS_FORMAT_SHORT_ID = 41;

// 2 read-only, 4 writable.
[[nodiscard]] Status GOrbis_GetAccessMode(TableHandle handle, std::int32_t* out);
// 41 for the short identification, else 0.
[[nodiscard]] Status GOrbis_GetFormatVersion(TableHandle handle, std::int32_t* out);
// 0 ordinary table, 1 structure-only file.
[[nodiscard]] Status GOrbis_GetFileType(TableHandle handle, std::int32_t* out);
[[nodiscard]] Status GOrbis_GetTablePath(TableHandle handle, std::string* out);
// The title in the table's current language (or its only title).
[[nodiscard]] Status GOrbis_GetTableTitle(TableHandle handle, std::string* out);
// The table's current language (0 without languages) and whether it has a language.
[[nodiscard]] Status GOrbis_GetCurrentLanguage(TableHandle handle, LanguageNumber* out);
[[nodiscard]] Status GOrbis_HasLanguage(TableHandle handle, LanguageNumber language, bool* out);
// Makes a language of the table its current language (5000 when the table lacks it).
[[nodiscard]] Status GOrbis_SetTableLanguage(TableHandle handle, LanguageNumber language);
