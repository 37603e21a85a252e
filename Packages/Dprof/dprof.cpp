/*
 * Keeps a dimension profile: a name, a dimension name, one description per row of the language
 * table, and an ordered list of codes with no repeats. The data lives in a Body allocated by the
 * constructor, and every method first checks for that body through DPROF_NEED_BODY. Codes are kept
 * twice, in a vector for order and in a set for the repeat checks. Each adding method keeps the
 * two equal when an allocation throws. Languages map to description rows through
 * GDprof_GetLanguageRow.
 */
#include "Dprof/dprof.h"

#include <new>
#include <unordered_set>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Util/strlist.h"

struct GDimProfile::Body {
  std::string name;
  std::vector<std::string> descriptions;  // one per row of the language table
  std::string dimensionName;
  std::vector<std::string> codes;                 // in the order they were added
  // Holds exactly the codes in codes; AddCode, AddCodes and Clear update both together.
  std::unordered_set<std::string> codeIndex;      // the same codes, for the repeat checks
};

#define DPROF_NEED_BODY() \
  if (!b_) return GLOG_TRACE(STATUS_FAILURE)

Status GDprof_GetLanguageRow(LanguageNumber language, int* row) {
  if (row == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  int count = 0;
  GLOG_CHECK(GLang_GetCount(&count));
  // Language 0 stands for the first row whenever the table has any row.
  if (language == 0 && count > 0) {
    *row = 0;
    return STATUS_OK;
  }
  // Otherwise the row is the position of the first valid entry with that id; for example, ids 1
  // and 3 put language 3 on row 1. With no match, or an empty table, the result is
  // STATUS_LANG_BAD_NUMBER.
  for (int i = 0; i < count; ++i) {
    LanguageNumber at = 0;
    bool valid = false;
    GLOG_CHECK(GLang_GetIdAt(i, &at, &valid));
    if (valid && at == language) {
      *row = i;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
}

GDimProfile::GDimProfile() {
  int count = 0;
  Status st = GLang_GetCount(&count);
  if (st == STATUS_OK) {
    b_.reset(new (std::nothrow) Body);
    if (!b_) st = STATUS_NO_MEMORY;
  }
  if (st == STATUS_OK) {
    try {
      // Rows are sized once, from the language count at construction; a language whose row lies
      // beyond them is refused by GetDescription and SetDescription.
      b_->descriptions.resize(static_cast<std::size_t>(count));
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
  }
  if (st != STATUS_OK) {
    b_.reset();
    // Construction fails by throwing the traced status, with the body dropped first.
    throw ThrownStatus{static_cast<std::uint32_t>(GLOG_TRACE(st))};
  }
}

GDimProfile::~GDimProfile() = default;

Status GDimProfile::Clear() {
  DPROF_NEED_BODY();
  b_->name.clear();
  b_->dimensionName.clear();
  for (std::string& d : b_->descriptions) d.clear();
  b_->codes.clear();
  b_->codeIndex.clear();
  return STATUS_OK;
}

Status GDimProfile::GetName(std::string* out) const {
  DPROF_NEED_BODY();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = b_->name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::SetName(std::string_view name) {
  DPROF_NEED_BODY();
  // Names longer than GDPROF_MAX_NAME are refused; the dimension name has no such limit.
  if (name.size() > GDPROF_MAX_NAME) return GLOG_TRACE(STATUS_DPROF_TOO_LONG);
  try {
    b_->name.assign(name);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::GetDimensionName(std::string* out) const {
  DPROF_NEED_BODY();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = b_->dimensionName;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::SetDimensionName(std::string_view name) {
  DPROF_NEED_BODY();
  try {
    b_->dimensionName.assign(name);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::GetDescription(std::string* out, LanguageNumber language) const {
  DPROF_NEED_BODY();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  int row = 0;
  GLOG_CHECK(GDprof_GetLanguageRow(language, &row));
  if (static_cast<std::size_t>(row) >= b_->descriptions.size()) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  try {
    *out = b_->descriptions[static_cast<std::size_t>(row)];
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::SetDescription(std::string_view text, LanguageNumber language) {
  DPROF_NEED_BODY();
  if (text.size() > GDPROF_MAX_DESCRIPTION) return GLOG_TRACE(STATUS_DPROF_TOO_LONG);
  int row = 0;
  GLOG_CHECK(GDprof_GetLanguageRow(language, &row));
  if (static_cast<std::size_t>(row) >= b_->descriptions.size()) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  try {
    b_->descriptions[static_cast<std::size_t>(row)].assign(text);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::AddCode(std::string_view code) {
  DPROF_NEED_BODY();
  try {
    std::string text(code);
    // A repeated code is refused and nothing changes.
    if (b_->codeIndex.contains(text)) return GLOG_TRACE(STATUS_DPROF_CODE_EXISTS);
    b_->codes.push_back(text);
    try {
      b_->codeIndex.insert(std::move(text));
    } catch (...) {
      // The insert threw, so the code just pushed is taken off again and the vector and set stay
      // equal.
      b_->codes.pop_back();
      throw;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::AddCodes(const std::vector<std::string>& codes) {
  DPROF_NEED_BODY();
  try {
    // The vector's old size marks where the appended codes start, so only those go into the index.
    const std::size_t before = b_->codes.size();
    const Status st = GUtil_AppendUnique(&b_->codes, &codes);
    // A repeat among the given codes sets the error text for a bad file and is reported as a plain
    // failure.
    if (st == STATUS_UTIL_REPEATED) {
      GLOG_TRACE(st);
      (void)GLangm_SetErrorText(TextId{STATUS_DPROF_BAD_FILE}, STATUS_FAILURE);
      return GLOG_TRACE(STATUS_FAILURE);
    }
    GLOG_CHECK(st);
    try {
      b_->codeIndex.insert(b_->codes.begin() + static_cast<std::ptrdiff_t>(before), b_->codes.end());
    } catch (...) {
      // The appended tail is erased from the index and cut from the vector, restoring the state
      // before the call.
      for (std::size_t i = before; i < b_->codes.size(); ++i) b_->codeIndex.erase(b_->codes[i]);
      b_->codes.resize(before);
      throw;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::HasCode(std::string_view code, bool* out) const {
  DPROF_NEED_BODY();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = b_->codeIndex.contains(std::string(code));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfile::GetCodeCount(std::int32_t* out) const {
  DPROF_NEED_BODY();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<std::int32_t>(b_->codes.size());
  return STATUS_OK;
}

Status GDimProfile::ForEachCode(GDimProfileCodeCallback callback, void* context, bool* stop) const {
  DPROF_NEED_BODY();
  if (callback == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  // Codes come in the order they were added; the callback ends the walk by setting *stop, and a
  // callback failure is returned at once.
  for (const std::string& code : b_->codes) {
    GLOG_CHECK(callback(code, context, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

Status GDimProfile::ForEachCodeDate(Periodicity periodicity, GDimProfileDateCallback callback, void* context,
                                    bool* stop) const {
  DPROF_NEED_BODY();
  if (callback == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  for (const std::string& code : b_->codes) {
    JulianDay day = 0;
    // Each code is parsed as a date of the given periodicity in the default format with English
    // names; the first code that does not parse ends the walk with that status.
    GLOG_CHECK(GJdate_ParseDate(periodicity, code, GJDATE_DEFAULT_FORMAT, GLANG_ENGLISH, &day));
    GLOG_CHECK(callback(day, context, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

Status GDprof_GetMaxNameLength(std::int32_t* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<std::int32_t>(GDPROF_MAX_NAME);
  return STATUS_OK;
}

Status GDprof_GetMaxDescriptionLength(std::int32_t* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<std::int32_t>(GDPROF_MAX_DESCRIPTION);
  return STATUS_OK;
}
