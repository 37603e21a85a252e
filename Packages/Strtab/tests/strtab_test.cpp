/*
 * Takes one GStringTable through its states: not made, refused with zero columns, made with three
 * columns, filled in one place, probed at the column and language bounds, then destroyed.
 */
#include "Strtab/strtab.h"

#include <gtest/gtest.h>

namespace {

TEST(StrtabTest, RowsByLanguageAndColumnBounds) {
  GStringTable table;
  const char* text = nullptr;
  EXPECT_EQ(table.Get(1, 0, &text), STATUS_FAILURE);  // not made
  EXPECT_EQ(table.Create(0), STATUS_STRTAB_NO_COLUMNS);
  EXPECT_FALSE(table.IsCreated());
  ASSERT_EQ(table.Create(3), STATUS_OK);
  EXPECT_EQ(table.Get(2, 1, &text), STATUS_OK);
  // Get succeeds even though the row was never allocated, and the text reads as null.
  EXPECT_EQ(text, nullptr);  // no row for French yet
  const char* hello = "bonjour";
  ASSERT_EQ(table.Set(2, 2, hello), STATUS_OK);
  ASSERT_EQ(table.Get(2, 2, &text), STATUS_OK);
  EXPECT_EQ(text, hello);
  ASSERT_EQ(table.Get(2, 0, &text), STATUS_OK);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(table.Get(2, 3, &text), STATUS_STRTAB_COLUMN_RANGE);
  EXPECT_EQ(table.Set(1, -1, hello), STATUS_STRTAB_COLUMN_RANGE);
  EXPECT_EQ(table.Set(13, 0, hello), STATUS_LANG_BAD_NUMBER);
  // Language 0, like 13, falls outside what Locate accepts.
  EXPECT_EQ(table.Set(0, 0, hello), STATUS_LANG_BAD_NUMBER);
  table.Destroy();
  // After Destroy the table is not made again, so Set fails as Get did at the start.
  EXPECT_EQ(table.Set(2, 0, hello), STATUS_FAILURE);
}

}  // namespace
