/*
 * Maps each method code to the text ids of its name and description and formats them in a chosen
 * language through Langm; GMethod_ParseName works the other way by comparing a name with every
 * formatted name. The table's order is the order ForEach visits and ParseName tries.
 */
#include "Method/method.h"

#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/str.h"

namespace {

struct MethodRow {
  MethodCode code;
  std::int32_t nameText;
  std::int32_t descriptionText;
};

constexpr MethodRow kMethods[] = {{1, 6940, 6946}, {2, 6941, 6947}, {3, 6942, 6948}, {4, 6943, 6949},
                                  {5, 6944, 6950}, {6, 6945, 6951}, {7, 6952, 6954}, {8, 6953, 6955}};

// Linear search that gives null for a code not in the table; both callers turn that into a traced
// STATUS_FAILURE.
const MethodRow* FindMethod(MethodCode code) {
  for (const MethodRow& row : kMethods)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

Status GMethod_GetName(MethodCode code, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const MethodRow* row = FindMethod(code);
  if (row == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GLangm_FormatTextIn(TextId(row->nameText), language, out));
  return STATUS_OK;
}

Status GMethod_FormatDescription(MethodCode code, LanguageNumber language, std::string_view argument,
                                 std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const MethodRow* row = FindMethod(code);
  if (row == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GLangm_FormatTextIn(TextId(row->descriptionText), language, out, argument));
  return STATUS_OK;
}

Status GMethod_ParseName(std::string_view name, LanguageNumber language, MethodCode* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    for (const MethodRow& row : kMethods) {
      std::string text;
      // A name that cannot be formatted in the language is skipped rather than failing the parse,
      // and a failed comparison leaves equal false.
      if (GLangm_FormatTextIn(TextId(row.nameText), language, &text) != STATUS_OK) continue;
      bool equal = false;
      (void)GStr_EqualNoCase(text, name, &equal);
      if (equal) {
        *out = row.code;
        return STATUS_OK;
      }
    }
  }
  // An exception thrown in the loop is caught here, and the parse then ends as an unknown name.
  GLOG_CATCH_ALL
  return GLOG_TRACE(STATUS_METHOD_UNKNOWN_NAME);
}

// *stop starts false; a visitor's failure is returned at once, and a set *stop ends the walk
// early.
Status GMethod_ForEach(const GMethodVisitor& visit, bool* stop) {
  if (stop == nullptr || !visit) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  for (const MethodRow& row : kMethods) {
    GLOG_CHECK(visit(row.code, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}
