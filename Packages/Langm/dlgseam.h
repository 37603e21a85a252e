// The one seam through which the program asks the user for a file or a folder (and, later, a
// printer), beside the message-box seam (Langm/msgbox.h).
//
// A caller describes the dialog in a GFileRequest (or GFolderRequest) and hands it to
// GLangm_ChooseFile (GLangm_ChooseFolder), which passes it to the current GFileDialogs: the user
// interface installs native dialogs at start-up; tests install a GRecordingDialogs. With none
// installed, a process running under MARVIX_TEST=1 logs each dialog like a box ("[dialog] ..." on
// stderr and in $MARVIX_BOX_LOG) and answers it from the script in $MARVIX_DIALOG_ANSWERS; outside
// tests, asking with none installed fails with 5012.
//
// The script is a list of answers separated by '|', taken in order (a changed script starts again
// from its first answer): "cancel", or a path, optionally preceded by the 1-based number of the
// file type chosen and a colon ("2:/tmp/a" chooses /tmp/a with the second type). A dialog without a
// scripted answer is cancelled.
//
// The accept check: a file dialog calls request.accept with every name the user chooses before it
// ends. The check may complete the name (an extension) and may show its own message; when it
// refuses, the dialog stays open (the native dialog is shown again; the script takes its next
// answer). A check that fails is a refusal too: the failure is only traced.
//
// Results: 0 with the accepted path (and the type chosen), 2 when cancelled.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Log/status.h"

struct GFileType {
  std::string description;  // "Table files (*.qxt)"
  std::string pattern;      // "*.qxt"
};

struct GFileRequest {
  bool open = true;            // an open dialog, else a save dialog
  std::string title;           // the caption; empty for the dialog's own
  std::string folder;          // the folder shown first; empty for the current one
  std::string name;            // the file name shown first
  std::vector<GFileType> types;
  int typeIndex = 0;           // 0-based, the type selected first
  // Called with the chosen path and the 0-based type; may change the path; sets *ok. Null accepts
  // every name.
  std::function<Status(std::string* path, int typeIndex, bool* ok)> accept;
};

struct GFolderRequest {
  std::string title;
  std::string folder;  // the folder selected first
};

class GFileDialogs {
 public:
  virtual ~GFileDialogs() = default;
  // Runs the file dialog until a name is accepted or the user cancels: 0 with *path (and
  // *typeIndex when not null), or 2.
  [[nodiscard]] virtual Status ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) = 0;
  // 0 with the chosen folder, or 2.
  [[nodiscard]] virtual Status ChooseFolder(const GFolderRequest& request, std::string* path) = 0;
};

// Installs dialogs as the current seam (not owned; null removes it) and returns the previous one.
GFileDialogs* GLangm_SetFileDialogs(GFileDialogs* dialogs);
GFileDialogs* GLangm_GetFileDialogs();

// Asks through the current seam (see above for the case of none). The caller's *path is changed
// only on success.
[[nodiscard]] Status GLangm_ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex);
[[nodiscard]] Status GLangm_ChooseFolder(const GFolderRequest& request, std::string* path);

// Runs the accept check of request over one chosen name; a failing check is traced and refuses.
bool GLangm_AcceptChosenFile(const GFileRequest& request, std::string* path, int typeIndex);

// A seam for tests: keeps every request it is shown and answers from a queue; an empty queue
// cancels. A refused name takes the next answer, as a user choosing again would.
class GRecordingDialogs : public GFileDialogs {
 public:
  struct Answer {
    bool cancel = false;
    std::string path;
    int typeIndex = -1;  // -1 keeps the request's type
  };
  struct Shown {
    bool folder = false;
    bool open = false;
    std::string title;
    std::string folderShown;
    std::string name;
    std::vector<GFileType> types;
    int typeIndex = 0;
    std::vector<std::string> refused;  // names the accept check refused
  };

  Status ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) override;
  Status ChooseFolder(const GFolderRequest& request, std::string* path) override;

  void QueuePath(const std::string& path, int typeIndex = -1) { answers_.push_back({false, path, typeIndex}); }
  void QueueCancel() { answers_.push_back({true, {}, -1}); }
  const std::vector<Shown>& shown() const { return shown_; }
  void Clear() { shown_.clear(); answers_.clear(); }

 private:
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
};

// Installs a seam for the life of the object and restores the previous one after it.
class GFileDialogsScope {
 public:
  explicit GFileDialogsScope(GFileDialogs* dialogs) : previous_(GLangm_SetFileDialogs(dialogs)) {}
  ~GFileDialogsScope() { GLangm_SetFileDialogs(previous_); }
  GFileDialogsScope(const GFileDialogsScope&) = delete;
  GFileDialogsScope& operator=(const GFileDialogsScope&) = delete;

 private:
  GFileDialogs* previous_;
};
