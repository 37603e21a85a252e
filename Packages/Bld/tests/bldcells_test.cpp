// The data pass's summed cells against the same values put one by one into a twin table: in add
// and store mode, into tables with and without data and with missing values, for tables of few
// cells and of many, across a write in the middle and an item added between writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Bld/bldcells.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "support/testenv.h"

namespace {

struct Put {
  std::vector<std::int32_t> items;
  double value;
  bool missing;
};

class CellSumsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("bldcells");
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  }
  void TearDown() override {
    for (TableHandle* t : {&sums_, &single_}) {
      if (*t != ORBIS_NO_TABLE) {
        EXPECT_EQ(GOrbis_CloseTable(t), STATUS_OK);
      }
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
  }

  // Twin tables with `items` items in each dimension and the missing-value setting.
  void MakeTables(const std::vector<std::int32_t>& items, std::int32_t missingMode) {
    for (TableHandle* t : {&sums_, &single_}) {
      ASSERT_EQ(GOrbis_CreateTable(dir_ + "/t" + std::to_string(tables_++) + ".qxt", t, ORBIS_FORMAT_LONG), STATUS_OK);
      for (std::size_t d = 0; d < items.size(); ++d) {
        const auto dim = static_cast<std::int32_t>(d);
        ASSERT_EQ(GOrbis_InsertDimension(*t, "D" + std::to_string(d), dim), STATUS_OK);
        for (std::int32_t i = 0; i < items[d]; ++i) {
          std::int32_t item = 0;
          ASSERT_EQ(GOrbis_AddItem(*t, dim, "C" + std::to_string(i), &item), STATUS_OK);
        }
      }
      if (missingMode != 0) {
        ASSERT_EQ(GOrbis_SetMissingMode(*t, 1, missingMode == 3 ? 1 : 0), STATUS_OK);
      }
    }
    items_ = items;
  }
  // Values over the first `cells` cells of the item grid, many cells met more than once, some
  // values missing, fractions that round differently summed in another order, tiny and large ones.
  std::vector<Put> Values(std::size_t count, std::int32_t cells, unsigned seed) const {
    std::mt19937 random(seed);
    const double kinds[] = {0.1, 1.0 / 3.0, 1e-17, -0.7, 40000.0, 3e9, 2.5, -0.0};
    std::vector<Put> out;
    for (std::size_t k = 0; k < count; ++k) {
      std::int32_t at = static_cast<std::int32_t>(random() % static_cast<unsigned>(cells));
      Put p{std::vector<std::int32_t>(items_.size()), kinds[random() % 8] * (1 + random() % 5), random() % 7 == 0};
      for (std::size_t d = items_.size(); d-- > 0;) {
        p.items[d] = at % items_[d];
        at /= items_[d];
      }
      out.push_back(p);
    }
    return out;
  }
  void PutBoth(GBldCellSums* sums, const std::vector<Put>& puts, std::int32_t mode) {
    for (const Put& p : puts) {
      std::int32_t address = 0;
      ASSERT_EQ(sums->Address(p.items.data(), &address), STATUS_OK);
      ASSERT_EQ(sums->Put(address, p.value, p.missing), STATUS_OK);
      ASSERT_EQ(GOrbis_PutCell(single_, p.items.data(), p.value, p.missing ? 1 : 0, mode), STATUS_OK);
    }
  }
  // Both tables read back the same values (exactly; a zero's sign may differ, as it does between
  // cache sizes) and missing flags in the cells the puts name.
  void ExpectSame(const std::vector<Put>& puts) {
    ASSERT_EQ(GOrbis_FlushCells(single_), STATUS_OK);
    for (const Put& p : puts) {
      std::vector<const std::int32_t*> lists;
      for (const std::int32_t& i : p.items) lists.push_back(&i);
      double a = 0, b = 0;
      std::uint8_t fa = 0, fb = 0;
      ASSERT_EQ(GOrbis_ReadCellsAt(sums_, nullptr, 1, lists.data(), &a, &fa), STATUS_OK);
      ASSERT_EQ(GOrbis_ReadCellsAt(single_, nullptr, 1, lists.data(), &b, &fb), STATUS_OK);
      ASSERT_TRUE(a == b) << a << " " << b;
      ASSERT_EQ(fa, fb);
    }
    bool noA = false, noB = false;
    ASSERT_EQ(GOrbis_HasNoData(sums_, &noA), STATUS_OK);
    ASSERT_EQ(GOrbis_HasNoData(single_, &noB), STATUS_OK);
    EXPECT_EQ(noA, noB);
  }

  testenv::LogScope log_;
  std::string dir_;
  std::vector<std::int32_t> items_;
  int tables_ = 0;
  TableHandle sums_ = ORBIS_NO_TABLE;
  TableHandle single_ = ORBIS_NO_TABLE;
};

TEST_F(CellSumsTest, SameCellsAsPutOneByOne) {
  struct Case {
    std::vector<std::int32_t> items;  // few cells (a flat array) or many (a map)
    std::int32_t missingMode;
    std::int32_t mode;
    bool secondRound;  // a second set of sums onto the cells the first wrote
  };
  const Case cases[] = {
      {{5, 3, 7}, 0, ORBIS_WRITE_ADD, false},  {{5, 3, 7}, 1, ORBIS_WRITE_ADD, true},
      {{5, 3, 7}, 3, ORBIS_WRITE_ADD, true},   {{5, 3, 7}, 1, ORBIS_WRITE_STORE, true},
      {{130, 130, 70}, 1, ORBIS_WRITE_ADD, true}, {{130, 130, 70}, 3, ORBIS_WRITE_STORE, false},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items[0]) + " missing " + std::to_string(c.missingMode) + " mode " +
                 std::to_string(c.mode));
    MakeTables(c.items, c.missingMode);
    std::vector<Put> all;
    for (int round = 0; round < (c.secondRound ? 2 : 1); ++round) {
      bool noData = true;
      ASSERT_EQ(GOrbis_HasNoData(sums_, &noData), STATUS_OK);
      GBldCellSums sums;
      sums.Start(sums_, c.mode, !noData);
      const std::vector<Put> puts = Values(4000, 60, seed++);
      PutBoth(&sums, puts, c.mode);
      ASSERT_EQ(sums.Flush(), STATUS_OK);
      all.insert(all.end(), puts.begin(), puts.end());
      ExpectSame(all);
    }
    ASSERT_EQ(GOrbis_CloseTable(&sums_), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&single_), STATUS_OK);
  }
}

// Cells only ever given as missing in add mode stay as they were, and the table counts as written.
TEST_F(CellSumsTest, OnlyMissingValuesLeaveTheCellsAlone) {
  MakeTables({4, 4}, 1);
  GBldCellSums sums;
  sums.Start(sums_, ORBIS_WRITE_ADD, false);
  const std::vector<Put> puts = {{{1, 2}, 5.0, true}, {{1, 2}, 7.0, true}, {{3, 0}, 2.0, true}};
  PutBoth(&sums, puts, ORBIS_WRITE_ADD);
  ASSERT_EQ(sums.Flush(), STATUS_OK);
  ExpectSame(puts);
}

// Items added between writes widen the dimension: sums written before and after go to the right cells.
TEST_F(CellSumsTest, ItemAddedBetweenWrites) {
  MakeTables({2, 3}, 0);
  GBldCellSums sums;
  sums.Start(sums_, ORBIS_WRITE_ADD, false);
  std::vector<Put> puts = {{{1, 2}, 0.1, false}, {{0, 1}, 0.2, false}, {{1, 2}, 0.7, false}};
  PutBoth(&sums, puts, ORBIS_WRITE_ADD);
  ASSERT_EQ(sums.Flush(), STATUS_OK);
  ASSERT_EQ(GOrbis_FlushCells(single_), STATUS_OK);
  for (TableHandle t : {sums_, single_}) {
    for (std::int32_t i = 3; i < 40; ++i) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(t, 1, "N" + std::to_string(i), &item), STATUS_OK);
    }
  }
  items_ = {2, 40};
  const std::vector<Put> more = {{{1, 39}, 0.3, false}, {{1, 2}, 0.1, false}, {{0, 1}, 1.0 / 3.0, false}};
  PutBoth(&sums, more, ORBIS_WRITE_ADD);
  ASSERT_EQ(sums.Flush(), STATUS_OK);
  puts.insert(puts.end(), more.begin(), more.end());
  ExpectSame(puts);
}

// A run's sums are taken only where every cell they go to adds them exactly: its running value
// (what the table held, for a cell new to the sums) whole, and within the limit with the run's
// magnitude; otherwise no cell takes its sum, and the cells met hold what they held.
TEST_F(CellSumsTest, RunSumsTakenOnlyWhereExact) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> cells;  // of the sums: (0,0) holds 0.5, (1,1) 3, the rest nothing
    double magnitude;
    bool exact;
  };
  constexpr double kLimit = 9007199254740992.0;
  const Case cases[] = {
      {"whole running values", {5, 10}, 12.0, true},
      {"a cell that holds a fraction", {5, 0}, 12.0, false},
      {"a sum that would pass the limit", {5, 10}, kLimit - 2.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTables({4, 4}, 0);
    GBldCellSums first;
    first.Start(sums_, ORBIS_WRITE_ADD, false);
    ASSERT_EQ(first.Put(0, 0.5, false), STATUS_OK);
    ASSERT_EQ(first.Put(5, 3.0, false), STATUS_OK);
    ASSERT_EQ(first.Flush(), STATUS_OK);
    const auto at = [this](std::int32_t address) {
      const std::int32_t items[] = {address >> 2, address & 3};
      const std::int32_t* lists[] = {&items[0], &items[1]};
      double value = -1.0;
      std::uint8_t missing = 0;
      EXPECT_EQ(GOrbis_ReadCellsAt(sums_, nullptr, 1, lists, &value, &missing), STATUS_OK);
      return value;
    };
    GBldCellSums sums;
    sums.Start(sums_, ORBIS_WRITE_ADD, true);
    std::int32_t address = 0;
    const std::int32_t cell[] = {0, 0};
    ASSERT_EQ(sums.Address(cell, &address), STATUS_OK);
    // A cell with only missing values in the run is met and left alone.
    std::vector<std::int32_t> addresses = c.cells;
    addresses.push_back(15);
    const std::vector<double> values = {4.0, 8.0, 0.0};
    const std::vector<std::uint8_t> onlyMissing = {0, 0, 1};
    bool exact = !c.exact;
    ASSERT_EQ(sums.AddSums(addresses.data(), values.data(), onlyMissing.data(), addresses.size(), c.magnitude, kLimit,
                           &exact),
              STATUS_OK);
    EXPECT_EQ(exact, c.exact);
    ASSERT_EQ(sums.Flush(), STATUS_OK);
    EXPECT_EQ(at(5), c.exact ? 7.0 : 3.0);
    EXPECT_EQ(at(c.cells[1]), c.exact ? 8.0 : c.cells[1] == 0 ? 0.5 : 0.0);
    EXPECT_EQ(at(15), 0.0);
    ASSERT_EQ(GOrbis_CloseTable(&sums_), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&single_), STATUS_OK);
  }
}

TEST_F(CellSumsTest, BadItemsAndReadOnlyTables) {
  MakeTables({3, 3}, 0);
  GBldCellSums sums;
  sums.Start(sums_, ORBIS_WRITE_ADD, false);
  std::int32_t address = 0;
  const std::int32_t outside[] = {1, 4};
  EXPECT_EQ(sums.Address(outside, &address), ORBIS_BAD_ITEM);
  const std::int32_t negative[] = {-1, 0};
  EXPECT_EQ(sums.Address(negative, &address), ORBIS_BAD_ITEM);
  // An unused slot inside the dimension is refused by the write, as a single put is.
  const std::int32_t unused[] = {3, 0};
  ASSERT_EQ(sums.Address(unused, &address), STATUS_OK);
  ASSERT_EQ(sums.Put(address, 1.0, false), STATUS_OK);
  EXPECT_EQ(sums.Flush(), ORBIS_BAD_ITEM);

  ASSERT_EQ(GOrbis_SetLocked(single_, true), STATUS_OK);
  GBldCellSums locked;
  locked.Start(single_, ORBIS_WRITE_ADD, false);
  const std::int32_t cell[] = {0, 0};
  ASSERT_EQ(locked.Address(cell, &address), STATUS_OK);
  EXPECT_EQ(locked.Put(address, 1.0, false), GOrbis_PutCell(single_, cell, 1.0, 0, ORBIS_WRITE_ADD));
  EXPECT_TRUE(locked.Empty());
  ASSERT_EQ(GOrbis_SetLocked(single_, false), STATUS_OK);
}

}  // namespace
