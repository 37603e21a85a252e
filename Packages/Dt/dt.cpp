/*
 * Converts source data types to and from names through one table whose rows hold the type bit, its
 * English name, a numeric flag and a text id. English is answered straight from the table; any
 * other language formats the row's text id through GLangm_FormatTextIn, so those names follow the
 * language bundles.
 */
#include "Dt/dt.h"

#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/str.h"

namespace {

struct TypeRow {
  SourceDataType type;
  const char* name;
  bool numeric;
  std::int32_t textId;
};

constexpr TypeRow kTypes[] = {
    {GDT_CHARACTER, "Character", false, 8260}, {GDT_NUMERIC, "Numeric", true, 8261},
    {GDT_DATE, "Date", false, 8262},           {GDT_SHORT, "Short", true, 8263},
    {GDT_LONG, "Long", true, 8264},            {GDT_DOUBLE, "Double", true, 8265},
    {GDT_COUNTS, "Counts", true, 8266},        {GDT_BOOLEAN, "Boolean", true, 8267},
    {GDT_RAW, "Raw", true, 8268},              {GDT_CODED, "Coded", false, 8269},
    {GDT_ZONED, "Zoned", true, 8270},
};

// A linear scan for an exact match, so a value with several bits set, or none, finds no row.
const TypeRow* FindType(SourceDataType type) {
  for (const TypeRow& row : kTypes)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

Status GDt_GetTypeName(SourceDataType type, std::string* out, LanguageNumber language) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const TypeRow* row = FindType(type);
  if (row == nullptr) return GLOG_TRACE(STATUS_DT_UNKNOWN_TYPE);
  // Exceptions thrown in the block are handled by GLOG_CATCH_ALL rather than leaving the function.
  try {
    if (language == GLANG_ENGLISH) {
      *out = row->name;
      return STATUS_OK;
    }
    GLOG_CHECK(GLangm_FormatTextIn(TextId(row->textId), language, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDt_ParseTypeName(std::string_view name, SourceDataType* out, LanguageNumber language) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    for (const TypeRow& row : kTypes) {
      if (language == GLANG_ENGLISH) {
        bool equal = false;
        (void)GStr_EqualNoCase(name, row.name, &equal);
        if (equal) {
          *out = row.type;
          return STATUS_OK;
        }
        continue;
      }
      std::string text;
      // A row whose text cannot be formatted is skipped rather than failing the parse; the match
      // is case-sensitive.
      if (GLangm_FormatTextIn(TextId(row.textId), language, &text) == STATUS_OK && text == name) {
        *out = row.type;
        return STATUS_OK;
      }
    }
  }
  GLOG_CATCH_ALL
  return GLOG_TRACE(STATUS_DT_UNKNOWN_TYPE);
}

Status GDt_IsNumericType(SourceDataType type, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const TypeRow* row = FindType(type);
  if (row == nullptr) return GLOG_TRACE(STATUS_DT_UNKNOWN_TYPE);
  *out = row->numeric;
  return STATUS_OK;
}
