#include "colfac.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "tests/trail.h"

namespace {

using containers_test::Trail;
using containers_test::TrailEntry;

// A store over std::map whose operations can be made to fail, counting its live objects. The real
// stores (Colfac/colfac.h) have tests of their own; this one lets every failure path be reached.
class TestStore : public KVMap<FactoryKey, FactoryStoreValue> {
 public:
  TestStore() { ++live; }
  ~TestStore() override { --live; }

  Status Remove(const FactoryKey& key) override {
    if (failRemoveOf == static_cast<std::int64_t>(key)) {
      failRemoveOf = -1;
      return GLOG_TRACE(STATUS_FAILURE);
    }
    if (entries.erase(key) == 0) return GLOG_TRACE(STATUS_NO_ENTRY);
    return STATUS_OK;
  }
  Status WalkUpdate(Callback<Pair>*, bool*) override { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
  Status Walk(Callback<Pair>*, bool*) const override { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
  Status Count(std::uint32_t* out) const override {
    *out = static_cast<std::uint32_t>(entries.size());
    return STATUS_OK;
  }
  Status Get(const FactoryKey& key, FactoryStoreValue* value, bool* found) const override {
    if (failGet) return GLOG_TRACE(STATUS_FAILURE);
    auto it = entries.find(key);
    *found = it != entries.end();
    *value = *found ? it->second : 0;
    return STATUS_OK;
  }
  Status Set(const FactoryKey& key, const FactoryStoreValue& value) override {
    if (failSet) return GLOG_TRACE(STATUS_NO_MEMORY);
    entries[key] = value;
    return STATUS_OK;
  }
  static Status New(TestStore** out) {
    if (factoryFails) return GLOG_TRACE(STATUS_NO_MEMORY);
    *out = new TestStore;
    last = *out;
    return STATUS_OK;
  }

  std::map<FactoryKey, FactoryStoreValue> entries;
  bool failGet = false;
  bool failSet = false;
  std::int64_t failRemoveOf = -1;
  static inline int live = 0;
  static inline bool factoryFails = false;
  static inline TestStore* last = nullptr;
};

// An element class as the map model has them: RefObject as a virtual base, a constructor taking
// the virtual-base flag, a virtual destructor and a copy.
class Region : public virtual RefObject {
 public:
  explicit Region(bool constructVirtualBases) { (void)constructVirtualBases; ++live; }
  ~Region() override { --live; }
  virtual Status Clone(Region** out) {
    (void)out;
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  int number = 0;
  static inline int live = 0;
};

using Regions = FactoryCollection<Region, TestStore>;

class FactoryCollectionTest : public containers_test::TrailTest {
 protected:
  void SetUp() override {
    TrailTest::SetUp();
    TestStore::factoryFails = false;
    collection_ = std::make_unique<Regions>();
    ASSERT_TRUE(collection_->HasStore());
    store_ = TestStore::last;
  }
  void TearDown() override {
    collection_.reset();
    EXPECT_EQ(Region::live, 0) << "objects leaked";
    EXPECT_EQ(TestStore::live, 0) << "stores leaked";
    TrailTest::TearDown();
  }
  Region* Registered(FactoryKey key) {
    auto it = store_->entries.find(key);
    if (it == store_->entries.end()) return nullptr;
    return reinterpret_cast<FactoryCollectionItem<Region, TestStore>*>(it->second);
  }
  bool Has(FactoryKey key) {
    bool found = false;
    EXPECT_EQ(collection_->Contains(key, &found), STATUS_OK);
    return found;
  }

  std::unique_ptr<Regions> collection_;
  TestStore* store_ = nullptr;
};

TEST_F(FactoryCollectionTest, EveryCallerGetsTheOneLiveObject) {
  Ptr<Region> made;
  ASSERT_EQ(collection_->Add(4, &made), STATUS_OK);
  ASSERT_FALSE(made.IsEmpty());
  EXPECT_EQ(made.RawPointee()->GetRefCount(), 1u);
  EXPECT_EQ(Registered(4), made.RawPointee());
  made.RawPointee()->number = 44;

  Ptr<Region> found;
  bool present = false;
  ASSERT_EQ(collection_->Get(4, &found, &present), STATUS_OK);
  ASSERT_TRUE(present);
  EXPECT_EQ(found.RawPointee(), made.RawPointee());
  EXPECT_EQ(made.RawPointee()->GetRefCount(), 2u);

  // A present key: 9296, and neither the collection nor the out pointer changes.
  ASSERT_EQ(found.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  ClearTrail();
  EXPECT_EQ(collection_->Add(4, &made), STATUS_COLFAC_KEY_PRESENT);
  EXPECT_EQ(made.RawPointee()->number, 44);
  EXPECT_EQ(store_->entries.size(), 1u);
  EXPECT_EQ(Region::live, 1);
  EXPECT_EQ(Trail().size(), 1u);

  // An absent key: found false, the out pointer as it was.
  present = true;
  ASSERT_EQ(collection_->Get(9, &made, &present), STATUS_OK);
  EXPECT_FALSE(present);
  EXPECT_EQ(made.RawPointee()->number, 44);
}

TEST_F(FactoryCollectionTest, TheLastPointerTakesTheKeyAlong) {
  Ptr<Region> a;
  ASSERT_EQ(collection_->Add(1, &a), STATUS_OK);
  Ptr<Region> b(a);
  ASSERT_EQ(a.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  EXPECT_TRUE(Has(1)) << "b still holds it";
  ASSERT_EQ(b.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  EXPECT_EQ(Region::live, 0);
  EXPECT_FALSE(Has(1));
  EXPECT_TRUE(store_->entries.empty());

  // The key is free for a new object; Add into a pointer that holds one releases that one.
  ASSERT_EQ(collection_->Add(1, &a), STATUS_OK);
  Region* first = a.RawPointee();
  ASSERT_EQ(collection_->Add(2, &a), STATUS_OK);
  EXPECT_NE(a.RawPointee(), first);
  EXPECT_FALSE(Has(1));
  EXPECT_TRUE(Has(2));
  EXPECT_TRUE(Trail().empty());
}

TEST_F(FactoryCollectionTest, ObjectsKeepTheStoreAliveAfterTheCollection) {
  Ptr<Region> a;
  Ptr<Region> b;
  ASSERT_EQ(collection_->Add(1, &a), STATUS_OK);
  ASSERT_EQ(collection_->Add(2, &b), STATUS_OK);
  collection_.reset();
  EXPECT_EQ(TestStore::live, 1);
  EXPECT_EQ(store_->GetRefCount(), 2u);

  ASSERT_EQ(a.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  EXPECT_EQ(store_->entries.size(), 1u);
  ASSERT_EQ(b.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  EXPECT_EQ(TestStore::live, 0) << "the last object frees the store";
  EXPECT_TRUE(Trail().empty());
}

TEST_F(FactoryCollectionTest, RenameKeyMovesTheObject) {
  Ptr<Region> r;
  Ptr<Region> other;
  ASSERT_EQ(collection_->Add(3, &r), STATUS_OK);
  ASSERT_EQ(collection_->Add(5, &other), STATUS_OK);

  struct Case {
    FactoryKey from;
    FactoryKey to;
    Status expected;
  };
  const std::vector<Case> refused = {
      {3, 3, STATUS_COLFAC_KEY_PRESENT},  // to itself
      {3, 5, STATUS_COLFAC_KEY_PRESENT},  // onto a live object
      {8, 9, STATUS_COLFAC_KEY_MISSING},  // nothing to move
  };
  for (const Case& c : refused) {
    EXPECT_EQ(collection_->RenameKey(c.from, c.to), c.expected) << c.from << "->" << c.to;
  }
  EXPECT_EQ(Registered(3), r.RawPointee());
  EXPECT_EQ(Registered(5), other.RawPointee());

  ASSERT_EQ(collection_->RenameKey(3, 4), STATUS_OK);
  Ptr<Region> found;
  bool present = true;
  ASSERT_EQ(collection_->Get(3, &found, &present), STATUS_OK);
  EXPECT_FALSE(present);
  ASSERT_EQ(collection_->Get(4, &found, &present), STATUS_OK);
  ASSERT_TRUE(present);
  EXPECT_EQ(found.RawPointee(), r.RawPointee());

  // Its death removes the new key.
  ASSERT_EQ(found.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  ClearTrail();
  ASSERT_EQ(r.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  EXPECT_FALSE(Has(4));
  EXPECT_EQ(store_->entries.size(), 1u);
  EXPECT_TRUE(Trail().empty()) << "the entry was there to remove";
}

// Moving keys up by one from the highest down never meets a taken key.
TEST_F(FactoryCollectionTest, ARunOfKeysMovesUpFromTheTop) {
  std::vector<Ptr<Region>> held(4);
  for (FactoryKey k = 0; k < 4; ++k) ASSERT_EQ(collection_->Add(k, &held[k]), STATUS_OK);
  for (FactoryKey k = 4; k-- > 1;) ASSERT_EQ(collection_->RenameKey(k, k + 1), STATUS_OK);
  EXPECT_FALSE(Has(1));
  for (FactoryKey k = 1; k < 4; ++k) EXPECT_EQ(Registered(k + 1), held[k].RawPointee());
  EXPECT_EQ(Registered(0), held[0].RawPointee());
}

// A rename whose removal of the old key fails must not leave the object under both keys: its
// death would then remove only one of them and leave the other naming a freed object.
TEST_F(FactoryCollectionTest, AFailedRenameLeavesTheObjectUnderItsOldKeyOnly) {
  Ptr<Region> r;
  ASSERT_EQ(collection_->Add(1, &r), STATUS_OK);
  store_->failRemoveOf = 1;
  EXPECT_EQ(collection_->RenameKey(1, 2), STATUS_FAILURE);
  EXPECT_EQ(Registered(1), r.RawPointee());
  EXPECT_FALSE(Has(2));

  ASSERT_EQ(r.Assign(static_cast<Region*>(nullptr)), STATUS_OK);
  EXPECT_TRUE(store_->entries.empty()) << "no entry outlives its object";
}

TEST_F(FactoryCollectionTest, AFailedRegistrationLeavesNoObject) {
  Ptr<Region> keep;
  ASSERT_EQ(collection_->Add(1, &keep), STATUS_OK);
  Ptr<Region> out(keep);
  store_->failSet = true;
  ClearTrail();
  EXPECT_EQ(collection_->Add(2, &out), STATUS_NO_MEMORY);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(Region::live, 1);
  EXPECT_FALSE(Has(2));
  const std::vector<TrailEntry> expected = {
      {STATUS_NO_MEMORY, "Include/tests/colfac_test.cpp"},  // the store's Set
      {STATUS_NO_MEMORY, "Include/colfac.h"},               // Add, at the failed step
      {STATUS_NO_ENTRY, "Include/tests/colfac_test.cpp"},   // the store's Remove ...
      {STATUS_NO_ENTRY, "Include/colfac.h"},                // ... recorded by the dying object
  };
  EXPECT_EQ(Trail(), expected);

  // A failing lookup is passed on and makes nothing.
  store_->failSet = false;
  store_->failGet = true;
  EXPECT_EQ(collection_->Add(3, &out), STATUS_FAILURE);
  bool found = true;
  EXPECT_EQ(collection_->Get(1, &out, &found), STATUS_FAILURE);
  EXPECT_EQ(collection_->Contains(1, &found), STATUS_FAILURE);
  EXPECT_EQ(collection_->RenameKey(1, 3), STATUS_FAILURE);
  EXPECT_EQ(Region::live, 1);
  store_->failGet = false;
}

TEST_F(FactoryCollectionTest, WithoutAStoreEveryOperationFails) {
  TestStore::factoryFails = true;
  Regions broken;
  TestStore::factoryFails = false;
  EXPECT_FALSE(broken.HasStore());

  Ptr<Region> out;
  bool found = true;
  EXPECT_EQ(broken.Add(1, &out), STATUS_FAILURE);
  EXPECT_EQ(broken.Get(1, &out, &found), STATUS_FAILURE);
  EXPECT_EQ(broken.Contains(1, &found), STATUS_FAILURE);
  EXPECT_EQ(broken.RenameKey(1, 2), STATUS_FAILURE);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(found) << "out values are not written";
  EXPECT_EQ(Region::live, 0);
}

}  // namespace
