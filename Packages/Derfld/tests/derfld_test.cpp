// The derived-field dialog: how a field's name text goes into the expression.
#include <gtest/gtest.h>

#include "Derfld/derfld.h"

namespace {

TEST(DerfldTest, NameTextsWithOtherThanLettersAndDigitsAreBracketed) {
  EXPECT_EQ(GDerfld_InsertionText("INCOME"), "INCOME");
  EXPECT_EQ(GDerfld_InsertionText("Age2"), "Age2");
  EXPECT_EQ(GDerfld_InsertionText("Net income"), "[Net income]");
  EXPECT_EQ(GDerfld_InsertionText("Income, yearly"), "[Income, yearly]");
  EXPECT_EQ(GDerfld_InsertionText("a-b"), "[a-b]");
  EXPECT_EQ(GDerfld_InsertionText("R\xE9gion"), "[R\xE9gion]");  // a byte beyond ASCII
}

}  // namespace
