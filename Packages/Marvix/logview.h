// The log viewer: a text file (the error log, the report of a file check) shown read-only. A
// file of more than 64000 bytes may instead be saved to another file; otherwise its first 64000
// bytes are shown.
//
// GLogView_Load is the viewer's work without a window; GLogViewDialog (template 3518) shows its
// result. A copy goes to a temporary file in the target's folder renamed over the target, so a
// failed copy leaves the target as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "Dialog/dialog.h"
#include "Log/status.h"

inline constexpr std::uint32_t GLOGVIEW_MAX_SHOWN = 64000;
inline constexpr DialogTemplateId GLOGVIEW_TEMPLATE = 3518;
inline constexpr TextId GLOGVIEW_TEXT_TOO_LARGE{202};

struct GLogViewLoad {
  std::string text;      // what the viewer shows
  bool copied = false;   // the file was saved elsewhere instead: the viewer ends at once
  std::string copyPath;  // where it was saved
};

// Reads path for the viewer. A larger file asks question 202 (Yes, No, Cancel): Yes offers a save
// dialog for a text file and copies the file there (its failure is the result); No, Cancel or a
// cancelled save dialog show the first 64000 bytes. A file that cannot be opened gives its status
// and no text; one that cannot be read whole gives what was read, with the read's status.
[[nodiscard]] Status GLogView_Load(const std::string& path, GLogViewLoad* out);

// Copies source over destination through a temporary file in destination's folder.
[[nodiscard]] Status GLogView_CopyFile(const std::string& source, const std::string& destination);

class GLogViewDialog : public GDialog {
 public:
  explicit GLogViewDialog(wxWindow* parent = nullptr);
  [[nodiscard]] Status SetPath(const std::string& path);
  void SetCaption(const std::string& caption) { caption_ = caption; }
  // 0 for OK, 2 for Cancel; when the file was copied instead, the copy's status without showing.
  [[nodiscard]] Status Run() override;
  // The text shown (for the test channel).
  std::string ShownText() const;

 protected:
  Status InitStep(bool* focusSet) override;
  Status OkStep(bool* close) override;

 private:
  void OnHelp(wxCommandEvent& event);
  std::string path_;
  std::string caption_;
  GLogViewLoad load_;
  Status loadStatus_ = STATUS_OK;
};

// The error log in the viewer: the trail is written to the log first; closing with OK clears the
// trail. (The application's ShowErrorLog.)
[[nodiscard]] Status GMarvix_ShowErrorLog();

// The log viewer in front, or null (for the test channel).
GLogViewDialog* GLogView_Current();
