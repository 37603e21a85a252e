// The table behind GMultiLangText.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "Lang/lang.h"
#include "Lngdat/lngdat.h"

// The six attributes of one language, in the order of their bits 1, 2, 4, 8, 16, 32.
using GLngdatRow = std::array<std::string, 6>;

struct GMultiLangText::Table {
  // Indexed by LanguageNumber 0 to 12; null when the language is not present.
  std::array<std::unique_ptr<GLngdatRow>, GLANG_SLOTS> rows;
  LanguageNumber fallback = 0;
};
