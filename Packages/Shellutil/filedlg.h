// The file dialogs of the program: every file the user picks (open, save as, export, import,
// profiles, definitions) is chosen through GFileOpenDialog or GFileSaveDialog.
//
// A caller makes a dialog, adds the file kinds it offers (in the order shown), may set a default
// extension, a preselected kind and a title, and runs it. The dialog is shown through the file
// dialog seam (Langm/dlgseam.h) with the help context pushed for its time. Before a name is
// accepted:
//   - a name without an extension gets the default extension, or else the extension of the kind
//     selected (the all-files type has none: such a name is refused, the dialog stays open);
//   - an open dialog refuses a name of no existing file with message 8001;
//   - a save dialog made with the overwrite check asks question 8000 for an existing file and
//     refuses any answer but Yes;
//   - in a save dialog, choosing another type makes that type's extension the default one;
//   - with SetExtensionFollowsType, the name shown takes the extension of the type chosen.
// Run answers 0 with the accepted path, 2 when cancelled (the caller's path unchanged).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Fnutil/fnkind.h"
#include "Langm/dlgseam.h"
#include "Log/status.h"
#include "Resid/resid.h"

inline constexpr DialogTemplateId GFILEDIALOG_OPEN_TEMPLATE = 8000;
inline constexpr DialogTemplateId GFILEDIALOG_SAVE_TEMPLATE = 8001;
inline constexpr TextId TEXT_FILEDIALOG_REPLACE{8000};  // "%s already exists. Replace it?"
inline constexpr TextId TEXT_FILEDIALOG_NO_FILE{8001};  // "%s: file not found."

// The ids of a file dialog: its template and help ids and, optionally, a title text.
class GFileDialogIds : public GResid {
 public:
  GFileDialogIds();
  ~GFileDialogIds() override;

  // 5000 when the text does not exist in the current bundle.
  [[nodiscard]] Status SetTitleId(TextId id);
  [[nodiscard]] Status GetTitleId(bool* has, TextId* id) const;
  // Copies the template and help ids and the title.
  [[nodiscard]] Status Assign(const GFileDialogIds& other);

 private:
  bool hasTitle_ = false;
  TextId title_{0};
};

class GFileDialog {
 public:
  GFileDialog(bool open, bool checkOverwrite);
  virtual ~GFileDialog();
  GFileDialog(const GFileDialog&) = delete;
  GFileDialog& operator=(const GFileDialog&) = delete;

  // Appends the kind's type (kind 0: all files). 6770 for an unknown kind.
  [[nodiscard]] Status AddFileType(FileKind kind);
  // At most three characters of ext; appended to a name typed without an extension.
  [[nodiscard]] Status SetDefaultExtension(const std::string& ext);
  // Selects the kind's type first (or else the all-files type); otherwise nothing changes.
  [[nodiscard]] Status SelectFileType(FileKind kind);
  GFileDialogIds& Ids() { return ids_; }
  // The name's extension follows the type the user chooses in the dialog (a save dialog offering
  // several kinds under one proposed name).
  void SetExtensionFollowsType(bool follows) { extensionFollowsType_ = follows; }
  // Check boxes shown with the dialog (not owned; null: none); Run leaves the user's states in them.
  void SetCheckBoxes(std::vector<GFileCheckBox>* boxes) { checkBoxes_ = boxes; }

  // Shows the dialog; path gives the name and folder shown first and receives the chosen path.
  // 0, or 2 when cancelled; 5000 for a missing title text, 8590 when no template id is set.
  [[nodiscard]] Status Run(std::string* path);
  // As Run, after taking whichever of the title, template and help ids are set in ids.
  [[nodiscard]] Status RunWithIds(std::string* path, const GFileDialogIds& ids);

  // The kind of the type chosen in the last run that ended with OK.
  FileKind ChosenKind() const { return chosenKind_; }

 protected:
  // Whether the chosen path is acceptable to the caller; here always.
  [[nodiscard]] virtual Status CheckChosenFile(const std::string& path, bool* ok);
  // Whether the chosen path is acceptable to the kind of dialog; here always.
  [[nodiscard]] virtual Status ConfirmChosenFile(const std::string& path, bool* ok);
  // The user chose another type.
  virtual void OnFileTypeChanged(int typeIndex);

  bool checkOverwrite_ = false;
  std::string defaultExtension_;
  GFileFilter filter_;

 private:
  Status OnFileNameOK(std::string* path, int typeIndex, bool* ok);

  bool open_;
  std::vector<GFileCheckBox>* checkBoxes_ = nullptr;
  bool extensionFollowsType_ = false;
  GFileDialogIds ids_;
  int typeIndex_ = 0;
  FileKind chosenKind_ = 0;
};

class GFileOpenDialog : public GFileDialog {
 public:
  GFileOpenDialog();

 protected:
  Status ConfirmChosenFile(const std::string& path, bool* ok) override;
};

class GFileSaveDialog : public GFileDialog {
 public:
  explicit GFileSaveDialog(bool checkOverwrite);

 protected:
  Status ConfirmChosenFile(const std::string& path, bool* ok) override;
  void OnFileTypeChanged(int typeIndex) override;
};

// The distinct-code scan's question when its code table cannot be created (installed at start-up
// through GKutil_SetCodeTablePathAsker): message 8296 with the path, then a save dialog of
// one-dimension table files (kind 2) showing that name first, which asks before replacing a file.
// 0 with *chosen, or the dialog's status (2 when cancelled).
[[nodiscard]] Status GKutil_AskCodeTablePath(const std::string& path, std::string* chosen);
