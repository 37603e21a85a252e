/*
 * Pure string operations on paths that use '/' as their only separator; the file system is never
 * touched. NameStart and ExtensionPoint locate the file name and its extension point, and the
 * other members split paths with them. A point at the start of a file name is never an extension
 * point, though HasExtension and GetBaseName still react to it.
 */
#include "Fnutil/fnutil.h"

#include "Log/log.h"

namespace {

// Where the file name of path starts.
std::size_t NameStart(std::string_view path) {
  // "a/b.txt" gives 2; a path without '/' starts its name at 0.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The position of the extension point: the last point of the file name, not at its start.
std::size_t ExtensionPoint(std::string_view path) {
  const std::size_t start = NameStart(path);
  const std::size_t point = path.rfind('.');
  // A point before the name start belongs to a folder: "d.x/f" gives 1 <= 4, so there is no
  // extension. A leading point, as in ".rc", does not count either.
  if (point == std::string_view::npos || point <= start) return std::string_view::npos;
  return point;
}

}  // namespace

Status GFnutil_GetFileExtension(std::string_view path, std::string* extension) {
  if (extension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (path.size() > GFNUTIL_MAX_PATH) return GLOG_TRACE(STATUS_FNUTIL_PATH_TOO_LONG);
  try {
    const std::size_t point = ExtensionPoint(path);
    *extension =
        point == std::string_view::npos ? std::string() : std::string(path.substr(point + 1));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_HasExtension(std::string_view path, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = path.substr(NameStart(path)).find('.') != std::string_view::npos;
  return STATUS_OK;
}

Status GFnutil_SetExtension(std::string* path, std::string_view extension) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (path->size() > GFNUTIL_MAX_PATH) return GLOG_TRACE(STATUS_FNUTIL_PATH_TOO_LONG);
  try {
    const std::size_t point = ExtensionPoint(*path);
    // "a/b.txt" with "csv" gives "a/b.csv"; ".rc", which has no extension point, gives ".rc.csv".
    // A result that is too long fails and leaves path unchanged.
    std::string result = point == std::string::npos ? *path + "." : path->substr(0, point + 1);
    result += extension;
    if (result.size() > GFNUTIL_MAX_RESULT) return GLOG_TRACE(STATUS_FNUTIL_RESULT_TOO_LONG);
    *path = std::move(result);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_GetFolder(std::string_view path, std::string* folder) {
  if (folder == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *folder = std::string(path.substr(0, NameStart(path)));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_GetFileName(std::string_view path, std::string* name) {
  if (name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *name = std::string(path.substr(NameStart(path)));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_GetBaseName(std::string_view path, std::string* name) {
  if (name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string_view file = path.substr(NameStart(path));
    *name = std::string(file.substr(0, file.rfind('.')));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_RemoveSameFolder(std::string* path, std::string_view folder) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::size_t start = NameStart(*path);
    // folder must match exactly, trailing '/' included, before the name is cut loose.
    if (std::string_view(*path).substr(0, start) == folder) path->erase(0, start);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_PrefixFolder(std::string* path, std::string_view folder) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Only a bare name gets the folder; a path with a '/', or an empty folder, leaves path as it
  // was.
  if (path->find('/') != std::string::npos || folder.empty()) return STATUS_OK;
  try {
    std::string result(folder);
    if (result.back() != '/') result += '/';
    *path = result + *path;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GFnutil_JoinPath(std::string_view folder, std::string_view name, std::string* path) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string result(folder);
    // An empty folder gives "/" followed by the name.
    if (result.empty() || result.back() != '/') result += '/';
    result += name;
    *path = std::move(result);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
