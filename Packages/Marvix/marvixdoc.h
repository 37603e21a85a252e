// A table document: one per open table. It owns the engine's table (through its view model)
// and every window on the table is one of its views. Opening a file follows its kind: a table, a
// dimension file (state 3), an extract definition (a new temporary table, state 4); a build
// definition and every other kind are reported and not opened.
#pragma once

#include <memory>
#include <string>

#include <wx/docview.h>

#include "Log/status.h"
#include "Marvix/docrules.h"
#include "Marvix/viewmodel.h"
#include "Shellutil/zoomutil.h"

class GMarvixView;


class GMarvixDoc : public wxDocument {
 public:
  GMarvixDoc();
  ~GMarvixDoc() override;

  // Opens the file. A failure is traced and kept for OpenFailure, not shown here: the caller shows
  // it once the document's windows are gone, so that nothing draws the half-open table behind it.
  bool OnOpenDocument(const wxString& filename) override;
  // The same for a path as the program keeps it (the bytes the file system names the file by),
  // which need not come through a wx text unchanged.
  bool OpenDocumentAt(const std::string& path);
  Status OpenFailure() const { return openFailure_; }
  bool OnCloseDocument() override;
  // The close question (a temporary table's work); once answered Yes or No it is not asked again
  // while the document closes, until ForgetCloseAnswer.
  bool OnSaveModified() override;
  void ForgetCloseAnswer() { closeAgreed_ = false; }
  bool IsModified() const override { return modified_; }
  void Modify(bool modified) override { modified_ = modified; }
  wxString GetUserReadableName() const override;

  // Commits the table's changes to its file at the end of a command, so that a program stopped
  // after it loses nothing. Only the user's own table file is committed: a temporary table (an
  // extract's or a derived table's work, deleted at its close), one not saved yet and a read-only
  // table are left as they are. Nothing changed since the last commit writes nothing. A failure
  // keeps the changes for the next commit and the close and is returned once with a pending
  // message naming the file; a change stopped part-way was reported when it failed and is left to
  // the close (which keeps what was last committed).
  [[nodiscard]] Status CommitChanges();

  // The open step; its failure has been traced (and 2 means it was reported).
  [[nodiscard]] Status OpenPath(const std::string& path);

  GShellViewModel* ViewModel() const { return model_.get(); }
  [[nodiscard]] Status GetState(int* out) const;
  [[nodiscard]] Status SetState(int state, bool temporary);
  [[nodiscard]] Status IsUnsaved(bool* out) const;
  [[nodiscard]] Status SetUnsaved(bool unsaved);
  [[nodiscard]] Status UpdateTitle();
  [[nodiscard]] Status BuildTitle(std::string* out) const;
  [[nodiscard]] Status FindTableView(GMarvixView** out, bool* found) const;
  const std::string& Path() const { return path_; }
  const std::string& Title() const { return title_; }

  // The find criterion.
  [[nodiscard]] Status IsFindByRange(bool* out) const;
  [[nodiscard]] Status GetFindRange(bool* flag, int* dimension, bool* hasLow, double* low, bool* hasHigh,
                                    double* high) const;
  [[nodiscard]] Status GetFindText(bool* flag, int* dimension, int* field, std::string* text) const;
  [[nodiscard]] Status GetFindDimensionAndField(int* dimension, int* field) const;
  [[nodiscard]] Status SetFindField(int field);
  GFindCriterion& FindCriterion() { return find_; }
  // Whether a find has been made in the document (find next repeats it).
  bool FindMade() const { return findMade_; }
  void SetFindMade() { findMade_ = true; }

  // The menu the main frame chose for this document (3564 or 3565; 0 none yet).
  int DefaultMenu() const { return defaultMenu_; }
  void SetDefaultMenu(int menuId) { defaultMenu_ = menuId; }

  [[nodiscard]] static Status ReadAuthorSetting(std::string* out);

 private:
  [[nodiscard]] Status OpenTable(const std::string& path);
  // CommitChanges; closing: for the close, whose failure is always shown and says nothing of a
  // later try.
  [[nodiscard]] Status Commit(bool closing);
  bool AskBeforeClose();
  // The close commits what is still unwritten; when that fails, the failure is shown and the user
  // chooses between keeping the window (the default) and closing it without the changes.
  bool MayCloseUnwritten();
  std::unique_ptr<GShellViewModel> model_;
  int state_ = GDOC_TABLE;
  bool unsaved_ = false;
  bool modified_ = false;
  bool closeAgreed_ = false;
  Status openFailure_ = STATUS_OK;
  // The failure of the last commit, reported once until a commit succeeds.
  Status commitFailure_ = STATUS_OK;
  std::string path_;
  std::string title_;
  GFindCriterion find_;
  bool findMade_ = false;
  int defaultMenu_ = 0;

  wxDECLARE_DYNAMIC_CLASS(GMarvixDoc);
};

// Writes the Author key of the program's settings section.
Status GMarvix_WriteAuthorSetting(const char* author);
// Opens path in a window, or activates the window that shows the same table already (tables and
// dimension files). *view receives the view's window.
[[nodiscard]] Status GMarvix_OpenTableFile(wxWindow* owner, const std::string& path, wxWindow** view, bool flag);
// Opens path as a new document with one view.
[[nodiscard]] Status GMarvix_OpenFileInNewWindow(wxWindow* owner, const std::string& path, wxWindow** view);
// Ends the active view's use of window's table and closes the table.
[[nodiscard]] Status GMarvix_CloseWindowTable(wxWindow* window);
