// The percent-distribution and worksheet commands of the table view: their dialogs (templates 3015
// and 3579), the job around the construction (Derived/derived.h) and the new table's own window.
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "Derived/derived.h"
#include "Dialog/dialog.h"
#include "Help/help.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/qxfields.h"
#include "Marvix/viewlinks.h"
#include "Marvix/viewutil.h"
#include "Shellutil/paintcalc.h"
#include "Status/jobstat.h"
#include "Tview/tview.h"
#include "Wx/wxtext.h"

namespace {

// The dialog templates and control ids. The four measure boxes are indexed in the same order as
// rq_->measures.
constexpr int kPercentTemplate = 3015;
constexpr int kWorksheetTemplate = 3579;
constexpr int kPageList = 1190;
constexpr int kMeasureBoxes[4] = {1192, 1193, 1194, 1195};
constexpr int kCellCount = 1196;
constexpr int kHelp = 1000;
constexpr TextId kTextNameNotAdded{321};

// The dialog of both commands: which page dimensions are taken whole, and (percent) the measures.
class GDerivedTableDialog : public GDialog {
 public:
  // The request is borrowed and must outlive the dialog. percent selects the template and also
  // turns on the measure boxes and the OK rule.
  GDerivedTableDialog(DerivedTableRequest* request, bool percent, wxWindow* parent)
      : GDialog(DialogTemplateId{percent ? kPercentTemplate : kWorksheetTemplate}, parent),
        rq_(request),
        percent_(percent) {}

 protected:
  Status InitStep(bool* focusSet) override {
    list_ = dynamic_cast<wxListBox*>(FindWindow(kPageList));
    if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::vector<std::string> names;
    // Fills pages_ and names in parallel; pages_[i] is the index into rq_->allItems for the i-th
    // name.
    GLOG_CHECK(GMarvix_GetPageDimensions(rq_->viewModel, &pages_, &names));
    list_->Clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
      // A name that cannot be appended fails the whole dialog for a worksheet. For a percent
      // distribution it is reported with its name and skipped.
      if (list_->Append(GWx_ToWx(names[i])) == wxNOT_FOUND) {
        if (!percent_) return GLOG_TRACE(STATUS_FAILURE);
        (void)GLangm_MessageBox(1, kTextNameNotAdded, names[i]);
        continue;
      }
      // Preselects the pages whose allItems flag is already set in the request.
      if (rq_->allItems[static_cast<std::size_t>(pages_[i])]) list_->SetSelection(static_cast<int>(i));
    }
    if (percent_) {
      for (int m = 0; m < 4; ++m)
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kMeasureBoxes[m])))
          box->SetValue(rq_->measures[static_cast<std::size_t>(m)]);
    }
    // bound_ keeps a repeated InitStep from binding the handlers again, which would otherwise run
    // Recount more than once per event.
    if (!bound_) {
      bound_ = true;
      list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Recount(); });
      for (const int id : kMeasureBoxes) Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Recount(); }, id);
      Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        const Status st = GHelp_ShowCurrent();
        if (st != STATUS_OK) (void)GLOG_TRACE(st);
      }, kHelp);
    }
    // Shows the count for the initial selection before the user changes anything.
    Recount();
    *focusSet = false;
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    // Only the percent command copies the boxes back; a worksheet keeps the request's measures.
    if (percent_) rq_->measures = Measures();
    GLOG_CHECK(GMarvix_SetDerivedAllItems(rq_, Taken()));
    *close = true;
    return STATUS_OK;
  }

 private:
  // Only the first min(pages_.size(), item count) entries are read from the list; the remaining
  // ones stay false.
  std::vector<bool> Taken() const {
    std::vector<bool> taken(pages_.size(), false);
    for (std::size_t i = 0; i < pages_.size() && i < list_->GetCount(); ++i)
      taken[i] = list_->IsSelected(static_cast<int>(i));
    return taken;
  }
  std::array<bool, 4> Measures() const {
    std::array<bool, 4> m{};
    for (int i = 0; i < 4; ++i)
      if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kMeasureBoxes[i]))) m[static_cast<std::size_t>(i)] = box->GetValue();
    return m;
  }
  void Recount() {
    const std::array<bool, 4> m = Measures();
    // For a percent distribution this is the number of checked boxes, for example 2 when boxes 0
    // and 2 are checked; a worksheet counts as 1.
    const int checked = percent_ ? static_cast<int>(m[0]) + m[1] + m[2] + m[3] : 1;
    std::int64_t cells = 0;
    // A failed count is shown as 0 cells.
    if (GMarvix_CountDerivedCells(rq_->viewModel, Taken(), checked, &cells) != STATUS_OK) cells = 0;
    std::string text;
    if (GMarvix_FormatNumber(&text, static_cast<double>(cells), 0, true, true) != STATUS_OK)
      text = std::to_string(cells);
    if (wxWindow* label = FindWindow(kCellCount)) label->SetLabel(GWx_ToWx(text));
    // A worksheet's OK is always enabled. A percent distribution's OK depends on the cell count
    // and the measures.
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!percent_ || GMarvix_PercentDialogCanAccept(cells, m));
  }

  DerivedTableRequest* rq_;
  bool percent_;
  wxListBox* list_ = nullptr;
  std::vector<std::int32_t> pages_;
  bool bound_ = false;
};

// Runs one of the two commands on the view.
Status RunDerivedCommand(GTableView* view, bool percent) {
  GViewModel* vm = view->Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  DerivedTableRequest rq;
  // Clears the request for this view model. A request left without a view state ends the command
  // before the limits check and before the dialog.
  GMarvix_ClearDerivedRequest(&rq, vm);
  if (rq.viewState == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The limits status is returned as it is, without a trace.
  const Status limits = GMarvix_CheckDerivedTableLimits(vm);
  if (limits != STATUS_OK) return limits;
  {
    GDerivedTableDialog dialog(&rq, percent, view->Window());
    const Status st = dialog.Run();
    if (st != STATUS_OK) return st;
  }
  std::string path;
  Status st = STATUS_OK;
  {
    wxBusyCursor wait;
    if (percent) {
      // The table is about to be replaced: its item windows and charts go first.
      GLOG_CHECK(GMarvix_CloseItemWindows(view->Document()));
      GLOG_CHECK(GMarvix_CloseChartWindows(rq.viewState));
      // The view state is fetched again from the window after the item and chart windows are
      // closed, and that fresh one is passed to the builder.
      rq.viewState = GMarvix_FindViewStateOfWindow(view->Window());
      if (rq.viewState == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    }
    GJobStatus job;
    GLOG_CHECK(job.Begin(true));
    rq.jobStatus = &job;
    st = percent ? BuildPercentDistributionTable(&rq, &path) : BuildWorksheetTable(&rq, &path);
    // For a percent distribution a build failure is shown in a message box with the path and
    // becomes STATUS_CANCELLED. A worksheet failure is passed on as it is.
    if (st != STATUS_OK && st != STATUS_CANCELLED && percent) {
      (void)GLangm_MessageBox(1, DERIVED_TEXT_NOT_BUILT, path);
      st = STATUS_CANCELLED;
    }
    // The job is ended even after a failed build; its own failure counts only when the build
    // succeeded.
    const Status ended = job.End();
    if (st == STATUS_OK && ended != STATUS_OK) st = ended;
  }
  // STATUS_CANCELLED, from the user or from the converted percent failure, is returned without a
  // trace.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);

  // The new table in a window of its own, marked as derived and temporary.
  wxWindow* opened = nullptr;
  GLOG_CHECK(GMarvix_OpenTableFile(view->Window(), path, &opened, false));
  GTableView* shown = GMarvix_FindTableViewOfWindow(opened);
  if (shown == nullptr || shown->Document() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Marks the new table's document with the state of the command that built it.
  GLOG_CHECK(shown->Document()->SetState(percent ? GDOC_PERCENT : GDOC_WORKSHEET, true));
  // The new window is the active one: the menus and keys go to it.
  if (GMainFrame* frame = GMarvix_MainFrame()) frame->ActivateView(shown);
  shown->Activate(true);
  shown->Window()->Refresh();
  shown->Window()->Update();
  // Only for a percent distribution is the title of the original view's document refreshed.
  if (percent && view->Document() != nullptr) GLOG_CHECK(view->Document()->UpdateTitle());
  (void)GMarvix_ReleaseWindowData(view->Window());
  return STATUS_OK;
}

// The percent distribution of the view (command 31325).
Status GMarvix_PercentDistribution(GTableView* view) { return RunDerivedCommand(view, true); }

}  // namespace

// Goes through GMarvix_PercentDistribution, the same path as the command entry point.
Status GTableView::OnPercentDistribution() { return GMarvix_PercentDistribution(this); }

Status GTableView::OnWorksheet() { return RunDerivedCommand(this, false); }
