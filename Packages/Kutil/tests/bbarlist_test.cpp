// The builder bar's rows: the elements of a definition in order or sorted, the row shown first,
// hits and scrolling; rows past 2048 of one kind stay apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Kutil/bbarlist.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

std::vector<std::string> Names(const std::vector<GBuilderElement>& rows) {
  std::vector<std::string> out;
  for (const GBuilderElement& e : rows) out.push_back(e.name);
  return out;
}

class BuilderBarListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("bbarlist");
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_, 50), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
};

TEST_F(BuilderBarListTest, AnExtractListsItsSourceFieldsWithTheirNameTexts) {
  std::vector<GBuilderElement> rows;
  ASSERT_EQ(GBuilderBar_ListElements(def_, false, GLANG_ENGLISH, GLANG_ENGLISH, &rows), STATUS_OK);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"REGION", "SEX", "AGE", "YEAR", "WEIGHT", "INCOME"}));
  EXPECT_EQ(rows[5].text, "Income, yearly");
  EXPECT_TRUE(rows[5].numeric);
  EXPECT_FALSE(rows[0].numeric);
  EXPECT_TRUE(rows[4].weight);  // the sample's weight field
  // Sorted by the shown texts, byte by byte.
  ASSERT_EQ(GBuilderBar_ListElements(def_, true, GLANG_ENGLISH, GLANG_ENGLISH, &rows), STATUS_OK);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"AGE", "INCOME", "REGION", "SEX", "WEIGHT", "YEAR"}));
  // The first row shown: a remembered element, or the first row for an unknown one.
  EXPECT_EQ(GBuilderBar_TopIndex(def_, rows, "sex"), 3u);
  EXPECT_EQ(GBuilderBar_TopIndex(def_, rows, "GONE"), 0u);
  EXPECT_EQ(GBuilderBar_TopIndex(def_, rows, ""), 0u);
  (void)GLog_Clear();
}

TEST_F(BuilderBarListTest, ThousandsOfRowsOfOneKindAreToldApart) {
  GBuildDefinition def;
  def.SetKind(0);
  for (int i = 0; i < 2100; ++i) ASSERT_EQ(def.AddSeries("S" + std::to_string(i), 0), STATUS_OK);
  std::vector<GBuilderElement> rows;
  ASSERT_EQ(GBuilderBar_ListElements(def, false, GLANG_ENGLISH, GLANG_ENGLISH, &rows), STATUS_OK);
  ASSERT_EQ(rows.size(), 2100u);
  // Entry 2048 is itself, not entry 0.
  EXPECT_EQ(rows[2048].index, 2048);
  EXPECT_EQ(GBuilderBar_TopIndex(def, rows, "S2048"), 2048u);
  std::size_t row = 0;
  bool found = false;
  ASSERT_EQ(GBuilderBar_HitTest(rows, 2048, 10, 20, 5, &row, &found), STATUS_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(rows[row].name, "S2048");
}

TEST(BuilderBarScrollTest, HitsAndScrollsStayWithinTheRows) {
  std::vector<GBuilderElement> rows(5);
  std::size_t row = 0;
  bool found = false;
  ASSERT_EQ(GBuilderBar_HitTest(rows, 1, 3, 20, 45, &row, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(row, 3u);
  ASSERT_EQ(GBuilderBar_HitTest(rows, 1, 3, 20, 61, &row, &found), STATUS_OK);
  EXPECT_FALSE(found);  // below the rows shown
  EXPECT_EQ(GBuilderBar_HitTest(rows, 0, 3, 0, 5, &row, &found), STATUS_FAILURE);
  (void)GLog_Clear();
  // Fewer rows than fit: scrolling keeps the first row on top.
  EXPECT_EQ(GBuilderBar_Scroll(0, 5, 5, 10, GBuilderScroll::LineDown, 0), 0u);
  EXPECT_EQ(GBuilderBar_Scroll(0, 3, 10, 3, GBuilderScroll::PageDown, 0), 3u);
  EXPECT_EQ(GBuilderBar_Scroll(5, 3, 10, 3, GBuilderScroll::PageDown, 0), 7u);
  EXPECT_EQ(GBuilderBar_Scroll(2, 3, 10, 3, GBuilderScroll::PageUp, 0), 0u);
  EXPECT_EQ(GBuilderBar_Scroll(0, 3, 10, 3, GBuilderScroll::LineUp, 0), 0u);
  EXPECT_EQ(GBuilderBar_Scroll(0, 3, 10, 3, GBuilderScroll::Position, 99), 7u);
}

}  // namespace
