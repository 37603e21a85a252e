// Fixtures of the view-model tests: a view whose lists are set by hand (no table), and views on
// tables made through the engine (the sample tables, or small tables built by the test).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Kview/kview.h"
#include "Kview/kvimpl_p.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace kviewtest {

// The lists of one dimension of a hand-made view: order entries (~i for a hidden item), current
// visible position and selection.
struct Lists {
  std::vector<std::int32_t> order;
  std::int32_t current = 0;
  std::vector<std::int32_t> selection;
};

// Lays the dimensions out as given: each dimension's item order, visible list, current item and
// selection; the first dimension on the rows, the second on the columns, the others on the pages.
inline void SetLists(GViewModel& vm, const std::vector<Lists>& dims) {
  GViewModelImpl& impl = *vm.Impl();
  ViewState& vs = *impl.state;
  impl.dimensionCount = static_cast<std::int32_t>(dims.size());
  for (std::size_t d = 0; d < dims.size(); ++d) {
    const auto n = static_cast<std::int32_t>(dims[d].order.size());
    vs.itemCounts[d] = n;
    vs.itemOrders[d] = dims[d].order;
    vs.itemOrders[d].push_back(0);
    vs.visibleLists[d].assign(static_cast<std::size_t>(n) + 1, 0);
    vs.display[d].currentItem = dims[d].current;
    impl.RebuildVisibleList(static_cast<std::int32_t>(d));
    vs.display[d].currentItem = dims[d].current;
    vs.selections[d] = dims[d].selection;
    vs.selectionCounts[d] = static_cast<std::int32_t>(dims[d].selection.size());
  }
  vs.rowCount = dims.empty() ? 0 : 1;
  vs.rows[0] = 0;
  vs.columnCount = dims.size() > 1 ? 1 : 0;
  vs.columns[0] = 1;
  vs.pages.fill(-1);
  for (std::size_t d = 2; d < dims.size(); ++d) vs.pages[d - 2] = static_cast<std::int32_t>(d);
}

inline std::vector<std::int32_t> Order(const GViewModel& vm, std::int32_t d) {
  const ViewState& vs = *vm.Impl()->state;
  return {vs.itemOrders[static_cast<std::size_t>(d)].begin(),
          vs.itemOrders[static_cast<std::size_t>(d)].begin() + vs.itemCounts[static_cast<std::size_t>(d)]};
}

inline std::vector<std::int32_t> Visible(const GViewModel& vm, std::int32_t d) {
  const ViewState& vs = *vm.Impl()->state;
  const auto i = static_cast<std::size_t>(d);
  return {vs.visibleLists[i].begin(), vs.visibleLists[i].begin() + vs.display[i].visibleCount};
}

inline std::vector<std::int32_t> Selection(const GViewModel& vm, std::int32_t d) {
  return vm.Impl()->state->selections[static_cast<std::size_t>(d)];
}

inline std::int32_t Current(const GViewModel& vm, std::int32_t d) {
  return vm.Impl()->state->display[static_cast<std::size_t>(d)].currentItem;
}

// A running engine and a folder for tables.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("kview");
  }
  void TearDown() override {
    for (TableHandle& h : open_) {
      if (h != ORBIS_NO_TABLE) {
        EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
      }
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  TableHandle Open(const std::string& path, std::int32_t mode = 0) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, mode, &h), STATUS_OK);
    open_.push_back(h);
    return h;
  }

  void Close(TableHandle h) {
    for (TableHandle& o : open_)
      if (o == h) {
        ASSERT_EQ(GOrbis_CloseTable(&o), STATUS_OK);
        return;
      }
  }

  TableHandle OpenSample(Status (*make)(const std::string&), const char* name, std::int32_t mode = 0) {
    EXPECT_EQ(make(Path(name)), STATUS_OK);
    return Open(Path(name), mode);
  }

  // A table of code dimensions with items "C0", "C1", ... and cell value 1000 * i0 + 100 * i1 + i2
  // (the item indexes), written for every cell.
  TableHandle MakeTable(const std::string& name, const std::vector<std::int32_t>& sizes, bool data = true) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    open_.push_back(h);
    for (std::size_t d = 0; d < sizes.size(); ++d) {
      EXPECT_EQ(GOrbis_InsertDimension(h, "D" + std::to_string(d), static_cast<std::int32_t>(d)), STATUS_OK);
      for (std::int32_t i = 0; i < sizes[d]; ++i) {
        std::int32_t item = 0;
        EXPECT_EQ(GOrbis_AddItem(h, static_cast<std::int32_t>(d), "C" + std::to_string(i), &item), STATUS_OK);
      }
    }
    if (!data) return h;
    std::int64_t cells = 1;
    for (const std::int32_t s : sizes) cells *= s;
    std::vector<std::vector<std::int32_t>> items(sizes.size(), std::vector<std::int32_t>(static_cast<std::size_t>(cells)));
    std::vector<double> values(static_cast<std::size_t>(cells));
    for (std::int64_t c = 0; c < cells; ++c) {
      std::int64_t rest = c;
      double v = 0;
      for (std::size_t d = sizes.size(); d-- > 0;) {
        const auto i = static_cast<std::int32_t>(rest % sizes[d]);
        rest /= sizes[d];
        items[d][static_cast<std::size_t>(c)] = i;
        v += i * Weight(d);
      }
      values[static_cast<std::size_t>(c)] = v;
    }
    std::vector<const std::int32_t*> lists;
    for (const auto& l : items) lists.push_back(l.data());
    EXPECT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(cells), lists.data(), values.data(), nullptr),
              STATUS_OK);
    return h;
  }

  static double Weight(std::size_t d) { return d == 0 ? 1000.0 : d == 1 ? 100.0 : 1.0; }

  std::string dir_;
  std::vector<TableHandle> open_;
};

}  // namespace kviewtest
