/*
 * Provides the window that a running job drives: a dialog loaded from a language-bundle template,
 * with a gauge control of its own inserted into the layout. The factory parents the dialog to the
 * application's top window, shows it, records it as the current dialog, and returns a holder that
 * owns it. While the holder lives, a window disabler keeps the other windows disabled. Pressing
 * Cancel asks for confirmation and sets a flag that the job status reads through IsCancelled.
 */
#include "Status/statusdlg.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/sizer.h>

#include "Gauge/gauge.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Wx/langmui.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

constexpr int kTemplate = 5850;
// The dialog of the running job. It is cleared by the holder's destructor or the dialog's own,
// whichever runs first, so that it never points at a dialog that is going away.
wxDialog* g_current = nullptr;

class GStatusDialog : public wxDialog, public GStatusWindow {
 public:
  GStatusDialog() = default;

  Status Init(wxWindow* parent) {
    // The gauge is created before the layout check. As a child of the dialog it goes with the
    // dialog when a failing Init leads the factory to destroy it.
    Status st = GLangm_LoadDialog(this, parent, kTemplate);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    // The gauge is ours, not a stock control: it goes below the message line.
    gauge_ = new GGaugeCtrl(this, GJOB_CONTROL_GAUGE, wxDefaultPosition, wxSize(260, 20));
    if (GetSizer() == nullptr) return GLOG_TRACE_TEXT("The status window's template has no layout.");
    // Index 1 puts the gauge right after the first item of the template's sizer.
    GetSizer()->Insert(1, gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    message_ = dynamic_cast<wxStaticText*>(FindWindow(GJOB_CONTROL_MESSAGE));
    ticker_ = dynamic_cast<wxStaticText*>(FindWindow(GJOB_CONTROL_TICKER));
    if (message_ == nullptr || ticker_ == nullptr || FindWindow(wxID_CANCEL) == nullptr) {
      return GLOG_TRACE_TEXT("The status window's template lacks a control.");
    }
    Bind(wxEVT_BUTTON, &GStatusDialog::OnCancel, this, wxID_CANCEL);
    // Vetoing close requests leaves the holder as the only thing that destroys the dialog, so the
    // job's window cannot vanish while the job runs.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) { e.Veto(); });  // the dialog never closes itself
    if (GetSizer() != nullptr) GetSizer()->Fit(this);
    CentreOnParent();
    return STATUS_OK;
  }

  ~GStatusDialog() override {
    if (g_current == this) g_current = nullptr;
  }

  void SetMessage(const std::string& text) override {
    message_->SetLabel(GWx_ToWx(text));
    // Update repaints at once, because the job keeps the single UI thread busy between pumps.
    Update();
  }
  void SetTicker(const std::string& dots) override { ticker_->SetLabel(GWx_ToWx(dots)); }
  // The gauge is set through the gauge module by control id. Begin registers the module before it
  // makes the window.
  Status SetGauge(int percent) override { return GGauge_SetPercent(this, GJOB_CONTROL_GAUGE, percent); }
  void ShowGauge(bool show) override {
    gauge_->Show(show);
    // Layout lets the sizer take back or give out the gauge's space.
    Layout();
  }
  void EnableCancel(bool enable) override { FindWindow(wxID_CANCEL)->Enable(enable); }
  bool IsCancelled() const override { return cancelled_; }
  void Pump() override {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // With no active event loop, nothing is handled.
    if (loop != nullptr) loop->YieldFor(wxEVT_CATEGORY_ALL);
  }

 private:
  // While the button is shown, Cancel asks Yes/No, and only Yes sets the flag and changes the
  // message to the cancelling text. While the button is hidden, it beeps and shows an error box.
  // If a text or a box fails, the failure is traced and the job stays uncancelled.
  void OnCancel(wxCommandEvent&) {
    wxWindow* button = FindWindow(wxID_CANCEL);
    if (button == nullptr) {
      GLOG_TRACE(STATUS_FAILURE);
      return;
    }
    GBoxResult pressed = GBoxResult::No;
    const std::string saved = GWxMessageBoxes::Caption();
    if (button->IsShown()) {
      std::string text;
      Status st = GLangm_GetText(GJOB_TEXT_CONFIRM_CANCEL, &text);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        return;
      }
      GWxMessageBoxes::SetNextCaption("Status");
      st = GLangm_ShowBox(text, GBoxButtons::YesNo, GBoxIcon::Question, &pressed);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        return;
      }
      if (pressed == GBoxResult::Yes) {
        cancelled_ = true;
        std::string cancelling;
        if (GLangm_GetText(GJOB_TEXT_CANCELLING, &cancelling) == STATUS_OK) message_->SetLabel(GWx_ToWx(cancelling));
      }
    } else {
      GWx_Beep(GBeepKind::Error);
      std::string text;
      const Status st = GLangm_GetText(GJOB_TEXT_CANNOT_CANCEL, &text);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        return;
      }
      GWxMessageBoxes::SetNextCaption("Status");
      if (GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Error, &pressed) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
    }
  }

  GGaugeCtrl* gauge_ = nullptr;
  wxStaticText* message_ = nullptr;
  wxStaticText* ticker_ = nullptr;
  bool cancelled_ = false;
};

// Owns the dialog and keeps the main window disabled while it lives.
class StatusWindowHolder : public GStatusWindow {
 public:
  explicit StatusWindowHolder(GStatusDialog* dialog)
      : dialog_(dialog), disabler_(std::make_unique<wxWindowDisabler>(dialog)) {}
  ~StatusWindowHolder() override {
    // The other windows are enabled again before the dialog is hidden and scheduled for deletion
    // by Destroy.
    disabler_.reset();
    // The window goes at the next idle time; from now on it is no job's window.
    if (g_current == dialog_) g_current = nullptr;
    dialog_->Hide();
    dialog_->Destroy();
  }
  void SetMessage(const std::string& text) override { dialog_->SetMessage(text); }
  void SetTicker(const std::string& dots) override { dialog_->SetTicker(dots); }
  Status SetGauge(int percent) override { return dialog_->SetGauge(percent); }
  void ShowGauge(bool show) override { dialog_->ShowGauge(show); }
  void EnableCancel(bool enable) override { dialog_->EnableCancel(enable); }
  bool IsCancelled() const override { return dialog_->IsCancelled(); }
  void Pump() override { dialog_->Pump(); }

 private:
  GStatusDialog* dialog_;
  std::unique_ptr<wxWindowDisabler> disabler_;
};

}  // namespace

wxDialog* GStatusDialog_Current() { return g_current; }

GStatusWindowFactory GStatusDialog_Factory() {
  return [](Status* failure) -> std::unique_ptr<GStatusWindow> {
    // Without an application object the dialog has no parent.
    wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    auto* dialog = new GStatusDialog;
    const Status st = dialog->Init(main);
    if (st != STATUS_OK) {
      *failure = GLOG_TRACE(st);
      dialog->Destroy();
      return nullptr;
    }
    dialog->Show();
    // The dialog is shown and painted before it is returned, so it is visible before the job's
    // first report.
    dialog->Update();
    g_current = dialog;
    return std::make_unique<StatusWindowHolder>(dialog);
  };
}
