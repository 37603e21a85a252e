// The time-series settings of a view, without a window: the choices of the time-series dialog
// (kind, periodicity, base, span) with the buttons each choice enables, the span's check, and what
// the command stores in the view model; the fiscal year's start month. The dialogs (tsdlgwx.cpp)
// are thin windows over these.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;
class GMarvixView;

inline constexpr int GCMD_TIME_SERIES = 31323;
inline constexpr int GCMD_FISCAL_YEAR = 31324;
inline constexpr int GTSDLG_TEMPLATE = 8410;
inline constexpr int GFYDLG_TEMPLATE = 8340;
inline constexpr TextId GTSDLG_TEXT_BAD_SPAN{8431};
inline constexpr std::array<std::int32_t, 6> GTSDLG_PERIODICITIES = {1, 2, 4, 12, 52, 365};

struct GTsDialogState {
  std::int32_t tablePeriodicity = 12;
  std::int32_t periodicity = 12;  // chosen
  std::int32_t base = 0;
  std::int32_t kind = 0;          // 0 conversion with a base, 1 over a span, 2 without parameters
  std::uint32_t span = 3;
  // What the controls show.
  std::array<bool, 6> periodicityEnabled{};
  bool baseEnabled = false;
  bool spanEnabled = false;
  std::string spanText;
};

// The state for a table's periodicity and the view's settings (kind; periodicity and base for kind
// 0, span for kind 1), arranged for its kind.
[[nodiscard]] Status GTsdlg_Start(std::int32_t tablePeriodicity, std::int32_t kind, std::int32_t periodicity,
                                  std::int32_t base, std::uint32_t span, GTsDialogState* out);
// A kind button: the controls follow the kind (5000 for another kind).
[[nodiscard]] Status GTsdlg_SetKind(GTsDialogState* state, std::int32_t kind);
// A periodicity button: the base buttons apply to a coarser periodicity than the table's.
[[nodiscard]] Status GTsdlg_SetPeriodicity(GTsDialogState* state, std::int32_t periodicity);
// OK: a span typed outside 2 to 16 gives *error 8431 (the dialog stays open).
void GTsdlg_ReadSpan(GTsDialogState* state, const std::string& text, TextId* error);
// Stores the accepted choices in the view model; kinds 1 and 2 keep the table's own periodicity.
[[nodiscard]] Status GTsdlg_Apply(GViewModel& vm, const GTsDialogState& state);

// The commands 31323 and 31324 of a view; 2 when cancelled.
[[nodiscard]] Status GMarvix_TimeSeriesSettings(GMarvixView* view);
[[nodiscard]] Status GMarvix_FiscalYear(GMarvixView* view);
// The start-month dialog: month in and out (1 to 12; 5000 outside).
[[nodiscard]] Status GFydlg_ChooseFirstMonth(std::int32_t* month);
