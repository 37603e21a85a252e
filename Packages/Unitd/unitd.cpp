/*
 * Backs the unit dialog without a window. Init fills parallel lists of method codes and their
 * names, Select moves the selection and proposes a new name, and Accept hands back the typed name
 * with the selected code. Every proposal comes from GUnitd_MakeDefaultName.
 */
#include "Unitd/unitd.h"

#include "Blddef/blddef.h"
#include "Kutil/kutilname.h"
#include "Log/log.h"

Status GUnitd_MakeDefaultName(const GBuildDefinition& definition, MethodCode code, LanguageNumber language,
                              const std::string& argument, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A whole name that fits, never a description cut with a stray bracket.
  return GKutil_ProposeMethodFieldName(definition, code, language, argument, out);
}

Status GUnitChoice::Init(const GBuildDefinition* definition, const std::string& argument, bool editing,
                         MethodCode code, const std::string& name, LanguageNumber language) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  definition_ = definition;
  argument_ = argument;
  language_ = language;
  codes_.clear();
  names_.clear();
  selection_ = -1;
  bool stop = false;
  // A method is left out when a series already uses it on the argument; when editing, the field's
  // own code is never checked, so it stays listed.
  GLOG_CHECK(GMethod_ForEach(
      [&](MethodCode c, bool*) -> Status {
        bool used = false;
        if (!(editing && c == code)) GLOG_CHECK(definition->IsSeriesMethodValue(argument, c, &used));
        if (used) return STATUS_OK;
        std::string text;
        GLOG_CHECK(GMethod_GetName(c, language, &text));
        codes_.push_back(c);
        names_.push_back(text);
        return STATUS_OK;
      },
      &stop));
  // The selection lands on the row holding code; if code was filtered out or is not a method at
  // all, Init fails.
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] == code) selection_ = static_cast<int>(i);
  }
  if (selection_ < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (name.empty()) {
    GLOG_CHECK(GUnitd_MakeDefaultName(*definition, code, language, argument, &proposal_));
  } else {
    proposal_ = name;
  }
  return STATUS_OK;
}

Status GUnitChoice::Select(int row) {
  // A row outside codes_ fails and leaves both the selection and the proposal unchanged.
  if (row < 0 || static_cast<std::size_t>(row) >= codes_.size()) return GLOG_TRACE(STATUS_FAILURE);
  selection_ = row;
  GLOG_CHECK(GUnitd_MakeDefaultName(*definition_, codes_[static_cast<std::size_t>(row)], language_, argument_,
                                    &proposal_));
  return STATUS_OK;
}

Status GUnitChoice::Accept(const std::string& typed, std::string* name, MethodCode* code) const {
  if (name == nullptr || code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // An Init that found no matching code leaves selection_ at -1, and Accept then fails; otherwise
  // the typed text is taken exactly as typed.
  if (selection_ < 0) return GLOG_TRACE(STATUS_FAILURE);
  *name = typed;
  *code = codes_[static_cast<std::size_t>(selection_)];
  return STATUS_OK;
}
