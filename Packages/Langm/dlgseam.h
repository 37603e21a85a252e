// The one seam through which the program asks the user for a file or a folder (and for a
// printer to print on), beside the message-box seam (Langm/msgbox.h).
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
// file type chosen and a colon ("2:/tmp/a" chooses /tmp/a with the second type). A type with no
// path after it ("2:") takes the name the dialog shows, as a user who only changes the type and
// presses Save (its extension following the type as GLangm_NameForType gives it). A dialog without a
// scripted answer is cancelled. A dialog with check boxes takes their states from an optional
// "{...}" before the type and path, one character per box in order: '1' ticks it, '0' clears it,
// any other character leaves it as shown ("{01}2:/tmp/a.qxt"); a box that cannot be changed under
// the type chosen keeps its state. The log line of such a dialog lists the boxes as shown
// (" check 'label'=1", "=1-" when it cannot be changed) and its answer line ends with their
// states (" {01}").
//
// The accept check: a file dialog calls request.accept with every name the user chooses before it
// ends. The check may complete the name (an extension) and may show its own message; when it
// refuses, the dialog stays open (the native dialog is shown again; the script takes its next
// answer). A check that fails is a refusal too: the failure is only traced.
//
// Results: 0 with the accepted path (and the type chosen), 2 when cancelled.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Log/status.h"

struct GFileType {
  std::string description;  // "Table files (*.qxt)"
  std::string pattern;      // "*.qxt"
};

// A check box of a save dialog (an option of what is written), shown below its list of files.
struct GFileCheckBox {
  std::string label;
  bool checked = false;
  bool enabled = true;
  // The 0-based file types under which the box can be changed; empty: every type.
  std::vector<int> types;

  bool Changeable(int typeIndex) const;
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
  // Check boxes shown with the dialog, with their first states; a dialog that ends with OK writes
  // the user's states back into them (a seam without check boxes leaves them as they were). Null:
  // none.
  std::vector<GFileCheckBox>* checkBoxes = nullptr;
  // A save dialog whose name takes the extension of the type the user chooses while it is shown
  // (GLangm_NameForType).
  bool extensionFollowsType = false;
};

struct GFolderRequest {
  std::string title;
  std::string folder;  // the folder selected first
};

// The print dialog: what it shows first. Page numbers run from minPage to maxPage.
struct GPrintRequest {
  std::string title;               // the caption; empty for the dialog's own
  bool selectionAvailable = false; // the selection choice is offered
  bool pageNumbersAllowed = true;  // the page-range choice is offered
  bool pageRange = false;          // the page-range choice is selected first
  std::uint32_t fromPage = 1;
  std::uint32_t toPage = 65535;
  std::uint32_t minPage = 1;
  std::uint32_t maxPage = 65535;
  std::int32_t copies = 1;
  bool collate = false;
  std::string fileName;            // the output file shown first
  // The OK check of a typed page range: may show its own message; *ok false keeps the dialog
  // open (the script takes its next answer). Null accepts every range.
  std::function<Status(std::uint32_t from, std::uint32_t to, bool* ok)> checkRange;
};

// What the user chose in the print dialog.
struct GPrintChoice {
  enum class Range { All, Pages, Selection };
  Range range = Range::All;
  std::uint32_t fromPage = 1;
  std::uint32_t toPage = 65535;
  std::int32_t copies = 1;
  bool collate = false;
  bool toFile = true;   // a PDF file; otherwise the named printer of the system
  std::string path;     // the file
  std::string printer;  // the printer
};

class GFileDialogs {
 public:
  virtual ~GFileDialogs() = default;
  // Runs the file dialog until a name is accepted or the user cancels: 0 with *path (and
  // *typeIndex when not null), or 2.
  [[nodiscard]] virtual Status ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) = 0;
  // 0 with the chosen folder, or 2.
  [[nodiscard]] virtual Status ChooseFolder(const GFolderRequest& request, std::string* path) = 0;
  // Runs the print dialog until the user confirms a valid choice or cancels: 0 with *choice, or 2.
  // Seams without a print dialog answer 5012.
  [[nodiscard]] virtual Status ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice);
};

// Installs dialogs as the current seam (not owned; null removes it) and returns the previous one.
GFileDialogs* GLangm_SetFileDialogs(GFileDialogs* dialogs);
GFileDialogs* GLangm_GetFileDialogs();

// The script of a test process starts again from its first answer at the next dialog, even when
// it did not change (the test channel sets a script this way).
void GLangm_RestartDialogScript();

// Asks through the current seam (see above for the case of none). The caller's *path is changed
// only on success.
[[nodiscard]] Status GLangm_ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex);
[[nodiscard]] Status GLangm_ChooseFolder(const GFolderRequest& request, std::string* path);
// The print dialog through the current seam. Under MARVIX_TEST=1 without a seam, an answer of the
// script is "cancel" or "print [selection] [pages=A-B] [copies=N] [collate] to file <path>" (or
// "... to printer <name>" for a printer of the system).
[[nodiscard]] Status GLangm_ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice);
// Reads one scripted print answer; false when it is not one.
bool GLangm_ParsePrintAnswer(const std::string& answer, GPrintChoice* choice);

// Sets the check boxes from a scripted "{...}" of states (see above) for the type chosen.
void GLangm_ApplyCheckStates(const std::string& states, int typeIndex, std::vector<GFileCheckBox>* boxes);
// The states of the boxes as a script writes them ("{01}"); empty without boxes.
std::string GLangm_CheckStates(const std::vector<GFileCheckBox>* boxes);

// The name a dialog shows once the user chose the type typeIndex: with extensionFollowsType, a name
// that ends in the extension of one of the request's types takes the chosen type's extension
// ("person1.qxx" under "*.sas" gives "person1.sas"). Any other name, or a type without a single
// extension ("*"), keeps the name as it is.
std::string GLangm_NameForType(const GFileRequest& request, const std::string& name, int typeIndex);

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
    std::string checks;  // the check boxes' states as a script gives them ("01"); empty keeps them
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
    std::vector<GFileCheckBox> checkBoxes;  // as shown
  };

  Status ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) override;
  Status ChooseFolder(const GFolderRequest& request, std::string* path) override;
  Status ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) override;

  // A print answer: a choice, or a cancel (nullopt-like: cancel true).
  void QueuePrint(const GPrintChoice& choice) { prints_.push_back({false, choice}); }
  void QueuePrintCancel() { prints_.push_back({true, {}}); }
  const std::vector<GPrintRequest>& printsShown() const { return printsShown_; }

  // An empty path with a type takes the name shown, as the script's "2:" does.
  void QueuePath(const std::string& path, int typeIndex = -1, const std::string& checks = std::string()) {
    answers_.push_back({false, path, typeIndex, checks});
  }
  void QueueCancel() { answers_.push_back({true, {}, -1, {}}); }
  const std::vector<Shown>& shown() const { return shown_; }
  void Clear() { shown_.clear(); answers_.clear(); }

 private:
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
  struct PrintAnswer {
    bool cancel = false;
    GPrintChoice choice;
  };
  std::deque<PrintAnswer> prints_;
  std::vector<GPrintRequest> printsShown_;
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
