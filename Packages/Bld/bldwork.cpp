// Work-file names beside an extract definition.
#include <string>

#include "Bld/bld.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Str/str.h"

namespace {

constexpr FileKind kDimensionFile = 2;
constexpr std::size_t kPathRoom = 260;

// Joins folder and name, makes the result unique and reports whether it can be written; the name
// is returned even when it cannot be written.
Status Candidate(const std::string& folder, const std::string& name, std::string* out, bool* writable) {
  // A base path without folder puts the file in the current folder.
  std::string joined = name;
  if (!folder.empty()) GLOG_CHECK(GFnutil_JoinPath(folder, name, &joined));
  GLOG_CHECK(GFnutil_MakeUniqueFileName(joined, out));
  GLOG_CHECK(GNfile_CanWrite(*out, writable));
  return STATUS_OK;
}

}  // namespace

Status GBld_MakeWorkFileName(const std::string& basePath, const std::string& prefix, std::string* out, bool fallBack) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string folder;
  std::string base;
  GLOG_CHECK(GFnutil_GetFolder(basePath, &folder));
  GLOG_CHECK(GFnutil_GetBaseName(basePath, &base));
  // The name is the first four characters of the base name followed by the first four of the
  // prefix, kept to name characters, with the dimension-file extension: base "Census" and prefix
  // "Work" give "CensWork".
  std::string tail = prefix.substr(0, 4);
  GLOG_CHECK(GStr_KeepNameChars(&tail));
  std::string name = base.substr(0, 4) + tail;
  GLOG_CHECK(GFnutil_SetExtensionForKind(&name, kDimensionFile));
  std::string candidate;
  bool writable = false;
  GLOG_CHECK(Candidate(folder, name, &candidate, &writable));
  // With fallBack, a place that cannot be written is tried again in the temporary folder under the
  // same name.
  if (!writable && fallBack) {
    std::string temp;
    GLOG_CHECK(GNfile_GetTempFolder(&temp, kPathRoom, nullptr));
    GLOG_CHECK(Candidate(temp, name, &candidate, &writable));
  }
  // Even on failure, out holds the last candidate, which the error text also names.
  if (!writable) {
    (void)GLangm_SetErrorText(GBLD_TEXT_CANNOT_WRITE, STATUS_BLD_CANNOT_WRITE, candidate);
    *out = candidate;
    return GLOG_TRACE(STATUS_BLD_CANNOT_WRITE);
  }
  *out = candidate;
  return STATUS_OK;
}
