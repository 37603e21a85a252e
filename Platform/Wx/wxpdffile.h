// The file a PDF writer fills: made beside its target under a private temporary name, written by
// cairo through the descriptor it was made with (never opened again by name), then synced, renamed
// over the target, and the folder synced. Temporary files that a writer stopped part-way left
// beside the target are removed first. Cairo hands its output over in pieces of a few bytes (an
// operator, a number); they are gathered and written in large pieces, not one call each.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Log/status.h"

class GWxPdfFile {
 public:
  GWxPdfFile() = default;
  ~GWxPdfFile() { Discard(); }
  GWxPdfFile(const GWxPdfFile&) = delete;
  GWxPdfFile& operator=(const GWxPdfFile&) = delete;

  // Every failure of Open and Commit (a folder that takes no new file, a full disk) leaves the
  // pending message naming the target and the system's reason.
  [[nodiscard]] Status Open(const std::string& target);
  // A PDF surface of the size writing into the file (check its status).
  cairo_surface_t* CreateSurface(double widthPt, double heightPt);
  // Gives the file the usual permissions, syncs it, renames it over the target, syncs the folder.
  [[nodiscard]] Status Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Discard();
  const std::string& TempPath() const { return temp_; }
  // The system error of the first write that failed (cairo sees only a write error), 0 if none.
  int WriteError() const { return writeError_; }
  // The status of the system error, with the message naming the target and the reason.
  [[nodiscard]] Status Failed(int error) const;

 private:
  static cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length);
  // Writes length bytes at the end of the file; false (the error kept) when that fails.
  bool WriteOut(const unsigned char* data, std::size_t length);
  // Writes what is gathered.
  bool Flush();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int writeError_ = 0;
  std::vector<unsigned char> pending_;
};
