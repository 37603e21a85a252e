/*
 * Tests GDbf_MakeFieldName and GDbf_MakeUniqueName against tables of labels and expected names,
 * and checks every result against the dBASE III naming rules with IsFieldName. The last test
 * repeats the exporters' loop with a BBTree of names already used.
 */
#include "Dbf/dbf.h"

#include <gtest/gtest.h>

#include <string>

#include "Bbtree/bbtree.h"

namespace {

// At most 10 characters, a first character from A to Z, the rest upper-case letters, digits or
// '_'.
bool IsFieldName(const std::string& name) {
  if (name.empty() || name.size() > GDBF_NAME_LENGTH) return false;
  if (name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

TEST(DbfTest, FieldNamesFromLabels) {
  const struct {
    const char* label;
    const char* name;
  } cases[] = {
      {"Population 1991", "POPULATION"},
      {"Total, all ages", "TOTAL_ALL_"},
      {"1991 census", "F1991_CENS"},
      {"", "F"},
      {"   ", "F"},
      {"a  b", "A_B"},
      {"  x-y  ", "X_Y"},
      {"_under", "F_UNDER"},
      {"r\xE9gion nord", "R_GION_NOR"},  // non-ASCII letters are dropped like punctuation
      {"Age\tgroup", "AGE_GROUP"},
      {"abcdefghijklmnop", "ABCDEFGHIJ"},
  };
  for (const auto& c : cases) {
    // Starts non-empty, so each case shows that the result replaces the old name instead of adding
    // to it.
    std::string name = "old";
    ASSERT_EQ(GDbf_MakeFieldName(c.label, &name), STATUS_OK) << c.label;
    EXPECT_EQ(name, c.name) << c.label;
    EXPECT_TRUE(IsFieldName(name)) << c.label;
  }
}

TEST(DbfTest, UniqueNamesCutForTheSuffix) {
  const struct {
    const char* name;
    std::uint32_t n;
    const char* result;
  } cases[] = {
      {"POPULATION", 1, "POPULATIO1"}, {"POPULATION", 2, "POPULATI2"},   {"POPULATION", 9, "POPULATI9"},
      {"POPULATION", 10, "POPULATI10"}, {"POPULATION", 11, "POPULAT11"}, {"POPULATION", 100, "POPULAT100"},
      {"POPULATION", 101, "POPULA101"}, {"AB", 3, "AB3"},                {"F", 65535, "F65535"},
      {"POPULATION", 100000000, "P100000000"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    ASSERT_EQ(GDbf_MakeUniqueName(c.n, &name), STATUS_OK) << c.name << " " << c.n;
    EXPECT_EQ(name, c.result);
    EXPECT_TRUE(IsFieldName(name)) << name;
  }
}

TEST(DbfTest, SuffixThatLeavesNoLetterIsRefused) {
  // 100000001 gives d = 9 and 4294967295 gives d = 10, so no character is left in front of the
  // suffix and the name is kept unchanged.
  for (std::uint32_t n : {100000001u, 4294967295u}) {
    std::string name = "POPULATION";
    EXPECT_EQ(GDbf_MakeUniqueName(n, &name), STATUS_FAILURE);
    EXPECT_EQ(name, "POPULATION");
  }
  std::string empty;
  EXPECT_EQ(GDbf_MakeUniqueName(1, &empty), STATUS_FAILURE);
}

// The exporters' loop: make the name, then try suffixes until the name is free.
TEST(DbfTest, ExporterLoopGivesDistinctNames) {
  BBTree used;
  std::string name;
  // 120 equal labels all give "POPULATIO"-style names; iteration i tries suffixes 1, 2, ... until
  // one is free, so it ends on suffix i (up to "POPULAT119").
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(GDbf_MakeFieldName("Population by age", &name), STATUS_OK);
    const std::string base = name;
    bool taken = false;
    ASSERT_EQ(used.Contains(name, &taken), STATUS_OK);
    for (std::uint32_t n = 1; taken; ++n) {
      // Each try restarts from the uncut name so cuts do not pile up across suffixes.
      name = base;
      ASSERT_EQ(GDbf_MakeUniqueName(n, &name), STATUS_OK);
      ASSERT_EQ(used.Contains(name, &taken), STATUS_OK);
    }
    EXPECT_TRUE(IsFieldName(name)) << name;
    ASSERT_EQ(used.Insert(name, i), STATUS_OK);
  }
}

}  // namespace
