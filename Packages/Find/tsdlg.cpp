/*
 * Holds the time-series dialog's choices, and which of its controls are enabled, as plain state
 * with no window attached. GTsdlg_Start first builds the state from the table's periodicity and
 * the view's stored settings. It then calls GTsdlg_SetKind, which sets the controls for that kind
 * and, for kind 0, calls GTsdlg_SetPeriodicity. GTsdlg_ReadSpan checks the typed span at OK, and
 * GTsdlg_Apply writes the accepted state to the view model. Every periodicity must be one of the
 * six values in GTSDLG_PERIODICITIES.
 */
#include "Find/tsdlg.h"

#include <cstdlib>

#include "Kview/kview.h"
#include "Log/log.h"

namespace {

// Returns the value's position in GTSDLG_PERIODICITIES, for example 52 gives 4; a value not in the
// table, such as 6, gives -1.
int PeriodicityIndex(std::int32_t p) {
  for (std::size_t i = 0; i < GTSDLG_PERIODICITIES.size(); ++i)
    if (GTSDLG_PERIODICITIES[i] == p) return static_cast<int>(i);
  return -1;
}

// For a table periodicity of 12, buttons 1, 2, 4 and 12 are enabled, and 52 and 365 are disabled.
void EnablePeriodicities(GTsDialogState* s) {
  // The annual button stays; finer periodicities than the table's cannot be shown.
  for (std::size_t i = 0; i < GTSDLG_PERIODICITIES.size(); ++i)
    s->periodicityEnabled[i] = i == 0 || GTSDLG_PERIODICITIES[i] <= s->tablePeriodicity;
}

// Kinds 1 and 2 always use the table's own periodicity, so all six buttons are greyed out.
void LockPeriodicity(GTsDialogState* s) {
  s->periodicity = s->tablePeriodicity;
  s->periodicityEnabled.fill(false);
}

}  // namespace

Status GTsdlg_SetPeriodicity(GTsDialogState* s, std::int32_t periodicity) {
  // A periodicity not in the table fails and leaves the state unchanged.
  if (PeriodicityIndex(periodicity) < 0) return GLOG_TRACE(STATUS_FAILURE);
  s->periodicity = periodicity;
  // The base applies only to kind 0 and to a coarser periodicity: with a table of 12, choosing 4
  // enables the base buttons and choosing 12 disables them.
  s->baseEnabled = s->kind == 0 && periodicity < s->tablePeriodicity;
  return STATUS_OK;
}

Status GTsdlg_SetKind(GTsDialogState* s, std::int32_t kind) {
  switch (kind) {
    case 0:
      s->span = 3;
      s->spanText.clear();
      s->spanEnabled = false;
      // The kind must be 0 before the call below, because baseEnabled depends on it.
      s->kind = 0;
      EnablePeriodicities(s);
      GLOG_CHECK(GTsdlg_SetPeriodicity(s, s->periodicity));
      break;
    case 1:
      s->kind = 1;
      s->baseEnabled = false;
      LockPeriodicity(s);
      s->spanEnabled = true;
      // Kind 1 keeps the current span and shows it, so a span of 7 shows "7".
      s->spanText = std::to_string(s->span);
      break;
    case 2:
      s->kind = 2;
      s->span = 3;
      s->baseEnabled = false;
      LockPeriodicity(s);
      s->spanText.clear();
      s->spanEnabled = false;
      break;
    default:
      // Any kind other than 0, 1 or 2 fails and leaves the state unchanged.
      return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

Status GTsdlg_Start(std::int32_t tablePeriodicity, std::int32_t kind, std::int32_t periodicity, std::int32_t base,
                    std::uint32_t span, GTsDialogState* out) {
  // Nothing is written to out on failure.
  if (base < 0 || base > 5 || PeriodicityIndex(tablePeriodicity) < 0) return GLOG_TRACE(STATUS_FAILURE);
  GTsDialogState s;
  s.tablePeriodicity = tablePeriodicity;
  // The view's periodicity is used only for kind 0, and only when it is in the table; otherwise
  // the table's own periodicity is used.
  s.periodicity = kind == 0 && PeriodicityIndex(periodicity) >= 0 ? periodicity : tablePeriodicity;
  s.base = kind == 0 ? base : 0;
  // A span outside 2 to 16, for example 20, becomes 3.
  s.span = kind == 1 && span >= 2 && span <= 16 ? span : 3;
  GLOG_CHECK(GTsdlg_SetKind(&s, kind));
  *out = s;
  return STATUS_OK;
}

void GTsdlg_ReadSpan(GTsDialogState* s, const std::string& text, TextId* error) {
  *error = TextId{0};
  // Empty text, as for kinds 0 and 2, leaves the span as it is and reports no error.
  if (text.empty()) return;
  // Reads the leading digits of at most 15 characters: "12abc" reads as 12, and "abc" reads as 0,
  // which is rejected.
  const int span = std::atoi(text.substr(0, 15).c_str());
  if (span < 2 || span > 16) {
    *error = GTSDLG_TEXT_BAD_SPAN;
    return;
  }
  s->span = static_cast<std::uint32_t>(span);
}

Status GTsdlg_Apply(GViewModel& vm, const GTsDialogState& s) {
  std::int32_t kind = 0;
  GLOG_CHECK(vm.GetTimeSeriesKind(&kind));
  // The kind is written only when it differs from the stored kind.
  if (kind != s.kind) GLOG_CHECK(vm.SetTimeSeriesKind(s.kind));
  if (s.kind == 0) {
    GLOG_CHECK(vm.SetTimeSeriesPeriodicity(s.periodicity));
    GLOG_CHECK(vm.SetTimeSeriesBase(s.base));
  } else {
    // The span is stored only for kind 1; kind 2 has no parameters of its own.
    if (s.kind == 1) GLOG_CHECK(vm.SetTimeSeriesSpan(s.span));
    GLOG_CHECK(vm.SetTimeSeriesPeriodicity(s.tablePeriodicity));
  }
  return STATUS_OK;
}
