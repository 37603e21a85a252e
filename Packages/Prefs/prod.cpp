/*
 * Keeps the name of one settings section in a string held by pointer, and shares that name
 * program-wide through one function-local static instance. Start-up code calls SetSection and then
 * MakeCurrent to copy its name into that instance. Other users call LoadCurrent to copy it back
 * before reading keys of that section, such as CellInfo and CellInfoUserData. Each method apart
 * from construction and destruction first checks that the string exists, and answers
 * STATUS_FAILURE when it does not.
 */
#include "Prefs/prod.h"

#include <new>

#include "Log/log.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Prefs/prod_p.h"

GProductSettings& GProd_ProgramSettings() {
  // Built on the first call and kept until exit, so every caller of MakeCurrent and LoadCurrent
  // meets the same name.
  static GProductSettings settings;
  return settings;
}

GProductSettings::GProductSettings() {
  try {
    // With nothrow a failed allocation gives null; section_ then stays null and every later call
    // reports STATUS_FAILURE instead of touching it.
    section_ = new (std::nothrow) std::string;
  } catch (...) {
    section_ = nullptr;
  }
  if (section_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

GProductSettings::~GProductSettings() { delete section_; }

Status GProductSettings::SetSection(std::string_view name) {
  if (section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    section_->assign(name);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GProductSettings::GetSection(std::string* out) const {
  if (section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = *section_;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GProductSettings::CopyFrom(const GProductSettings& other) {
  if (section_ == nullptr || other.section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(SetSection(*other.section_));
  return STATUS_OK;
}

Status GProductSettings::MakeCurrent() const {
  if (section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GProductSettings& program = GProd_ProgramSettings();
  // Called on the program instance itself there is nothing to copy, so it answers at once.
  if (&program == this) return STATUS_OK;
  GLOG_CHECK(program.CopyFrom(*this));
  return STATUS_OK;
}

Status GProductSettings::LoadCurrent() {
  if (section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GProductSettings& program = GProd_ProgramSettings();
  if (&program == this) return STATUS_OK;
  GLOG_CHECK(CopyFrom(program));
  return STATUS_OK;
}

Status GProductSettings::GetCellInfo(std::string* out, bool* found) const {
  if (section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string value = GPosix_GetPrivateProfileString(section_->c_str(), "CellInfo", "",
                                                       GPREFS_VALUE_SIZE, GPREFS_FILE);
    *found = !value.empty();
    // An empty value counts as missing: found is false and *out keeps what the caller had.
    if (*found) *out = std::move(value);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GProductSettings::GetCellInfoUserData(std::string* out) const {
  if (section_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = GPosix_GetPrivateProfileString(section_->c_str(), "CellInfoUserData", "",
                                          GPREFS_VALUE_SIZE, GPREFS_FILE);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
