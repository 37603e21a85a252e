/*
 * Checks GHtmlOptions: the values a new object reports, setters read back by getters, the title
 * link emptied whenever linking changes, and the number format held as its own copy of the
 * settings.
 */
#include "Trans/trans.h"

#include <gtest/gtest.h>

#include <string>

#include "Env/env.h"
#include "Str/strclass.h"

namespace {

TEST(TransTest, NewOptionsHaveTheDefaults) {
  GHtmlOptions options;
  bool flag = false;
  ASSERT_EQ(options.GetShowEmpty(&flag), STATUS_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(options.GetWriteMeta(&flag), STATUS_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(options.GetWriteKeywords(&flag), STATUS_OK);
  EXPECT_FALSE(flag);
  ASSERT_EQ(options.GetTitleLinked(&flag), STATUS_OK);
  EXPECT_FALSE(flag);
  std::int32_t number = -1;
  ASSERT_EQ(options.GetDialect(&number), STATUS_OK);
  EXPECT_EQ(number, 1);
  ASSERT_EQ(options.GetPageMode(&number), STATUS_OK);
  EXPECT_EQ(number, 0);
  // The title and script getters leave the string as it was when nothing was set, which this
  // marker text makes visible.
  std::string text = "untouched";
  bool has = true;
  ASSERT_EQ(options.GetTitle(&text, &has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(text, "untouched");
  has = true;
  ASSERT_EQ(options.GetScript(&text, &has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(text, "untouched");
  // Without a linked title, asking for the link fails instead of giving an empty string.
  EXPECT_EQ(options.GetTitleLink(&text), STATUS_TRANS_TITLE_NOT_LINKED);
  ASSERT_EQ(options.GetBaseUrl(&text), STATUS_OK);
  EXPECT_EQ(text, "");
  GNumberFormat format;
  has = true;
  ASSERT_EQ(options.GetNumberFormat(&format, &has), STATUS_OK);
  EXPECT_FALSE(has);
}

TEST(TransTest, SettersAreReadBack) {
  GHtmlOptions options;
  ASSERT_EQ(options.SetShowEmpty(false), STATUS_OK);
  // The title is a byte string and must come back byte for byte.
  ASSERT_EQ(options.SetTitle("Population by r\xE9gion"), STATUS_OK);
  ASSERT_EQ(options.SetBaseUrl("file:///tables/"), STATUS_OK);
  ASSERT_EQ(options.SetWriteKeywords(true), STATUS_OK);
  ASSERT_EQ(options.SetPageMode(3), STATUS_OK);
  bool flag = true;
  ASSERT_EQ(options.GetShowEmpty(&flag), STATUS_OK);
  EXPECT_FALSE(flag);
  ASSERT_EQ(options.GetWriteKeywords(&flag), STATUS_OK);
  EXPECT_TRUE(flag);
  std::string text;
  bool has = false;
  ASSERT_EQ(options.GetTitle(&text, &has), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(text, "Population by r\xE9gion");
  ASSERT_EQ(options.GetBaseUrl(&text), STATUS_OK);
  EXPECT_EQ(text, "file:///tables/");
  std::int32_t mode = 0;
  ASSERT_EQ(options.GetPageMode(&mode), STATUS_OK);
  EXPECT_EQ(mode, 3);
}

TEST(TransTest, LinkingTheTitleGivesAnEmptyLink) {
  GHtmlOptions options;
  // Turning linking on clears any stored link, so it reads back empty; turning it off makes the
  // getter fail again.
  ASSERT_EQ(options.SetTitleLinked(true), STATUS_OK);
  std::string link = "old";
  ASSERT_EQ(options.GetTitleLink(&link), STATUS_OK);
  EXPECT_EQ(link, "");
  ASSERT_EQ(options.SetTitleLinked(false), STATUS_OK);
  EXPECT_EQ(options.GetTitleLink(&link), STATUS_TRANS_TITLE_NOT_LINKED);
}

TEST(TransTest, NumberFormatIsCopiedInAndOut) {
  ASSERT_EQ(GEnv_Init(), STATUS_OK);  // the number formatter reads the regional symbols
  GHtmlOptions options;
  {
    GNumberFormat grouped;
    ASSERT_EQ(grouped.SetGroupThousands(true), STATUS_OK);
    ASSERT_EQ(grouped.SetShowZero(false), STATUS_OK);
    ASSERT_EQ(options.SetNumberFormat(grouped), STATUS_OK);
  }  // the options keep their own copy
  GNumberFormat out;
  bool has = false;
  ASSERT_EQ(options.GetNumberFormat(&out, &has), STATUS_OK);
  EXPECT_TRUE(has);
  std::string text;
  // With grouping on, the regional symbols give commas here, and with zeros hidden a zero formats
  // to an empty string.
  ASSERT_EQ(out.FormatValue(1234567.0, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "1,234,567");
  ASSERT_EQ(out.FormatValue(0.0, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "");
}

}  // namespace
