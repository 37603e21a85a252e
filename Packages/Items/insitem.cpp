/*
 * Carries out the steps of the insert-item and insert-periods dialogs against a GViewModel.
 * GInsdlg_NormaliseCode turns the typed text into a code, and GMarvix_InsertItemByCode refuses a
 * code the dimension already has. GMarvix_PeriodDefaults seeds the periods record from the table's
 * last date, or from today when the dimension is empty. GInsdlg_ParseDate and GInsdlg_ReadDate
 * turn the dialog's texts into a day number, and GMarvix_InsertPeriods adds the range. Each
 * refusal shows its message and returns what GLangm_MessageBoxCancel returns, so callers can tell
 * a refusal that was already explained from a failure.
 */
#include "Items/insitem.h"

#include "Jdate/jdate.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbistable.h"
#include "Shellutil/qxutils.h"
#include "Str/strclass.h"

namespace {

// Blanks around the number are allowed; anything else is not.
bool ReadUnsigned(std::string_view text, std::int32_t* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // A text of only blanks, or an empty one, is refused before the parser runs.
  if (text.empty()) return false;
  std::uint32_t value = 0;
  bool ok = false;
  (void)GStr_ParseUnsigned(text, &value, &ok, 10);
  // Values above 0x7FFFFFFF are refused so that the cast to std::int32_t below cannot turn them
  // negative.
  if (!ok || value > 0x7FFFFFFF) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

Status GInsdlg_NormaliseCode(std::string_view typed, std::string* code) {
  // npos also covers an empty text, so both a blank entry and an empty one are refused here,
  // before any normalising.
  if (typed.find_first_not_of(' ') == std::string_view::npos) return GLangm_MessageBoxCancel(1, GINS_TEXT_NO_CODE);
  if (GOrbis_NormalizeCode(typed, code, 16) != STATUS_OK) {
    const Status shown = GLangm_MessageBox(1, GINS_TEXT_BAD_CODE, std::string(typed));
    if (shown != STATUS_OK) GLOG_TRACE(shown);
    // When normalising failed and left no code, the typed text itself becomes the code, blanks
    // included.
    if (code->empty()) *code = std::string(typed);
  }
  return STATUS_OK;
}

Status GMarvix_InsertItemByCode(GViewModel& vm, std::int32_t d, std::string_view code, bool before) {
  bool exists = false;
  GLOG_CHECK(vm.HasItemWithCode(d, code, &exists));
  if (exists) return GLangm_MessageBoxCancel(1, GINS_TEXT_CODE_EXISTS, std::string(code));
  GLOG_CHECK(vm.InsertItem(d, code, before));
  return STATUS_OK;
}

Status GMarvix_PeriodDefaults(const GViewModel& vm, std::int32_t d, std::int32_t today, GInsertPeriods* out) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  std::int32_t tablePeriodicity = 0, viewPeriodicity = 0;
  GLOG_CHECK(GOrbis_GetTimeSeriesPeriodicity(table, &tablePeriodicity));
  GLOG_CHECK(vm.GetTimeSeriesPeriodicity(&viewPeriodicity));
  // While the view shows a periodicity other than the table's, the dialog is refused, and the
  // message names the table's periodicity.
  if (tablePeriodicity != viewPeriodicity) {
    std::string name;
    GLOG_CHECK(GMarvix_PeriodicityName(tablePeriodicity, &name));
    return GLangm_MessageBoxCancel(1, GINS_TEXT_PERIODICITY, name);
  }
  GInsertPeriods r;
  r.periodicity = tablePeriodicity;
  std::int32_t items = 0;
  GLOG_CHECK(vm.GetItemCount(d, &items));
  std::int32_t day = today;
  if (items > 0) {
    std::int32_t last = 0;
    GLOG_CHECK(vm.GetLastDate(&last));
    std::int32_t end = 0;
    GLOG_CHECK(GJdate_PeriodEnd(last, tablePeriodicity, 1, &end));
    // Worked example: if the period holding the last date ends on day number N, both dates start
    // at N + 1, the first day not yet covered.
    day = end + 1;
  }
  GLOG_CHECK(GJdate_FromDayNumber(day, &r.firstYear, &r.firstMonth, &r.firstDay));
  r.lastYear = r.firstYear;
  r.lastMonth = r.firstMonth;
  r.lastDay = r.firstDay;
  r.firstDate = r.lastDate = day;
  *out = r;
  return STATUS_OK;
}

Status GInsdlg_ParseDate(std::int32_t periodicity, std::string_view yearText, std::int32_t month,
                         std::string_view dayText, std::int32_t* date, GInsdlgBadField* bad) {
  *bad = GInsdlgBadField::None;
  std::int32_t year = 0;
  if (!ReadUnsigned(yearText, &year)) {
    *bad = GInsdlgBadField::Year;
    return STATUS_OK;
  }
  std::int32_t day = 1;
  // Below periodicity 13 the day text is not read and day 1 stands. For example, periodicity 4,
  // year 2020 and month 7 give day 1 of month 7 of 2020.
  if (periodicity >= 13 && !ReadUnsigned(dayText, &day)) {
    *bad = GInsdlgBadField::Day;
    return STATUS_OK;
  }
  // Below periodicity 2 the month passed in is ignored, so such a date is always month 1, day 1 of
  // its year.
  if (periodicity < 2) month = 1;
  GLOG_CHECK(GJdate_ToDayNumber(date, year, month, day));
  return STATUS_OK;
}

Status GInsdlg_ReadDate(std::int32_t periodicity, std::string_view yearText, std::int32_t month,
                        std::string_view dayText, std::int32_t* date) {
  GInsdlgBadField bad = GInsdlgBadField::None;
  GLOG_CHECK(GInsdlg_ParseDate(periodicity, yearText, month, dayText, date, &bad));
  if (bad != GInsdlgBadField::None) return GLangm_MessageBoxCancel(1, GINS_TEXT_NOT_A_NUMBER);
  return STATUS_OK;
}

Status GMarvix_InsertPeriods(GViewModel& vm, const GInsertPeriods& r) {
  if (r.lastDate < r.firstDate) return GLangm_MessageBoxCancel(1, GINS_TEXT_LAST_BEFORE_FIRST);
  const Status st = vm.AddPeriods(r.firstDate, r.lastDate);
  // A range that holds only existing periods is not an error: the information box is shown and the
  // step counts as done.
  if (st == KVIEW_NO_MISSING_PERIOD) {
    const Status shown = GLangm_MessageBox(0, GINS_TEXT_NO_NEW_PERIOD);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
    return STATUS_OK;
  }
  GLOG_CHECK(st);
  return STATUS_OK;
}
