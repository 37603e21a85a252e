/*
 * Tests both stores directly and as the stores of FactoryCollection. The tests cover how the array
 * store grows and treats 0 as empty, how the list store overwrites and keeps any value, what the
 * unsupported operations answer, and how stores without a container and the factories behave under
 * forced allocation failures. The fixture resets the failure counter after each test. The helpers
 * ValueAt and CountOf start their outputs at odd values, so a call that leaves an output untouched
 * shows up. The typed suite runs the same collection test once for each store kind.
 */
#include "Colfac/colfac.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Colfac/colfac_p.h"
#include "colfac.h"
#include "support/testenv.h"

namespace {

class ColfacStores : public ::testing::Test {
 protected:
  // Clears pending forced failures, so a test that arms more than it uses cannot take away the
  // containers of the next test's stores.
  void TearDown() override { GColfac_FailContainersForTest(0); }
  testenv::LogScope log_;
};

// Key state of a store as Get sees it: value, or 0 with found false.
template <class S>
ColfacValue ValueAt(const S& store, ColfacKey key, bool* found) {
  // These tests never store 99, so a Get that fails to reset its output on a miss is caught.
  ColfacValue value = 99;
  EXPECT_EQ(store.Get(key, &value, found), STATUS_OK);
  return value;
}

template <class S>
std::uint32_t CountOf(const S& store) {
  // 12345 shows whether Count wrote its output at all.
  std::uint32_t count = 12345;
  EXPECT_EQ(store.Count(&count), STATUS_OK);
  return count;
}

TEST_F(ColfacStores, ArrayStoreIsIndexedByKey) {
  Ptr<ColfacArrayMap> held(PTR_CREATE);
  ASSERT_FALSE(held.IsEmpty());
  ColfacArrayMap& store = held.PointeeRef();
  EXPECT_EQ(CountOf(store), 0u);

  bool found = true;
  EXPECT_EQ(ValueAt(store, 0, &found), 0u);
  EXPECT_FALSE(found);

  // Key 5 in an empty store makes entries 0 to 5, of which 0 to 4 are empty.
  const ColfacValue address = reinterpret_cast<ColfacValue>(&store);  // pointer-sized values
  // The store's own address serves as a value that fills the whole pointer width; missing = 5 + 1
  // - 0 = 6, so slots 0 to 5 are made.
  ASSERT_EQ(store.Set(5, address), STATUS_OK);
  EXPECT_EQ(CountOf(store), 6u);
  for (ColfacKey key = 0; key < 5; ++key) {
    EXPECT_EQ(ValueAt(store, key, &found), 0u);
    EXPECT_FALSE(found) << key;
  }
  EXPECT_EQ(ValueAt(store, 5, &found), address);
  EXPECT_TRUE(found);

  // A present key is refused; a key below the count fills its empty entry without growing.
  EXPECT_EQ(store.Set(5, 7), STATUS_FAILURE);
  // The refused Set must not have replaced the address.
  EXPECT_EQ(ValueAt(store, 5, &found), address);
  // Key 2 lies below the count 6, so no slots are appended and only slot 2 changes.
  ASSERT_EQ(store.Set(2, 7), STATUS_OK);
  EXPECT_EQ(CountOf(store), 6u);

  // The value 0 stores nothing: the key stays absent and a second insert succeeds.
  ASSERT_EQ(store.Set(8, 0), STATUS_OK);
  // Slot 8 with count 6 appends slots 6, 7 and 8, giving 9; the stored 0 cannot be told apart from
  // an empty slot.
  EXPECT_EQ(CountOf(store), 9u);
  EXPECT_EQ(ValueAt(store, 8, &found), 0u);
  EXPECT_FALSE(found);
  // Get reports key 8 absent, so Set accepts it instead of answering STATUS_FAILURE.
  ASSERT_EQ(store.Set(8, 3), STATUS_OK);
  EXPECT_EQ(ValueAt(store, 8, &found), 3u);

  // Removing empties the entry; the array never shrinks.
  ASSERT_EQ(store.Remove(8), STATUS_OK);
  // Remove wrote 0 into slot 8 but kept all 9 slots.
  EXPECT_EQ(CountOf(store), 9u);
  EXPECT_EQ(ValueAt(store, 8, &found), 0u);
  EXPECT_FALSE(found);
  EXPECT_EQ(store.Remove(8), STATUS_NO_ENTRY);   // empty entry
  EXPECT_EQ(store.Remove(3), STATUS_NO_ENTRY);   // never set
  EXPECT_EQ(store.Remove(50), STATUS_NO_ENTRY);  // beyond the array
}

TEST_F(ColfacStores, ArrayStoreRefusesAKeyBeyondAnyCount) {
  Ptr<ColfacArrayMap> held(PTR_CREATE);
  ColfacArrayMap& store = held.PointeeRef();
  // The store holds only key 1 (count 2) before the largest key is asked for; the failed Set must
  // leave the count at 2 and the key absent.
  ASSERT_EQ(store.Set(1, 1), STATUS_OK);
  EXPECT_EQ(store.Set(UINT32_MAX, 1), STATUS_NO_MEMORY);
  EXPECT_EQ(CountOf(store), 2u);
  bool found = true;
  EXPECT_EQ(ValueAt(store, UINT32_MAX, &found), 0u);
  EXPECT_FALSE(found);
}

TEST_F(ColfacStores, ListStoreKeepsAnyValueInInsertionOrder) {
  Ptr<ColfacListMap> held(PTR_CREATE);
  ASSERT_FALSE(held.IsEmpty());
  ColfacListMap& store = held.PointeeRef();
  // Only the top bit is set, so the value needs the whole pointer width.
  const ColfacValue big = ColfacValue{1} << (sizeof(ColfacValue) * 8 - 1);

  // The array store would append 400001 slots for this key; the list store takes a single entry.
  ASSERT_EQ(store.Set(400000, big), STATUS_OK);
  ASSERT_EQ(store.Set(3, 0), STATUS_OK);  // 0 is a value like any other
  ASSERT_EQ(store.Set(7, 70), STATUS_OK);
  EXPECT_EQ(CountOf(store), 3u);
  bool found = false;
  EXPECT_EQ(ValueAt(store, 400000, &found), big);
  EXPECT_TRUE(found);
  // found is true with value 0: the list store, unlike the array store, can hold 0.
  EXPECT_EQ(ValueAt(store, 3, &found), 0u);
  EXPECT_TRUE(found);

  // An existing key is overwritten and the count stays.
  ASSERT_EQ(store.Set(3, 33), STATUS_OK);
  // Set on key 3 replaced its value in place, so the count is still 3.
  EXPECT_EQ(CountOf(store), 3u);
  EXPECT_EQ(ValueAt(store, 3, &found), 33u);

  // Removing unlinks the entry; the others stay.
  ASSERT_EQ(store.Remove(3), STATUS_OK);
  // Only the entry for key 3 is gone; key 7, added after it, is still found.
  EXPECT_EQ(CountOf(store), 2u);
  EXPECT_EQ(ValueAt(store, 3, &found), 0u);
  EXPECT_FALSE(found);
  EXPECT_EQ(ValueAt(store, 7, &found), 70u);
  EXPECT_TRUE(found);
  EXPECT_EQ(store.Remove(3), STATUS_NO_ENTRY);
  EXPECT_EQ(store.Remove(12), STATUS_NO_ENTRY);
}

// What neither store offers, and what a store without its container answers.
TEST_F(ColfacStores, UnsupportedOperationsAndMissingContainer) {
  // Built before any failure is armed, so both stores have their containers.
  ColfacArrayMap array;
  ColfacListMap list;
  std::vector<ColfacMap*> stores = {&array, &list};

  // The next two container allocations fail, and the array constructor and then the list
  // constructor take them in that order.
  GColfac_FailContainersForTest(2);
  ColfacArrayMap arrayWithout;
  ColfacListMap listWithout;
  EXPECT_FALSE(arrayWithout.HasContainer());
  EXPECT_FALSE(listWithout.HasContainer());

  Callback<ColfacMap::Pair> visitor;
  bool stop = false;
  ColfacMap* copy = nullptr;
  ColfacArrayMap* arrayCopy = nullptr;
  ColfacListMap* listCopy = nullptr;
  for (ColfacMap* store : stores) {
    EXPECT_EQ(store->Walk(&visitor, &stop), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(store->WalkUpdate(&visitor, &stop), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(store->Clone(&copy), STATUS_NOT_SUPPORTED);
  }
  EXPECT_EQ(array.Clone(&arrayCopy), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(list.Clone(&listCopy), STATUS_NOT_SUPPORTED);

  std::vector<ColfacMap*> without = {&arrayWithout, &listWithout};
  for (ColfacMap* store : without) {
    // The container check comes before any output is written, so every failing call must leave 77,
    // 77 and true.
    std::uint32_t count = 77;
    ColfacValue value = 77;
    bool found = true;
    EXPECT_EQ(store->Count(&count), STATUS_FAILURE);
    EXPECT_EQ(store->Get(1, &value, &found), STATUS_FAILURE);
    EXPECT_EQ(store->Set(1, 1), STATUS_FAILURE);
    EXPECT_EQ(store->Remove(1), STATUS_FAILURE);
    EXPECT_EQ(store->Walk(&visitor, &stop), STATUS_FAILURE);
    EXPECT_EQ(store->WalkUpdate(&visitor, &stop), STATUS_FAILURE);
    EXPECT_EQ(store->Clone(&copy), STATUS_FAILURE);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(arrayWithout.Clone(&arrayCopy), STATUS_FAILURE);
  EXPECT_EQ(listWithout.Clone(&listCopy), STATUS_FAILURE);
}

TEST_F(ColfacStores, FactoriesHandOutOnlyWholeStores) {
  ColfacArrayMap* array = nullptr;
  ColfacListMap* list = nullptr;
  // The first two factory calls consume both forced failures, so the second pair succeeds.
  GColfac_FailContainersForTest(2);
  EXPECT_EQ(GColfac_CreateArrayMap(&array), STATUS_NO_MEMORY);
  EXPECT_EQ(GColfac_CreateListMap(&list), STATUS_NO_MEMORY);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(list, nullptr);

  ASSERT_EQ(GColfac_CreateArrayMap(&array), STATUS_OK);
  ASSERT_EQ(GColfac_CreateListMap(&list), STATUS_OK);
  EXPECT_TRUE(array->IsShareable());
  // A new store starts with no references; the one who receives it is expected to hand it to a
  // Ptr.
  EXPECT_EQ(array->GetRefCount(), 0u);
  EXPECT_EQ(list->GetRefCount(), 0u);
  EXPECT_EQ(CountOf(*array), 0u);
  EXPECT_EQ(CountOf(*list), 0u);
  EXPECT_EQ(array->Release(), STATUS_REFCOUNT_RELEASE);  // nobody holds it yet
  // Nothing holds the stores, so the test deletes them itself.
  delete array;
  delete list;
}

// ---- Factory collections over the real stores ----

class Shape : public virtual RefObject {
 public:
  // Counts live instances so tests can see when the collection's objects are destroyed; the flag
  // is ignored.
  explicit Shape(bool constructVirtualBases) { (void)constructVirtualBases; ++live; }
  ~Shape() override { --live; }
  virtual Status Clone(Shape** out) {
    (void)out;
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  static inline int live = 0;
};

// An empty fixture per store type; the typed suite runs each test once with ColfacArrayMap and
// once with ColfacListMap.
template <class S>
class ColfacCollections : public ColfacStores {};

using StoreKinds = ::testing::Types<ColfacArrayMap, ColfacListMap>;
TYPED_TEST_SUITE(ColfacCollections, StoreKinds);

TYPED_TEST(ColfacCollections, ObjectsComeAndGoWithTheirPointers) {
  auto collection = std::make_unique<FactoryCollection<Shape, TypeParam>>();
  ASSERT_TRUE(collection->HasStore());
  Ptr<Shape> first;
  Ptr<Shape> second;
  ASSERT_EQ(collection->Add(1, &first), STATUS_OK);
  ASSERT_EQ(collection->Add(2, &second), STATUS_OK);
  // Key 2 is taken, so this Add is refused and live must stay at 2.
  EXPECT_EQ(collection->Add(2, &first), STATUS_COLFAC_KEY_PRESENT);
  EXPECT_EQ(Shape::live, 2);

  Ptr<Shape> again;
  bool found = false;
  ASSERT_EQ(collection->Get(2, &again, &found), STATUS_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(again.RawPointee(), second.RawPointee());

  // After the rename the object is reached by key 3, and key 2 reads as absent.
  ASSERT_EQ(collection->RenameKey(2, 3), STATUS_OK);
  ASSERT_EQ(collection->Contains(2, &found), STATUS_OK);
  EXPECT_FALSE(found);

  // The collection goes first: its objects keep the store alive and still leave it cleanly.
  collection.reset();
  // first and second each hold their own object, but again shares second's object, so one Shape is
  // still alive after first and second are released; releasing again destroys the last one.
  ASSERT_EQ(first.Assign(static_cast<Shape*>(nullptr)), STATUS_OK);
  ASSERT_EQ(second.Assign(static_cast<Shape*>(nullptr)), STATUS_OK);
  EXPECT_EQ(Shape::live, 1);
  ASSERT_EQ(again.Assign(static_cast<Shape*>(nullptr)), STATUS_OK);
  EXPECT_EQ(Shape::live, 0);
}

TEST_F(ColfacStores, ArrayCollectionLeavesEmptyEntriesBelowItsKey) {
  // Adding key 5 to the array store also creates empty slots 0 to 4, which Contains must report as
  // absent.
  FactoryCollection<Shape, ColfacArrayMap> collection;
  Ptr<Shape> shape;
  ASSERT_EQ(collection.Add(5, &shape), STATUS_OK);
  bool found = true;
  ASSERT_EQ(collection.Contains(3, &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(collection.Contains(5, &found), STATUS_OK);
  EXPECT_TRUE(found);

  // A key freed by its object's death can be taken again.
  ASSERT_EQ(shape.Assign(static_cast<Shape*>(nullptr)), STATUS_OK);
  // Destroying the object took key 5 out of the collection, so the same key can be added again and
  // live is back to 1.
  ASSERT_EQ(collection.Contains(5, &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(collection.Add(5, &shape), STATUS_OK);
  EXPECT_EQ(Shape::live, 1);
}

}  // namespace
