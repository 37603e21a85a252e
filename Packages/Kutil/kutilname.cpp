/*
 * Makes the names the builder proposes for new fields, without changing the definition.
 * GKutil_FitFieldName cuts a text to a room, and both proposers rely on it. The method proposer
 * reuses an existing user field made with the same method and argument. Otherwise it picks a
 * description or name text and frees it by changing one letter. The new-field proposer numbers a
 * stem and checks it against source fields only.
 */
#include "Kutil/kutilname.h"

#include "Blddef/blddef.h"
#include "Langm/fmt.h"
#include "Log/log.h"
#include "Str/str.h"

namespace {

bool IsTrailing(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == ':' || c == '-' || c == '/';
}

}  // namespace

std::string GKutil_FitFieldName(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  if (room == 0) return std::string();
  // For room 9, "Sum(INCOME, yearly)" keeps "Sum(INCOM" with one bracket open, so the result is
  // "Sum(INCO)".
  std::string_view kept = text.substr(0, room);
  // A bracket the cut leaves open is closed in the last place, as a bracketed description
  // ("Sum(INCOME)") is cut.
  std::size_t open = 0;
  for (const char c : kept) {
    if (c == '(') ++open;
    else if (c == ')' && open > 0) --open;
  }
  if (open > 0) return std::string(kept.substr(0, room - 1)) + ")";
  // A cut inside a word goes back to the word's start when most of the room stays used.
  if (text[room] != ' ') {
    // For room 10, "Minimum INCOME" keeps "Minimum IN"; the last blank is at 7, and 7*3=21 is at
    // least 20, so "Minimum" is kept.
    const std::size_t blank = kept.rfind(' ');
    if (blank != std::string_view::npos && blank * 3 >= room * 2) kept = kept.substr(0, blank);
  }
  while (!kept.empty() && IsTrailing(kept.back())) kept.remove_suffix(1);
  // A cut left with nothing but separators falls back to the plain first room characters.
  return std::string(kept.empty() ? text.substr(0, room) : kept);
}

Status GKutil_ProposeMethodFieldName(const GBuildDefinition& definition, MethodCode code, LanguageNumber language,
                                     const std::string& argument, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string existing;
  bool found = false;
  // An existing user field with this method on the argument is returned as is.
  GLOG_CHECK(definition.FindUserFieldByMethod(argument, code, &existing, &found));
  if (found) {
    *out = existing;
    return STATUS_OK;
  }
  std::string proposal;
  try {
    std::string description, name;
    GLOG_CHECK(GMethod_FormatDescription(code, language, argument, &description));
    GLOG_CHECK(GMethod_GetName(code, language, &name));
    const std::string named = name + " " + argument;
    if (description.size() <= GKUTIL_METHOD_NAME_ROOM)
      proposal = description;
    else if (named.size() <= GKUTIL_METHOD_NAME_ROOM)
      proposal = named;
    else
      proposal = GKutil_FitFieldName(named, GKUTIL_METHOD_NAME_ROOM);
  }
  GLOG_CATCH_ALL
  for (int attempt = 0; attempt <= 26; ++attempt) {
    // Each attempt overwrites the same next-to-last character, so "Sum of INCOME" becomes "Sum of
    // INCOAE", then "Sum of INCOBE". Only FindField's found flag decides, so a clash with any
    // entry kind counts.
    if (attempt > 0) {
      if (proposal.size() < 2) return GLOG_TRACE(STATUS_FAILURE);
      proposal[proposal.size() - 2] = static_cast<char>('A' + attempt - 1);
    }
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool taken = false;
    GLOG_CHECK(definition.FindField(proposal, &index, &kind, &taken));
    if (!taken) {
      *out = proposal;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

Status GKutil_ProposeNewFieldName(const GBuildDefinition& definition, const std::string& nameText,
                                  const std::string& storedName, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The name text is used only whole; when it does not fit, the stored name is fitted instead.
    const std::string stem = !nameText.empty() && nameText.size() <= GKUTIL_NAME_STEM_ROOM
                                 ? nameText
                                 : GKutil_FitFieldName(storedName, GKUTIL_NAME_STEM_ROOM);
    for (unsigned n = 1; n <= 99; ++n) {
      std::string candidate;
      GLOG_CHECK(GFmt_Format(&candidate, "%s_%u", stem, n));
      bool taken = false;
      // Only source fields are compared, so a user field with the same name does not block a
      // candidate.
      for (std::int32_t i = 0; i < definition.GetSourceFieldCount() && !taken; ++i) {
        SourceFieldEntry* f = nullptr;
        GLOG_CHECK(definition.GetSourceField(i, &f));
        GLOG_CHECK(GStr_EqualNoCase(f->name, candidate, &taken));
      }
      if (!taken) {
        *out = std::move(candidate);
        return STATUS_OK;
      }
    }
    // With all 99 numbers taken, the status is still OK, so callers must check for an empty name.
    out->clear();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
