// The right-button menu of the table window: which entries it holds, and which of them are
// offered while some commands are not carried out yet.
#include "Marvix/ctxmenu.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<GContextEntry>;

// Entries are pairs of command id and text id, with an empty entry between groups. For example,
// selecting in a non-empty dimension adds two entries in front and changes command 31201's text
// from 258 to 243.
TEST(ContextMenuTest, TableEntriesFollowTheCurrentDimension) {
  const struct {
    const char* name;
    GTableContextFacts facts;
    Entries expected;
  } cases[] = {
      {"nothing to offer", {}, {}},
      {"selection only in an empty view", {.selected = true}, {{31502, 255}, {31503, 256}}},
      {"notes and hidden items", {.dimensionNotes = true, .itemNotes = true, .hiddenItems = true},
       {{31401, 253}, {31501, 254}, {31407, 257}}},
      {"copy all", {.noEmptyDimension = true}, {{31312, 245}, {}, {31201, 258}, {}, {31109, 244}}},
      {"copy the selection", {.selected = true, .noEmptyDimension = true},
       {{31502, 255}, {31503, 256}, {31312, 245}, {}, {31201, 243}, {}, {31109, 244}}},
  };
  for (const auto& c : cases) EXPECT_EQ(GMarvix_TableContextEntries(c.facts), c.expected) << c.name;
}

TEST(ContextMenuTest, OnlyBuiltCommandsAreOfferedWithoutStraySeparators) {
  const Entries all = {{31312, 245}, {}, {31201, 258}, {}, {31109, 244}};
  // Builds a predicate that is true only for the listed ids.
  const auto only = [](std::initializer_list<int> ids) {
    return [ids](int id) {
      for (int i : ids)
        if (i == id) return true;
      return false;
    };
  };
  // Empty entries are dropped when they would stand first, last or next to each other. Offering
  // only 31201 leaves one entry, and offering nothing, even from empty entries alone, leaves an
  // empty list.
  EXPECT_EQ(GMarvix_OfferedContextEntries(all, only({31201})), (Entries{{31201, 258}}));
  EXPECT_EQ(GMarvix_OfferedContextEntries(all, only({31312, 31109})), (Entries{{31312, 245}, {}, {31109, 244}}));
  EXPECT_EQ(GMarvix_OfferedContextEntries(all, only({31312, 31201, 31109})), all);
  EXPECT_TRUE(GMarvix_OfferedContextEntries(all, only({})).empty());
  EXPECT_TRUE(GMarvix_OfferedContextEntries({{}, {}}, only({})).empty());
}

}  // namespace
