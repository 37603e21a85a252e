#include "Files/suminfo.h"

#include <gtest/gtest.h>

#include <string>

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
