// The time-series dialog (template 8410), the start-month dialog (template 8340) and their commands.
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "Dialog/dialog.h"
#include "Find/tsdlg.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewlinks.h"
#include "Marvix/viewmodel.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Wx/wxtext.h"

namespace {

// Button 1000+i stands for GTSDLG_PERIODICITIES[i], so 1003 is periodicity 12.
constexpr int kPeriodicityButtons = 1000;  // 1000 to 1005
// Button 8419+b selects base b.
constexpr int kBaseButtons = 8419;         // 8419 to 8424
// Indexed by kind, and the IDs are not in kind order: kind 1 is 8428 and kind 2 is 8427.
constexpr int kKindButtons[3] = {8426, 8428, 8427};
constexpr int kSpan = 8430;
// Months 1 to 12 are buttons 8342 to 8353.
constexpr int kMonthButtons = 8341;        // + month

// A missing control, or one that is not a radio button, is passed over without error.
void Check(wxWindow* dialog, int id) {
  if (auto* button = dynamic_cast<wxRadioButton*>(dialog->FindWindow(id))) button->SetValue(true);
}
bool Checked(wxWindow* dialog, int id) {
  auto* button = dynamic_cast<wxRadioButton*>(dialog->FindWindow(id));
  return button != nullptr && button->GetValue();
}

class GTimeSeriesDialog : public GDialog {
 public:
  explicit GTimeSeriesDialog(const GTsDialogState& state) : GDialog(GTSDLG_TEMPLATE), state_(state) {}
  const GTsDialogState& State() const { return state_; }

 protected:
  // Each periodicity and kind button calls the matching state function, and its result goes
  // through Report, which redraws every control from state_.
  Status InitStep(bool*) override {
    for (int i = 0; i < 6; ++i) {
      if (wxWindow* w = FindWindow(kPeriodicityButtons + i))
        w->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
          Report(GTsdlg_SetPeriodicity(&state_, GTSDLG_PERIODICITIES[static_cast<std::size_t>(i)]));
        });
    }
    // The loop index k is the kind passed to GTsdlg_SetKind, which is why kKindButtons is listed
    // in kind order.
    for (int k = 0; k < 3; ++k) {
      if (wxWindow* w = FindWindow(kKindButtons[k]))
        w->Bind(wxEVT_RADIOBUTTON, [this, k](wxCommandEvent&) { Report(GTsdlg_SetKind(&state_, k)); });
    }
    // Show checks button kBaseButtons + base, so a base outside 0 to 5 would address a control
    // outside the base range.
    if (state_.base < 0 || state_.base > 5) return GLOG_TRACE(STATUS_FAILURE);
    Show();
    return STATUS_OK;
  }
  // The span is read first: a bad span shows its message and keeps the dialog open before any base
  // is read.
  Status OkStep(bool* close) override {
    TextId error{0};
    auto* span = dynamic_cast<wxTextCtrl*>(FindWindow(kSpan));
    // A missing span box reads as empty text, which leaves the span unchanged.
    GTsdlg_ReadSpan(&state_, span != nullptr ? GWx_FromWx(span->GetValue()) : std::string(), &error);
    if (error != TextId{0}) {
      GLOG_CHECK(GLangm_MessageBox(1, error));
      *close = false;
      return STATUS_OK;
    }
    // The base becomes the last checked button; if none is checked, the base keeps its value.
    for (int b = 0; b < 6; ++b)
      if (Checked(this, kBaseButtons + b)) state_.base = b;
    *close = true;
    return STATUS_OK;
  }

 private:
  // A failing status ends the dialog with that status; otherwise every control is brought back in
  // line with state_.
  void Report(Status st) {
    if (st != STATUS_OK) {
      EndWithStatus(st);
      return;
    }
    // The controls follow the state.
    for (int i = 0; i < 6; ++i) {
      if (wxWindow* w = FindWindow(kPeriodicityButtons + i)) w->Enable(state_.periodicityEnabled[static_cast<std::size_t>(i)]);
      if (GTSDLG_PERIODICITIES[static_cast<std::size_t>(i)] == state_.periodicity) Check(this, kPeriodicityButtons + i);
    }
    for (int b = 0; b < 6; ++b)
      if (wxWindow* w = FindWindow(kBaseButtons + b)) w->Enable(state_.baseEnabled);
    Check(this, kBaseButtons + state_.base);
    // Relies on kind being 0 to 2, which GTsdlg_Start and GTsdlg_SetKind ensure.
    Check(this, kKindButtons[state_.kind]);
    if (auto* span = dynamic_cast<wxTextCtrl*>(FindWindow(kSpan))) {
      // ChangeValue, unlike SetValue, sends no text event.
      span->ChangeValue(GWx_ToWx(state_.spanText));
      span->Enable(state_.spanEnabled);
    }
  }
  void Show() { Report(STATUS_OK); }

  GTsDialogState state_;
};

class GFiscalYearDialog : public GDialog {
 public:
  explicit GFiscalYearDialog(std::int32_t month) : GDialog(GFYDLG_TEMPLATE), month_(month) {}
  std::int32_t Month() const { return month_; }

 protected:
  Status InitStep(bool*) override {
    // GFydlg_ChooseFirstMonth has already limited the month to 1 to 12.
    Check(this, kMonthButtons + month_);
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    // The last checked month wins; if none is checked, the starting month is kept.
    for (int m = 1; m <= 12; ++m)
      if (Checked(this, kMonthButtons + m)) month_ = m;
    *close = true;
    return STATUS_OK;
  }

 private:
  std::int32_t month_;
};

GViewModel* ModelOf(GMarvixView* view) {
  // Null for a null view or for a view without a view model.
  return view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
}

// Callers pass a view for which ModelOf has already returned non-null, because the view is
// dereferenced below without a check.
void Follow(GMarvixView* view) {
  // The charts take the new periods of the time series.
  if (GViewModel* vm = ModelOf(view)) {
    ViewState* vs = nullptr;
    if (vm->GetViewState(&vs) == STATUS_OK && GMarvix_CountChartSlotsInUse(vs) > 0) {
      const Status charts = GMarvix_ReloadChartItems(vs);
      // A failed chart reload is only traced, so the document and its windows are still refreshed.
      if (charts != STATUS_OK) GLOG_TRACE(charts);
    }
  }
  if (view->GetDocument() != nullptr) view->GetDocument()->UpdateAllViews(nullptr, nullptr);
  (void)GMarvix_RefreshView(view->ViewWindow(), GREFRESH_ALL);
  view->RefreshDocumentWindows();
}

// The time-series dialog from state; after OK state holds the choice. 2 when cancelled.
Status GTsdlg_Run(GTsDialogState* state) {
  // The dialog works on a copy, so a cancel leaves the caller's state unchanged.
  GTimeSeriesDialog dialog(*state);
  const Status st = dialog.Run();
  if (st == STATUS_OK) *state = dialog.State();
  return st;
}

}  // namespace

Status GFydlg_ChooseFirstMonth(std::int32_t* month) {
  if (*month < 1 || *month > 12) return GLOG_TRACE(STATUS_FAILURE);
  GFiscalYearDialog dialog(*month);
  const Status st = dialog.Run();
  // A cancel is passed through without a trace; any other failure is traced.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  *month = dialog.Month();
  return STATUS_OK;
}

Status GMarvix_TimeSeriesSettings(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t kind = 0, periodicity = 0, base = 0;
  // These defaults stand when the kind does not read base or span from the model.
  std::uint32_t span = 3;
  // The base belongs to kind 0, the span to kind 1.
  GLOG_CHECK(vm->GetTimeSeriesKind(&kind));
  GLOG_CHECK(vm->GetTimeSeriesPeriodicity(&periodicity));
  if (kind == 0) GLOG_CHECK(vm->GetTimeSeriesBase(&base));
  if (kind == 1) GLOG_CHECK(vm->GetTimeSeriesSpan(&span));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  std::int32_t own = 0;
  // The table's own periodicity becomes tablePeriodicity and decides which buttons are enabled.
  GLOG_CHECK(GOrbis_GetTimeSeriesPeriodicity(table, &own));
  GTsDialogState state;
  // Fails if the stored base is outside 0 to 5 or the table's periodicity is not one of the six.
  GLOG_CHECK(GTsdlg_Start(own, kind, periodicity, base, span, &state));
  const Status st = GTsdlg_Run(&state);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(GTsdlg_Apply(*vm, state));
  Follow(view);
  return STATUS_OK;
}

Status GMarvix_FiscalYear(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t month = 1;
  GLOG_CHECK(vm->GetStartMonth(&month));
  // A stored month outside 1 to 12, such as 0, becomes 1, so the month dialog does not reject it.
  if (month < 1 || month > 12) month = 1;
  const Status st = GFydlg_ChooseFirstMonth(&month);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(vm->SetStartMonth(month));
  Follow(view);
  return STATUS_OK;
}
