// Cells: data blocks, widths, missing values, the writers and their checks, the write cache, and
// the walks over rows and vectors.
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

class OrbisCellsTest : public CellTest {};

// Every cell of a cross product as item arrays.
std::vector<std::vector<std::int32_t>> AllCells(const std::vector<std::vector<std::int32_t>>& lists) {
  std::vector<std::vector<std::int32_t>> arrays(lists.size());
  std::size_t total = 1;
  for (const auto& l : lists) total *= l.size();
  for (std::size_t i = 0; i < total; ++i) {
    std::size_t rest = i;
    for (std::size_t d = lists.size(); d-- > 0;) {
      arrays[d].push_back(lists[d][rest % lists[d].size()]);
      rest /= lists[d].size();
    }
  }
  return arrays;
}

std::vector<std::int32_t> Range(std::int32_t n) {
  std::vector<std::int32_t> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

TEST_F(OrbisCellsTest, CellWidthRules) {
  struct Case {
    double value;
    std::int32_t strict;
    std::int32_t tolerant;
  };
  const Case cases[] = {
      {0, 2, 2},           {32766, 2, 2},           {-32767, 2, 2},           {32767, 4, 2},
      {-32768, 4, 2},      {32768, 4, 4},           {-32769, 4, 4},           {2147483646.0, 4, 4},
      {-2147483647.0, 4, 4}, {2147483647.0, 8, 4},  {-2147483648.0, 8, 4},    {2147483648.0, 8, 8},
      {0.5, 8, 8},         {-0.5, 8, 8},            {1e-17, 8, 2},            {1e12, 8, 8},
      {NAN, 8, 8},         {INFINITY, 8, 8},        {-INFINITY, 8, 8},        {7.0000000000000002, 2, 2},
      {1.0000000000000002, 8, 2}, {3.0000000000000004, 8, 8}, {-0.0, 2, 2},      {32767.5, 8, 8},
      {-2147483648.5, 8, 8}, {4503599627370497.0, 8, 8}, {-1e300, 8, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GOrbis_ChooseCellWidth(c.value), c.strict) << c.value;
    EXPECT_EQ(GOrbis_ChooseCellWidthTolerant(c.value), c.tolerant) << c.value;
  }
}

// A table of three dimensions (code, geographic, time series), filled, saved, closed, reopened and
// read back: every cell and flag, and blocks of each width with and without missing areas.
TEST_F(OrbisCellsTest, ACubeOfThreeKindsOfDimensionSurvivesAReopen) {
  TableHandle h = MakeCells("cube.qxt",
                            {{ORBIS_DIM_CODE, 3, Codes(5), {}},
                             {ORBIS_DIM_GEOGRAPHIC, 4, Codes(9, "G"), {}},
                             {ORBIS_DIM_TIME_SERIES, 6, {}, Months(2001, 1, 40)}},
                            12);
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  // Block 0 holds code items 0 and 1 (small integers), block 1 items 2 and 3 (large integers),
  // block 2 item 4 (fractions); every seventh cell is missing.
  auto expected = [](std::int32_t i, std::int32_t j, std::int32_t k, std::uint8_t* missing) {
    const std::int32_t n = i * 1000 + j * 50 + k;
    *missing = n % 7 == 0 ? 1 : 0;
    if (*missing != 0) return 0.0;
    if (i == 2 || i == 3) return 100000.0 + n;
    if (i == 4) return n + 0.25;
    return static_cast<double>(n % 300) - 150;
  };
  for (std::int32_t i = 0; i < 5; ++i)
    for (std::int32_t j = 0; j < 9; ++j)
      for (std::int32_t k = 0; k < 40; ++k) {
        std::uint8_t missing = 0;
        const double v = expected(i, j, k, &missing);
        Put(h, {i, j, k}, v, missing);
      }
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  bool noData = true;
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_FALSE(noData);

  h = Reopen(&h);
  std::int32_t enabled = 0;
  std::int32_t zero = 0;
  ASSERT_EQ(GOrbis_GetMissingMode(h, &enabled, &zero), STATUS_OK);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(zero, 0);
  const auto cells = AllCells({Range(5), Range(9), Range(40)});
  std::vector<std::uint8_t> flags;
  const std::vector<double> values = ReadAt(h, cells, &flags);
  for (std::size_t c = 0; c < values.size(); ++c) {
    std::uint8_t missing = 0;
    const double v = expected(cells[0][c], cells[1][c], cells[2][c], &missing);
    ASSERT_EQ(values[c], v) << c;
    ASSERT_EQ(flags[c], missing) << c;
  }
  // The same cells as a cross product, page by page over the first dimension.
  for (std::int32_t i = 0; i < 5; ++i) {
    const std::vector<std::int32_t> l0{i};
    const std::vector<std::int32_t> l1 = Range(9);
    const std::vector<std::int32_t> l2 = Range(40);
    const std::int32_t* lists[] = {l0.data(), l1.data(), l2.data()};
    const std::int32_t counts[] = {1, 9, 40};
    std::vector<double> page(360);
    std::vector<std::uint8_t> pageFlags(360);
    ASSERT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, page.data(), pageFlags.data(), 360), STATUS_OK);
    for (std::int32_t c = 0; c < 360; ++c) {
      std::uint8_t missing = 0;
      EXPECT_EQ(page[static_cast<std::size_t>(c)], expected(i, c / 40, c % 40, &missing));
      EXPECT_EQ(pageFlags[static_cast<std::size_t>(c)], missing);
    }
  }
  // Blocks: 2-, 4- and 8-byte values, each followed by its missing area.
  EXPECT_EQ(BlockCount(h), 3);
  const std::pair<std::uint32_t, std::int32_t> shapes[] = {{2, 2176}, {4, 2112}, {8, 2080}};
  for (std::int32_t b = 0; b < 3; ++b) {
    const NodexComponent c = Block(h, b);
    EXPECT_EQ(c.rank, 1u);
    EXPECT_EQ(c.elementSize, shapes[b].first) << b;
    EXPECT_EQ(c.dimension1, shapes[b].second) << b;
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(OrbisCellsTest, TheBulkWriterWidensInTheMiddleOfACall) {
  TableHandle h = MakeCells("widen.qxt", {{ORBIS_DIM_CODE, 3, Codes(8), {}}});
  const std::int32_t addresses[] = {0, 1, 2, 3, 4};
  const double values[] = {32766, -32767, 1, 40000, 0.25};
  ASSERT_EQ(GOrbis_WriteCells(h, 2, addresses, values, nullptr, ORBIS_WRITE_STORE), STATUS_OK);
  EXPECT_EQ(Block(h, 0).elementSize, 2u);
  ASSERT_EQ(GOrbis_WriteCells(h, 5, addresses, values, nullptr, ORBIS_WRITE_STORE), STATUS_OK);
  EXPECT_EQ(Block(h, 0).elementSize, 8u);
  EXPECT_EQ(ReadAt(h, {{0, 1, 2, 3, 4}}), std::vector<double>({32766, -32767, 1, 40000, 0.25}));

  // The writer by item arrays keeps the full 16-bit range in two bytes.
  TableHandle g = MakeCells("tolerant.qxt", {{ORBIS_DIM_CODE, 2, Codes(4), {}}});
  const std::int32_t items[] = {0, 1, 2};
  const std::int32_t* arrays[] = {items};
  const double edge[] = {32767, -32768, 7};
  ASSERT_EQ(GOrbis_WriteCellsAt(g, 3, arrays, edge, nullptr), STATUS_OK);
  EXPECT_EQ(Block(g, 0).elementSize, 2u);
  const double wider[] = {32768};
  ASSERT_EQ(GOrbis_WriteCellsAt(g, 1, arrays, wider, nullptr), STATUS_OK);
  EXPECT_EQ(Block(g, 0).elementSize, 4u);
  EXPECT_EQ(ReadAt(g, {{0, 1, 2}}), std::vector<double>({32768, -32768, 7}));
}

// The writer by item arrays widens a block once a call, yet leaves the block that one call per cell
// leaves: the cells before the first that needs 8 bytes went in whole while the block was narrow (a
// value within 2^-52 of an integer, a negative zero) and were widened with it.
TEST_F(OrbisCellsTest, TheWriterByItemsLeavesTheBlockThatOneCallPerCellLeaves) {
  const double near = 1.0000000000000002;  // two bytes by the tolerant rule
  struct Case {
    const char* name;
    std::vector<double> first;  // written before, in one call
    std::vector<double> values;
  };
  const Case cases[] = {
      {"narrow, then a double", {}, {near, -0.0, 0.5, near, -0.0, 7}},
      {"four bytes, then a double", {}, {70000, near, -0.0, 2.5, near}},
      {"no double", {}, {near, 1, -0.0, 40000}},
      {"a block of doubles already", {0.5}, {near, -0.0, 9}},
      {"the same cell twice", {}, {near, 0.25, near}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableHandle whole = MakeCells("whole" + std::to_string(n) + ".qxt", {{ORBIS_DIM_CODE, 3, Codes(8), {}}});
    TableHandle single = MakeCells("single" + std::to_string(n++) + ".qxt", {{ORBIS_DIM_CODE, 3, Codes(8), {}}});
    const bool twice = std::string(c.name) == "the same cell twice";
    std::vector<std::int32_t> items(c.values.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = twice ? 1 : static_cast<std::int32_t>(i);
    const std::int32_t zero[] = {0};
    const std::int32_t* firstArrays[] = {zero};
    if (!c.first.empty()) {
      for (TableHandle h : {whole, single}) {
        ASSERT_EQ(GOrbis_WriteCellsAt(h, 1, firstArrays, c.first.data(), nullptr), STATUS_OK);
      }
    }
    const std::int32_t* arrays[] = {items.data()};
    ASSERT_EQ(GOrbis_WriteCellsAt(whole, static_cast<std::int32_t>(items.size()), arrays, c.values.data(), nullptr),
              STATUS_OK);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::int32_t* one[] = {&items[i]};
      ASSERT_EQ(GOrbis_WriteCellsAt(single, 1, one, &c.values[i], nullptr), STATUS_OK);
    }
    const NodexComponent a = Block(whole, 0);
    const NodexComponent b = Block(single, 0);
    ASSERT_EQ(a.elementSize, b.elementSize);
    ASSERT_EQ(a.dimension1, b.dimension1);
    EXPECT_EQ(std::memcmp(a.elements, b.elements, static_cast<std::size_t>(a.dimension1) * a.elementSize), 0);
    ASSERT_EQ(GOrbis_CloseTable(&whole), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&single), STATUS_OK);
  }
}

// Cells that come block by block are written in one pass; cells in any other order go through the
// list of every cell's address. Both leave the same blocks, byte for byte, under every setting, with
// and without flags, over blocks absent, narrow, wide and holding missing cells: the same cells are
// written to one table in block order and to another with the blocks taken in reverse (the order
// within each block kept).
TEST_F(OrbisCellsTest, CellsInBlockOrderLeaveTheBlocksThatAnyOtherOrderLeaves) {
  // Two dimensions of 100 and 40 items, 64 slots in the second: blocks 0 to 3, slots 40 to 63 of
  // every row never written.
  const std::vector<DimSpec> dims = {{ORBIS_DIM_CODE, 7, Codes(100), {}}, {ORBIS_DIM_CODE, 6, Codes(40), {}}};
  const double pool[] = {3, -7, 1.0000000000000002, -0.0, 0, 70000, -32768, 12, 0.5, 2.25, 1e12, 9};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  struct Cell {
    std::int32_t row, column;
    double value;
    std::uint8_t flag;
  };
  // Before: block 0 nothing, block 1 small whole numbers, block 2 four-byte ones, block 3 doubles
  // with a missing cell.
  std::vector<Cell> before;
  for (std::int32_t row = 32; row < 100; row += 3) {
    const std::int32_t block = row / 32;
    const double v = block == 1 ? row : block == 2 ? 100000.0 + row : row + 0.5;
    before.push_back({row, row % 40, v, static_cast<std::uint8_t>(row % 7 == 0)});
  }
  // Then in each block a shuffled run of cells (some named twice), whole numbers first so that the
  // first double comes in the middle of a block.
  std::vector<std::vector<Cell>> blocks(4);
  for (std::int32_t b = 0; b < 4; ++b) {
    for (std::int32_t k = 0; k < 300; ++k) {
      const std::int32_t row = b * 32 + static_cast<std::int32_t>(next(b == 3 ? 4 : 32));
      const double v = k < 10 ? static_cast<double>(next(100)) : pool[next(std::size(pool))];
      blocks[static_cast<std::size_t>(b)].push_back(
          {row, static_cast<std::int32_t>(next(40)), v, static_cast<std::uint8_t>(next(5) == 0)});
    }
  }
  auto write = [](TableHandle h, const std::vector<Cell>& cells, bool withFlags) {
    std::vector<std::int32_t> rows, columns;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    for (const Cell& c : cells) {
      rows.push_back(c.row);
      columns.push_back(c.column);
      values.push_back(c.value);
      flags.push_back(c.flag);
    }
    const std::int32_t* arrays[] = {rows.data(), columns.data()};
    ASSERT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(cells.size()), arrays, values.data(),
                                  withFlags ? flags.data() : nullptr),
              STATUS_OK);
  };
  int n = 0;
  for (const std::int32_t setting : {0, 1, 3})
  for (const bool withFlags : {false, true}) {
    SCOPED_TRACE("setting " + std::to_string(setting) + (withFlags ? ", flags" : ", no flags"));
    TableHandle inOrder = MakeCells("inorder" + std::to_string(n) + ".qxt", dims, 0, setting);
    TableHandle reversed = MakeCells("reversed" + std::to_string(n++) + ".qxt", dims, 0, setting);
    std::vector<Cell> forward, backward;
    for (std::int32_t b = 0; b < 4; ++b) {
      const std::vector<Cell>& ahead = blocks[static_cast<std::size_t>(b)];
      forward.insert(forward.end(), ahead.begin(), ahead.end());
      backward.insert(backward.end(), blocks[static_cast<std::size_t>(3 - b)].begin(),
                      blocks[static_cast<std::size_t>(3 - b)].end());
    }
    for (TableHandle h : {inOrder, reversed}) write(h, before, true);
    write(inOrder, forward, withFlags);
    write(reversed, backward, withFlags);
    ASSERT_EQ(BlockCount(inOrder), 4);
    ASSERT_EQ(BlockCount(reversed), 4);
    for (std::int32_t b = 0; b < 4; ++b) {
      const NodexComponent x = Block(inOrder, b);
      const NodexComponent y = Block(reversed, b);
      ASSERT_EQ(x.elementSize, y.elementSize) << b;
      ASSERT_EQ(x.dimension1, y.dimension1) << b;
      EXPECT_EQ(std::memcmp(x.elements, y.elements, static_cast<std::size_t>(x.dimension1) * x.elementSize), 0) << b;
    }
    ASSERT_EQ(GOrbis_CloseTable(&inOrder), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&reversed), STATUS_OK);
  }

  // An item not in use among many cells in block order, past the first few thousand, writes
  // nothing at all.
  TableHandle h = MakeCells("lastbad.qxt", {{ORBIS_DIM_CODE, 7, {"A", "B", "-C", "D"}, {}},
                                            {ORBIS_DIM_CODE, 12, Codes(4000), {}}});
  std::vector<std::int32_t> rows(5000, 0), columns(5000);
  for (std::int32_t i = 0; i < 5000; ++i) columns[static_cast<std::size_t>(i)] = i % 4000;
  for (std::int32_t i = 4000; i < 5000; ++i) rows[static_cast<std::size_t>(i)] = 1;
  rows.back() = 2;
  const std::vector<double> values(5000, 1.5);
  const std::int32_t* arrays[] = {rows.data(), columns.data()};
  const std::int32_t blocksBefore = BlockCount(h);
  EXPECT_EQ(GOrbis_WriteCellsAt(h, 5000, arrays, values.data(), nullptr), ORBIS_BAD_ITEM);
  EXPECT_EQ(BlockCount(h), blocksBefore);
  EXPECT_EQ(ReadAt(h, {{0, 1}, {0, 3999}}), std::vector<double>({0, 0}));
  bool noData = false;
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_TRUE(noData);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// A long list of cells is checked in stretches: blocks that go on from one stretch into the next
// or start with one, and an item not in use in the last cell of all, give what one pass over the
// list gives.
TEST_F(OrbisCellsTest, ALongListOfCellsInBlockOrderIsWrittenAsAShortOneIs) {
  // 512 rows by 500 or 512 columns of 512 slots, four rows a block: with 500 columns no stretch of
  // whole pieces of 2,048 cells ends where a block does, with 512 every one does.
  for (const std::int32_t width : {500, 512}) {
    SCOPED_TRACE(width);
    const std::string tag = std::to_string(width);
    const std::vector<DimSpec> dims = {{ORBIS_DIM_CODE, 9, Codes(512), {}}, {ORBIS_DIM_CODE, 9, Codes(width), {}}};
    const std::vector<std::vector<std::int32_t>> cells = AllCells({Range(512), Range(width)});
    const auto count = static_cast<std::int32_t>(cells[0].size());
    std::vector<double> values(cells[0].size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 7919) + (i % 3 == 0 ? 0.5 : 0);
    TableHandle inOrder = MakeCells("long" + tag + ".qxt", dims);
    TableHandle reversed = MakeCells("longreversed" + tag + ".qxt", dims);
    const std::int32_t* arrays[] = {cells[0].data(), cells[1].data()};
    ASSERT_EQ(GOrbis_WriteCellsAt(inOrder, count, arrays, values.data(), nullptr), STATUS_OK);
    // The same cells from the last to the first, out of block order.
    std::vector<std::int32_t> rows(cells[0].rbegin(), cells[0].rend()), columns(cells[1].rbegin(), cells[1].rend());
    std::vector<double> backwards(values.rbegin(), values.rend());
    const std::int32_t* reversedArrays[] = {rows.data(), columns.data()};
    ASSERT_EQ(GOrbis_WriteCellsAt(reversed, count, reversedArrays, backwards.data(), nullptr), STATUS_OK);
    EXPECT_EQ(ReadAt(inOrder, cells), values);
    ASSERT_EQ(BlockCount(inOrder), BlockCount(reversed));
    for (std::int32_t b = 0; b < BlockCount(inOrder); ++b) {
      const NodexComponent x = Block(inOrder, b);
      const NodexComponent y = Block(reversed, b);
      ASSERT_EQ(x.elementSize, y.elementSize) << b;
      ASSERT_EQ(x.dimension1, y.dimension1) << b;
      ASSERT_EQ(std::memcmp(x.elements, y.elements, static_cast<std::size_t>(x.dimension1) * x.elementSize), 0) << b;
    }

    // An item past the slots in use in the very last cell: nothing is written.
    std::vector<std::int32_t> lastBad = cells[1];
    lastBad.back() = width;
    const std::int32_t* badArrays[] = {cells[0].data(), lastBad.data()};
    const std::vector<double> nines(values.size(), 9);
    EXPECT_EQ(GOrbis_WriteCellsAt(inOrder, count, badArrays, nines.data(), nullptr), ORBIS_BAD_ITEM);
    EXPECT_EQ(ReadAt(inOrder, cells), values);
    ASSERT_EQ(GOrbis_CloseTable(&inOrder), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&reversed), STATUS_OK);
  }
}

// The block a store of many cells in one call leaves is byte for byte the one the same cells
// written one call each leave: the width, the values (a zero written while the block was narrow is
// widened to +0.0), the missing area under every setting, and a block that held cells before.
TEST_F(OrbisCellsTest, AStoreOfManyCellsLeavesTheBlockThatCellsWrittenOneByOneLeave) {
  const std::int32_t before[] = {6, 7, 9};
  const double beforeValues[] = {0, 70000, 3};
  const std::uint8_t beforeMissing[] = {1, 0, 0};
  const std::int32_t a[] = {0, 1, 2, 3, 1, 4, 6, 5, 8, 9, 10};
  const double values[] = {-0.0, 5, 0, 7, 40000, 0.5, 0, -0.0, 0, 9, 2.5};
  const std::uint8_t missing[] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0};
  const std::int32_t count = static_cast<std::int32_t>(std::size(a));
  for (const bool existing : {false, true}) {
    for (const auto& [enabled, zeroIsMissing] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
      const std::string tag = std::to_string(existing) + std::to_string(enabled) + std::to_string(zeroIsMissing);
      TableHandle together = MakeCells("together" + tag + ".qxt", {{ORBIS_DIM_CODE, 4, Codes(16), {}}});
      TableHandle alone = MakeCells("alone" + tag + ".qxt", {{ORBIS_DIM_CODE, 4, Codes(16), {}}});
      for (TableHandle h : {together, alone}) {
        ASSERT_EQ(GOrbis_SetMissingMode(h, enabled, zeroIsMissing), STATUS_OK);
        if (existing) {
          ASSERT_EQ(GOrbis_WriteCells(h, 3, before, beforeValues, beforeMissing, ORBIS_WRITE_STORE), STATUS_OK);
        }
      }
      ASSERT_EQ(GOrbis_WriteCells(together, count, a, values, missing, ORBIS_WRITE_STORE), STATUS_OK);
      for (std::int32_t i = 0; i < count; ++i)
        ASSERT_EQ(GOrbis_WriteCells(alone, 1, a + i, values + i, missing + i, ORBIS_WRITE_STORE), STATUS_OK);
      const NodexComponent x = Block(together, 0);
      const NodexComponent y = Block(alone, 0);
      EXPECT_EQ(x.elementSize, 8u) << tag;
      EXPECT_EQ(x.elementSize, y.elementSize) << tag;
      ASSERT_EQ(x.dimension1, y.dimension1) << tag;
      EXPECT_EQ(std::memcmp(x.elements, y.elements, static_cast<std::size_t>(x.dimension1) * x.elementSize), 0)
          << tag;
    }
  }
}

TEST_F(OrbisCellsTest, AddModeAndCellsNamedTwice) {
  TableHandle h = MakeCells("add.qxt", {{ORBIS_DIM_CODE, 3, Codes(8), {}}});
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  const std::int32_t a[] = {0, 1, 2, 2, 3};
  const double v[] = {10, 0, 1, 2, 4};
  const std::uint8_t f[] = {0, 1, 0, 0, 0};
  ASSERT_EQ(GOrbis_WriteCells(h, 5, a, v, f, ORBIS_WRITE_STORE), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{2}}), std::vector<double>({2}));  // the later value wins

  // Adding: a missing value changes nothing; a present one makes a missing cell present.
  const std::int32_t b[] = {0, 1, 3, 3};
  const double w[] = {5, 7, 1, 2};
  const std::uint8_t g[] = {0, 1, 0, 0};
  ASSERT_EQ(GOrbis_WriteCells(h, 4, b, w, g, ORBIS_WRITE_ADD), STATUS_OK);
  std::vector<std::uint8_t> flags;
  EXPECT_EQ(ReadAt(h, {{0, 1, 3}}, &flags), std::vector<double>({15, 0, 7}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({0, 1, 0}));
  const std::int32_t one[] = {1};
  const double seven[] = {7};
  ASSERT_EQ(GOrbis_WriteCells(h, 1, one, seven, nullptr, ORBIS_WRITE_ADD), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{1}}, &flags), std::vector<double>({7}));
  EXPECT_EQ(flags[0], 0);
  // An add that overflows the block's width widens it.
  const double big[] = {2147483640.0};  // fits four bytes; the sum does not
  ASSERT_EQ(GOrbis_WriteCells(h, 1, one, big, nullptr, ORBIS_WRITE_ADD), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{1}}), std::vector<double>({2147483647.0}));
  EXPECT_EQ(Block(h, 0).elementSize, 8u);

  EXPECT_EQ(GOrbis_WriteCells(h, 1, one, nullptr, nullptr, ORBIS_WRITE_ADD), STATUS_FAILURE);
}

TEST_F(OrbisCellsTest, ZerosIntoABlockThatDoesNotExistWriteNothing) {
  TableHandle h = MakeCells("zeros.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_CODE, 11, Codes(3), {}}});
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  const std::int32_t a[] = {2048, 2049, 0};  // block 1 does not exist; block 0 is empty
  const std::uint8_t missing[] = {1, 1, 1};
  ASSERT_EQ(GOrbis_WriteCells(h, 3, a, nullptr, missing, ORBIS_WRITE_STORE), STATUS_OK);
  EXPECT_EQ(BlockCount(h), 1);
  bool empty = false;
  ASSERT_EQ(GNodex_IsComponentEmpty(Ctx(h)->file, ORBIS_SUBFILE_DATA, 0, &empty), STATUS_OK);
  EXPECT_TRUE(empty);
}

TEST_F(OrbisCellsTest, MarkedMissingValuesKeepTheNarrowestBlock) {
  TableHandle h = MakeCells("marked.qxt", {{ORBIS_DIM_CODE, 3, Codes(8), {}}});
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  std::vector<std::uint8_t> flags;
  // Never written: present zeros in setting 1.
  EXPECT_EQ(ReadAt(h, {{5}}, &flags), std::vector<double>({0}));
  EXPECT_EQ(flags[0], 0);

  Put(h, {0}, 0, 1);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(Block(h, 0).dimension1, 2176);  // the area holds the bit
  EXPECT_EQ(Block(h, 0).elements[4096], 0x80);
  ReadAt(h, {{0}}, &flags);
  EXPECT_EQ(flags[0], 1);

  Put(h, {0}, 0, 0);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(Block(h, 0).dimension1, 0);  // present zeros only: an empty component

  Put(h, {3}, 5, 0);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(Block(h, 0).dimension1, 2048);  // no bit: no area
  EXPECT_EQ(Block(h, 0).elementSize, 2u);
  // A cell written as missing with a value other than 0 is stored as a missing 0.
  Put(h, {4}, 6, 1);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{4}}, &flags), std::vector<double>({0}));
  EXPECT_EQ(flags[0], 1);
}

TEST_F(OrbisCellsTest, ZeroIsMissingUnlessMarkedPresent) {
  TableHandle h = MakeCells("zero.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_CODE, 11, Codes(3), {}}});
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 1), STATUS_OK);
  std::vector<std::uint8_t> flags;
  // Never written (block 1 absent, block 0 empty): missing.
  EXPECT_EQ(ReadAt(h, {{1, 0}, {2, 1}}, &flags), std::vector<double>({0, 0}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({1, 1}));

  Put(h, {0, 0}, 0, 0);  // a present zero: its bit is set
  Put(h, {0, 1}, 5, 1);  // 5 "missing": stored as a missing 0
  Put(h, {0, 2}, 9, 0);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  const NodexComponent block = Block(h, 0);
  EXPECT_EQ(block.dimension1, 2176);
  EXPECT_EQ(block.elements[4096], 0x80);
  EXPECT_EQ(ReadAt(h, {{0, 0, 0, 1}, {0, 1, 2, 0}}, &flags), std::vector<double>({0, 0, 9, 0}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({0, 1, 0, 1}));

  // Only missing zeros and non-zero values: no area at all.
  Put(h, {0, 0}, 0, 1);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(Block(h, 0).dimension1, 2048);
  ReadAt(h, {{0}, {0}}, &flags);
  EXPECT_EQ(flags[0], 1);
}

TEST_F(OrbisCellsTest, MissingModeCanOnlyBeChosenWithoutData) {
  TableHandle h = MakeCells("mode.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}});
  struct Case {
    std::int32_t enabled;
    std::int32_t zero;
    Status status;
    std::int32_t setting;
  };
  const Case cases[] = {{1, 0, STATUS_OK, 1}, {1, 1, STATUS_OK, 3}, {0, 0, STATUS_OK, 0},
                        {0, 1, STATUS_FAILURE, 0}, {2, 0, STATUS_FAILURE, 0}, {-1, 0, STATUS_FAILURE, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GOrbis_SetMissingMode(h, c.enabled, c.zero), c.status) << c.enabled << c.zero;
    EXPECT_EQ(Ctx(h)->missingSetting, c.setting);
  }
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 1), STATUS_OK);
  std::int32_t enabled = 0;
  std::int32_t zero = 0;
  ASSERT_EQ(GOrbis_GetMissingMode(h, &enabled, &zero), STATUS_OK);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(zero, 1);
  Put(h, {0}, 1);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(GOrbis_SetMissingMode(h, 0, 0), ORBIS_HAS_DATA);
  EXPECT_EQ(Ctx(h)->missingSetting, 3);

  // The missing-as-zero option: on when opened, reported inverted.
  std::int32_t flag = -1;
  ASSERT_EQ(GOrbis_GetMissingCalcFlag(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(GOrbis_SetMissingCalcFlag(h, 5), STATUS_OK);
  ASSERT_EQ(GOrbis_GetMissingCalcFlag(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 1);
  h = Reopen(&h);
  ASSERT_EQ(GOrbis_GetMissingCalcFlag(h, &flag), STATUS_OK);
  EXPECT_EQ(flag, 0);
  bool noData = true;
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_FALSE(noData);
}

TEST_F(OrbisCellsTest, TheWriteCacheWritesWhenFullAndWhenTheModeChanges) {
  ASSERT_EQ(GOrbis_SetCellCacheBudget(104000), STATUS_OK);
  TableHandle h = MakeCells("cache.qxt", {{ORBIS_DIM_CODE, 7, Codes(100), {}}, {ORBIS_DIM_CODE, 7, Codes(100), {}}});
  bool noData = false;
  for (std::int32_t c = 0; c < 7999; ++c) Put(h, {c / 100, c % 100}, 1);
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_TRUE(noData);  // nothing reached the blocks yet
  EXPECT_EQ(ReadAt(h, {{0}, {0}}), std::vector<double>({0}));
  Put(h, {79, 99}, 1);  // the 8000th cell
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_FALSE(noData);
  EXPECT_EQ(ReadAt(h, {{0, 79}, {0, 99}}), std::vector<double>({1, 1}));

  Put(h, {0, 0}, 5, 0, ORBIS_WRITE_STORE);
  Put(h, {0, 0}, 2, 0, ORBIS_WRITE_ADD);  // the store is written before the add is cached
  EXPECT_EQ(ReadAt(h, {{0}, {0}}), std::vector<double>({5}));
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{0}, {0}}), std::vector<double>({7}));

  // Pending cells reach the file when the table is closed.
  Put(h, {1, 1}, 42);
  h = Reopen(&h);
  EXPECT_EQ(ReadAt(h, {{1}, {1}}), std::vector<double>({42}));
}

// Item indexes are checked before anything is written: outside the allocation, deleted or free
// slots would otherwise fold into another cell's address.
TEST_F(OrbisCellsTest, BadItemsAndAddressesWriteNothing) {
  TableHandle h = MakeCells("checks.qxt", {{ORBIS_DIM_CODE, 2, {"A", "-B", "", "D"}, {}},
                                           {ORBIS_DIM_CODE, 2, Codes(4), {}}});
  const std::vector<std::int32_t> bad[] = {{4, 0}, {-1, 0}, {1, 0}, {2, 0}, {0, 4}, {3, -2}};
  for (const auto& items : bad)
    EXPECT_EQ(GOrbis_PutCell(h, items.data(), 1, 0, ORBIS_WRITE_STORE), ORBIS_BAD_ITEM) << items[0] << "," << items[1];

  const std::int32_t first[] = {0, 0, 1};
  const std::int32_t second[] = {0, 1, 0};
  const std::int32_t* arrays[] = {first, second};
  const double values[] = {1, 2, 3};
  EXPECT_EQ(GOrbis_WriteCellsAt(h, 3, arrays, values, nullptr), ORBIS_BAD_ITEM);

  const std::int32_t deleted[] = {0, 4};  // (1, 0): the deleted item
  EXPECT_EQ(GOrbis_WriteCells(h, 2, deleted, values, nullptr, ORBIS_WRITE_STORE), ORBIS_BAD_ITEM);
  for (std::int32_t outside : {16, -1, 0x7FFFFFFF}) {
    const std::int32_t a[] = {0, outside};
    EXPECT_EQ(GOrbis_WriteCells(h, 2, a, values, nullptr, ORBIS_WRITE_STORE), STATUS_FAILURE) << outside;
  }
  bool noData = false;
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_TRUE(noData);
  EXPECT_EQ(ReadAt(h, {{0}, {0}}), std::vector<double>({0}));
  // Reads name slots; past the allocation is refused.
  ReadAt(h, {{4}, {0}}, nullptr, nullptr, ORBIS_BAD_ITEM);
  // An item in use past the deleted and free ones is written by its address.
  const std::int32_t pastTheHoles[] = {12, 13};  // (3, 0) and (3, 1)
  EXPECT_EQ(GOrbis_WriteCells(h, 2, pastTheHoles, values, nullptr, ORBIS_WRITE_STORE), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{3, 3}, {0, 1}}), std::vector<double>({1, 2}));

  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  const std::int32_t good[] = {0, 0};
  EXPECT_EQ(GOrbis_PutCell(h, good, 1, 0, ORBIS_WRITE_STORE), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_WriteCells(h, 1, good, values, nullptr, ORBIS_WRITE_STORE), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_WriteCellsAt(h, 1, arrays, values, nullptr), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_SetMissingMode(h, 1, 0), ORBIS_READ_ONLY);
}

TEST_F(OrbisCellsTest, TheWriterByItemArraysKeepsFlagsItIsNotGiven) {
  TableHandle h = MakeCells("flags.qxt", {{ORBIS_DIM_CODE, 2, Codes(4), {}}});
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  const std::int32_t items[] = {0, 1, 2};
  const std::int32_t* arrays[] = {items};
  const double zeros[] = {0, 0, 0};
  const std::uint8_t missing[] = {1, 0, 1};
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 3, arrays, zeros, missing), STATUS_OK);
  const double values[] = {0, 4, 6};
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 3, arrays, values, nullptr), STATUS_OK);
  std::vector<std::uint8_t> flags;
  EXPECT_EQ(ReadAt(h, {{0, 1, 2}}, &flags), std::vector<double>({0, 4, 6}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({1, 0, 0}));  // 6 over a missing flag is present
  bool noData = true;
  ASSERT_EQ(GOrbis_HasNoData(h, &noData), STATUS_OK);
  EXPECT_FALSE(noData);
}

// Through the writer by item arrays and through the write cache a cell written as missing reads
// back missing whatever value came with it, in both settings with missing values; without missing
// values the flag means nothing.
TEST_F(OrbisCellsTest, EveryWriterKeepsAMissingCellMissingWhateverItsValue) {
  struct Case {
    double value;
    std::uint8_t flag;
    double read;
    std::uint8_t readFlag;  // setting 1 and 3
  };
  const Case cases[] = {
      {0, 1, 0, 1},     {7, 1, 0, 1},    {-3.5, 1, 0, 1}, {1e12, 1, 0, 1},
      {0, 0, 0, 0},     {7, 0, 7, 0},    {-3.5, 0, -3.5, 0},
  };
  const auto n = static_cast<std::int32_t>(std::size(cases));
  for (const bool cache : {false, true})
  for (const std::int32_t setting : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(setting) + (cache ? " write cache" : " item arrays"));
    TableHandle h = MakeCells("writeflags" + std::to_string(setting) + (cache ? "c" : "") + ".qxt",
                              {{ORBIS_DIM_CODE, 3, Codes(8), {}}}, 0, setting);
    std::vector<std::int32_t> items;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    for (std::int32_t i = 0; i < n; ++i) {
      items.push_back(i);
      values.push_back(cases[i].value);
      flags.push_back(cases[i].flag);
    }
    const std::int32_t* arrays[] = {items.data()};
    if (cache) {
      for (std::int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(GOrbis_PutCell(h, &items[static_cast<std::size_t>(i)], cases[i].value, cases[i].flag,
                                 ORBIS_WRITE_STORE),
                  STATUS_OK);
      }
      ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
    } else {
      ASSERT_EQ(GOrbis_WriteCellsAt(h, n, arrays, values.data(), flags.data()), STATUS_OK);
    }
    std::vector<std::uint8_t> read;
    const std::vector<double> got = ReadAt(h, {items}, &read);
    for (std::int32_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      if (setting == 0) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)], c.value) << i;
        EXPECT_EQ(read[static_cast<std::size_t>(i)], 0) << i;
      } else {
        EXPECT_EQ(got[static_cast<std::size_t>(i)], c.read) << i;
        EXPECT_EQ(read[static_cast<std::size_t>(i)], c.readFlag) << i;
      }
    }
    // Missing cells stay missing after a reopen.
    const std::string path = Ctx(h)->path;
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    ReadAt(h, {items}, &read);
    if (setting != 0) {
      EXPECT_EQ(read[1], 1);
    }
  }
}

struct RowLog {
  std::vector<std::vector<std::int32_t>> items;
  std::int32_t length = 0;
  double set = 0;
};

Status LogRow(TableContext* ctx, const std::int32_t* items, double* values, std::uint8_t* flags, std::int32_t count,
              std::uint8_t* changed, void* object, void* user) {
  (void)flags;
  auto* log = static_cast<RowLog*>(object);
  EXPECT_EQ(user, nullptr);
  log->items.emplace_back(items, items + ctx->dimensionCount - 1);
  log->length = count;
  if (log->set != 0) {
    for (std::int32_t i = 0; i < count; ++i) values[i] = log->set * (log->items.size()) + i;
    values[count - 1] = 70000;  // needs four bytes in the row's last block
    *changed = 1;
  }
  return STATUS_OK;
}

TEST_F(OrbisCellsTest, TheRowWalkVisitsRowsOfTheInUseItems) {
  TableHandle h = MakeCells("rows.qxt", {{ORBIS_DIM_CODE, 2, {"A", "-B", "C"}, {}}, {ORBIS_DIM_CODE, 2, Codes(4), {}}});
  Put(h, {2, 3}, 9);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  RowLog log;
  ASSERT_EQ(GOrbis_WalkCellRows(Ctx(h), LogRow, &log, nullptr), STATUS_OK);
  ASSERT_EQ(log.items.size(), 2u);  // the deleted item's row is not visited
  EXPECT_EQ(log.items[0], std::vector<std::int32_t>({0}));
  EXPECT_EQ(log.items[1], std::vector<std::int32_t>({2}));
  EXPECT_EQ(log.length, 4);
}

TEST_F(OrbisCellsTest, RowsOfMoreThan2048SlotsSpanBlocks) {
  std::vector<std::string> codes = Codes(3);
  codes.resize(4096);
  codes[4095] = "Last";
  TableHandle h = MakeCells("wide.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_CODE, 12, codes, {}}});
  RowLog log;
  log.set = 1;
  ASSERT_EQ(GOrbis_WalkCellRows(Ctx(h), LogRow, &log, nullptr), STATUS_OK);
  EXPECT_EQ(log.length, 4096);
  ASSERT_EQ(log.items.size(), 2u);
  // Row r (1 or 2) holds r + i at i; its last cell 70000.
  EXPECT_EQ(ReadAt(h, {{0, 0, 1, 1}, {2, 2047, 2048, 4095}}), std::vector<double>({3, 2048, 2050, 70000}));
  EXPECT_EQ(Block(h, 0).elementSize, 2u);
  EXPECT_EQ(Block(h, 1).elementSize, 4u);
  EXPECT_EQ(Block(h, 3).elementSize, 4u);
}

struct VectorLog {
  std::int32_t calls = 0;
  std::int32_t length = 0;
  std::vector<std::vector<std::int32_t>> others;
};

Status DoubleVector(TableContext* ctx, const std::int32_t* items, double* values, std::uint8_t* flags,
                    std::int32_t count, std::uint8_t* changed, void* object, std::uint8_t* user) {
  (void)flags;
  auto* log = static_cast<VectorLog*>(object);
  ++log->calls;
  log->length = count;
  log->others.emplace_back(items, items + ctx->dimensionCount - 1);
  for (std::int32_t i = 0; i < count; ++i) values[i] = values[i] * 2 + 1;
  *changed = 1;
  *user = 7;
  return STATUS_OK;
}

TEST_F(OrbisCellsTest, TheVectorWalkChangesTheListedItemsOfEveryVector) {
  TableHandle h = MakeCells("vectors.qxt", {{ORBIS_DIM_CODE, 2, Codes(3), {}}, {ORBIS_DIM_CODE, 2, Codes(4), {}},
                                            {ORBIS_DIM_CODE, 1, Codes(2), {}}});
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 4; ++j)
      for (std::int32_t k = 0; k < 2; ++k) Put(h, {i, j, k}, i * 100 + j * 10 + k);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  const std::int32_t list[] = {0, 2};
  VectorLog log;
  std::uint8_t user = 0;
  ASSERT_EQ(GOrbis_WalkCellVectors(Ctx(h), 1, list, 2, DoubleVector, &log, &user), STATUS_OK);
  EXPECT_EQ(log.calls, 6);
  EXPECT_EQ(user, 7);
  // The first of the other dimensions varies fastest.
  EXPECT_EQ(log.others[0], std::vector<std::int32_t>({0, 0}));
  EXPECT_EQ(log.others[1], std::vector<std::int32_t>({1, 0}));
  EXPECT_EQ(log.others[3], std::vector<std::int32_t>({0, 1}));
  EXPECT_EQ(ReadAt(h, {{1, 1, 1, 2}, {0, 1, 2, 3}, {1, 1, 1, 0}}), std::vector<double>({203, 111, 243, 230}));

  // A dimension whose items in use do not match its count is refused.
  Ctx(h)->dims[0].itemCount = 2;
  EXPECT_EQ(GOrbis_WalkCellVectors(Ctx(h), 1, list, 2, DoubleVector, &log, &user), STATUS_FAILURE);
  Ctx(h)->dims[0].itemCount = 3;
  EXPECT_EQ(GOrbis_WalkCellVectors(Ctx(h), 1, list, 0, DoubleVector, &log, &user), STATUS_FAILURE);
}

TEST_F(OrbisCellsTest, AVectorLongerThanABatchIsABatchOfItsOwn) {
  TableHandle h = MakeCells("long.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_CODE, 14, Codes(8001), {}}});
  const std::vector<std::int32_t> list = Range(8001);
  VectorLog log;
  std::uint8_t user = 0;
  ASSERT_EQ(GOrbis_WalkCellVectors(Ctx(h), 1, list.data(), 8001, DoubleVector, &log, &user), STATUS_OK);
  EXPECT_EQ(log.calls, 2);
  EXPECT_EQ(log.length, 8001);
  EXPECT_EQ(ReadAt(h, {{1}, {8000}}), std::vector<double>({1}));
}

}  // namespace
