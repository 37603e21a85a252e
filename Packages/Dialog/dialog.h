// The bases of the program's dialogs. A dialog's template comes from the language bundle of the
// current interface language; while it runs its help context is on top of the help-context stack;
// a run answers a Status (0 accepted, 2 cancelled, the failing step's status) instead of a button
// code. A derived dialog fills in status-returning steps (InitStep, OkStep, CancelStep) rather
// than the wx handlers; a step that fails ends the dialog and its status comes back from Run.
#pragma once

#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/propdlg.h>

#include "Log/status.h"
#include "Resid/resid.h"

// The end code of a dialog ended by a failing step.
inline constexpr int GDIALOG_END_FAILED = 3;

// The status of a run from its end code: wxID_OK 0, wxID_CANCEL 2, 3 the stored status (5000 when
// none was stored), anything else 5000.
Status GDialog_StatusOfEndCode(int endCode, Status stored);
// The result of a run after the help context was popped: the pop's failure counts only when the
// run itself succeeded.
Status GDialog_ResultAfterPop(Status run, Status pop);

struct GDialog_Impl;

class GDialog : public wxDialog {
 public:
  // The template templateId of the bundle; its help context is the template id.
  explicit GDialog(DialogTemplateId templateId, wxWindow* parent = nullptr);
  // The template and help ids of ids.
  explicit GDialog(const GResid& ids, wxWindow* parent = nullptr);
  ~GDialog() override;

  [[nodiscard]] virtual Status Run();
  // Ends the dialog: 0 accepts (after the controls' data are taken), 2 cancels, any other status
  // is kept and ends it with GDIALOG_END_FAILED.
  void EndWithStatus(Status status);

 protected:
  [[nodiscard]] virtual Status CancelStep() { return STATUS_OK; }
  [[nodiscard]] virtual Status InitStep(bool* focusSet) = 0;
  [[nodiscard]] virtual Status OkStep(bool* close) = 0;

  // The handlers, reachable by tests.
  void HandleInit();
  void HandleOk();
  void HandleCancel();

 private:
  std::unique_ptr<GDialog_Impl> impl_;
  wxWindow* parent_;
};

class GPropertyPage;

class GPropertySheet : public wxPropertySheetDialog {
 public:
  GPropertySheet(HelpContextId helpId, TextId captionId, wxWindow* parent, int firstPage, bool applyButton);
  ~GPropertySheet() override;

  // The sheet takes the page (created by the caller with the sheet's book as parent, GetBookCtrl).
  void AddPropertyPage(GPropertyPage* page, const wxString& caption);
  [[nodiscard]] virtual Status Run();
  // Ends the sheet with an end code (1 or wxID_OK accept, 2 or wxID_CANCEL cancel, 3 failed).
  void EndSheet(int code, Status status = STATUS_OK);
  bool HasApplyButton() const;

 protected:
  [[nodiscard]] virtual Status InitStep(bool* flag) = 0;

 private:
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnPageChanging(wxBookCtrlEvent& event);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  wxWindow* parent_;
  std::vector<GPropertyPage*> pages_;
  friend class GPropertyPage;
};

class GPropertyPage : public wxPanel {
 public:
  GPropertyPage(DialogTemplateId templateId, TextId captionId);
  ~GPropertyPage() override;

  // Creates the page from its template as a page of sheet.
  [[nodiscard]] Status CreateIn(GPropertySheet* sheet);
  // toControls true fills the controls (5000 on failure), false reads them with validation (2 on
  // failure).
  [[nodiscard]] Status ExchangeData(bool toControls);
  void EndDialog(int code, Status status = STATUS_OK);

  [[nodiscard]] virtual Status CancelStep() { return STATUS_OK; }
  [[nodiscard]] virtual Status SiblingQueryStep() { return STATUS_OK; }
  [[nodiscard]] virtual Status ExchangeStep(bool toControls) = 0;
  [[nodiscard]] virtual Status InitStep(bool* focusSet) = 0;
  [[nodiscard]] virtual Status LeaveStep(bool* mayLeave) {
    *mayLeave = true;
    return STATUS_OK;
  }

  // What the sheet asks of a page (wx's kill-active, OK and cancel).
  bool HandleKillActive();
  bool HandleOk();
  void HandleCancel();
  TextId caption() const { return captionId_; }

 private:
  GResid ids_;
  TextId captionId_;
  GPropertySheet* sheet_ = nullptr;
  friend class GPropertySheet;
};
