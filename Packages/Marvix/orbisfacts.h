// Facts of an open table that the shell asks the engine and that the engine's public layer does
// not offer yet: the file type, the path, and switching the current language. They read the
// engine's table context; they move into the engine when it publishes them.
#pragma once

#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"

inline constexpr std::int32_t ORBIS_FORMAT_SHORT_ID = 41;

// 0 ordinary table, 1 structure-only file.
[[nodiscard]] Status GOrbis_GetFileType(TableHandle handle, std::int32_t* out);
[[nodiscard]] Status GOrbis_GetTablePath(TableHandle handle, std::string* out);
// Makes a language of the table its current language (5000 when the table lacks it).
[[nodiscard]] Status GOrbis_SetTableLanguage(TableHandle handle, LanguageNumber language);
