// The file a PDF writer fills: made beside its target under a private temporary name, written by
// cairo through the descriptor it was made with (never opened again by name), then synced, renamed
// over the target, and the folder synced. Temporary files that a writer stopped part-way left
// beside the target are removed first.
#pragma once

#include <cairo.h>

#include <string>

#include "Log/status.h"

class GWxPdfFile {
 public:
  GWxPdfFile() = default;
  ~GWxPdfFile() { Discard(); }
  GWxPdfFile(const GWxPdfFile&) = delete;
  GWxPdfFile& operator=(const GWxPdfFile&) = delete;

  [[nodiscard]] Status Open(const std::string& target);
  // A PDF surface of the size writing into the file (check its status).
  cairo_surface_t* CreateSurface(double widthPt, double heightPt);
  // Gives the file the usual permissions, syncs it, renames it over the target, syncs the folder.
  [[nodiscard]] Status Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Discard();
  const std::string& TempPath() const { return temp_; }

 private:
  static cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length);

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int writeError_ = 0;
};
