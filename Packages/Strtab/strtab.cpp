/*
 * Implements GStringTable. Create allocates GLANG_SLOTS empty row pointers. Set allocates a
 * language's row of columns_ null entries on that language's first text, and Get reads null from
 * any row not yet made. Every Get and Set passes Locate first, which checks that the table exists,
 * that the column lies in 0..columns_-1, and that the language's slot lies in 1..GLANG_SLOTS-1.
 */
#include "Strtab/strtab.h"

#include <new>

#include "Log/log.h"

Status GStringTable::Create(std::int32_t columns) {
  // Destroy runs first, so a Create that fails leaves the table not made.
  Destroy();
  if (columns <= 0) return GLOG_TRACE(STATUS_STRTAB_NO_COLUMNS);
  rows_.reset(new (std::nothrow) std::unique_ptr<Row>[GLANG_SLOTS]);
  if (rows_ == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  columns_ = columns;
  return STATUS_OK;
}

Status GStringTable::Locate(LanguageNumber language, std::int32_t column) const {
  if (rows_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (column < 0 || column >= columns_) return GLOG_TRACE(STATUS_STRTAB_COLUMN_RANGE);
  unsigned slot = 0;
  GLOG_CHECK(GLang_GetSlot(language, &slot));
  if (slot < 1 || slot >= static_cast<unsigned>(GLANG_SLOTS)) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  return STATUS_OK;
}

Status GStringTable::Get(LanguageNumber language, std::int32_t column, const char** text) const {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(Locate(language, column));
  const Row* row = rows_[language].get();
  *text = row != nullptr ? (*row)[static_cast<std::size_t>(column)] : nullptr;
  return STATUS_OK;
}

Status GStringTable::Set(LanguageNumber language, std::int32_t column, const char* text) {
  GLOG_CHECK(Locate(language, column));
  std::unique_ptr<Row>& row = rows_[language];
  try {
    // For example, after Create(3), Set(2, 2, t) makes row {null, null, null} and then fills place
    // 2.
    if (row == nullptr) row = std::make_unique<Row>(static_cast<std::size_t>(columns_), nullptr);
  }
  GLOG_CATCH_ALL
  (*row)[static_cast<std::size_t>(column)] = text;
  return STATUS_OK;
}

void GStringTable::Destroy() {
  rows_.reset();
  columns_ = 0;
}
