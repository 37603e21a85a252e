/*
 * Replaces a file as a whole: GBlddef_ReplaceFile removes stale temporaries of the same kind,
 * writes the text into a new temporary through WriteAndSync, copies the target's mode to it,
 * renames it over the target and then syncs the folder so the rename is durable.
 */
#include "Blddef/bldfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Fnutil/fnutil.h"
#include "Log/log.h"
#include "Nfile/nfile.h"

namespace {

Status WriteAndSync(const std::string& temp, std::string_view text) {
  std::FILE* file = nullptr;
  GLOG_CHECK(GNfile_OpenUpdate(temp, &file));
  // Empty text skips the append; the size cast holds because GBlddef_ReplaceFile rejects texts
  // over 0xFFFFFFF0 bytes.
  Status st = text.empty() ? STATUS_OK : GNfile_Append(file, static_cast<std::uint32_t>(text.size()), text.data());
  if (st == STATUS_OK && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0))
    st = GNfile_ErrnoToStatus(errno);
  // The file is closed on every path, and a close error is reported only when writing succeeded,
  // so the first failure wins.
  const Status closed = GNfile_Close(&file);
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

}  // namespace

Status GBlddef_ReplaceFile(const std::string& path, std::string_view text, FileKind kind) {
  if (text.size() > 0xFFFFFFF0u) return GLOG_TRACE(STATUS_FAILURE);
  std::string folder, temp;
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));
  // What a write of the same kind that stopped part-way left here goes first.
  std::string extension;
  GLOG_CHECK(GFnutil_GetKindExtension(kind, &extension));
  GNfile_RemoveStaleTemps(folder.empty() ? std::string(".") : folder,
                          [&](std::string_view name) { return GNfile_IsTempName(name, "~qx", extension); });
  GLOG_CHECK(GFnutil_MakeTempPathIn(&temp, folder, kind));
  Status st = WriteAndSync(temp, text);
  if (st == STATUS_OK) GNfile_TakeTargetMode(temp, path);
  if (st == STATUS_OK) st = GNfile_Rename(temp, path);
  if (st != STATUS_OK) {
    (void)GNfile_Delete(temp);
    return GLOG_TRACE(st);
  }
  // A failure to open or sync the folder is ignored because the rename has already taken effect.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
  return STATUS_OK;
}
