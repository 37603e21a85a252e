/*
 * Tests a reference-counted doubly linked list and its cursors through the status codes they
 * return. The tests cover item order, what a cursor can still do after its node leaves the list,
 * how lists copy, and what failing copies leave behind. Item counts its live instances and can be
 * told to throw from assignment, so the fixture can check in TearDown that every item was
 * destroyed. Forward and Backward walk a list with cursors and collect copies of its items, and
 * Texts reduces an Item list to its strings; each test compares these walks with the order it
 * expects.
 */
#include "dllist.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/trail.h"

namespace {

using containers_test::Trail;

// An item that counts its live copies and can refuse to be copied.
struct Item {
  Item() { ++live; }
  Item(std::string t) : text(std::move(t)) { ++live; }  // NOLINT: implicit for brevity
  Item(const Item& other) : text(other.text) { ++live; }
  // Assignment is the only Item operation that can throw, so a test can make the list's copy of an
  // item fail while temporaries are still built normally.
  Item& operator=(const Item& other) {
    if (failAssign) throw std::bad_alloc();
    text = other.text;
    return *this;
  }
  ~Item() { --live; }
  std::string text;
  // Raised by every constructor and lowered by the destructor, so it equals the number of Item
  // objects alive right now; SetUp zeroes it because a static inline value persists from test to
  // test.
  static inline int live = 0;
  // When true, operator= throws std::bad_alloc; SetUp and TearDown both clear it so one test
  // cannot leave it set for the next.
  static inline bool failAssign = false;
};

class DLListTest : public containers_test::TrailTest {
 protected:
  void SetUp() override {
    TrailTest::SetUp();
    Item::live = 0;
    Item::failAssign = false;
  }
  // Runs after the test body's locals are destroyed, so any Item still counted here is held by a
  // node that outlived the test.
  void TearDown() override {
    Item::failAssign = false;
    EXPECT_EQ(Item::live, 0) << "items leaked or lost";
    TrailTest::TearDown();
  }
};

// Starts at the first node and writes each step into a second cursor, then copies it back into at,
// stopping once GetNextInto reports found as false; each item is copied out into a
// value-initialized T.
template <class T>
std::vector<T> Forward(const DLListOf<T>& list) {
  std::vector<T> out;
  DLListCursorOf<T> at;
  DLListCursorOf<T> next;
  bool found = false;
  EXPECT_EQ(list.GetFirstInto(&found, at), STATUS_OK);
  while (found) {
    T item{};
    EXPECT_EQ(at.GetItem(item), STATUS_OK);
    out.push_back(item);
    EXPECT_EQ(at.GetNextInto(&found, next), STATUS_OK);
    at = next;
  }
  return out;
}

// The same walk from the last node, but it passes one cursor as both source and destination of
// each step.
template <class T>
std::vector<T> Backward(const DLListOf<T>& list) {
  std::vector<T> out;
  DLListCursorOf<T> at;
  bool found = false;
  EXPECT_EQ(list.GetLastInto(&found, at), STATUS_OK);
  while (found) {
    T item{};
    EXPECT_EQ(at.GetItem(item), STATUS_OK);
    out.push_back(item);
    EXPECT_EQ(at.GetPrevInto(&found, at), STATUS_OK);  // a cursor may step itself
  }
  return out;
}

// The Item copies made by Forward are destroyed before this returns, so calling it leaves
// Item::live unchanged.
std::vector<std::string> Texts(const DLListOf<Item>& list) {
  std::vector<std::string> out;
  for (const Item& i : Forward(list)) out.push_back(i.text);
  return out;
}

TEST_F(DLListTest, ItemsKeepTheOrderTheyWerePlacedIn) {
  DLListOf<int> list;
  DLListCursorOf<int> c;
  bool found = true;
  // found starts true so the check shows that GetFirstInto on an empty list actively writes false.
  ASSERT_EQ(list.GetFirstInto(&found, c), STATUS_OK);
  EXPECT_FALSE(found);
  std::int32_t count = -1;
  ASSERT_EQ(list.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 0);

  ASSERT_EQ(list.Append(2), STATUS_OK);
  DLListCursorOf<int> first;
  DLListCursorOf<int> last;
  ASSERT_EQ(list.GetFirstInto(&found, first), STATUS_OK);
  ASSERT_EQ(list.GetLastInto(&found, last), STATUS_OK);
  // With a single node, the first and last cursors must refer to the same node pointer.
  EXPECT_EQ(first.GetNode(), last.GetNode()) << "the one node is first and last";

  ASSERT_EQ(list.Append(4), STATUS_OK);
  ASSERT_EQ(list.Prepend(1), STATUS_OK);
  ASSERT_EQ(list.GetLastInto(&found, last), STATUS_OK);
  // InsertBefore the last node (4) puts 3 between 2 and 4, so after Prepend(1) the order is 1, 2,
  // 3, 4.
  ASSERT_EQ(list.InsertBefore(last, 3), STATUS_OK);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Backward(list), (std::vector<int>{4, 3, 2, 1}));
  ASSERT_EQ(list.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 4);

  // An empty list leaves a set cursor where it was.
  DLListOf<int> empty;
  // first still refers to node 2 of the other list, which is why GetItem afterward reads 2.
  ASSERT_EQ(empty.GetFirstInto(&found, first), STATUS_OK);
  EXPECT_FALSE(found);
  int item = 0;
  ASSERT_EQ(first.GetItem(item), STATUS_OK);
  EXPECT_EQ(item, 2);

  // A default-constructed cursor refers to no node, so each operation on it returns
  // STATUS_DLLIST_NOT_LINKED, and the walk afterward shows the failed InsertBefore left the list
  // alone.
  DLListCursorOf<int> unset;
  EXPECT_EQ(list.InsertBefore(unset, 9), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(unset.GetItem(item), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(unset.SetItem(item), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(unset.RemoveNode(), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(unset.GetNextInto(&found, c), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DLListTest, RemovedNodeLivesWhileACursorHoldsIt) {
  DLListOf<Item> list;
  for (const char* t : {"a", "b", "c"}) ASSERT_EQ(list.Append(Item(t)), STATUS_OK);
  DLListCursorOf<Item> one;
  DLListCursorOf<Item> two;
  bool found = false;
  ASSERT_EQ(list.GetFirstInto(&found, one), STATUS_OK);
  ASSERT_EQ(one.GetNextInto(&found, one), STATUS_OK);
  two = one;
  // The count is one reference from the list's link plus one for each cursor holding b's node.
  EXPECT_EQ(one.GetNode()->GetRefCount(), 3) << "the list and two cursors";

  // RemoveNode unlinks b and unsets the cursor that removed it, but the second cursor still holds
  // the node, so a, b and c are all alive.
  ASSERT_EQ(one.RemoveNode(), STATUS_OK);
  bool set = true;
  ASSERT_EQ(one.IsSet(&set), STATUS_OK);
  EXPECT_FALSE(set);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Item::live, 3) << "b is still alive through the second cursor";

  // This local makes a fourth live Item, which the count of 3 after Detach relies on.
  Item b;
  ASSERT_EQ(two.GetItem(b), STATUS_OK);
  EXPECT_EQ(b.text, "b");
  ASSERT_EQ(two.SetItem(Item("b2")), STATUS_OK) << "an unlinked node can still be written";
  // Stepping from, inserting before or removing an unlinked node all return NOT_LINKED.
  EXPECT_EQ(two.GetNextInto(&found, one), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(list.InsertBefore(two, Item("x")), STATUS_DLLIST_NOT_LINKED)
      << "an unlinked node has no place in the list";
  EXPECT_EQ(two.RemoveNode(), STATUS_DLLIST_NOT_LINKED);

  // Detach drops the last reference, so the node and its item b2 are destroyed: 4 live minus 1
  // leaves 3.
  ASSERT_EQ(two.Detach(), STATUS_OK);
  EXPECT_EQ(Item::live, 3) << "b2 destroyed with its node; a, c and the local b remain";

  // Assigning an unset cursor unsets.
  ASSERT_EQ(list.GetFirstInto(&found, one), STATUS_OK);
  one = two;
  ASSERT_EQ(one.IsSet(&set), STATUS_OK);
  EXPECT_FALSE(set);
}

TEST_F(DLListTest, CursorMayOutliveItsList) {
  DLListCursorOf<Item> survivor;
  {
    DLListOf<Item> list;
    ASSERT_EQ(list.Append(Item("kept")), STATUS_OK);
    ASSERT_EQ(list.Append(Item("gone")), STATUS_OK);
    bool found = false;
    // survivor holds the first node, so when the list is destroyed only the "gone" node goes with
    // it, leaving live at 1.
    ASSERT_EQ(list.GetFirstInto(&found, survivor), STATUS_OK);
  }
  EXPECT_EQ(Item::live, 1);
  Item item;
  ASSERT_EQ(survivor.GetItem(item), STATUS_OK);
  EXPECT_EQ(item.text, "kept");
  ASSERT_EQ(survivor.SetItem(Item("changed")), STATUS_OK);
  bool found = false;
  DLListCursorOf<Item> other;
  EXPECT_EQ(survivor.GetNextInto(&found, other), STATUS_DLLIST_NOT_LINKED);
  // Detach releases the last reference to the node, destroying its item as well.
  ASSERT_EQ(survivor.Detach(), STATUS_OK);
  EXPECT_EQ(Item::live, 1) << "only the local item is left";
}

TEST_F(DLListTest, SetItemReplacesInPlace) {
  DLListOf<Item> list;
  for (const char* t : {"a", "b", "c"}) ASSERT_EQ(list.Append(Item(t)), STATUS_OK);
  DLListCursorOf<Item> at;
  DLListCursorOf<Item> keep;
  bool found = false;
  ASSERT_EQ(list.GetFirstInto(&found, at), STATUS_OK);
  ASSERT_EQ(at.GetNextInto(&found, at), STATUS_OK);
  keep = at;
  // The node pointer is kept to show that SetItem writes into the existing node, which keep goes
  // on seeing.
  DLListNode* node = at.GetNode();
  ASSERT_EQ(at.SetItem(Item("B")), STATUS_OK);
  EXPECT_EQ(Item::live, 3) << "the old item was destroyed";
  EXPECT_EQ(keep.GetNode(), node);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "B", "c"}));

  // A copy that fails leaves the item and the list as they were.
  Item::failAssign = true;
  // With assignment throwing, SetItem, Append and InsertBefore each report STATUS_NO_MEMORY; the
  // walk and the live count afterward show no partial node or extra item remained.
  EXPECT_EQ(at.SetItem(Item("X")), STATUS_NO_MEMORY);
  EXPECT_EQ(list.Append(Item("Y")), STATUS_NO_MEMORY);
  EXPECT_EQ(list.InsertBefore(at, Item("Z")), STATUS_NO_MEMORY);
  Item::failAssign = false;
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_EQ(Item::live, 3);
}

TEST_F(DLListTest, ListCopies) {
  DLListOf<Item> list;
  for (const char* t : {"a", "b"}) ASSERT_EQ(list.Append(Item(t)), STATUS_OK);
  // Self-assignment must leave the items as they were.
  list = list;
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));

  DLListOf<Item> copy;
  ASSERT_EQ(copy.Append(Item("old")), STATUS_OK);
  // Assigning replaces copy's "old" item, so a and b live in both lists: 4 items.
  copy = list;
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Item::live, 4);

  // A list of lists copies every inner list item by item.
  DLListOf<DLListOf<int>> outer;
  DLListOf<int> inner;
  ASSERT_EQ(inner.Append(1), STATUS_OK);
  // outer stores a copy of inner as it is at Append time, so appending 2 afterward shows only in
  // the second stored list: {1} then {1, 2}.
  ASSERT_EQ(outer.Append(inner), STATUS_OK);
  ASSERT_EQ(inner.Append(2), STATUS_OK);
  ASSERT_EQ(outer.Append(inner), STATUS_OK);
  DLListOf<DLListOf<int>> outerCopy;
  ASSERT_EQ(outerCopy.CopyFrom(outer), STATUS_OK);
  DLListCursorOf<DLListOf<int>> at;
  bool found = false;
  ASSERT_EQ(outerCopy.GetLastInto(&found, at), STATUS_OK);
  DLListOf<int> got;
  ASSERT_EQ(at.GetItem(got), STATUS_OK);
  EXPECT_EQ(Forward(got), (std::vector<int>{1, 2}));
  ASSERT_EQ(at.GetPrevInto(&found, at), STATUS_OK);
  ASSERT_EQ(at.GetItem(got), STATUS_OK);
  EXPECT_EQ(Forward(got), (std::vector<int>{1}));

  // A failing copy keeps what it copied so far.
  Item::failAssign = true;
  // The first item's assignment throws, so nothing is copied, and copy's previous a and b are gone
  // too, as the count of 0 shows.
  EXPECT_NE(copy.CopyFrom(list), STATUS_OK);
  Item::failAssign = false;
  std::int32_t count = -1;
  ASSERT_EQ(copy.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 0);
}

// The record of the constraint evaluator that holds a cursor on a node of another list.
struct Ref {
  // Copying a Ref copies this cursor, which adds one reference to the node it holds.
  DLListCursorOf<int> cursor;
  std::int32_t a = 0;
  std::int32_t b = 0;
};

TEST_F(DLListTest, ItemsHoldingCursorsHoldTheirNodes) {
  DLListOf<int> numbers;
  ASSERT_EQ(numbers.Append(10), STATUS_OK);
  Ref ref;
  bool found = false;
  ASSERT_EQ(numbers.GetFirstInto(&found, ref.cursor), STATUS_OK);
  DLListNode* node = ref.cursor.GetNode();
  {
    DLListOf<Ref> refs;
    ASSERT_EQ(refs.Append(ref), STATUS_OK);
    ASSERT_EQ(refs.Append(ref), STATUS_OK);
    // One reference from the numbers list, one from ref.cursor and one from each stored copy of
    // ref.
    EXPECT_EQ(node->GetRefCount(), 4) << "the list, the local record and two stored records";
    DLListOf<Ref> copy;
    copy = refs;
    // Assigning refs to copy adds two more cursor copies, giving 6.
    EXPECT_EQ(node->GetRefCount(), 6);
  }
  // Destroying both lists releases their four references, leaving the numbers list and ref.
  EXPECT_EQ(node->GetRefCount(), 2);
  // RemoveAll drops the list's reference, but ref.cursor keeps the node and its value 10 alive.
  ASSERT_EQ(numbers.RemoveAll(), STATUS_OK);
  int v = 0;
  ASSERT_EQ(ref.cursor.GetItem(v), STATUS_OK);
  EXPECT_EQ(v, 10);
  // No status was recorded in the trail during this test.
  EXPECT_TRUE(Trail().empty());
}

}  // namespace
