// A text for output written in a language of a table (names, notes, labels the program makes).
#pragma once

#include <string>

#include "Langm/langm.h"
#include "Log/log.h"

// The text formatted in the language, or in English when that language has no text of the id:
// the program ships English texts only where the language bundles give no others.
template <class... A>
[[nodiscard]] Status GLangm_FormatTextOrEnglish(TextId id, LanguageNumber language, std::string* out,
                                                const A&... args) {
  if (GLangm_FormatTextIn(id, language, out, args...) == STATUS_OK) return STATUS_OK;
  GLOG_CHECK(GLangm_FormatTextIn(id, 0, out, args...));
  return STATUS_OK;
}
