// The texts of the string file by (language, section): one row per language, allocated when the
// first text of that language is stored, and a column per section of the file. The table holds
// pointers into a text area that its owner keeps alive; it owns only its rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr Status STATUS_STRTAB_COLUMN_RANGE = 6960;
inline constexpr Status STATUS_STRTAB_NO_COLUMNS = 6961;

class GStringTable {
 public:
  GStringTable() = default;
  GStringTable(const GStringTable&) = delete;
  GStringTable& operator=(const GStringTable&) = delete;

  // Makes the row array for columns sections; 6961 for 0 columns (the table is then not made).
  [[nodiscard]] Status Create(std::int32_t columns);
  // The text of (language, column), or null when there is none. 6960 for a column outside the
  // table, 6430 for a language outside the language table, 5000 when the table was not made.
  [[nodiscard]] Status Get(LanguageNumber language, std::int32_t column, const char** text) const;
  [[nodiscard]] Status Set(LanguageNumber language, std::int32_t column, const char* text);
  // Frees every row; the table is then not made.
  void Destroy();

  bool IsCreated() const { return rows_ != nullptr; }
  std::int32_t columns() const { return columns_; }

 private:
  Status Locate(LanguageNumber language, std::int32_t column) const;

  using Row = std::vector<const char*>;
  std::unique_ptr<std::unique_ptr<Row>[]> rows_;  // GLANG_SLOTS places, place 0 unused
  std::int32_t columns_ = 0;
};
