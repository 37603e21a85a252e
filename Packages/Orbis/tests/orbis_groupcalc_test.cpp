// Group calculation: nested sums across dimensions, formulas after sums, missing-value rules, kept
// groups, and a cancelled calculation that writes nothing; the builder's fast calculation against
// the full one on the same tables, its minimum and maximum, and its selection of dimensions.
#include "Orbis/orbiscalc.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbisgrp_p.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

// Answers every report with `answer` and counts the reports.
struct Job : GJobStatusBase {
  Status answer = STATUS_OK;
  int calls = 0;
  Status Note() {
    ++calls;
    return answer;
  }
  Status PushRange(std::uint32_t, std::uint32_t) override { return Note(); }
  Status PopRange() override { return Note(); }
  Status ReportStep(std::int32_t, std::int32_t) override { return Note(); }
  Status ReportStepText(std::int32_t, const std::string&, std::int32_t) override { return Note(); }
  Status ReportTwoTexts(std::int32_t, const std::array<std::string, 2>&, std::int32_t) override { return Note(); }
  Status ReportNamedCount(std::int32_t, const std::string&, std::int32_t, std::uint32_t) override { return Note(); }
  Status ReportCount(std::int32_t, std::int32_t, std::uint32_t) override { return Note(); }
  Status Tick(std::int32_t) override { return Note(); }
  Status ShowGauge(bool) override { return Note(); }
  Status DisableCancel(bool) override { return Note(); }
};

class OrbisGroupCalcTest : public CellTest {
 protected:
  // Rows A, B, C, AB, ALL, F; columns X, Y, TOT, Z. Member cells (r, c) = 10 * (r + 1) + c + 1.
  TableHandle Make(const std::string& name, std::int32_t setting = 0) {
    TableHandle h = MakeCells(name, {{ORBIS_DIM_CODE, 3, {"A", "B", "C", "AB", "ALL", "F"}, {}},
                                     {ORBIS_DIM_CODE, 2, {"X", "Y", "TOT", "Z"}, {}}},
                              0, setting);
    std::vector<std::int32_t> rows, cols;
    std::vector<double> values;
    for (std::int32_t r = 0; r < 3; ++r) {
      for (std::int32_t c : {0, 1, 3}) {
        rows.push_back(r);
        cols.push_back(c);
        values.push_back(10.0 * (r + 1) + c + 1);
      }
    }
    const std::int32_t* items[] = {rows.data(), cols.data()};
    EXPECT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(rows.size()), items, values.data(), nullptr), STATUS_OK);
    const std::int32_t ab[] = {0, 1}, all[] = {3, 2}, tot[] = {0, 1};
    EXPECT_EQ(GOrbis_DefineGroup(h, 0, 3, 1, 2, ab, 1), STATUS_OK);
    EXPECT_EQ(GOrbis_DefineGroup(h, 0, 4, 1, 2, all, 1), STATUS_OK);
    EXPECT_EQ(GOrbis_DefineGroup(h, 1, 2, 1, 2, tot, 1), STATUS_OK);
    return h;
  }
  // Overwrites AB's second member in the stored definition, as a damaged file would hold it.
  void DamageMember(TableHandle h, std::int32_t member) {
    TableContext* ctx = Ctx(h);
    std::int32_t component = 0;
    ASSERT_EQ(GOrbis_GetGroupComponent(ctx, 0, 3, &component), STATUS_OK);
    const int subfile = ctx->DimensionSubfile(0);
    NodexComponent definition = Read(ctx->file, subfile, component);
    ASSERT_EQ(OrbisGet32(definition.elements + 14), 1);  // header of 10 bytes, then the members
    OrbisPut32(definition.elements + 14, member);
    Write(ctx->file, subfile, component, definition);
  }
  double At(TableHandle h, std::int32_t r, std::int32_t c, std::uint8_t* flag = nullptr) {
    std::vector<std::uint8_t> flags;
    const auto v = ReadAt(h, {{r}, {c}}, &flags);
    if (flag != nullptr) *flag = flags[0];
    return v[0];
  }
};

TEST_F(OrbisGroupCalcTest, ATableWithoutGroupsReportsNothing) {
  TableHandle h = MakeCells("none.qxt", {{ORBIS_DIM_CODE, 2, Codes(3), {}}});
  Job job;
  ASSERT_EQ(GOrbis_SetStatusObject(&job), STATUS_OK);
  EXPECT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
  EXPECT_EQ(job.calls, 0);
}

TEST_F(OrbisGroupCalcTest, NestedSumsAndFormulasCrossDimensions) {
  TableHandle h = Make("sums.qxt");
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 5, "ALL - C", 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  // AB = A + B, ALL = AB + C, TOT = X + Y, crossings from final cells.
  EXPECT_EQ(At(h, 3, 0), 11 + 21);
  EXPECT_EQ(At(h, 4, 1), 12 + 22 + 32);
  EXPECT_EQ(At(h, 0, 2), 11 + 12);
  EXPECT_EQ(At(h, 4, 2), 11 + 12 + 21 + 22 + 31 + 32);
  // The formula after the sums, also at the crossing with TOT.
  EXPECT_EQ(At(h, 5, 3), 14 + 24);
  EXPECT_EQ(At(h, 5, 2), 11 + 12 + 21 + 22);
  // Recomputing gives the same.
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  EXPECT_EQ(At(h, 4, 2), 11 + 12 + 21 + 22 + 31 + 32);
  // The table with its groups, a language and a note validates without error.
  LanguageNumber language = 0;
  bool ok = false;
  ASSERT_EQ(GLang_GetIdAt(0, &language, &ok), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, language), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, language, 1, "A note"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  bool valid = false;
  ASSERT_EQ(GOrbis_ValidateTableFile(Path("sums.qxt"), &valid, Path("sums.txt")), STATUS_OK);
  EXPECT_TRUE(valid);
}

TEST_F(OrbisGroupCalcTest, FormulaGroupsCrossingEachOtherAreMissing) {
  TableHandle h = Make("formulas.qxt", 1);
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 5, "A * 2", 1), STATUS_OK);
  // Column TOT becomes a formula group instead.
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 1, 2, "X + Y", 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  std::uint8_t flag = 0;
  EXPECT_EQ(At(h, 5, 0, &flag), 22);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(At(h, 5, 2, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(OrbisGroupCalcTest, MissingMembersFollowTheSettingAndTheOption) {
  struct Case {
    std::int32_t setting;
    bool optionOn;
    std::vector<std::pair<double, bool>> members;  // A and B at (., X)
    double value;
    bool missing;
  };
  const Case cases[] = {
      {3, true, {{0, true}, {0, true}}, 0, true},     // all missing
      {3, true, {{0, true}, {0, false}}, 0, false},   // one present zero
      {3, true, {{0, false}, {0, true}}, 0, false},   // whatever the order
      {1, true, {{5, false}, {0, true}}, 5, false},   // a missing member is left out
      {1, false, {{5, false}, {0, true}}, 0, true},   // option off: missing
      {1, false, {{0, true}, {5, false}}, 0, true},
      {0, true, {{5, false}, {0, false}}, 5, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    TableHandle h = Make("missing" + std::to_string(i++) + ".qxt", c.setting);
    ASSERT_EQ(GOrbis_SetMissingCalcFlag(h, c.optionOn ? 0 : 1), STATUS_OK);
    const std::vector<std::int32_t> rows = {0, 1}, cols = {0, 0};
    const std::int32_t* items[] = {rows.data(), cols.data()};
    const double values[] = {c.members[0].first, c.members[1].first};
    const std::uint8_t flags[] = {static_cast<std::uint8_t>(c.members[0].second),
                                  static_cast<std::uint8_t>(c.members[1].second)};
    ASSERT_EQ(GOrbis_WriteCellsAt(h, 2, items, values, flags), STATUS_OK);
    ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
    std::uint8_t flag = 9;
    EXPECT_EQ(At(h, 3, 0, &flag), c.value) << i;
    EXPECT_EQ(flag != 0, c.missing) << i;
  }
}

TEST_F(OrbisGroupCalcTest, ARecalculationStoresAGroupCellWhoseOnlyChangeIsItsMissingFlag) {
  // Missing values recorded; C,Y missing, so the block keeps its missing area throughout.
  TableHandle h = Make("flagonly.qxt", 1);
  auto write = [&](std::vector<std::int32_t> rows, std::vector<std::int32_t> cols, std::vector<std::uint8_t> flags) {
    const std::int32_t* items[] = {rows.data(), cols.data()};
    const std::vector<double> zeros(rows.size(), 0.0);
    ASSERT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(rows.size()), items, zeros.data(), flags.data()),
              STATUS_OK);
  };
  write({2}, {1}, {1});
  write({0, 1}, {0, 0}, {0, 0});
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  std::uint8_t flag = 9;
  EXPECT_EQ(At(h, 3, 0, &flag), 0);
  EXPECT_EQ(flag, 0);
  // A and B at X become missing: AB at X keeps the value 0 and turns missing.
  write({0, 1}, {0, 0}, {1, 1});
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  EXPECT_EQ(At(h, 3, 0, &flag), 0);
  EXPECT_NE(flag, 0);
  EXPECT_EQ(At(h, 3, 2), 12 + 22);
  // Calculated again with nothing changed, the cells stay as they are.
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  EXPECT_EQ(At(h, 3, 0, &flag), 0);
  EXPECT_NE(flag, 0);
  EXPECT_EQ(At(h, 4, 0), 31);
}

TEST_F(OrbisGroupCalcTest, KeptGroupsKeepTheirCellsAndACancelWritesNothing) {
  TableHandle h = Make("kept.qxt");
  const std::int32_t ab[] = {0, 1};
  ASSERT_EQ(GOrbis_DefineGroup(h, 0, 3, 7, 2, ab, 1), STATUS_OK);
  const std::vector<std::int32_t> rows = {3, 4}, cols = {0, 0};
  const std::int32_t* items[] = {rows.data(), cols.data()};
  const double values[] = {999, 888};
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 2, items, values, nullptr), STATUS_OK);
  Job cancel;
  cancel.answer = STATUS_CANCELLED;
  ASSERT_EQ(GOrbis_SetStatusObject(&cancel), STATUS_OK);
  EXPECT_EQ(GOrbis_CalculateGroups(h), STATUS_CANCELLED);
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
  EXPECT_EQ(At(h, 4, 0), 888);  // nothing written
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  EXPECT_EQ(At(h, 3, 0), 999);
  EXPECT_EQ(At(h, 4, 0), 999 + 31);
}

TEST_F(OrbisGroupCalcTest, AStoredMemberThatIsNoItemInUseIsRefusedAsDamage) {
  // AB's second member overwritten in the file: a free slot, the first place past the slots, far
  // past them, negative. Nothing may be read or written at such a member's cells.
  for (const std::int32_t member : {6, 8, 1 << 24, -1}) {
    SCOPED_TRACE(member);
    const std::string name = "damaged" + std::to_string(member) + ".qxt";
    TableHandle h = Make(name);
    ASSERT_NO_FATAL_FAILURE(DamageMember(h, member));
    EXPECT_EQ(GOrbis_CalculateGroups(h), ORBIS_NOT_A_TABLE);
    EXPECT_NE(PendingMessage().find(Path(name)), std::string::npos);
    std::uint8_t flag = 0;
    EXPECT_EQ(At(h, 4, 0, &flag), 0);  // nothing written
    EXPECT_EQ(At(h, 0, 2), 0);
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

TEST_F(OrbisGroupCalcTest, ResultsSurviveBlocksLeavingTheCache) {
  // 2^20 cell addresses: rows A, B and AB lie 128 blocks apart, so AB's blocks take the cache
  // places of A's; T's results in A's blocks must come back when A's blocks are read again.
  std::vector<std::string> codes(1 << 16);
  codes[0] = "P";
  codes[40000] = "Q";
  codes[40001] = "T";
  TableHandle h = MakeCells("far.qxt", {{ORBIS_DIM_CODE, 2, {"A", "B", "AB"}, {}},
                                        {ORBIS_DIM_CODE, 2, {"X"}, {}},
                                        {ORBIS_DIM_CODE, 16, codes, {}}});
  const std::vector<std::int32_t> rows = {0, 0, 1, 1}, cols = {0, 0, 0, 0}, last = {0, 40000, 0, 40000};
  const std::int32_t* items[] = {rows.data(), cols.data(), last.data()};
  const double values[] = {1, 2, 10, 20};
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 4, items, values, nullptr), STATUS_OK);
  const std::int32_t ab[] = {0, 1}, pq[] = {0, 40000};
  ASSERT_EQ(GOrbis_DefineGroup(h, 0, 2, 1, 2, ab, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_DefineGroup(h, 2, 40001, 1, 2, pq, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
  EXPECT_EQ(ReadAt(h, {{0, 1, 2, 2, 2}, {0, 0, 0, 0, 0}, {40001, 40001, 0, 40000, 40001}}),
            (std::vector<double>{3, 30, 11, 22, 33}));
}

// Each row is one block of 2048 cells. The first table's total row is an absent block until its
// calculation stores 12 there; the second table's row C, at the same place, is absent and read as
// the only member of S, which must come out 0 whatever the first calculation left in memory.
TEST_F(OrbisGroupCalcTest, AnAbsentBlockReadsAsZerosAfterAnotherCalculationStoredAtItsPlace) {
  TableHandle first = MakeCells("first.qxt", {{ORBIS_DIM_CODE, 2, {"A", "B", "T"}, {}}, {ORBIS_DIM_CODE, 11, {"X"}, {}}});
  Put(first, {0, 0}, 5);
  Put(first, {1, 0}, 7);
  const std::int32_t ab[] = {0, 1};
  ASSERT_EQ(GOrbis_DefineGroup(first, 0, 2, 1, 2, ab, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CalculateGroups(first), STATUS_OK);
  EXPECT_EQ(At(first, 2, 0), 12);
  TableHandle second =
      MakeCells("second.qxt", {{ORBIS_DIM_CODE, 2, {"A", "B", "C", "S"}, {}}, {ORBIS_DIM_CODE, 11, {"X"}, {}}});
  Put(second, {0, 0}, 1);
  const std::int32_t c[] = {2};
  ASSERT_EQ(GOrbis_DefineGroup(second, 0, 3, 1, 1, c, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CalculateGroups(second), STATUS_OK);
  EXPECT_EQ(At(second, 3, 0), 0);
}

// Every group cell, value and flag, comes out the same whatever the table's shape: a table too
// large to keep whole in memory (2^26 cell places) sums its groups from blocks read as needed; a
// smaller one sums the groups of its late dimensions a slab at a time as the blocks are read (the
// slabs a part of a block, sixteen blocks, or the whole table), and the rest from memory after.
// Nested groups on the last dimension, one on the middle, one on the first reading both.
TEST_F(OrbisGroupCalcTest, EveryShapeOfTableSumsTheSame) {
  const std::vector<std::array<std::int16_t, 3>> shapes = {{4, 11, 11}, {10, 3, 3}, {4, 4, 11}, {2, 2, 3}};
  for (const std::int32_t setting : {0, 1, 3}) {
    SCOPED_TRACE(setting);
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::uint8_t>> flags;
    for (const auto& shift : shapes) {
      SCOPED_TRACE(shift[0] * 10000 + shift[1] * 100 + shift[2]);
      const std::string name = "shape" + std::to_string(setting) + "_" + std::to_string(values.size()) + ".qxt";
      TableHandle h = MakeCells(name, {{ORBIS_DIM_CODE, shift[0], {"A", "B", "C", "AB"}, {}},
                                       {ORBIS_DIM_CODE, shift[1], {"X", "Y", "Z", "XY"}, {}},
                                       {ORBIS_DIM_CODE, shift[2], {"P", "Q", "R", "PQ", "ALL"}, {}}},
                                0, setting);
      std::vector<std::int32_t> items[3];
      std::vector<double> cells;
      std::vector<std::uint8_t> missing;
      for (std::int32_t a = 0; a < 3; ++a) {
        for (std::int32_t b = 0; b < 3; ++b) {
          for (std::int32_t c = 0; c < 3; ++c) {
            if (a == 2 && b == 1) continue;  // a row never written
            items[0].push_back(a);
            items[1].push_back(b);
            items[2].push_back(c);
            cells.push_back(a == 1 && c == 2 ? 0 : 100.0 * a + 10.0 * b + c + 0.25);
            missing.push_back(setting != 0 && (a + b + c == 3 || (a == 0 && b == 2)) ? 1 : 0);
          }
        }
      }
      const std::int32_t* arrays[] = {items[0].data(), items[1].data(), items[2].data()};
      ASSERT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(cells.size()), arrays, cells.data(), missing.data()),
                STATUS_OK);
      const std::int32_t two[] = {0, 1}, all[] = {3, 2};
      ASSERT_EQ(GOrbis_DefineGroup(h, 0, 3, 1, 2, two, 1), STATUS_OK);
      ASSERT_EQ(GOrbis_DefineGroup(h, 1, 3, 1, 2, two, 1), STATUS_OK);
      ASSERT_EQ(GOrbis_DefineGroup(h, 2, 3, 1, 2, two, 1), STATUS_OK);
      ASSERT_EQ(GOrbis_DefineGroup(h, 2, 4, 1, 2, all, 1), STATUS_OK);
      ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
      std::vector<std::int32_t> every[3];
      for (std::int32_t a = 0; a < 4; ++a) {
        for (std::int32_t b = 0; b < 4; ++b) {
          for (std::int32_t c = 0; c < 5; ++c) {
            every[0].push_back(a);
            every[1].push_back(b);
            every[2].push_back(c);
          }
        }
      }
      flags.emplace_back();
      values.push_back(ReadAt(h, {every[0], every[1], every[2]}, &flags.back()));
      EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
      EXPECT_EQ(values.back(), values.front());
      EXPECT_EQ(flags.back(), flags.front());
    }
    // A group cell of every level, against sums made here: AB x XY x ALL is every member cell.
    const auto at = [](std::int32_t a, std::int32_t b, std::int32_t c) { return static_cast<std::size_t>((a * 4 + b) * 5 + c); };
    if (setting == 0) {
      double total = 0;
      for (std::int32_t a = 0; a < 2; ++a)
        for (std::int32_t b = 0; b < 2; ++b)
          for (std::int32_t c = 0; c < 3; ++c) total += values[0][at(a, b, c)];
      EXPECT_DOUBLE_EQ(values[0][at(3, 3, 4)], total);
      EXPECT_NE(total, 0);
    }
  }
}

// --- Fast calculation ---------------------------------------------------------------------------

// The index of the cell at items in a state with every dimension selected (the cell address).
std::int64_t IndexOf(const FastCalcState& s, const std::vector<std::int32_t>& items) {
  std::int64_t index = 0;
  for (std::int32_t d = 0; d < s.dimensionCount; ++d) index = (index << s.shift[static_cast<std::size_t>(d)]) + items[static_cast<std::size_t>(d)];
  return index;
}

TEST_F(OrbisGroupCalcTest, FastCalculationGivesTheCellsOfTheFullOne) {
  // Three dimensions with nested groups (ALL = AB + C, AB = A + B), a total, a kept group with cells
  // of its own that no calculation changes, a group of three, a free slot and a deleted-then-free
  // slot between the items; members with zeros and missing cells; a formula group in the first
  // dimension naming a group, one in the last, and their crossing.
  for (const std::int32_t setting : {0, 1, 3}) {
    SCOPED_TRACE(setting);
    TableHandle h = MakeCells("fast" + std::to_string(setting) + ".qxt",
                              {{ORBIS_DIM_CODE, 3, {"A", "B", "", "C", "AB", "ALL", "F"}, {}},
                               {ORBIS_DIM_CODE, 2, {"X", "Y", "TOT", "KEPT"}, {}},
                               {ORBIS_DIM_CODE, 3, {"P", "Q", "R", "PQR", "D"}, {}}},
                              0, setting);
    std::vector<std::int32_t> items[3];
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    std::int32_t k = 0;
    for (std::int32_t a : {0, 1, 3}) {
      for (std::int32_t b : {0, 1, 3}) {
        for (std::int32_t c : {0, 1, 2}) {
          items[0].push_back(a);
          items[1].push_back(b);
          items[2].push_back(c);
          ++k;
          values.push_back(k % 5 == 0 ? 0 : 3.0 * k - 20);  // zeros and negatives
          flags.push_back(setting != 0 && (k % 7 == 0 || (a == 3 && b == 1)) ? 1 : 0);
        }
      }
    }
    const std::int32_t* arrays[] = {items[0].data(), items[1].data(), items[2].data()};
    ASSERT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(values.size()), arrays, values.data(), flags.data()),
              STATUS_OK);
    const std::int32_t ab[] = {0, 1}, all[] = {4, 3}, tot[] = {0, 1}, pqr[] = {0, 1, 2};
    ASSERT_EQ(GOrbis_DefineGroup(h, 0, 4, 1, 2, ab, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_DefineGroup(h, 0, 5, 1, 2, all, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_DefineGroup(h, 1, 2, 1, 2, tot, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_DefineGroup(h, 1, 3, 7, 2, tot, 1), STATUS_OK);  // kept: stored as 9
    ASSERT_EQ(GOrbis_DefineGroup(h, 2, 3, 1, 3, pqr, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 6, "ALL - C * 2", 1), STATUS_OK);
    ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 2, 4, "PQR - P", 1), STATUS_OK);

    FastCalcState fast;
    ASSERT_EQ(GOrbis_PrepareFastCalc(h, &fast, 0x7 | ORBIS_FASTCALC_LOAD), STATUS_OK);
    EXPECT_EQ(fast.groupCount, 6);  // the kept group is not calculated
    EXPECT_EQ(fast.cellCount, 8 * 4 * 8);
    ASSERT_EQ(GOrbis_FastCalcLastDim(&fast), STATUS_OK);
    ASSERT_EQ(GOrbis_FastCalcOtherDims(&fast), STATUS_OK);
    ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);

    const std::vector<std::int32_t> used[] = {{0, 1, 3, 4, 5, 6}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}};
    for (std::int32_t a : used[0]) {
      for (std::int32_t b : used[1]) {
        for (std::int32_t c : used[2]) {
          std::vector<std::uint8_t> flag;
          const double expected = ReadAt(h, {{a}, {b}, {c}}, &flag)[0];
          const auto at = static_cast<std::size_t>(IndexOf(fast, {a, b, c}));
          EXPECT_EQ(fast.values[at], expected) << a << " " << b << " " << c;
          // What a table of this setting would read: nothing is missing in setting 0.
          EXPECT_EQ(setting != 0 && fast.missing[at] != 0, flag[0] != 0) << a << " " << b << " " << c;
        }
      }
    }
    GOrbis_FreeFastCalc(&fast);
    EXPECT_EQ(fast.values, nullptr);
    EXPECT_EQ(fast.groupCount, 0);
  }
}

// A formula whose value overflows to an infinity, or is undefined (NaN), gives no number: the
// group cell is missing (0 where the table keeps no missing values), in the full calculation and
// in the builder's fast one alike; a formula with a finite value beside it stays present.
TEST_F(OrbisGroupCalcTest, AFormulaThatOverflowsGivesAMissingCell) {
  struct Formula {
    std::int32_t item;
    const char* text;
    double value;  // when present
    bool present;
  };
  const Formula formulas[] = {
      {2, "BIG * 10", 0, false},                  // +inf
      {3, "0 - BIG * 10", 0, false},              // -inf
      {4, "BIG * 10 - BIG * 10", 0, false},       // inf - inf: NaN
      {5, "SMALL + 1", 3, true},
  };
  for (const std::int32_t setting : {0, 1, 3}) {
    SCOPED_TRACE(setting);
    TableHandle h = MakeCells("overflow" + std::to_string(setting) + ".qxt",
                              {{ORBIS_DIM_CODE, 3, {"BIG", "SMALL", "INF", "NEG", "NAN", "ONE"}, {}},
                               {ORBIS_DIM_CODE, 2, {"X", "Y"}, {}}},
                              0, setting);
    const std::int32_t rows[] = {0, 0, 1, 1}, cols[] = {0, 1, 0, 1};
    const double values[] = {1e308, 1e308, 2, 2};
    const std::int32_t* items[] = {rows, cols};
    ASSERT_EQ(GOrbis_WriteCellsAt(h, 4, items, values, nullptr), STATUS_OK);
    for (const Formula& f : formulas) ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, f.item, f.text, 1), STATUS_OK);

    FastCalcState fast;
    ASSERT_EQ(GOrbis_PrepareFastCalc(h, &fast, 0x3 | ORBIS_FASTCALC_LOAD), STATUS_OK);
    ASSERT_EQ(GOrbis_FastCalcLastDim(&fast), STATUS_OK);
    ASSERT_EQ(GOrbis_FastCalcOtherDims(&fast), STATUS_OK);
    ASSERT_EQ(GOrbis_CalculateGroups(h), STATUS_OK);
    for (const Formula& f : formulas) {
      for (const std::int32_t c : {0, 1}) {
        SCOPED_TRACE(f.text);
        std::uint8_t flag = 0;
        EXPECT_EQ(At(h, f.item, c, &flag), f.present ? f.value : 0);
        EXPECT_EQ(flag != 0, setting != 0 && !f.present);
        const auto at = static_cast<std::size_t>(IndexOf(fast, {f.item, c}));
        EXPECT_EQ(fast.values[at], f.present ? f.value : 0);
        EXPECT_EQ(fast.missing[at] != 0, !f.present);
      }
    }
    GOrbis_FreeFastCalc(&fast);
  }
}

TEST_F(OrbisGroupCalcTest, FastCalculationRefusesAStoredMemberThatIsNoItemInUseAsDamage) {
  // As the full calculation: the first place past the slots, a negative member, a free slot.
  for (const std::int32_t member : {8, -1, 6}) {
    SCOPED_TRACE(member);
    const std::string name = "fastdamaged" + std::to_string(member) + ".qxt";
    TableHandle h = Make(name);
    ASSERT_NO_FATAL_FAILURE(DamageMember(h, member));
    FastCalcState fast;
    EXPECT_EQ(GOrbis_PrepareFastCalc(h, &fast, 0x3 | ORBIS_FASTCALC_LOAD), ORBIS_NOT_A_TABLE);
    EXPECT_NE(PendingMessage().find(Path(name)), std::string::npos);
    EXPECT_EQ(fast.values, nullptr);
    EXPECT_EQ(fast.groupCount, 0);
    // The damaged dimension left out: the other one's groups are prepared as ever.
    EXPECT_EQ(GOrbis_PrepareFastCalc(h, &fast, 0x1), STATUS_OK);
    EXPECT_EQ(fast.groupCount, 1);
    GOrbis_FreeFastCalc(&fast);
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

TEST_F(OrbisGroupCalcTest, FastMinimumAndMaximumSkipMissingMembers) {
  // Rows A, B, AB; columns X, Y, T: AB = {A, B}, T = {X, Y}, on the caller's own arrays.
  TableHandle h = MakeCells("minmax.qxt", {{ORBIS_DIM_CODE, 2, {"A", "B", "AB"}, {}},
                                           {ORBIS_DIM_CODE, 2, {"X", "Y", "T"}, {}}});
  const std::int32_t two[] = {0, 1};
  ASSERT_EQ(GOrbis_DefineGroup(h, 0, 2, 1, 2, two, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_DefineGroup(h, 1, 2, 1, 2, two, 1), STATUS_OK);
  FastCalcState fast;
  ASSERT_EQ(GOrbis_PrepareFastCalc(h, &fast, 0x3), STATUS_OK);
  ASSERT_EQ(fast.cellCount, 16);
  struct Case {
    std::int32_t method;
    double ab_x, ab_y, a_t, ab_t;
    bool abYMissing;
  };
  // A: X 5, Y missing; B: X -2, Y missing. AB at Y has no present member.
  const Case cases[] = {{ORBIS_FASTCALC_MIN, -2, 0, 5, -2, true},
                        {ORBIS_FASTCALC_MAX, 5, 0, 5, 5, true},
                        {ORBIS_FASTCALC_SUM, 3, 0, 5, 3, true},
                        {7, 0, 0, 0, 0, true}};  // no method: group cells stay 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::vector<double> values(16, 0.0);
    std::vector<std::uint8_t> missing(16, 1);
    auto at = [](std::int32_t r, std::int32_t col) { return static_cast<std::size_t>(r * 4 + col); };
    values[at(0, 0)] = 5;
    missing[at(0, 0)] = 0;
    values[at(1, 0)] = -2;
    missing[at(1, 0)] = 0;
    fast.values = values.data();
    fast.missing = missing.data();
    fast.method = c.method;
    ASSERT_EQ(GOrbis_FastCalcLastDim(&fast), STATUS_OK);
    ASSERT_EQ(GOrbis_FastCalcOtherDims(&fast), STATUS_OK);
    EXPECT_EQ(values[at(2, 0)], c.ab_x);
    EXPECT_EQ(values[at(2, 1)], c.ab_y);
    EXPECT_EQ(missing[at(2, 1)] != 0, c.abYMissing);
    EXPECT_EQ(values[at(0, 2)], c.a_t);
    EXPECT_EQ(values[at(2, 2)], c.ab_t);
  }
  fast.values = nullptr;
  fast.missing = nullptr;
  GOrbis_FreeFastCalc(&fast);
}

TEST_F(OrbisGroupCalcTest, FastCalculationPreparesOnlyTheSelectedDimensions) {
  TableHandle h = MakeCells("select.qxt", {{ORBIS_DIM_CODE, 2, {"A", "B", "AB"}, {}},
                                           {ORBIS_DIM_CODE, 3, {"X", "Y", "T", "K"}, {}}});
  const std::int32_t two[] = {0, 1};
  ASSERT_EQ(GOrbis_DefineGroup(h, 0, 2, 1, 2, two, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_DefineGroup(h, 1, 2, 1, 2, two, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_DefineGroup(h, 1, 3, 7, 2, two, 1), STATUS_OK);  // kept: stored as 9, not prepared
  FastCalcState fast;
  ASSERT_EQ(GOrbis_PrepareFastCalc(h, &fast, 0x1), STATUS_OK);  // the last dimension only
  EXPECT_EQ(fast.extent[0], 1);
  EXPECT_EQ(fast.extent[1], 8);
  EXPECT_EQ(fast.groupCount, 1);
  EXPECT_EQ(fast.groupsPerDimension[0], 0);
  EXPECT_EQ(fast.cellCount, 8);
  // Without arrays the passes refuse; with them T sums X and Y and K keeps its cell.
  EXPECT_EQ(GOrbis_FastCalcLastDim(&fast), STATUS_FAILURE);
  std::vector<double> values = {1, 2, 0, 7, 0, 0, 0, 0};
  std::vector<std::uint8_t> missing = {0, 0, 1, 0, 1, 1, 1, 1};
  fast.values = values.data();
  fast.missing = missing.data();
  ASSERT_EQ(GOrbis_FastCalcLastDim(&fast), STATUS_OK);
  ASSERT_EQ(GOrbis_FastCalcOtherDims(&fast), STATUS_OK);
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(values[3], 7);
  EXPECT_EQ(missing[3], 0);
  EXPECT_EQ(missing[4], 1);  // a free slot stays as it was
  // A failed preparation leaves the state empty.
  EXPECT_EQ(GOrbis_PrepareFastCalc(ORBIS_MAX_TABLES + 5, &fast, 0x3), STATUS_FAILURE);
  EXPECT_EQ(fast.groupCount, 0);
  EXPECT_EQ(fast.values, nullptr);
}

}  // namespace
