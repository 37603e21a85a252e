// The toolbar's dimension box, without a window: one entry per dimension of the active view's
// table in dimension order, so that an entry's index is the dimension's number ("Age" and "Age
// group", or two blank names, stay apart); an empty name shows as one blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"

class GViewModel;

struct GDimensionComboState {
  std::vector<std::string> entries;
  std::int32_t selection = -1;  // the current dimension, -1 without one
};

// The entries and the selection for the view model.
[[nodiscard]] Status GMarvix_FillDimensionCombo(const GViewModel& vm, GDimensionComboState* out);
// The view kinds whose views the box serves (not the dimension and summary views).
bool GMarvix_DimensionComboEnabledFor(int viewKind);
// Makes the chosen entry's dimension current; an index outside the dimensions is refused (5000).
[[nodiscard]] Status GMarvix_ChooseDimensionComboEntry(GViewModel& vm, std::int32_t index);
