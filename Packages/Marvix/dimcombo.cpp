/*
 * Fills the toolbar dimension box from a view model and turns a chosen entry back into the current
 * dimension. An entry's index is the dimension's number in both directions.
 */
#include "Marvix/dimcombo.h"

#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/marvixview.h"

Status GMarvix_FillDimensionCombo(const GViewModel& vm, GDimensionComboState* out) {
  out->entries.clear();
  out->selection = -1;
  std::int32_t count = 0;
  GLOG_CHECK(vm.GetDimensionCount(&count));
  for (std::int32_t d = 0; d < count; ++d) {
    std::string name;
    GLOG_CHECK(vm.GetDimensionName(d, &name));
    // An empty name becomes one blank, so its entry still occupies that dimension's index.
    out->entries.push_back(name.empty() ? std::string(" ") : name);
  }
  std::int32_t current = -1;
  bool has = false;
  GLOG_CHECK(vm.GetCurrentDimensionIfAny(&current, &has));
  // A current dimension outside the listed range leaves the selection at -1 rather than pointing
  // past the entries.
  if (has && current >= 0 && current < count) out->selection = current;
  return STATUS_OK;
}

bool GMarvix_DimensionComboEnabledFor(int viewKind) { return viewKind != GVIEW_DIMENSION && viewKind != GVIEW_SUMMARY; }

Status GMarvix_ChooseDimensionComboEntry(GViewModel& vm, std::int32_t index) {
  std::int32_t count = 0;
  GLOG_CHECK(vm.GetDimensionCount(&count));
  // A negative index, or one at or past the count, is refused before the model is changed.
  if (index < 0 || index >= count) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm.SetCurrentDimension(index));
  return STATUS_OK;
}
