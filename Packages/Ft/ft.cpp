/*
 * Answers type and name questions from two constant tables. kNames gives each field type code one
 * row per language, and kCodeTypes marks which codes are code types. Every lookup is a linear scan
 * in table order that stops at the first matching row.
 */
#include "Ft/ft.h"

#include "Log/log.h"

namespace {

struct TypeName {
  std::int32_t type;
  LanguageNumber language;
  const char* name;
};

// The codes are single bits, with 0x10 absent. The French Boolean name is split into two literals
// because a hex escape takes in every following hex digit; written together, the next 'e' would
// become part of the escape.
constexpr TypeName kNames[] = {
    {0x01, GLANG_ENGLISH, "Label"},          {0x01, GLANG_FRENCH, "\xC9tiquette"},
    {0x02, GLANG_ENGLISH, "Integer"},        {0x02, GLANG_FRENCH, "Entier"},
    {0x04, GLANG_ENGLISH, "Long Integer"},   {0x04, GLANG_FRENCH, "Entier Long"},
    {0x08, GLANG_ENGLISH, "Floating Point"}, {0x08, GLANG_FRENCH, "Virgule Flottante"},
    {0x20, GLANG_ENGLISH, "Boolean"},        {0x20, GLANG_FRENCH, "Bool\xE9" "en"},
    {0x40, GLANG_ENGLISH, "Code"},           {0x40, GLANG_FRENCH, "Code"},
    {0x80, GLANG_ENGLISH, "Timeseries"},     {0x80, GLANG_FRENCH, "S\xE9rie Chronologique"},
};

struct CodeType {
  std::int32_t type;
  bool code;
};
// Must list the same codes as kNames: GFt_IsCodeType answers 6420 for any code missing here, even
// when the code has a name.
constexpr CodeType kCodeTypes[] = {{0x01, false}, {0x02, false}, {0x04, false}, {0x08, false},
                                   {0x20, false}, {0x40, true},  {0x80, true}};

}  // namespace

Status GFt_GetTypeName(std::int32_t type, std::string* out, LanguageNumber language) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (const TypeName& row : kNames) {
    if (row.type == type && row.language == language) {
      try {
        *out = row.name;
      }
      GLOG_CATCH_ALL
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FT_UNKNOWN_TYPE);
}

Status GFt_GetTypeFromName(std::string_view name, std::int32_t* out, LanguageNumber language) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (const TypeName& row : kNames) {
    // The match is byte for byte, so another letter case or a French name in another encoding
    // finds nothing.
    if (row.language == language && name == row.name) {
      *out = row.type;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FT_UNKNOWN_NAME);
}

Status GFt_ForEachType(const GFtVisitor& visit, bool* stop) {
  if (stop == nullptr || !visit) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  for (const TypeName& row : kNames) {
    // Skipping the French rows visits each code once, in the order 0x01, 0x02, 0x04, 0x08, 0x20,
    // 0x40, 0x80.
    if (row.language != GLANG_ENGLISH) continue;
    GLOG_CHECK(visit(row.type, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

Status GFt_IsCodeType(std::int32_t type, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (const CodeType& row : kCodeTypes) {
    if (row.type == type) {
      *out = row.code;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FT_UNKNOWN_TYPE);
}
