/*
 * Holds the constant table of the twelve languages and answers lookups on it by row index, by
 * number and by three-letter code, plus a visit of every row in table order. Each lookup scans the
 * table, checks its output pointers first and writes an output only on success.
 */
#include "Lang/lang.h"

#include "Log/log.h"

namespace {

struct LanguageRow {
  LanguageNumber number;
  const char* code;
  int langId;
  std::int32_t nameText;
};

// Rows stay in number order, so index i holds number i + 1; GLang_GetIdAt and GLang_ForEach hand
// them out in this order.
constexpr LanguageRow kLanguages[GLANG_COUNT] = {
    {1, "eng", 0x0409, 6430},  {2, "fra", 0x040C, 6431},  {3, "deu", 0x0407, 6432},
    {4, "dan", 0x0406, 6433},  {5, "nld", 0x0413, 6434},  {6, "esn", 0x040A, 6435},
    {7, "fin", 0x040B, 6436},  {8, "isl", 0x040F, 6437},  {9, "ita", 0x0410, 6438},
    {10, "nor", 0x0414, 6439}, {11, "ptg", 0x0416, 6440}, {12, "sve", 0x041D, 6441},
};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Sizes must match, so "en" and "engl" never equal "eng"; only A to Z are folded, and other bytes
// must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Matched on the number field rather than used as an index, so 0, 13 or a negative number find no
// row.
const LanguageRow* FindRow(LanguageNumber language) {
  for (const LanguageRow& row : kLanguages)
    if (row.number == language) return &row;
  return nullptr;
}

const LanguageRow* FindCodeRow(std::string_view code) {
  for (const LanguageRow& row : kLanguages)
    if (EqualNoCase(row.code, code)) return &row;
  return nullptr;
}

}  // namespace

Status GLang_GetCount(int* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = GLANG_COUNT;
  return STATUS_OK;
}

Status GLang_GetIdAt(int index, LanguageNumber* out, bool* valid) {
  if (out == nullptr || valid == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A negative index fails, while 12 or more is the normal end, reported through valid with *out
  // left as it was.
  if (index < 0) return GLOG_TRACE(STATUS_FAILURE);
  *valid = index < GLANG_COUNT;
  if (*valid) *out = kLanguages[index].number;
  return STATUS_OK;
}

Status GLang_GetCode(LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const LanguageRow* row = FindRow(language);
  if (row == nullptr) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  try {
    *out = row->code;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLang_FromCode(std::string_view code, LanguageNumber* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const LanguageRow* row = FindCodeRow(code);
  if (row == nullptr) return GLOG_TRACE(STATUS_LANG_BAD_CODE);
  *out = row->number;
  return STATUS_OK;
}

Status GLang_FindCode(std::string_view code, bool* found, LanguageNumber* out) {
  if (out == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const LanguageRow* row = FindCodeRow(code);
  *found = row != nullptr;
  if (row != nullptr) *out = row->number;
  return STATUS_OK;
}

Status GLang_GetLangId(LanguageNumber language, int* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const LanguageRow* row = FindRow(language);
  if (row == nullptr) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  *out = row->langId;
  return STATUS_OK;
}

Status GLang_GetSlot(LanguageNumber language, unsigned* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<unsigned>(language);
  return STATUS_OK;
}

Status GLang_ForEach(const GLangVisitor& visit, bool* stop) {
  if (stop == nullptr || !visit) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  for (const LanguageRow& row : kLanguages) {
    Status st = STATUS_OK;
    try {
      st = visit(row.number, stop);
    }
    GLOG_CATCH_ALL
    if (st != STATUS_OK) return GLOG_TRACE(st);
    if (*stop) break;
  }
  return STATUS_OK;
}
