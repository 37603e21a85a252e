// The four-dimension table of the view writers' tests (exports, web pages): two, two, three and two
// items with a "Label" field each, every cell written from value(i0, i1, i2, i3) but cell (1, 0, 2, 0),
// which is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"

namespace testenv {

// Creates one dimension per entry of labels, named from names (so names needs at least as many
// entries), then writes every cell in one call. ASSERT_EQ returns from this void function on
// failure, so a failed step leaves the table partly built and the rest of the caller still runs.
inline void FillFourDimensionTable(TableHandle table, const std::vector<std::string>& names,
                                   const std::vector<std::vector<std::string>>& labels,
                                   double (*value)(std::int32_t, std::int32_t, std::int32_t, std::int32_t)) {
  for (std::size_t d = 0; d < labels.size(); ++d) {
    const auto dim = static_cast<std::int32_t>(d);
    ASSERT_EQ(GOrbis_InsertDimension(table, names[d], dim), STATUS_OK);
    std::int32_t field = 0;
    ASSERT_EQ(GOrbis_AddField(table, dim, "Label", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    // Item codes are "C" plus the position, e.g. C0, C1, C2 for three labels; the label text goes
    // into the item's "Label" field.
    for (std::size_t i = 0; i < labels[d].size(); ++i) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(table, dim, "C" + std::to_string(i), &item), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(table, dim, field, item, labels[d][i]), STATUS_OK);
    }
  }
  // The cell loops are fixed at 2 x 2 x 3 x 2 = 24 cells whatever labels holds, with the last
  // index varying fastest. items[d] holds dimension d's item for each cell, so cell n is
  // (items[0][n], items[1][n], items[2][n], items[3][n]).
  std::vector<std::vector<std::int32_t>> items(4);
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  for (std::int32_t a = 0; a < 2; ++a)
    for (std::int32_t s = 0; s < 2; ++s)
      for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t k = 0; k < 2; ++k) {
          items[0].push_back(a);
          items[1].push_back(s);
          items[2].push_back(y);
          items[3].push_back(k);
          // Only cell (1, 0, 2, 0) is flagged missing. Its value slot still gets 0.0, which keeps
          // values and missing aligned with items, and value is never called for it.
          const bool gone = a == 1 && s == 0 && y == 2 && k == 0;
          values.push_back(gone ? 0.0 : value(a, s, y, k));
          missing.push_back(gone ? 1 : 0);
        }
  // lists points into the vectors of items, so they must stay alive until the write returns.
  const std::int32_t* lists[] = {items[0].data(), items[1].data(), items[2].data(), items[3].data()};
  ASSERT_EQ(GOrbis_WriteCellsAt(table, static_cast<std::int32_t>(values.size()), lists, values.data(), missing.data()),
            STATUS_OK);
}

}  // namespace testenv
