/*
 * Writes the PDF stream that cairo produces into a temporary file made beside the chosen target,
 * then puts it in the target's place. Open removes leftover temporaries with the same base name,
 * makes the new temporary and its descriptor, and reserves the gathering buffer. CreateSurface
 * gives cairo WriteBytes, with this object as its closure. WriteBytes gathers small pieces in
 * pending_ and passes them to WriteOut once the buffer would overflow. Commit flushes, syncs,
 * closes and renames the file; Discard and Failed undo the work and report it. The first write
 * error is kept in writeError_, and every later WriteBytes call refuses to write.
 */
#include "Wx/wxpdffile.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Log/filemsg.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Posix/folders.h"

namespace {

// What is gathered before it is written.
constexpr std::size_t kPendingBytes = 64 * 1024;

}  // namespace

Status GWxPdfFile::Open(const std::string& target) {
  // A second Open on the same object first closes and removes the temporary made by the earlier
  // one.
  Discard();
  target_ = target;
  const std::size_t slash = target.find_last_of('/');
  // The folder is "." for a bare name and "/" for a file at the root; "/a/b.pdf" gives folder "/a"
  // and base "b.pdf".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  GNfile_RemoveStaleTemps(folder, [&](std::string_view name) { return GNfile_IsTempBeside(name, base); });
  if (const Status made = GNfile_MakeTempBeside(target, &temp_, &fd_); made != STATUS_OK) {
    temp_.clear();
    // The message names the file the user chose and the reason.
    GNfile_NoteTargetFailure(target, made);
    return GLOG_TRACE(made);
  }
  // Reset here so that an error kept from an earlier file does not make WriteBytes refuse this
  // one.
  writeError_ = 0;
  pending_.clear();
  // Room for all that is gathered, so that adding to it never allocates.
  try {
    pending_.reserve(kPendingBytes);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

bool GWxPdfFile::WriteOut(const unsigned char* data, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, data + done, length - done);
    // A write interrupted by a signal is tried again without counting as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is kept as ENOSPC to give Commit and Failed a
      // reason.
      writeError_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool GWxPdfFile::Flush() {
  const bool written = WriteOut(pending_.data(), pending_.size());
  pending_.clear();
  return written;
}

cairo_status_t GWxPdfFile::WriteBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<GWxPdfFile*>(closure);
  if (self->fd_ < 0 || self->writeError_ != 0) return CAIRO_STATUS_WRITE_ERROR;
  // With 65000 bytes gathered, a 1000-byte piece would pass 65536, so the gathered bytes are
  // written first.
  if (self->pending_.size() + length > kPendingBytes && !self->Flush()) return CAIRO_STATUS_WRITE_ERROR;
  // A piece at least as large as the whole buffer is written directly after the flush and never
  // copied into pending_.
  if (length >= kPendingBytes) return self->WriteOut(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  self->pending_.insert(self->pending_.end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* GWxPdfFile::CreateSurface(double widthPt, double heightPt) {
  return cairo_pdf_surface_create_for_stream(&GWxPdfFile::WriteBytes, this, widthPt, heightPt);
}

Status GWxPdfFile::Commit() {
  if (fd_ < 0) return GLOG_TRACE(STATUS_FAILURE);
  // Gathered bytes are flushed only when no write has failed yet; a flush that fails sets
  // writeError_, and the next check catches it.
  if (writeError_ == 0) (void)Flush();
  if (writeError_ != 0) {
    const int error = writeError_;
    Discard();
    return Failed(error);
  }
  GPosix_GiveUsualPermissionsFd(fd_);
  // Synced before close and rename so the data is on disk before the target's name points at it;
  // only the first error among fsync, close and rename is kept.
  int error = ::fsync(fd_) != 0 ? errno : 0;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return Failed(error);
  }
  // Cleared so that a later Discard, including the one in the destructor, has no temporary name
  // left to unlink.
  temp_.clear();
  GLOG_CHECK(GNfile_SyncFolderOf(target_));
  return STATUS_OK;
}

void GWxPdfFile::Discard() {
  pending_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status GWxPdfFile::Failed(int error) const {
  GLOG_TRACE_SYSTEM(error);
  const Status st = GNfile_ErrnoToStatus(error);
  // After the status, whose own text (an error without a status of its own) it replaces.
  GLog_SetFileMessage(target_, error);
  // An errno that would map to STATUS_OK still gives STATUS_FAILURE, so Failed never reports
  // success.
  return st != STATUS_OK ? st : STATUS_FAILURE;
}
