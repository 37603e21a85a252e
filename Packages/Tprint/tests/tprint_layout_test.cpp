// Whole layouts of the population sample on the fake device, compared with reviewed golden files
// (MARVIX_UPDATE_GOLDEN=1 writes them anew).
#include <cstdlib>

#include "tprint_fixture.h"

namespace {

using tprinttest::TablePrintTest;

std::string GoldenPath(const std::string& name) {
  return std::string(TPRINT_GOLDEN_DIR) + "/" + name + ".txt";
}

void CompareGolden(const std::string& name, const std::string& actual) {
  const std::string path = GoldenPath(name);
  if (std::getenv("MARVIX_UPDATE_GOLDEN") != nullptr) {
    testenv::WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(testenv::FileExists(path)) << path << "\n" << actual;
  EXPECT_EQ(testenv::ReadFile(path), actual) << name;
}

TEST_F(TablePrintTest, WideViewGoesAcrossInStrips) {
  // Rows Age (7), columns Year (20): one block, three strips.
  SetAxes({2}, {3});
  MakeDevice(20000, 28000);
  ASSERT_EQ(LayOut(), STATUS_OK);
  CompareGolden("wide", DumpLayout());
}

TEST_F(TablePrintTest, LongViewGoesDownInBlocks) {
  // Rows Region (11) x Age (7) with a heading line per region, columns Sex (2).
  SetAxes({0, 2}, {1});
  MakeDevice(20000, 15000);
  ASSERT_EQ(LayOut(), STATUS_OK);
  CompareGolden("long", DumpLayout());
}

TEST_F(TablePrintTest, NestedOnBothAxesPrintsTheSelectionOnly) {
  // Rows Sex x Age, columns Region x Year, three regions and four years selected.
  SetAxes({1, 2}, {0, 3});
  ASSERT_EQ(vm_.AddSelectionRange(0, 2, 4), STATUS_OK);
  ASSERT_EQ(vm_.AddSelectionRange(3, 0, 3), STATUS_OK);
  MakeDevice(14000, 8000);
  ASSERT_EQ(LayOut(true), STATUS_OK);
  CompareGolden("nested", DumpLayout());
}

}  // namespace
