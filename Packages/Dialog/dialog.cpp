/*
 * Runs the program's modal dialogs and property sheets so that each run answers a Status rather
 * than a button code. GDialog loads its template from the language bundle and binds OK, Cancel,
 * Help and close to handlers that call the derived steps. It pushes its help context around
 * ShowModal and turns the end code, plus any stored failing status, into the result through
 * GDialog_StatusOfEndCode and GDialog_ResultAfterPop. GPropertySheet does the same for a book of
 * GPropertyPage panels. A page loads itself with CreateIn and is asked in page order on OK, cancel
 * and page change; a page's failure ends the whole sheet through EndSheet, which stores the status
 * for Run.
 */
#include "Dialog/dialog.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "Help/help.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Wx/langmui.h"
#include "Wx/wxtext.h"

namespace {

// Labels and captions set while a dialog starts can be longer than its template's: the dialog
// grows until every control has its best size, and its caption has room in the title bar (the
// bold title font, beside the window manager's buttons). It never shrinks here.
void GrowToContents(wxDialog* dialog) {
  wxSizer* sizer = dialog->GetSizer();
  if (sizer == nullptr) return;
  // The size at which the sizer's controls all get their best size. IncTo grows each side only, so
  // a dialog already larger keeps its size.
  const wxSize best = sizer->ComputeFittingWindowSize(dialog);
  wxSize want = dialog->GetSize();
  want.IncTo(best);
  wxFont bold = dialog->GetFont();
  bold.MakeBold();
  int titleWidth = 0, titleHeight = 0;
  dialog->GetTextExtent(dialog->GetTitle(), &titleWidth, &titleHeight, nullptr, nullptr, &bold);
  // The title needs its own bold text width, plus room for the title-bar buttons and the icon,
  // taken as six title heights and 24 pixels. For example, a title 200 wide and 16 high asks for
  // at least 200 + 96 + 24 = 320 pixels of width.
  want.IncTo(wxSize(titleWidth + 6 * titleHeight + 24, 0));
  if (want != dialog->GetSize()) dialog->SetSize(want);
  dialog->Layout();
}

}  // namespace

Status GDialog_StatusOfEndCode(int endCode, Status stored) {
  // A run ended by a failing step answers the status that step stored. STATUS_FAILURE stands in
  // when nothing was stored, so a failed end never reads as success.
  if (endCode == GDIALOG_END_FAILED) return stored != STATUS_OK ? stored : STATUS_FAILURE;
  if (endCode == wxID_CANCEL) return STATUS_CANCELLED;
  if (endCode == wxID_OK) return STATUS_OK;
  return STATUS_FAILURE;
}

Status GDialog_ResultAfterPop(Status run, Status pop) {
  // A failed pop is always traced. It replaces the result only when the run succeeded, so a
  // failing step's own status is never hidden.
  if (pop != STATUS_OK) {
    GLOG_TRACE(pop);
    if (run == STATUS_OK) return pop;
  }
  return run;
}

// ---------------------------------------------------------------------------------------------

struct GDialog_Impl {
  // Holds the template id and the help id that Run reads.
  GResid ids;
  // The status of the failing step, written by EndWithStatus and read by Run once ShowModal
  // returns.
  Status stored = STATUS_OK;
};

namespace {
// The private part with its ids set by fill; empty (traced) when that fails.
template <class Fill>
std::unique_ptr<GDialog_Impl> MakeImpl(Fill fill) {
  // Any exception or failing fill gives no private part. Run then fails at once, and HandleInit
  // only traces.
  try {
    auto impl = std::make_unique<GDialog_Impl>();
    const Status st = fill(impl->ids);
    if (st == STATUS_OK) return impl;
    GLOG_TRACE(st);
  } catch (...) {
    GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return nullptr;
}
}  // namespace

GDialog::GDialog(DialogTemplateId templateId, wxWindow* parent)
    : impl_(MakeImpl([templateId](GResid& ids) { return ids.SetTemplateId(templateId); })), parent_(parent) {}

GDialog::GDialog(const GResid& ids, wxWindow* parent)
    : impl_(MakeImpl([&ids](GResid& own) { return own.Assign(ids); })), parent_(parent) {}

GDialog::~GDialog() = default;

Status GDialog::Run() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  DialogTemplateId templateId = 0;
  Status st = impl_->ids.GetTemplateId(&templateId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  bool hasHelp = false;
  HelpContextId helpId = templateId;
  st = impl_->ids.GetHelpId(&hasHelp, &helpId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // Without a help id of its own, the dialog uses its template id as the help context.
  if (!hasHelp) helpId = templateId;
  // With no parent given, the application's top window becomes the owner when there is one.
  wxWindow* parent = parent_ != nullptr ? parent_ : (wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
  st = GLangm_LoadDialog(this, parent, templateId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // Skip lets wx's own init processing go on as well as HandleInit.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
    e.Skip();
    HandleInit();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HandleOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HandleCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
    const Status h = GHelp_ShowCurrent();
    if (h != STATUS_OK) GLOG_TRACE(h);
  }, wxID_HELP);
  // Closing the window goes through CancelStep just as the Cancel button does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { HandleCancel(); });
  // The help context is pushed only after every step that can fail without popping it. From here
  // on, each path reaches GHelp_PopContext.
  st = GHelp_PushContext(helpId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // Stale failures from an earlier run are cleared before the dialog shows.
  impl_->stored = STATUS_OK;
  const int code = ShowModal();
  const Status run = GDialog_StatusOfEndCode(code, impl_->stored);
  return GDialog_ResultAfterPop(run, GHelp_PopContext());
}

void GDialog::EndWithStatus(Status status) {
  // A dialog ends once: a second press that arrives after the first ended it does nothing.
  if (!IsModal()) return;
  if (status == STATUS_OK) {
    // If validation or the transfer fails, the dialog stays open and nothing is returned yet.
    if (Validate() && TransferDataFromWindow()) EndModal(wxID_OK);
    return;
  }
  if (status == STATUS_CANCELLED) {
    EndModal(wxID_CANCEL);
    return;
  }
  GLOG_TRACE(status);
  // The status is kept so that Run answers it instead of STATUS_FAILURE when it sees
  // GDIALOG_END_FAILED.
  if (impl_) impl_->stored = status;
  EndModal(GDIALOG_END_FAILED);
}

void GDialog::HandleInit() {
  if (!impl_) {
    GLOG_TRACE(STATUS_FAILURE);
    return;
  }
  bool focusSet = false;
  const Status st = InitStep(&focusSet);
  // The dialog is grown only after a successful InitStep, which may have set longer labels. It is
  // centred either way.
  if (st == STATUS_OK) GrowToContents(this);
  CentreOnParent();
  // The modal loop is not running yet while the dialog initialises: end it from the loop.
  if (st != STATUS_OK) CallAfter([this, st] { EndWithStatus(st); });
}

void GDialog::HandleOk() {
  if (!IsModal()) return;
  bool close = false;
  // OkStep can succeed without closing; the dialog then stays open for more input.
  const Status st = OkStep(&close);
  if (st != STATUS_OK) {
    EndWithStatus(st);
  } else if (close) {
    EndWithStatus(STATUS_OK);
  }
}

void GDialog::HandleCancel() {
  if (!IsModal()) return;
  const Status st = CancelStep();
  // A failing CancelStep ends the dialog with its own status instead of as cancelled.
  EndWithStatus(st != STATUS_OK ? st : STATUS_CANCELLED);
}

// ---------------------------------------------------------------------------------------------

struct GPropertySheet::Impl {
  // Holds the applyButton argument given to the constructor.
  bool apply = false;
  // Holds only the help id; Run fails unless GetHelpId reports one, and a helpId of 0 sets none
  // here.
  GResid ids;
  Status stored = STATUS_OK;
  TextId caption;
  // The page to select before InitStep; an index outside the pages added is ignored.
  int firstPage = 0;
};

GPropertySheet::GPropertySheet(HelpContextId helpId, TextId captionId, wxWindow* parent, int firstPage,
                               bool applyButton)
    : parent_(parent) {
  try {
    impl_ = std::make_unique<Impl>();
    impl_->apply = applyButton;
    impl_->caption = captionId;
    impl_->firstPage = firstPage;
    if (helpId != 0) {
      const Status st = impl_->ids.SetHelpId(helpId);
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
  } catch (...) {
    GLog_CaughtToStatus(__FILE__, __LINE__);
    // Without the private part, Run fails at once. The window is still created below, so the
    // object stays a usable wx dialog.
    impl_.reset();
  }
  std::string caption;
  // A caption that cannot be formatted leaves the title empty.
  if (GLangm_FormatText(captionId, &caption) != STATUS_OK) caption.clear();
  wxWindow* owner = parent != nullptr ? parent : (wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
  Create(owner, wxID_ANY, GWx_ToWx(caption));
  CreateButtons(wxOK | wxCANCEL | wxHELP | (applyButton ? wxAPPLY : 0));
  Bind(wxEVT_BUTTON, &GPropertySheet::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &GPropertySheet::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
    const Status h = GHelp_ShowCurrent();
    if (h != STATUS_OK) GLOG_TRACE(h);
  }, wxID_HELP);
  Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &GPropertySheet::OnPageChanging, this);
}

GPropertySheet::~GPropertySheet() = default;

// Asks the window tree for the Apply button rather than reading the flag kept in the private part.
bool GPropertySheet::HasApplyButton() const { return FindWindow(wxID_APPLY) != nullptr; }

void GPropertySheet::AddPropertyPage(GPropertyPage* page, const wxString& caption) {
  // The back pointer lets the page's EndDialog and HandleOk reach the sheet. pages_ keeps
  // non-owning pointers in book order.
  page->sheet_ = this;
  pages_.push_back(page);
  GetBookCtrl()->AddPage(page, caption);
}

Status GPropertySheet::Run() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  bool has = false;
  HelpContextId helpId = 0;
  Status st = impl_->ids.GetHelpId(&has, &helpId);
  if (st != STATUS_OK || !has) return GLOG_TRACE(STATUS_FAILURE);
  // The help context is pushed before InitStep, so a failing InitStep still pops it below.
  st = GHelp_PushContext(helpId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  impl_->stored = STATUS_OK;
  LayoutDialog();
  if (impl_->firstPage >= 0 && static_cast<std::size_t>(impl_->firstPage) < pages_.size()) {
    // ChangeSelection raises no page-changing event, so no page is asked to leave here.
    GetBookCtrl()->ChangeSelection(static_cast<std::size_t>(impl_->firstPage));
  }
  bool flag = false;
  st = InitStep(&flag);
  int code = 0;
  // A failing InitStep skips ShowModal and answers its status through the same end-code mapping.
  if (st != STATUS_OK) {
    impl_->stored = st;
    code = GDIALOG_END_FAILED;
  } else {
    code = ShowModal();
  }
  const Status run = GDialog_StatusOfEndCode(code, impl_->stored);
  return GDialog_ResultAfterPop(run, GHelp_PopContext());
}

void GPropertySheet::EndSheet(int code, Status status) {
  int end = code;
  // The codes 1 and 2 map to wx's OK and cancel ids. A STATUS_CANCELLED status turns any code into
  // a cancel; for example, EndSheet(1, STATUS_CANCELLED) ends with wxID_CANCEL.
  if (code == 1) end = wxID_OK;
  if (code == 2 || status == STATUS_CANCELLED) end = wxID_CANCEL;
  if (code == GDIALOG_END_FAILED && impl_) impl_->stored = status;
  if (code != 1 && code != 2 && code != GDIALOG_END_FAILED && code != wxID_OK && code != wxID_CANCEL) {
    end = -1;  // any other code: the run answers 5000
  }
  // Before ShowModal runs, nothing is ended; a failure status passed with code 3 is only stored.
  if (IsModal()) EndModal(end);
}

void GPropertySheet::OnOk(wxCommandEvent&) {
  for (GPropertyPage* page : pages_) {
    // Pages are asked in book order, and the first one that refuses keeps the sheet open. A page
    // that failed has already ended the sheet itself.
    if (!page->HandleOk()) return;
  }
  EndSheet(wxID_OK);
}

void GPropertySheet::OnCancel(wxCommandEvent&) {
  // Every page gets its cancel, even after one of them has ended the sheet. The IsModal check
  // keeps a second end from being attempted.
  for (GPropertyPage* page : pages_) page->HandleCancel();
  if (IsModal()) EndSheet(wxID_CANCEL);
}

void GPropertySheet::OnPageChanging(wxBookCtrlEvent& event) {
  const int old = event.GetOldSelection();
  // An old selection of -1, meaning none, lets the change go ahead; a page that refuses to be left
  // vetoes it.
  if (old >= 0 && static_cast<std::size_t>(old) < pages_.size() && !pages_[old]->HandleKillActive()) event.Veto();
}

// ---------------------------------------------------------------------------------------------

GPropertyPage::GPropertyPage(DialogTemplateId templateId, TextId captionId) : captionId_(captionId) {
  // A template id that cannot be set is only traced; CreateIn then fails when it reads the id
  // back.
  const Status st = ids_.SetTemplateId(templateId);
  if (st != STATUS_OK) GLOG_TRACE(st);
}

GPropertyPage::~GPropertyPage() = default;

Status GPropertyPage::CreateIn(GPropertySheet* sheet) {
  DialogTemplateId templateId = 0;
  Status st = ids_.GetTemplateId(&templateId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // The panel is loaded as a child of the sheet's book.
  st = GLangm_LoadPanel(this, sheet->GetBookCtrl(), templateId);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // Caption 0: the template's own title.
  std::string caption;
  if (captionId_.value == 0) {
    if (GLangm_TemplateTitle(templateId, &caption) != STATUS_OK) caption.clear();
  } else if (GLangm_FormatText(captionId_, &caption) != STATUS_OK) {
    caption.clear();
  }
  // The page registers with the sheet before InitStep, so a failing InitStep can reach the sheet
  // through EndDialog.
  sheet->AddPropertyPage(this, GWx_ToWx(caption));
  bool focusSet = false;
  st = InitStep(&focusSet);
  if (st != STATUS_OK) {
    EndDialog(GDIALOG_END_FAILED, st);
    return GLOG_TRACE(st);
  }
  // The controls are filled only after a successful InitStep.
  return ExchangeData(true);
}

Status GPropertyPage::ExchangeData(bool toControls) {
  const Status st = ExchangeStep(toControls);
  // A failed read from the controls answers STATUS_CANCELLED. The callers then end the sheet with
  // code 2, so the run reports it as cancelled.
  if (st != STATUS_OK) return toControls ? GLOG_TRACE(STATUS_FAILURE) : STATUS_CANCELLED;
  return STATUS_OK;
}

void GPropertyPage::EndDialog(int code, Status status) {
  if (sheet_ != nullptr) sheet_->EndSheet(code, status);
}

bool GPropertyPage::HandleKillActive() {
  // The controls' data are read before LeaveStep runs, so LeaveStep sees the user's input.
  Status st = ExchangeData(false);
  bool mayLeave = false;
  if (st == STATUS_OK) st = LeaveStep(&mayLeave);
  if (st != STATUS_OK) {
    EndDialog(st == STATUS_CANCELLED ? 2 : GDIALOG_END_FAILED, st);
    return false;
  }
  // If LeaveStep succeeds but denies leaving, the page stays selected and the sheet stays open.
  return mayLeave;
}

bool GPropertyPage::HandleOk() {
  Status st = ExchangeData(false);
  bool mayLeave = false;
  if (st == STATUS_OK) st = LeaveStep(&mayLeave);
  if (st == STATUS_OK && mayLeave && sheet_ != nullptr) {
    // Every page of the sheet is queried, this one included, and the first failure stops the loop.
    // Since OnOk calls HandleOk on each page in turn, every SiblingQueryStep can run once per page
    // that gets this far.
    for (GPropertyPage* page : sheet_->pages_) {
      st = page->SiblingQueryStep();
      if (st != STATUS_OK) break;
    }
  }
  if (st != STATUS_OK) {
    EndDialog(st == STATUS_CANCELLED ? 2 : GDIALOG_END_FAILED, st);
    return false;
  }
  return mayLeave;
}

void GPropertyPage::HandleCancel() {
  const Status st = CancelStep();
  // A failing cancel step ends the sheet as failed with that status. Otherwise the sheet's own
  // OnCancel ends it.
  if (st != STATUS_OK) EndDialog(GDIALOG_END_FAILED, st);
}
