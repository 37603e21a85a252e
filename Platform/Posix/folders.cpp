/*
 * Finds the settings and temporary folders from environment variables, taking the first one that
 * is set and not empty. It builds paths inside those folders, creates the settings folder when it
 * is missing, and sets file permissions from the process umask.
 */
#include "Posix/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "Log/log.h"

namespace {

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  // An empty value counts as unset, so HOME= falls through to the next choice.
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

std::string Join(std::string folder, const std::string& name) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + name;
}

Status MakeFolders(const std::string& path) {
  std::string partial;
  size_t pos = 0;
  // Creates each prefix that ends at a slash and then the whole path: "/a/b" tries "/a" and then
  // "/a/b", skipping the empty prefix before the leading slash. Folders that already exist are
  // accepted.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return GLOG_TRACE_SYSTEM(errno);
    pos = next + 1;
  }
  return STATUS_OK;
}

}  // namespace

std::string GPosix_SettingsFolder() {
  if (const char* home = NonEmptyEnv("MARVIX_HOME")) return home;
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME")) return Join(xdg, "marvix");
  if (const char* home = NonEmptyEnv("HOME")) return Join(Join(home, ".config"), "marvix");
  return "/tmp/marvix-settings";
}

Status GPosix_EnsureSettingsFolder(std::string* out) {
  std::string folder = GPosix_SettingsFolder();
  struct stat sb {};
  if (::stat(folder.c_str(), &sb) != 0) {
    GLOG_CHECK(MakeFolders(folder));
  } else if (!S_ISDIR(sb.st_mode)) {
    return GLOG_TRACE(STATUS_LOG_NO_FOLDER);
  }
  if (out != nullptr) *out = folder;
  return STATUS_OK;
}

std::string GPosix_TempFolder() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    if (const char* v = NonEmptyEnv(name)) return v;
  }
  return "/tmp";
}

std::string GPosix_SettingsPath(const std::string& name) { return Join(GPosix_SettingsFolder(), name); }

void GPosix_GiveUsualPermissions(const std::string& path) {
  // umask can be read only by setting it, so it is set to 0 and put straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::chmod(path.c_str(), 0666 & ~mask);
}

void GPosix_GiveUsualPermissionsFd(int fd) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, 0666 & ~mask);
}
