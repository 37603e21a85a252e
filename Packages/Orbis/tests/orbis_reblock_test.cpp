// Growing dimension allocations (cells re-addressed, field blocks extended) and purging deleted
// items (at a growth and at save).
#include <map>
#include <tuple>

#include "Orbis/orbisfld.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

// Fixture with small helpers over CellTest; each helper records a non-fatal expectation on the
// call's status and still returns a value, so one failing call does not stop the test.
class OrbisReblockTest : public CellTest {
 protected:
  // Returns the new item's index, or -1 if the call failed. The growth tests compare this index to
  // the slot they expect: a new slot at the end, or a reclaimed deleted slot.
  static std::int32_t AddCode(TableHandle h, std::int32_t d, const std::string& code) {
    std::int32_t item = -1;
    EXPECT_EQ(GOrbis_AddItem(h, d, code, &item), STATUS_OK) << code;
    return item;
  }
  static std::string CodeOf(TableHandle h, std::int32_t d, std::int32_t item) {
    std::string code;
    EXPECT_EQ(GOrbis_GetItemCodeText(h, d, 0, item, &code, 40), STATUS_OK);
    return code;
  }
  // Reads through a default GTsCalc, so a monthly series is seen as stored. The weight checks
  // below expect doubles with six decimals, and expect unset numeric fields to read as zero.
  static std::string FieldText(TableHandle h, std::int32_t d, std::int32_t field, std::int32_t item) {
    const GTsCalc settings;  // monthly: the series as stored
    std::string text;
    EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, d, field, item, &text, 256), STATUS_OK);
    return text;
  }
  // Reads the allocation shift straight from the context. A dimension has 2^shift slots, for
  // example shift 5 for 20 items (16 < 20 <= 32).
  static std::int32_t Shift(TableHandle h, std::int32_t d) { return Ctx(h)->dims[static_cast<std::size_t>(d)].allocationShift; }
};

// The cube of the end-to-end test: value and missing flag of cell (i, j, k); written false for
// the cells left unwritten (they read as present zeros).
struct Cube {
  // Example: (0, 0, 0) gives 0 % 5 == 0, so it is unwritten. (1, 1, 9) gives 19 % 5 == 4, so it is
  // written, and its sum of 11 makes it missing. (3, 2, 1) is written and present and returns
  // 30201.
  static double Value(std::int32_t i, std::int32_t j, std::int32_t k, std::uint8_t* missing, bool* written) {
    *written = (i * 7 + j * 3 + k) % 5 != 0;
    *missing = *written && (i + j + k) % 11 == 0 ? 1 : 0;
    if (!*written || *missing != 0) return 0.0;
    // Values whose width differs by region make the cells need different byte sizes, so growth is
    // checked across widths.
    if (i % 3 == 0) return i * 10000 + j * 100 + k;          // needs 4 bytes beyond the first items
    if (i % 3 == 1) return (i + j + k) % 200 - 100;          // 2 bytes
    return i + j / 8.0 + k / 1024.0;                          // 8 bytes
  }
};

// Three dimensions made through the public calls (code, geographic, monthly series), filled with
// cells (some missing, some never written) and field values, grown from their first allocations to
// tens of items each, saved, closed, reopened and read back.
TEST_F(OrbisReblockTest, ATableGrownThroughThePublicCallsKeepsEveryCellAndValue) {
  const std::string path = Path("grown.qxt");
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Area", 1), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Time", 2), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 1, ORBIS_DIM_GEOGRAPHIC, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 2, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  std::int32_t label = 0, weight = 0, flag = 0, count = 0;
  ASSERT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label), STATUS_OK);
  ASSERT_EQ(GOrbis_AddField(h, 0, "Weight", ORBIS_FIELD_DOUBLE, &weight), STATUS_OK);
  ASSERT_EQ(GOrbis_AddField(h, 1, "Coastal", ORBIS_FIELD_BOOLEAN, &flag), STATUS_OK);
  ASSERT_EQ(GOrbis_AddField(h, 2, "Count", ORBIS_FIELD_SHORT, &count), STATUS_OK);

  // Final item counts per dimension; `have` tracks how many items each dimension has now.
  const std::int32_t sizes[] = {40, 20, 30};
  std::int32_t have[] = {0, 0, 0};
  // Adds items until each dimension reaches the given count and checks that each one takes the
  // next index. A failed ASSERT inside the lambda returns only from the lambda.
  auto grow = [&](std::int32_t i, std::int32_t j, std::int32_t k) {
    for (; have[0] < i; ++have[0]) ASSERT_EQ(AddCode(h, 0, "R" + std::to_string(have[0])), have[0]);
    for (; have[1] < j; ++have[1]) ASSERT_EQ(AddCode(h, 1, "G" + std::to_string(have[1])), have[1]);
    for (; have[2] < k; ++have[2]) {
      std::int32_t item = -1;
      // Only the first date is given. Later items pass -1, and check() expects them to follow as
      // the consecutive months of the series.
      ASSERT_EQ(GOrbis_AddDateItem(h, 2, have[2] == 0 ? Day(2001, 1, 1) : -1, &item), STATUS_OK);
      ASSERT_EQ(item, have[2]);
    }
  };
  // Snapshot of the item counts at the last fill. Cells and field values beyond it must still read
  // as zero or empty.
  std::int32_t filled[] = {0, 0, 0};
  // Writes the region fields and cells for regions [i0, i1) across every current area and month.
  // Area and month fields are rewritten for all current items, whatever the region range.
  auto fill = [&](std::int32_t i0, std::int32_t i1) {
    for (std::int32_t d = 0; d < 3; ++d) filled[d] = have[d];
    for (std::int32_t i = i0; i < i1; ++i) {
      ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, i, "Region number " + std::to_string(i)), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, weight, i, std::to_string(i) + ".5"), STATUS_OK);
      for (std::int32_t j = 0; j < have[1]; ++j)
        for (std::int32_t k = 0; k < have[2]; ++k) {
          std::uint8_t missing = 0;
          bool written = false;
          const double v = Cube::Value(i, j, k, &missing, &written);
          if (written) Put(h, {i, j, k}, v, missing);
        }
    }
    for (std::int32_t j = 0; j < have[1]; ++j)
      ASSERT_EQ(GOrbis_SetItemFieldText(h, 1, flag, j, j % 3 == 0 ? "Yes" : "No"), STATUS_OK);
    for (std::int32_t k = 0; k < have[2]; ++k) ASSERT_EQ(GOrbis_SetItemFieldInt(h, 2, count, k, k * 7 - 50), STATUS_OK);
    ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  };
  // The text a Boolean field reads back as is not assumed. It is captured from items 0 and 1 once
  // they are set.
  std::string yes, no;
  // Lists every cell of the current allocation and reads all of them in one call. Each cell is
  // compared with Cube, or with zero if it lies outside the filled snapshot.
  auto check = [&]() {
    std::vector<std::vector<std::int32_t>> cells(3);
    for (std::int32_t i = 0; i < have[0]; ++i)
      for (std::int32_t j = 0; j < have[1]; ++j)
        for (std::int32_t k = 0; k < have[2]; ++k) {
          cells[0].push_back(i);
          cells[1].push_back(j);
          cells[2].push_back(k);
        }
    std::vector<std::uint8_t> flags;
    const std::vector<double> values = ReadAt(h, cells, &flags);
    for (std::size_t c = 0; c < values.size(); ++c) {
      std::uint8_t missing = 0;
      bool written = false;
      double v = Cube::Value(cells[0][c], cells[1][c], cells[2][c], &missing, &written);
      // A cell created by a later growth must read as a present zero, even where Cube would mark
      // it missing.
      if (cells[0][c] >= filled[0] || cells[1][c] >= filled[1] || cells[2][c] >= filled[2]) v = missing = 0;
      ASSERT_EQ(values[c], v) << cells[0][c] << "," << cells[1][c] << "," << cells[2][c];
      ASSERT_EQ(flags[c], missing) << cells[0][c] << "," << cells[1][c] << "," << cells[2][c];
    }
    for (std::int32_t i = 0; i < have[0]; ++i) {
      const bool set = i < filled[0];
      ASSERT_EQ(CodeOf(h, 0, i), "R" + std::to_string(i));
      ASSERT_EQ(FieldText(h, 0, label, i), set ? "Region number " + std::to_string(i) : "");
      ASSERT_EQ(FieldText(h, 0, weight, i), set ? std::to_string(i) + ".500000" : "0.000000");
    }
    for (std::int32_t j = 0; j < have[1]; ++j) {
      ASSERT_EQ(CodeOf(h, 1, j), "G" + std::to_string(j));
      ASSERT_EQ(FieldText(h, 1, flag, j), j % 3 == 0 && j < filled[1] ? yes : no) << j;
    }
    for (std::int32_t k = 0; k < have[2]; ++k) {
      std::int32_t day = 0;
      ASSERT_EQ(GOrbis_GetItemDatePlain(h, 2, k, &day), STATUS_OK);
      // Item k is the first of month k of the series. For example, k = 13 gives 1 February 2002.
      ASSERT_EQ(day, Day(2001 + k / 12, k % 12 + 1, 1)) << k;
      // Counts are k * 7 - 50, so k = 0 reads "-50". An item that was never set reads "0".
      ASSERT_EQ(FieldText(h, 2, count, k), k < filled[2] ? std::to_string(k * 7 - 50) : "0");
    }
  };

  // A small table filled first, then grown: every growth of the series re-addresses every cell.
  grow(3, 2, 2);
  // Only a 3 x 2 x 2 table is filled. Each grow() below then forces re-addressing of cells that
  // are already written.
  fill(0, 3);
  yes = FieldText(h, 1, flag, 0);
  no = FieldText(h, 1, flag, 1);
  ASSERT_NE(yes, no);
  grow(3, 2, sizes[2]);
  check();
  grow(3, sizes[1], sizes[2]);
  check();
  grow(sizes[0], sizes[1], sizes[2]);
  check();
  // 40 items need 64 slots (shift 6). 20 items and 30 items each need 32 slots (shift 5).
  EXPECT_EQ(Shift(h, 0), 6);
  EXPECT_EQ(Shift(h, 1), 5);
  EXPECT_EQ(Shift(h, 2), 5);
  // The rest filled after the growth; everything read back after a reopen.
  fill(0, sizes[0]);
  check();
  // Reopen gives a new handle, which replaces the old one.
  h = Reopen(&h);
  check();
  for (std::int32_t d = 0; d < 3; ++d) {
    std::int32_t n = 0;
    ASSERT_EQ(GOrbis_GetItemCount(h, d, &n), STATUS_OK);
    EXPECT_EQ(n, sizes[d]);
  }
  // The shifts sum to 16: 2^16 cells in 32 blocks, which is 2048 cells per block.
  EXPECT_EQ(BlockCount(h), 32);  // 2^16 cells
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// A two-dimension table whose second dimension grows from 4 to 8 slots: cell (2, 3) moves from
// address 11 to 19.
TEST_F(OrbisReblockTest, DoublingMovesEachCellToItsNewAddress) {
  // Both dimensions have shift 2 and the last dimension takes the low address bits, so cell (i, j)
  // is at i * 4 + j: (2, 3) is at 11 and (3, 0) is at 12.
  TableHandle h = MakeCells("move.qxt", {{ORBIS_DIM_CODE, 2, Codes(4), {}}, {ORBIS_DIM_CODE, 2, Codes(4, "K"), {}}});
  Put(h, {2, 3}, 42.0);
  Put(h, {3, 0}, 1.5);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  {
    const NodexComponent before = Block(h, 0);
    ASSERT_EQ(OrbisCellValue(before.elements, before.elementSize, 11), 42.0);
  }
  // All four slots of the second dimension are taken, so the fifth item doubles it to shift 3.
  // Addresses become i * 8 + j: (2, 3) moves to 19 and (3, 0) to 24.
  EXPECT_EQ(AddCode(h, 1, "K4"), 4);
  EXPECT_EQ(Shift(h, 1), 3);
  EXPECT_EQ(Shift(h, 0), 2);
  const NodexComponent block = Block(h, 0);
  EXPECT_EQ(OrbisCellValue(block.elements, block.elementSize, 11), 0.0);
  EXPECT_EQ(OrbisCellValue(block.elements, block.elementSize, 19), 42.0);
  EXPECT_EQ(OrbisCellValue(block.elements, block.elementSize, 24), 1.5);
  // ReadAt takes one coordinate list per dimension. The cells here are (2, 3), (3, 0) and the new
  // (0, 4), which reads 0.
  EXPECT_EQ(ReadAt(h, {{2, 3, 0}, {3, 0, 4}}), (std::vector<double>{42.0, 1.5, 0.0}));
  // The growth marks the dimension directory as changed, and the reopen below confirms the new
  // shift was stored.
  EXPECT_TRUE(Ctx(h)->dimensionDirChanged);
  h = Reopen(&h);
  EXPECT_EQ(Shift(h, 1), 3);
  EXPECT_EQ(ReadAt(h, {{2, 3}, {3, 0}}), (std::vector<double>{42.0, 1.5}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// Deleted slots are reclaimed before an allocation doubles; their cells and field values go.
TEST_F(OrbisReblockTest, AFullDimensionWithADeletedItemIsPurgedNotDoubled) {
  // Four items fill shift 2. Deleting one and then adding lets the test tell reclaiming a slot
  // apart from doubling.
  TableHandle h = MakeCells("reuse.qxt", {{ORBIS_DIM_CODE, 2, Codes(4), {}}, {ORBIS_DIM_CODE, 1, Codes(2, "K"), {}}});
  std::int32_t label = 0;
  ASSERT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, 1, "gone"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, 2, "kept"), STATUS_OK);
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t j = 0; j < 2; ++j) Put(h, {i, j}, 10.0 * i + j + 1);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);
  EXPECT_EQ(Ctx(h)->dims[0].deletedCount, 1);
  // The new item takes deleted slot 1 and the shift stays 2. The purge resets the deleted count
  // and clears slot 1's label and cells.
  EXPECT_EQ(AddCode(h, 0, "New"), 1);
  EXPECT_EQ(Shift(h, 0), 2);
  EXPECT_EQ(Ctx(h)->dims[0].deletedCount, 0);
  EXPECT_EQ(CodeOf(h, 0, 1), "New");
  EXPECT_EQ(FieldText(h, 0, label, 1), "");
  EXPECT_EQ(FieldText(h, 0, label, 2), "kept");
  // Cells are (0, 1), (1, 0), (1, 1), (2, 0) and (3, 1), with values 10i + j + 1. Region 1's cells
  // were purged and read 0.
  EXPECT_EQ(ReadAt(h, {{0, 1, 1, 2, 3}, {1, 0, 1, 0, 1}}), (std::vector<double>{2, 0, 0, 21, 32}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// Saving purges: a block whose cells all lie on deleted items becomes empty; a mixed block keeps
// its other cells and loses the deleted ones' missing bits.
TEST_F(OrbisReblockTest, SavingPurgesDeletedItemsAndTheirCells) {
  // Shifts 1 and 11 give 2048 cells per region. Region 0 fills block 0 and region 1 fills block 1,
  // and missing cells are marked.
  TableHandle h = MakeCells("purge.qxt", {{ORBIS_DIM_CODE, 1, {"A", "B"}, {}}, {ORBIS_DIM_CODE, 11, Codes(2048), {}}},
                            0, ORBIS_MISSING_MARKED);
  std::int32_t weight = 0;
  ASSERT_EQ(GOrbis_AddField(h, 1, "Weight", ORBIS_FIELD_LONG, &weight), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldInt(h, 1, weight, 5, 77), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldInt(h, 1, weight, 6, 66), STATUS_OK);
  for (std::int32_t i = 0; i < 2; ++i)
    for (std::int32_t j = 0; j < 2048; j += 1) Put(h, {i, j}, j % 9 == 0 ? 0.0 : j + 0.5, j % 9 == 0 ? 1 : 0);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);  // all of block 1
  ASSERT_EQ(GOrbis_DeleteItem(h, 1, 9), STATUS_OK);  // one missing cell of block 0
  ASSERT_EQ(GOrbis_DeleteItem(h, 1, 5), STATUS_OK);
  h = Reopen(&h);
  bool deleted = true;
  ASSERT_EQ(GOrbis_HasDeletedItems(h, &deleted), STATUS_OK);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(Block(h, 1).dimension1, 0);
  const NodexComponent block = Block(h, 0);
  ASSERT_EQ(block.elementSize, 8u);
  // 2048 eight-byte values, followed by 32 more elements: 256 bytes, which is one missing bit per
  // cell.
  ASSERT_EQ(block.dimension1, 2048 + 32);
  const std::uint8_t* area = block.elements + 2048 * 8;
  // Item 9 was deleted, so its missing bit is cleared. Item 18 is still missing.
  EXPECT_FALSE(OrbisAreaBit(area, 9));
  EXPECT_TRUE(OrbisAreaBit(area, 18));
  EXPECT_EQ(OrbisCellValue(block.elements, 8, 5), 0.0);
  EXPECT_EQ(OrbisCellValue(block.elements, 8, 7), 7.5);
  // The freed slots are taken again, empty.
  EXPECT_EQ(AddCode(h, 1, "X"), 5);
  EXPECT_EQ(AddCode(h, 1, "Y"), 9);
  EXPECT_EQ(AddCode(h, 0, "Z"), 1);
  EXPECT_EQ(FieldText(h, 1, weight, 5), "0");
  EXPECT_EQ(FieldText(h, 1, weight, 6), "66");
  std::vector<std::uint8_t> flags;
  // Cells are (0, 5), (0, 9), (0, 18), (1, 7) and (0, 2047). Only 18 is flagged missing, block 1's
  // cell reads 0, and 2047 % 9 != 0 leaves 2047.5.
  EXPECT_EQ(ReadAt(h, {{0, 0, 0, 1, 0}, {5, 9, 18, 7, 2047}}, &flags), (std::vector<double>{0, 0, 0, 0, 2047.5}));
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0, 1, 0, 0}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// A growth that fails part-way (a damaged block late in the data) leaves the data subfile and the
// allocation as they were.
TEST_F(OrbisReblockTest, AGrowthThatFailsPartWayLosesNothing) {
  // The second dimension has shift 1, so cell (i, j) is at i * 2 + j. The cells (i, 1) with i <
  // 1024 stay in block 0, while (1500, 0) at 3000 lands in block 1.
  TableHandle h = MakeCells("fail.qxt", {{ORBIS_DIM_CODE, 11, Codes(2048), {}}, {ORBIS_DIM_CODE, 1, {"A", "B"}, {}}});
  for (std::int32_t i = 0; i < 1024; i += 3) Put(h, {i, 1}, i + 1.0);
  Put(h, {1500, 0}, 9.0);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  TableContext* ctx = Ctx(h);
  NodexComponent bad;
  // Overwrites data block 1 with a component that does not fit it. The growth then fails when it
  // reaches that block.
  ASSERT_EQ(GNodex_MakeComponent(&bad, 1, 1, 10, 0), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_DATA, 1, bad), STATUS_OK);
  std::int32_t item = -1;
  // Both slots of the second dimension are taken, so adding "C" must double it, and that growth
  // fails.
  EXPECT_EQ(GOrbis_AddItem(h, 1, "C", &item), STATUS_FAILURE);
  // Both the allocation shift and the slot count keep their old values after the failure.
  EXPECT_EQ(Shift(h, 1), 1);
  EXPECT_EQ(ctx->dims[1].itemSlots, 2);
  std::int32_t scratch = -1;
  ASSERT_EQ(GNodex_GetComponentCount(ctx->file, 31, &scratch), STATUS_OK);
  EXPECT_EQ(scratch, 0);
  // Both data blocks are still in place, and the cells of block 0 read back below unchanged.
  EXPECT_EQ(BlockCount(h), 2);
  for (std::int32_t i = 0; i < 1024; i += 3) ASSERT_EQ(ReadAt(h, {{i}, {1}})[0], i + 1.0) << i;
  // The field blocks grown on the way still serve the old slots.
  EXPECT_EQ(CodeOf(h, 1, 1), "B");
  EXPECT_EQ(CodeOf(h, 0, 2047), "C2047");
}

// Doubling refuses to take the cell address past 31 bits and changes nothing.
TEST_F(OrbisReblockTest, AGrowthPastThirtyOneBitsIsRefused) {
  TableHandle h = MakeCells("wide.qxt", {{ORBIS_DIM_CODE, 2, Codes(4), {}}, {ORBIS_DIM_CODE, 1, Codes(2, "K"), {}}});
  TableContext* ctx = Ctx(h);
  // Shifts 2 + 29 = 31. Doubling the first dimension would need 32 bits, so it is refused.
  ctx->dims[1].allocationShift = 29;  // only the sum of the shifts is looked at before the refusal
  std::int32_t item = -1;
  EXPECT_EQ(GOrbis_AddItem(h, 0, "C4", &item), ORBIS_ADDRESS_TOO_LARGE);
  // The shift is restored before the checks and the close, so they see the real allocation.
  ctx->dims[1].allocationShift = 1;
  EXPECT_EQ(Shift(h, 0), 2);
  std::int32_t n = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &n), STATUS_OK);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// A text field of 256 strings a block gets a second block when its dimension grows past 256.
TEST_F(OrbisReblockTest, ALabelFieldGetsASecondBlockPast256Slots) {
  // 256 codes fill shift 8. Item 256 forces doubling to 512 slots and a second label block.
  TableHandle h = MakeCells("labels.qxt", {{ORBIS_DIM_CODE, 8, Codes(256), {}}});
  std::int32_t label = 0;
  ASSERT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, 255, "last"), STATUS_OK);
  EXPECT_EQ(AddCode(h, 0, "C256"), 256);
  EXPECT_EQ(Shift(h, 0), 9);
  OrbisFieldBlocks blocks;
  std::int32_t index = 0;
  ASSERT_EQ(GOrbis_ToInternalField(Ctx(h), 0, label, &index), STATUS_OK);
  ASSERT_EQ(GOrbis_LoadFieldBlocks(Ctx(h), 0, index, &blocks), STATUS_OK);
  EXPECT_EQ(blocks.count, 2);
  NodexComponent second;
  ASSERT_EQ(GOrbis_ReadCheckedBlock(Ctx(h), 0, blocks, 1, &second), STATUS_OK);
  EXPECT_EQ(second.dimension1, 2 * 256 + 2);
  EXPECT_EQ(FieldText(h, 0, label, 255), "last");
  EXPECT_EQ(FieldText(h, 0, label, 256), "");
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, label, 256, "next"), STATUS_OK);
  h = Reopen(&h);
  EXPECT_EQ(FieldText(h, 0, label, 256), "next");
  EXPECT_EQ(CodeOf(h, 0, 256), "C256");
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// Structure-only tables and tables without data grow their fields; no block is re-addressed.
TEST_F(OrbisReblockTest, TablesWithoutDataGrowWithoutTouchingCells) {
  TableHandle h = ORBIS_NO_TABLE;
  // 20 items in a table without data give shift 5 and no data blocks at all.
  ASSERT_EQ(GOrbis_CreateTableWithoutData(Path("dims.qxd"), &h, ORBIS_FORMAT_LONG), STATUS_OK);
  for (std::int32_t i = 0; i < 20; ++i) ASSERT_EQ(AddCode(h, 0, "S" + std::to_string(i)), i);
  EXPECT_EQ(Shift(h, 0), 5);
  EXPECT_EQ(BlockCount(h), 0);
  h = Reopen(&h);
  for (std::int32_t i = 0; i < 20; ++i) EXPECT_EQ(CodeOf(h, 0, i), "S" + std::to_string(i));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  // A table of file type 0 that has no data yet: the data subfile only gets longer.
  h = MakeCells("nodata.qxt", {{ORBIS_DIM_CODE, 11, Codes(2048), {}}, {ORBIS_DIM_CODE, 0, {"A"}, {}}});
  ASSERT_EQ(BlockCount(h), 1);
  EXPECT_EQ(AddCode(h, 1, "B"), 1);
  EXPECT_EQ(BlockCount(h), 2);
  EXPECT_EQ(Block(h, 1).dimension1, 0);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// Callback for GOrbis_ForEachItemDate. It appends each (item, day) pair to the vector passed as
// `user`, leaves the stop flag alone, and returns STATUS_OK so the walk goes on.
Status CollectDates(std::int32_t item, std::int32_t day, void* user, bool*) {
  static_cast<std::vector<std::pair<std::int32_t, std::int32_t>>*>(user)->emplace_back(item, day);
  return STATUS_OK;
}

// Items of a monthly series seen through quarterly settings are its quarters; through monthly
// settings (or none) they are the stored months.
TEST_F(OrbisReblockTest, ItemCallsWithTimeSeriesSettings) {
  // Twelve months from January 2001 in 16 slots (shift 4), with periodicity 12.
  TableHandle h = MakeCells("view.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_TIME_SERIES, 4, {}, Months(2001, 1, 12)}},
                            12);
  GTsCalc quarters;
  ASSERT_EQ(quarters.SetPeriodicity(4), STATUS_OK);
  const GTsCalc months;
  std::int32_t n = 0;
  // Seen quarterly, twelve months count as 4 items. A code dimension keeps its 2 items under the
  // same settings.
  ASSERT_EQ(GOrbis_GetItemCountConverted(h, &quarters, 1, &n), STATUS_OK);
  EXPECT_EQ(n, 4);
  ASSERT_EQ(GOrbis_GetItemCountConverted(h, &months, 1, &n), STATUS_OK);
  EXPECT_EQ(n, 12);
  ASSERT_EQ(GOrbis_GetItemCountConverted(h, &quarters, 0, &n), STATUS_OK);
  EXPECT_EQ(n, 2);
  std::int32_t day = 0;
  ASSERT_EQ(GOrbis_GetItemDate(h, &quarters, 1, 1, &day), STATUS_OK);
  EXPECT_EQ(day, Day(2001, 4, 1));
  // Quarter items run from 0 to 3, so item 4 is rejected.
  EXPECT_EQ(GOrbis_GetItemDate(h, &quarters, 1, 4, &day), ORBIS_BAD_ITEM);
  ASSERT_EQ(GOrbis_GetItemDate(h, &months, 1, 1, &day), STATUS_OK);
  EXPECT_EQ(day, Day(2001, 2, 1));
  // With no settings, item 15 is an allocated slot past the twelve months and reads day 0.
  ASSERT_EQ(GOrbis_GetItemDate(h, nullptr, 1, 15, &day), STATUS_OK);
  EXPECT_EQ(day, 0);  // a free slot
  // In quarterly view, 1 July is quarter 2, while 1 August does not start a quarter. Monthly,
  // August is item 7. January 2002 lies past the stored series.
  struct Case {
    const GTsCalc* settings;
    std::int32_t day;
    std::int32_t item;
  } cases[] = {{&quarters, Day(2001, 7, 1), 2}, {&quarters, Day(2001, 8, 1), -1}, {&months, Day(2001, 8, 1), 7},
               {nullptr, Day(2002, 1, 1), -1}};
  for (const Case& c : cases) {
    std::int32_t item = -9;
    bool found = false;
    ASSERT_EQ(GOrbis_FindItemByDateConverted(h, c.settings, 1, c.day, &item, &found), STATUS_OK);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(found, c.item >= 0);
    bool has = false;
    ASSERT_EQ(GOrbis_HasDateItem(h, c.settings, 1, c.day, &has), STATUS_OK);
    EXPECT_EQ(has, c.item >= 0);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;
  bool stop = false;
  // The quarterly walk reports each quarter's index and its first day.
  ASSERT_EQ(GOrbis_ForEachItemDate(h, &quarters, 1, 0, CollectDates, &seen, &stop), STATUS_OK);
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                      {0, Day(2001, 1, 1)}, {1, Day(2001, 4, 1)}, {2, Day(2001, 7, 1)}, {3, Day(2001, 10, 1)}}));
  seen.clear();
  ASSERT_EQ(GOrbis_ForEachItemDate(h, &months, 1, 0, CollectDates, &seen, &stop), STATUS_OK);
  EXPECT_EQ(seen.size(), 12u);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

}  // namespace
