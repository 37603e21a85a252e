/*
 * Reads language names from the text bundles: GLang_GetName fetches one name, and GLang_FromName
 * tries every row in table order until a name matches exactly.
 */
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Log/log.h"

namespace {

// Language 3 gives text 6432; the number is not checked here.
TextId NameText(LanguageNumber language) { return TextId(GLANG_NAME_TEXT_BASE + language - 1); }

}  // namespace

Status GLang_GetName(LanguageNumber language, LanguageNumber displayLanguage, std::string* out,
                     unsigned maxLength) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  int langId = 0;
  // Used only to reject a number outside the table before any text is read.
  GLOG_CHECK(GLang_GetLangId(language, &langId));  // 6430 for a number outside the table
  std::string name;
  GLOG_CHECK(GLangm_FormatTextIn(NameText(language), displayLanguage, &name));
  if (name.size() > maxLength) return GLOG_TRACE(STATUS_LANG_NAME_TOO_LONG);
  *out = std::move(name);
  return STATUS_OK;
}

Status GLang_FromName(const char* name, LanguageNumber displayLanguage, LanguageNumber* out) {
  if (name == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Status last = STATUS_OK;
  for (int index = 0; index < GLANG_COUNT; ++index) {
    LanguageNumber language = 0;
    bool valid = false;
    GLOG_CHECK(GLang_GetIdAt(index, &language, &valid));
    std::string candidate;
    // last holds only the most recent lookup, so an earlier row's failure is forgotten once a
    // later row reads; a miss therefore returns the final row's failure or, when that row read,
    // STATUS_LANG_NO_SUCH_NAME.
    last = GLangm_FormatTextIn(NameText(language), displayLanguage, &candidate);
    if (last != STATUS_OK) {
      (void)GLOG_TRACE(last);  // a name that cannot be read is passed over
      continue;
    }
    if (candidate == name) {
      *out = language;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(last != STATUS_OK ? last : STATUS_LANG_NO_SUCH_NAME);
}
