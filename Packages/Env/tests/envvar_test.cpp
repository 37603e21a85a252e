/*
 * Tests GEnvVarMap, a key-value map over the process environment. Set writes through so that
 * getenv sees it; Get reports an empty value as found and an absent one as not found. The tests
 * also cover Remove and Count, names and values that Set refuses, Clone being unsupported, what
 * destruction undoes, and Walk and WalkUpdate driven by a Callback visitor. Each test creates the
 * map through Ptr with PTR_CREATE and unsets what it left behind, so other tests see a clean
 * environment.
 */
#include "Env/envvar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ptr.h"
#include "support/testenv.h"

namespace {

// Reads the real process environment, bypassing the map, so a test can check what the map did to
// it; an unset name gives the marker.
std::string EnvOr(const char* name, const char* missing) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : missing;
}

TEST(EnvVarMap, SetGetAndRemove) {
  testenv::LogScope log;
  Ptr<GEnvVarMap> map(PTR_CREATE);
  ASSERT_FALSE(map.IsEmpty());
  GEnvVarMap& m = map.PointeeRef();

  ASSERT_EQ(m.Set("MARVIX_EV_EMPTY", ""), STATUS_OK);
  std::string value = "unchanged";
  bool found = false;
  ASSERT_EQ(m.Get("MARVIX_EV_EMPTY", &value, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "");
  // Setting an empty value puts an empty variable into the process environment rather than
  // removing it.
  EXPECT_EQ(EnvOr("MARVIX_EV_EMPTY", "(unset)"), "");

  ASSERT_EQ(m.Set("MARVIX_EV_ABC", "abc"), STATUS_OK);
  ASSERT_EQ(m.Get("MARVIX_EV_ABC", &value, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "abc");
  std::uint32_t before = 0, after = 0;
  ASSERT_EQ(m.Count(&before), STATUS_OK);
  ASSERT_EQ(m.Remove("MARVIX_EV_ABC"), STATUS_OK);
  ASSERT_EQ(m.Count(&after), STATUS_OK);
  // Removing a name that is present lowers Count by exactly one.
  EXPECT_EQ(after, before - 1);
  value = "unchanged";
  ASSERT_EQ(m.Get("MARVIX_EV_ABC", &value, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(value, "unchanged");
  // Removing a name that was never set still succeeds.
  EXPECT_EQ(m.Remove("MARVIX_EV_NEVER_SET"), STATUS_OK);

  // An empty name and a name containing '=' are both refused, as is a value with an embedded NUL
  // below.
  for (const char* bad : {"", "A=B"}) EXPECT_EQ(m.Set(bad, "x"), STATUS_FAILURE) << bad;
  EXPECT_EQ(m.Set("MARVIX_EV_NUL", std::string("a\0b", 3)), STATUS_FAILURE);
  KVMap<std::string, std::string>* copy = nullptr;
  // The map cannot be copied through Clone.
  EXPECT_EQ(m.Clone(&copy), STATUS_NOT_SUPPORTED);
  // Unset here so the empty variable does not leak into other tests.
  ASSERT_EQ(m.Remove("MARVIX_EV_EMPTY"), STATUS_OK);
}

// When the map is destroyed, only the variables whose last Set gave an empty value are unset. C
// was empty first but last set to "later", so it stays.
TEST(EnvVarMap, DestructionUndoesOnlyEmptyValues) {
  {
    Ptr<GEnvVarMap> map(PTR_CREATE);
    GEnvVarMap& m = map.PointeeRef();
    ASSERT_EQ(m.Set("MARVIX_EV_A", ""), STATUS_OK);
    ASSERT_EQ(m.Set("MARVIX_EV_B", "abc"), STATUS_OK);
    ASSERT_EQ(m.Set("MARVIX_EV_C", ""), STATUS_OK);
    ASSERT_EQ(m.Set("MARVIX_EV_C", "later"), STATUS_OK);
    // The copy shares the map, so it is destroyed only when both pointers leave this block.
    Ptr<GEnvVarMap> shared = map;  // the last reference destroys the map
  }
  EXPECT_EQ(EnvOr("MARVIX_EV_A", "(unset)"), "(unset)");
  EXPECT_EQ(EnvOr("MARVIX_EV_B", "(unset)"), "abc");
  EXPECT_EQ(EnvOr("MARVIX_EV_C", "(unset)"), "later");
  ::unsetenv("MARVIX_EV_B");
  ::unsetenv("MARVIX_EV_C");
}

// A visitor that counts calls and records each key it sees. On request it rewrites one value or
// one key, or stops the walk after its first entry.
struct Collect : Callback<KVPair<std::string, std::string>> {
  std::set<std::string> names;
  int calls = 0;
  bool stopAtFirst = false;
  const char* rename = nullptr;  // key whose name the visitor changes
  const char* change = nullptr;  // key whose value the visitor changes
  Status VisitEntry(KVPair<std::string, std::string>* item, bool* stop) override {
    ++calls;
    names.insert(item->key);
    if (change != nullptr && item->key == change) item->value = "changed";
    if (rename != nullptr && item->key == rename) item->key = "MARVIX_EV_RENAMED";
    if (stopAtFirst) *stop = true;
    return STATUS_OK;
  }
};

TEST(EnvVarMap, WalksVisitEveryVariable) {
  testenv::LogScope log;
  Ptr<GEnvVarMap> map(PTR_CREATE);
  GEnvVarMap& m = map.PointeeRef();
  ASSERT_EQ(m.Set("MARVIX_EV_W", "v"), STATUS_OK);
  std::uint32_t count = 0;
  ASSERT_EQ(m.Count(&count), STATUS_OK);

  Collect all;
  bool stop = true;
  // stop starts true to show that a walk run to the end sets it to false.
  ASSERT_EQ(m.Walk(&all, &stop), STATUS_OK);
  EXPECT_FALSE(stop);
  // The walk makes as many visits as Count reports, and the variable set here is among them.
  EXPECT_EQ(all.calls, static_cast<int>(count));
  EXPECT_EQ(all.names.count("MARVIX_EV_W"), 1u);

  Collect first;
  first.stopAtFirst = true;
  ASSERT_EQ(m.Walk(&first, &stop), STATUS_OK);
  EXPECT_TRUE(stop);
  EXPECT_EQ(first.calls, 1);

  Collect update;
  update.change = "MARVIX_EV_W";
  ASSERT_EQ(m.WalkUpdate(&update, &stop), STATUS_OK);
  // A value changed during WalkUpdate is written back to the process environment.
  EXPECT_EQ(EnvOr("MARVIX_EV_W", "(unset)"), "changed");

  Collect renamer;
  renamer.rename = "MARVIX_EV_W";
  // Changing a key during WalkUpdate is refused with STATUS_KVMAP_KEY_CHANGED.
  EXPECT_EQ(m.WalkUpdate(&renamer, &stop), STATUS_KVMAP_KEY_CHANGED);

  Callback<KVPair<std::string, std::string>> visitOnly;  // VisitEntry not overridden
  // The base Callback, without an overridden VisitEntry, makes Walk report STATUS_NOT_SUPPORTED.
  EXPECT_EQ(m.Walk(&visitOnly, &stop), STATUS_NOT_SUPPORTED);
  ASSERT_EQ(m.Remove("MARVIX_EV_W"), STATUS_OK);
}

}  // namespace
