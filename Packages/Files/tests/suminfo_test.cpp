/*
 * Tests two summary-information helpers. The first writes only the fields of a TableSummaryRecord
 * that are flagged in its changed mask into a table. The second checks typed keywords against a
 * length limit and a count limit, returning a text id that is 0 on success and writing the
 * normalised keyword list on success.
 */
#include "Files/suminfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lngdat/lngdat.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "support/testenv.h"

namespace {

// The dialog shows the author and category cut to what it can hold: only the texts the user
// changed go back to the table, so a text the dialog showed cut is not cut in the file.
TEST(TableSummaryStore, OnlyTheChangedTextsReachTheTable) {
  testenv::LogScope log;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string path = testenv::NewDir("suminfo") + "/t.qxt";
  TableHandle table = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(path, &table, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableTitle(table, 0, "Old title"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableCategory(table, 0, "Old category"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableNotes(table, 0, "Old notes"), STATUS_OK);

  TableSummaryRecord record;
  record.title = "New title";
  record.category = "Shown cut";
  record.notes = "New notes";
  // Category is left out of the mask, so "Shown cut" never reaches the table and "Old category"
  // stays.
  record.changed = GLNGDAT_TITLE | GLNGDAT_NOTES;
  ASSERT_EQ(GMarvix_StoreTableSummary(table, 0, record), STATUS_OK);

  std::string text;
  ASSERT_EQ(GOrbis_GetTableTitle(table, 0, &text, 255), STATUS_OK);
  EXPECT_EQ(text, "New title");
  ASSERT_EQ(GOrbis_GetTableCategory(table, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Old category");
  ASSERT_EQ(GOrbis_GetTableNotes(table, 0, &text, 100), STATUS_OK);
  EXPECT_EQ(text, "New notes");
  EXPECT_EQ(GOrbis_CloseTable(&table), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
}

}  // namespace

namespace {

TEST(SummaryInfoTest, TypedKeywordsAreTrimmedJoinedAndHeldToTheirLimits) {
  struct Case {
    std::string typed;
    int length, count;
    int refused;
    std::string kept;
  };
  // Both limits are 32 in every case. Spaces around keywords are trimmed, an empty keyword between
  // commas is dropped, a trailing comma is kept, and a keyword of 33 characters is refused with
  // 1028 while 32 characters pass.
  const std::vector<Case> cases = {
      {" prices , jobs ", 32, 32, 0, "prices,jobs"},
      {"a,,b", 32, 32, 0, "a,b"},
      {"a, b,", 32, 32, 0, "a,b,"},
      {"\"a,b\"", 32, 32, 0, "\"a,b\""},  // quotes are plain characters
      {"", 32, 32, 0, ""},
      {std::string(33, 'k'), 32, 32, 1028, ""},
      {std::string(32, 'k'), 32, 32, 0, std::string(32, 'k')},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    const TextId refused = GSummaryInfo_CheckKeywords(c.typed, c.length, c.count, &out);
    EXPECT_EQ(refused.value, c.refused) << c.typed;
    // Out is compared only when the keywords were accepted.
    if (c.refused == 0) {
      EXPECT_EQ(out, c.kept) << c.typed;
    }
  }
  // 33 keywords with a limit of 32; 32 pass.
  std::string many;
  // Builds "0,1,...,32", 33 keywords; removing the part after the last comma leaves 32, which
  // pass.
  for (int i = 0; i < 33; ++i) many += (i == 0 ? "" : ",") + std::to_string(i);
  std::string out;
  EXPECT_EQ(GSummaryInfo_CheckKeywords(many, 32, 32, &out).value, 1027);
  EXPECT_EQ(GSummaryInfo_CheckKeywords(many.substr(0, many.rfind(',')), 32, 32, &out).value, 0);
}

}  // namespace
