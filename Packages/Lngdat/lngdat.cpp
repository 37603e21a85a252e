/*
 * Keeps per-language texts in a table allocated by the constructor: a slot per language number
 * from 0 to GLANG_SLOTS − 1, each slot either empty or a row of texts indexed by the position of a
 * single-bit attribute. A once-per-process check that every language 1 to GLANG_COUNT has a code
 * decides whether objects get a table at all; without one, every method answers STATUS_FAILURE.
 * AddLanguage sets the fallback language when the new row is the only one, and RemoveLanguage
 * leaves it as it is. Reads go through GetText; GetTextWithFallback adds one retry in the fallback
 * language, and GetPreferredText first chooses a language with GetPreferredLanguage.
 */
#include "Lngdat/lngdat.h"

#include <new>

#include "Lngdat/private.h"
#include "Log/log.h"

namespace {

// Computed once, at the first object: every language of the table must have a code. When one
// has not, no object gets a table.
Status PackageStatus() {
  // A function-local static is initialised only once, so the codes are checked at the first object
  // and a failure is repeated for every later one.
  static const Status status = [] {
    for (LanguageNumber language = 1; language <= GLANG_COUNT; ++language) {
      std::string code;
      const Status st = GLang_GetCode(language, &code);
      if (st != STATUS_OK) return GLOG_TRACE(st);
    }
    return STATUS_OK;
  }();
  return status;
}

Status CheckLanguage(LanguageNumber language) {
  // Language 0 passes and may have a row, though ForEachLanguage looks only at 1 to GLANG_COUNT.
  if (language < 0 || language >= GLANG_SLOTS) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  return STATUS_OK;
}

// The place of the bit's attribute in a row.
Status BitIndex(std::uint32_t bit, std::size_t* index) {
  // Only 1, 2, 4, 8, 16 and 32 map to indexes 0 to 5; for example 16 is 1 << 4 and gives index 4,
  // while 3 or 64 fall through to STATUS_FAILURE.
  if (bit == 0 || bit == 255) return GLOG_TRACE(STATUS_LNGDAT_BAD_BIT);
  for (std::size_t i = 0; i < 6; ++i) {
    if (bit == (1u << i)) {
      *index = i;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

}  // namespace

// On a failed package check or a failed nothrow allocation, the failure is recorded and table_
// stays null, so construction never throws.
GMultiLangText::GMultiLangText() {
  const Status st = PackageStatus();
  if (st != STATUS_OK) {
    GLOG_TRACE(st);
    return;
  }
  table_ = new (std::nothrow) Table;
  if (table_ == nullptr) GLOG_TRACE(STATUS_NO_MEMORY);
}

GMultiLangText::~GMultiLangText() {
  if (table_ == nullptr) {
    GLOG_TRACE(STATUS_FAILURE);
    return;
  }
  delete table_;
}

Status GMultiLangText::AddLanguage(LanguageNumber language) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(CheckLanguage(language));
  // A second add keeps the existing row and its texts.
  if (table_->rows[language] != nullptr) return STATUS_OK;
  try {
    table_->rows[language] = std::make_unique<GLngdatRow>();
  }
  GLOG_CATCH_ALL
  std::int32_t count = 0;
  // The count includes the new row, so 1 means the object was empty before and this language
  // becomes the fallback.
  GLOG_CHECK(GetLanguageCount(&count));
  if (count == 1) table_->fallback = language;
  return STATUS_OK;
}

Status GMultiLangText::RemoveLanguage(LanguageNumber language) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(CheckLanguage(language));
  table_->rows[language].reset();
  return STATUS_OK;
}

Status GMultiLangText::RemoveAllLanguages() {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (auto& row : table_->rows) row.reset();
  return STATUS_OK;
}

Status GMultiLangText::ForEachLanguage(Callback<LanguageNumber>* visitor, bool* stop) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  bool visited = false;
  for (LanguageNumber language = 1; language <= GLANG_COUNT && !*stop; ++language) {
    if (table_->rows[language] == nullptr) continue;
    visited = true;
    LanguageNumber argument = language;
    GLOG_CHECK(visitor->Visit(&argument, stop));
  }
  // When no language 1 to GLANG_COUNT has a row, the visitor is called once with 0.
  if (!visited) {
    LanguageNumber none = 0;
    GLOG_CHECK(visitor->Visit(&none, stop));
  }
  return STATUS_OK;
}

Status GMultiLangText::GetText(LanguageNumber language, std::uint32_t bit, std::string* out) const {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckLanguage(language));
  std::size_t index = 0;
  GLOG_CHECK(BitIndex(bit, &index));
  if (table_->rows[language] == nullptr) return GLOG_TRACE(STATUS_LNGDAT_NO_LANGUAGE);
  try {
    *out = (*table_->rows[language])[index];
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// GetText failing returns its status; table_ is known to exist afterwards. For example, an empty
// title in language 3 with fallback 1 holding "Title" gives "Title"; with the fallback's row
// removed, the empty text stays.
Status GMultiLangText::GetTextWithFallback(LanguageNumber language, std::uint32_t bit, std::string* out) const {
  GLOG_CHECK(GetText(language, bit, out));
  if (!out->empty()) return STATUS_OK;
  const LanguageNumber fallback = table_->fallback;
  if (table_->rows[fallback] == nullptr) return STATUS_OK;
  return GetText(fallback, bit, out);
}

Status GMultiLangText::GetLanguageCount(std::int32_t* out) const {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Every slot counts, language 0 included.
  std::int32_t count = 0;
  for (const auto& row : table_->rows)
    if (row != nullptr) ++count;
  *out = count;
  return STATUS_OK;
}

Status GMultiLangText::GetPreferredText(const Collection<LanguageNumber>* preferences, std::uint32_t bit,
                                        std::string* out) const {
  LanguageNumber language = 0;
  GLOG_CHECK(GetPreferredLanguage(preferences, &language));
  // GetText has no fallback, so an empty text in the chosen language stays empty.
  GLOG_CHECK(GetText(language, bit, out));
  return STATUS_OK;
}

Status GMultiLangText::GetPreferredLanguage(const Collection<LanguageNumber>* preferences,
                                            LanguageNumber* out) const {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (preferences == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t count = 0;
  GLOG_CHECK(GetLanguageCount(&count));
  if (count == 0) return GLOG_TRACE(STATUS_LNGDAT_NO_LANGUAGE);
  // The list is read in order and the first entry with a row wins: with rows 2 and 7 and fallback
  // 7, the list {5, 2} gives 2 and {5} gives 7.
  for (std::uint32_t i = 0; i < preferences->GetCount(); ++i) {
    LanguageNumber language = 0;
    GLOG_CHECK(preferences->Get(i, &language));
    // A list entry outside the table is simply not a language the object has.
    if (language >= 0 && language < GLANG_SLOTS && table_->rows[language] != nullptr) {
      *out = language;
      return STATUS_OK;
    }
  }
  *out = table_->fallback;
  return STATUS_OK;
}

Status GMultiLangText::HasLanguage(LanguageNumber language, bool* out) const {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckLanguage(language));
  *out = table_->rows[language] != nullptr;
  return STATUS_OK;
}

Status GMultiLangText::SetText(LanguageNumber language, std::uint32_t bit, const std::string& text) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(CheckLanguage(language));
  std::size_t index = 0;
  GLOG_CHECK(BitIndex(bit, &index));
  if (table_->rows[language] == nullptr) return GLOG_TRACE(STATUS_LNGDAT_NO_LANGUAGE);
  try {
    (*table_->rows[language])[index] = text;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GMultiLangText::SetTextWhereEmpty(std::uint32_t bit, const std::string& text) {
  if (table_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::size_t index = 0;
  GLOG_CHECK(BitIndex(bit, &index));
  // All rows are checked before any is written, so either every present language gets the text or
  // none changes: rows 1 and 2 both empty for bit 4 both get it; if row 2 already has keywords,
  // neither changes.
  for (const auto& row : table_->rows)
    if (row != nullptr && !(*row)[index].empty()) return STATUS_OK;
  try {
    for (auto& row : table_->rows)
      if (row != nullptr) (*row)[index] = text;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
