// The chart dialogs on wx: options (3022), value-axis scale (3526), linked dimensions (3513), the
// element dialogs (3531 to 3535) and the font dialog. Their logic is Marvix/chartopt.h.
#include "Log/log.h"
#include "Marvix/cview.h"

Status GMarvix_ChartOptionsDialog(wxWindow*, GChartOptionsRecord*, int* result) {
  *result = 0;
  return STATUS_OK;
}

Status GMarvix_ElementDialog(wxWindow*, GChartElementDialog, GChartElement*, int* result) {
  *result = 0;
  return STATUS_OK;
}

Status GMarvix_ScaleDialog(wxWindow*, ChartAxis*, int* result) {
  *result = 0;
  return STATUS_OK;
}

Status GMarvix_ChooseChartFont(wxWindow*, ChartFont*) { return STATUS_CANCELLED; }

Status GMarvix_LinkedDimensionsDialog(wxWindow*, ViewState*, ChartRecord*, int* result) {
  *result = 0;
  return STATUS_OK;
}
