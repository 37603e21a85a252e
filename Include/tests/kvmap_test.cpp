/*
 * Tests the KVMap interface and the Callback visitor base through SmallMap, a std::map-backed
 * implementation written here. WalkUpdate hands each entry to the visitor's VisitEntry as a Pair
 * copy, stores a changed value back and ends when the visitor sets stop; Walk does the same
 * without storing anything. The tests check the NOT_SUPPORTED defaults and the trail entries they
 * leave, an early stop, and that renaming a key ends the walk while keeping values already
 * updated.
 */
#include "kvmap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "callbk.h"
#include "tests/trail.h"

namespace {

using containers_test::Trail;
using containers_test::TrailEntry;

// The smallest map: a walk hands each entry to VisitEntry, a changed value is stored back.
class SmallMap : public KVMap<std::string, int> {
 public:
  Status Remove(const std::string& key) override {
    // erase returns how many entries it removed, so 0 means the key was absent, which is reported
    // as STATUS_NO_ENTRY.
    if (entries_.erase(key) == 0) return GLOG_TRACE(STATUS_NO_ENTRY);
    return STATUS_OK;
  }
  Status WalkUpdate(Callback<Pair>* visitor, bool* stop) override {
    *stop = false;
    for (auto& [key, value] : entries_) {
      Pair pair{key, value};
      // A failing visitor status ends the walk with that status, as the LanguageVisitor case
      // expects.
      GLOG_CHECK(visitor->VisitEntry(&pair, stop));
      // The key cannot change under the map's ordering, so a renamed key ends the walk; values
      // stored for earlier entries stay.
      if (pair.key != key) return GLOG_TRACE(STATUS_KVMAP_KEY_CHANGED);
      // The value is stored before stop is checked, so the entry that asks to stop keeps its
      // update too.
      value = pair.value;
      if (*stop) break;
    }
    return STATUS_OK;
  }
  Status Walk(Callback<Pair>* visitor, bool* stop) const override {
    *stop = false;
    for (const auto& [key, value] : entries_) {
      Pair pair{key, value};
      GLOG_CHECK(visitor->VisitEntry(&pair, stop));
      if (*stop) break;
    }
    return STATUS_OK;
  }
  Status Count(std::uint32_t* out) const override {
    *out = static_cast<std::uint32_t>(entries_.size());
    return STATUS_OK;
  }
  Status Get(const std::string& key, int* value, bool* found) const override {
    auto it = entries_.find(key);
    *found = it != entries_.end();
    *value = *found ? it->second : 0;
    return STATUS_OK;
  }
  Status Set(const std::string& key, const int& value) override {
    entries_[key] = value;
    return STATUS_OK;
  }

 private:
  std::map<std::string, int> entries_;
};

using Pair = KVPair<std::string, int>;

// Overrides only Visit.
class LanguageVisitor : public Callback<Pair> {
 public:
  Status Visit(Pair* item, bool* stop) override { return STATUS_OK; }
};

class Doubler : public Callback<Pair> {
 public:
  // calls counts from 1, so stopAt or renameAt left at 0 never fires; the key is changed after the
  // value is doubled.
  Status VisitEntry(Pair* item, bool* stop) override {
    ++calls;
    item->value *= 2;
    if (renameAt == calls) item->key += "!";
    *stop = calls == stopAt;
    return STATUS_OK;
  }
  int calls = 0;
  int stopAt = 0;
  int renameAt = 0;
};

class KVMapTest : public containers_test::TrailTest {};

TEST_F(KVMapTest, DefaultsAnswerNotSupported) {
  Callback<int> plain;
  int item = 0;
  bool stop = false;
  EXPECT_EQ(plain.Visit(&item, &stop), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(plain.VisitEntry(&item, &stop), STATUS_NOT_SUPPORTED);
  SmallMap map;
  KVMap<std::string, int>* copy = nullptr;
  EXPECT_EQ(map.Clone(&copy), STATUS_NOT_SUPPORTED);
  // Each default traces NOT_SUPPORTED once, naming the header that defines it.
  const std::vector<TrailEntry> expected = {{STATUS_NOT_SUPPORTED, "Include/callbk.h"},
                                            {STATUS_NOT_SUPPORTED, "Include/callbk.h"},
                                            {STATUS_NOT_SUPPORTED, "Include/kvmap.h"}};
  EXPECT_EQ(Trail(), expected);

  // A visitor of the other walk fails at the first item.
  ASSERT_EQ(map.Set("a", 1), STATUS_OK);
  LanguageVisitor languages;
  EXPECT_EQ(map.Walk(&languages, &stop), STATUS_NOT_SUPPORTED);
}

TEST_F(KVMapTest, WalksThroughTheInterface) {
  Ptr<KVMap<std::string, int>> held(PTR_CREATE);
  EXPECT_TRUE(held.IsEmpty()) << "the interface has no factory";
  ASSERT_EQ(held.Assign(new SmallMap), STATUS_OK);
  KVMap<std::string, int>& map = held.PointeeRef();

  Doubler visitor;
  bool stop = true;
  // An empty map never calls the visitor, yet stop still comes back false.
  ASSERT_EQ(map.WalkUpdate(&visitor, &stop), STATUS_OK);
  EXPECT_EQ(visitor.calls, 0);
  EXPECT_FALSE(stop);

  for (const char* key : {"a", "b", "c"}) ASSERT_EQ(map.Set(key, 1), STATUS_OK);
  visitor.stopAt = 1;
  // The walk stops after the first entry: only "a" is doubled, to 2.
  ASSERT_EQ(map.WalkUpdate(&visitor, &stop), STATUS_OK);
  EXPECT_EQ(visitor.calls, 1);
  EXPECT_TRUE(stop);

  Doubler renamer;
  renamer.renameAt = 2;
  // renamer doubles "a" to 4 on its first call, then renames on the second; that entry's doubled
  // value is not stored because the key check comes first.
  EXPECT_EQ(map.WalkUpdate(&renamer, &stop), STATUS_KVMAP_KEY_CHANGED);
  int value = 0;
  bool found = false;
  ASSERT_EQ(map.Get("a", &value, &found), STATUS_OK);
  EXPECT_EQ(value, 4) << "entries visited before keep their new values";

  EXPECT_EQ(map.Remove("zz"), STATUS_NO_ENTRY);
  std::uint32_t count = 0;
  ASSERT_EQ(map.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(map.Get("zz", &value, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

}  // namespace
