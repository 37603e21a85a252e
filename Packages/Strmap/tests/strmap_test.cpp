/*
 * Checks GStringMap's exact keys, replaced values, the NO_ENTRY and NOT_SUPPORTED answers, and
 * where WalkUpdate stops. Upper subtracts 32 from every char of a value, which turns lowercase
 * ASCII letters into capitals ('a' 97 becomes 'A' 65). It also renames key "b" to "B".
 */
#include "Strmap/strmap.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

struct Upper : Callback<KVPair<std::string, std::string>> {
  Status VisitEntry(KVPair<std::string, std::string>* pair, bool*) override {
    if (pair->key == "b") pair->key = "B";
    for (char& c : pair->value) c = static_cast<char>(c - 32);
    return STATUS_OK;
  }
};

TEST(Strmap, KeysValuesAndWalks) {
  testenv::LogScope log;
  PtrStrmap ptr;
  GStringMap* m = nullptr;
  ASSERT_EQ(GStrmap_Create(&m), STATUS_OK);
  ASSERT_EQ(ptr.Assign(m), STATUS_OK);
  std::string value = "kept";
  bool found = true;
  ASSERT_EQ(m->Get("Title", &value, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(value, "kept");
  ASSERT_EQ(m->Set("Title", "x"), STATUS_OK);
  ASSERT_EQ(m->Set("Title", "y"), STATUS_OK);
  // "title" differs from "Title", so the map now holds two keys.
  ASSERT_EQ(m->Set("title", "z"), STATUS_OK);
  std::uint32_t count = 0;
  ASSERT_EQ(m->Count(&count), STATUS_OK);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(m->Get("Title", &value, &found), STATUS_OK);
  EXPECT_EQ(value, "y");
  EXPECT_EQ(m->Remove("nope"), STATUS_NO_ENTRY);
  KVMap<std::string, std::string>* copy = nullptr;
  EXPECT_EQ(m->Clone(&copy), STATUS_NOT_SUPPORTED);

  GStringMap* w = nullptr;
  ASSERT_EQ(GStrmap_Create(&w), STATUS_OK);
  PtrStrmap wp;
  ASSERT_EQ(wp.Assign(w), STATUS_OK);
  ASSERT_EQ(w->Set("a", "a"), STATUS_OK);
  ASSERT_EQ(w->Set("b", "b"), STATUS_OK);
  ASSERT_EQ(w->Set("c", "c"), STATUS_OK);
  Upper upper;
  bool stop = false;
  // The walk goes a, b, c. Value "a" becomes "A" and is stored. At b the renamed key ends the walk
  // before b's value is written, and c is never visited.
  EXPECT_EQ(w->WalkUpdate(&upper, &stop), STATUS_KVMAP_KEY_CHANGED);
  ASSERT_EQ(w->Get("a", &value, &found), STATUS_OK);
  EXPECT_EQ(value, "A");  // changed before the walk stopped
  ASSERT_EQ(w->Get("c", &value, &found), STATUS_OK);
  EXPECT_EQ(value, "c");
}

}  // namespace
