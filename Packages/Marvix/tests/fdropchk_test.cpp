#include "Marvix/fdropchk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Linef/linef.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "support/testenv.h"

namespace {

TEST(CountCodeLines, CountsCodeListLinesAndOnlySeriesLinesOfADefinition) {
  const std::string dir = testenv::NewDir("codelines");
  struct Case {
    const char* name;
    const char* text;
    bool definition;
    std::int32_t lines;
  };
  const std::vector<Case> cases = {
      // Every logical line of a code list: blanks, empty and comment lines dropped, a '+' joins.
      {"list.csv", "01,North\r\n\r\n   02,South\n;03,comment\n04,East +\n  and more\n05", false, 4},
      {"empty.csv", "", false, 0},
      // A definition: lines under [SERIES] only, the header known in any letter case and again
      // after other sections; a line under an unknown header does not count.
      {"dim.qxn",
       "[OPTIONS]\nNAME=Year\nTYPE=T\n[Series]\n2001\n2002\n;2003\n[GROUPS]\nG=2001,2002\n[SERIES]\n2004\n", true, 3},
      {"odd.qxn", "[SERIES]\nA\n[OTHER]\nB\nC\n[NOTES]\n;x\n", true, 1},
      {"none.qxn", "[OPTIONS]\nNAME=x\n2001\n", true, 0},
      // The same text read as a code list counts its section lines too.
      {"asList.csv", "[SERIES]\nA\n[OTHER]\nB\n", false, 4},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    testenv::WriteFile(path, c.text);
    std::int32_t count = -1;
    ASSERT_EQ(GMarvix_CountCodeLines(path, c.definition, &count), STATUS_OK) << c.name;
    EXPECT_EQ(count, c.lines) << c.name;
  }
  std::int32_t count = -1;
  EXPECT_EQ(GMarvix_CountCodeLines(dir + "/missing.csv", false, &count), STATUS_NFILE_NOT_FOUND);
}

// The checks over real tables: the view's table, code tables and code files of each kind.
class CodeTableSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("codesize");
  }
  void TearDown() override {
    for (TableHandle& h : open_) {
      if (h != ORBIS_NO_TABLE) {
        EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
      }
    }
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  // A table with one dimension for each item count, left open.
  TableHandle Table(const std::string& name, const std::vector<int>& items) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(dir_ + "/" + name, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    for (std::size_t d = 0; d < items.size(); ++d) {
      EXPECT_EQ(GOrbis_InsertDimension(h, "D" + std::to_string(d), static_cast<std::int32_t>(d)), STATUS_OK);
      for (int i = 0; i < items[d]; ++i) {
        std::int32_t item = 0;
        EXPECT_EQ(GOrbis_AddItem(h, static_cast<std::int32_t>(d), "C" + std::to_string(i), &item), STATUS_OK);
      }
    }
    open_.push_back(h);
    return h;
  }
  // The same, closed: a code table on disk.
  std::string CodeTable(const std::string& name, const std::vector<int>& items) {
    TableHandle h = Table(name, items);
    EXPECT_EQ(GOrbis_CloseTable(&open_.back()), STATUS_OK);
    (void)h;
    return dir_ + "/" + name;
  }
  std::uint64_t Slots(TableHandle h) {
    std::uint64_t slots = 0;
    EXPECT_EQ(GMarvix_GetTableSizeProducts(h, &slots, nullptr), STATUS_OK);
    return slots;
  }
  std::string CodeList(const std::string& name, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::to_string(i) + ",Code\n";
    testenv::WriteFile(dir_ + "/" + name, text);
    return dir_ + "/" + name;
  }

  testenv::LogScope log_;
  std::string dir_;
  std::vector<TableHandle> open_;
};

TEST_F(CodeTableSizeTest, SizeProductsMultiplyEveryDimension) {
  const TableHandle t = Table("t.qxt", {3, 5, 2});
  std::uint64_t slots = 0, items = 0;
  ASSERT_EQ(GMarvix_GetTableSizeProducts(t, &slots, &items), STATUS_OK);
  EXPECT_EQ(items, 30u);
  std::uint64_t expected = 1;
  for (std::int32_t d = 0; d < 3; ++d) {
    std::int32_t allocated = 0;
    ASSERT_EQ(GOrbis_GetAllocatedItemCount(t, d, &allocated), STATUS_OK);
    EXPECT_GE(allocated, 2);
    expected *= static_cast<std::uint64_t>(allocated);
  }
  EXPECT_EQ(slots, expected);
  const TableHandle none = Table("none.qxt", {});
  ASSERT_EQ(GMarvix_GetTableSizeProducts(none, &slots, &items), STATUS_OK);
  EXPECT_EQ(slots, 1u);
  EXPECT_EQ(items, 1u);
}

TEST_F(CodeTableSizeTest, OtherDefinitionsWeighTheCodeCountAgainstTheCellLimit) {
  const TableHandle small = Table("small.qxt", {4, 4});
  ASSERT_LE(Slots(small), GMARVIX_SMALL_TABLE_SLOTS);
  const TableHandle large = Table("large.qxt", {200, 200});
  const std::uint64_t slots = Slots(large);
  ASSERT_GT(slots, GMARVIX_SMALL_TABLE_SLOTS);
  // Code counts just within and just past the limit for this table.
  const int within = static_cast<int>(GMARVIX_MAX_TABLE_CELLS / slots);
  const std::string bigTable = CodeTable("big.qxd", {within + 1});
  testenv::WriteFile(dir_ + "/within.qxn", "[OPTIONS]\nTYPE=N\n[SERIES]\n" + std::string(10, 'x') + "\n");
  struct Case {
    const char* what;
    TableHandle view;
    std::string codeFile;
    Status status;
    bool fits;
  };
  const std::vector<Case> cases = {
      // A small table passes without looking at the file, whatever its kind.
      {"small, unknown kind", small, dir_ + "/codes.txt", STATUS_OK, true},
      {"code list within", large, CodeList("within.csv", within), STATUS_OK, true},
      {"code list past", large, CodeList("past.csv", within + 1), STATUS_OK, false},
      {"definition's series lines", large, dir_ + "/within.qxn", STATUS_OK, true},
      {"dimension file's slots", large, bigTable, STATUS_OK, false},
      {"code file of another kind", large, dir_ + "/codes.txt", STATUS_FAILURE, false},
      {"missing dimension file", large, dir_ + "/missing.qxd", STATUS_NFILE_NOT_FOUND, false},
  };
  for (const Case& c : cases) {
    bool fits = !c.fits;
    EXPECT_EQ(GMarvix_CodeTableSizeFits(c.view, c.codeFile, &fits), c.status) << c.what;
    EXPECT_EQ(fits, c.fits) << c.what;
  }
}

TEST_F(CodeTableSizeTest, ExtractsWeighTheCodeTablesCellsAgainstAvailableMemory) {
  const TableHandle view = Table("view.qxt", {3, 2});
  const std::string codes = CodeTable("codes.qxd", {20});
  bool fits = false;
  EXPECT_EQ(GMarvix_HasMemoryForCodeTable(view, codes, &fits), STATUS_OK);
  EXPECT_TRUE(fits);
  fits = false;
  EXPECT_EQ(GMarvix_HasMemoryForCodeTable(view, "", &fits), STATUS_OK);
  EXPECT_TRUE(fits);

  // The engine allows 2^31 slots a table. A view table of 2^31 slots and a code table of 2^30 need
  // 24 * 2^61 bytes, three times 2^64: the product must not wrap round to a figure that fits.
  const TableHandle huge = Table("huge.qxt", {16, 16, 16, 16, 16, 16, 16, 8});
  ASSERT_EQ(Slots(huge), 1ull << 31);
  const TableHandle wide = Table("wide.qxd", {32, 32, 32, 32, 32, 32});
  ASSERT_EQ(Slots(wide), 1ull << 30);
  ASSERT_EQ(GOrbis_CloseTable(&open_.back()), STATUS_OK);
  EXPECT_EQ(GMarvix_HasMemoryForCodeTable(huge, dir_ + "/wide.qxd", &fits), STATUS_OK);
  EXPECT_FALSE(fits);

  // A code file that is no table: 5000 and a message naming it.
  const std::string list = CodeList("codes.csv", 3);
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  fits = true;
  EXPECT_EQ(GMarvix_HasMemoryForCodeTable(view, list, &fits), STATUS_FAILURE);
  EXPECT_FALSE(fits);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find(list), std::string::npos) << message;
}

}  // namespace
