/*
 * Tests the untyped core with int items. Nodes are made directly through the create callback, then
 * linked and moved by hand, removed, counted and held by cursors. Each test checks the number of
 * destroyed items against each change in reference counts, and the log is reset in SetUp and
 * TearDown.
 */
#include "Dllist/dllist.h"

#include <gtest/gtest.h>

#include <vector>

#include "Log/log_p.h"

namespace {

// Untyped callbacks over int items.
Status CreateInt(const void* source, DLList* list, void** outItem, DLListNode** outNode) {
  // The item and its node are both new; the node owns the item from here on, and DestroyInt frees
  // it.
  int* item = new int(*static_cast<const int*>(source));
  *outItem = item;
  *outNode = new DLListNode(list, item);
  return STATUS_OK;
}

// Counts the items freed through DestroyInt; it is reset before each test.
int g_destroyed = 0;

Status DestroyInt(void** item) {
  // Only non-null items are counted, so a call on an already cleared item adds nothing.
  if (*item != nullptr) ++g_destroyed;
  delete static_cast<int*>(*item);
  *item = nullptr;
  return STATUS_OK;
}

class DLListCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GLog_ResetForTest();
    ASSERT_EQ(GLog_Register("marvix.log"), STATUS_OK);
    g_destroyed = 0;
  }
  void TearDown() override { GLog_ResetForTest(); }

  // A new unlinked node of list holding v.
  static DLListNode* Make(DLList& list, int v) {
    void* item = nullptr;
    DLListNode* node = nullptr;
    // CreateInt links nothing, so the node starts unlinked with count 0, and the test must link or
    // delete it.
    EXPECT_EQ(CreateInt(&v, &list, &item, &node), STATUS_OK);
    return node;
  }
  static std::vector<int> Values(const DLList& list) {
    std::vector<int> out;
    DLListCursor at;
    // Two cursors are needed: the neighbour is attached into next, then copied back into at, which
    // drops at's old reference.
    DLListCursor next;
    bool found = false;
    EXPECT_EQ(list.GetFirstInto(&found, at), STATUS_OK);
    while (found) {
      void* item = nullptr;
      EXPECT_EQ(at.GetNode()->GetItem(&item), STATUS_OK);
      out.push_back(*static_cast<int*>(item));
      EXPECT_EQ(at.GetNextInto(&found, next), STATUS_OK);
      at = next;
    }
    return out;
  }
};

TEST_F(DLListCoreTest, LinkingPlacesAndMovesNodes) {
  DLList list(&DestroyInt, &CreateInt);
  DLListNode* n1 = Make(list, 1);
  DLListNode* n2 = Make(list, 2);
  DLListNode* n3 = Make(list, 3);
  DLListNode* n4 = Make(list, 4);
  // LinkBefore(nullptr) appends like LinkAfter(nullptr): first 1, then 3 at the end, then 2 before
  // 3 and 4 after 3.
  ASSERT_EQ(n1->LinkBefore(nullptr), STATUS_OK) << "null appends";
  ASSERT_EQ(n3->LinkAfter(nullptr), STATUS_OK);
  ASSERT_EQ(n2->LinkBefore(n3), STATUS_OK);
  ASSERT_EQ(n4->LinkAfter(n3), STATUS_OK);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
  // Only the list holds n1, so its count is 1.
  EXPECT_EQ(n1->GetRefCount(), 1);

  // A linked node moves and the list keeps its one reference.
  ASSERT_EQ(n1->LinkAfter(n4), STATUS_OK);
  EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 4, 1}));
  EXPECT_EQ(n1->GetRefCount(), 1);
  // Link unlinks n3 first, so n4's predecessor is then n2 and n3 goes back into the same place.
  ASSERT_EQ(n3->LinkBefore(n4), STATUS_OK) << "before its own successor: stays";
  ASSERT_EQ(n4->LinkAfter(n3), STATUS_OK) << "after its own predecessor: stays";
  EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 4, 1}));
  ASSERT_EQ(n2->LinkBefore(n3), STATUS_OK);
  ASSERT_EQ(n1->LinkBefore(n2), STATUS_OK);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));

  // Neighbours that cannot be linked to.
  EXPECT_EQ(n1->LinkAfter(n1), STATUS_DLLIST_NOT_LINKED);
  DLList other(&DestroyInt, &CreateInt);
  DLListNode* stranger = Make(other, 9);
  EXPECT_EQ(stranger->LinkAfter(n2), STATUS_DLLIST_NOT_LINKED);
  DLListNode* loose = Make(list, 5);
  EXPECT_EQ(n1->LinkBefore(loose), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
  // These nodes have count 0 and no list reference, so deleting them is the only way to free them,
  // and each destroys its item.
  delete stranger;  // never linked: deleted by its maker
  delete loose;
  EXPECT_EQ(g_destroyed, 2);

  bool found = true;
  DLListNode* neighbour = nullptr;
  ASSERT_EQ(n4->GetNext(&found, &neighbour), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(n1->GetPrev(&found, &neighbour), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(n2->GetPrev(&found, &neighbour), STATUS_OK);
  EXPECT_EQ(neighbour, n1);
  DLList* owner = nullptr;
  ASSERT_EQ(n2->GetList(&owner), STATUS_OK);
  EXPECT_EQ(owner, &list);
}

TEST_F(DLListCoreTest, UnlinkRemoveAndCount) {
  DLList list(&DestroyInt, &CreateInt);
  for (int v : {1, 2, 3}) ASSERT_EQ(list.AppendItem(&v), STATUS_OK);
  DLListCursor middle;
  bool found = false;
  ASSERT_EQ(list.GetFirstInto(&found, middle), STATUS_OK);
  // The cursor is passed as its own target; it moves from the node holding 1 to the node holding
  // 2.
  ASSERT_EQ(middle.GetNextInto(&found, middle), STATUS_OK);
  DLListNode* node = middle.GetNode();

  ASSERT_EQ(node->Unlink(), STATUS_OK);
  ASSERT_EQ(node->Unlink(), STATUS_OK) << "nothing for an unlinked node";
  // One reference is the list's and one is middle's.
  EXPECT_EQ(node->GetRefCount(), 2) << "unlinking keeps the list's reference";
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
  std::int32_t count = 0;
  ASSERT_EQ(list.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 2);
  // The call fails before writing, so node still points at the unlinked node for the lines that
  // follow.
  EXPECT_EQ(node->GetNext(&found, &node), STATUS_DLLIST_NOT_LINKED);
  EXPECT_EQ(node->Remove(), STATUS_DLLIST_NOT_LINKED);

  ASSERT_EQ(node->LinkAfter(nullptr), STATUS_OK);
  EXPECT_EQ(node->GetRefCount(), 2) << "relinking takes no second reference";
  ASSERT_EQ(node->Remove(), STATUS_OK);
  EXPECT_EQ(node->GetRefCount(), 1);
  // Remove gave back the list's reference, but middle still holds the node, so its item is not
  // freed yet.
  EXPECT_EQ(g_destroyed, 0);
  ASSERT_EQ(middle.Detach(), STATUS_OK);
  EXPECT_EQ(g_destroyed, 1);
  ASSERT_EQ(middle.Detach(), STATUS_OK) << "0 when not set";

  ASSERT_EQ(list.RemoveAll(), STATUS_OK);
  EXPECT_TRUE(list.IsEmpty());
  // RemoveAll frees the two nodes left, holding 1 and 3.
  EXPECT_EQ(g_destroyed, 3);
  EXPECT_EQ(DLListCursor::AttachTo(&middle, nullptr), STATUS_NULL_POINTER);
}

TEST_F(DLListCoreTest, CursorsCountAsHolders) {
  DLList* list = new DLList(&DestroyInt, &CreateInt);
  int v = 7;
  ASSERT_EQ(list->PrependItem(&v), STATUS_OK);
  DLListCursor a;
  bool found = false;
  ASSERT_EQ(list->GetFirstInto(&found, a), STATUS_OK);
  DLListNode* node = a.GetNode();
  {
    DLListCursor b(a);
    DLListCursor c;
    ASSERT_EQ(DLListCursor::AttachTo(&c, node), STATUS_OK);
    ASSERT_EQ(c.Attach(node), STATUS_OK) << "re-attaching to the same node";
    // a, b and c hold one reference each and the list holds one; re-attaching c to its own node
    // takes a reference and drops one.
    EXPECT_EQ(node->GetRefCount(), 4);
  }
  EXPECT_EQ(node->GetRefCount(), 2);
  // Deleting the list removes the node and drops the list's reference; a's reference keeps it
  // alive at count 1.
  delete list;  // the node survives, unlinked, held by a
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_FALSE(node->IsLinked());
  ASSERT_EQ(a.Attach(node), STATUS_OK) << "the cursor is the node's last holder";
  EXPECT_EQ(node->GetRefCount(), 1);
  ASSERT_EQ(a.Detach(), STATUS_OK);
  EXPECT_EQ(g_destroyed, 1) << "the node's own destroy callback ran";
  // No failure was traced during the test.
  EXPECT_EQ(GLog_EntryCountForTest(), 0);
}

}  // namespace
