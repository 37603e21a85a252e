// The untyped core of the doubly linked list: nodes, the list head, cursors, linking and
// unlinking, reference counting of nodes, walking and counting. The core never looks at an item;
// each node holds an untyped pointer to its own heap copy of the item, made and destroyed by the
// list's two callbacks. The typed layer (dllist.h in Include/, DLListOf<T>) supplies them.
//
// Ownership: a node is reference-counted by its holders. The list holds one reference for each
// linked node; every cursor that points at a node holds one. A node taken out of its list while a
// cursor still points at it stays alive, unlinked, with its item, until the last cursor lets go;
// it can still be read and replaced through the cursor but not walked from (6900). When the count
// reaches 0 the node is destroyed with its item. Destroying a node uses the destroy callback the
// node copied from its list when it was made, so a cursor may safely outlive its list.
//
// Walking: GetFirstInto (or GetLastInto) into a cursor, then repeatedly GetNextInto (GetPrevInto)
// into a second cursor and assign it back, until found is false.
#pragma once

#include <cstdint>

#include "Log/log.h"

inline constexpr Status STATUS_DLLIST_NOT_LINKED = 6900;  // no neighbours, or cursor not set
inline constexpr Status STATUS_DLLIST_NODE_HELD = 6901;   // node destroyed with holders left
inline constexpr Status STATUS_DLLIST_RELEASE = 6902;     // release of a node whose count is 0

class DLList;
class DLListNode;
class DLListCursor;

// Makes a copy of *source and a new node of list holding it; on success both outputs are set,
// on failure nothing is left behind.
using DLListCreateFn = Status (*)(const void* source, DLList* list, void** outItem,
                                  DLListNode** outNode);
// Destroys and frees *item when it is not null, then *item := null.
using DLListDestroyFn = Status (*)(void** item);

class DLListNode {
 public:
  // An unlinked node of list with count 0 holding item (which it owns from now on). Only a
  // list's create callback makes nodes.
  DLListNode(DLList* list, void* item) noexcept;
  // Records 6901 when holders remain, destroys the item through the node's destroy callback,
  // unlinks the node if it is still linked.
  virtual ~DLListNode();
  DLListNode(const DLListNode&) = delete;
  DLListNode& operator=(const DLListNode&) = delete;

  // Links this node right after / right before p in its list; with null, appends it at the end.
  // A node that is already linked moves; the list holds one reference however often a node is
  // unlinked and linked again. 6900 when p is this
  // node, is not linked, or belongs to another list.
  [[nodiscard]] Status LinkAfter(DLListNode* p);
  [[nodiscard]] Status LinkBefore(DLListNode* p);
  // Takes the node out of the chain and keeps its count; nothing for an unlinked node. Always 0.
  [[nodiscard]] Status Unlink();
  // Unlink, then release the list's reference (the node may be destroyed). 6900 when not linked;
  // 6902 when the count was already 0 (the node is unlinked all the same).
  [[nodiscard]] Status Remove();
  // The neighbour; *found false at the end. 6900 when not linked.
  [[nodiscard]] Status GetNext(bool* found, DLListNode** out) const;
  [[nodiscard]] Status GetPrev(bool* found, DLListNode** out) const;
  // The list whose callback made the node (it may have been destroyed since, when the node is
  // no longer linked).
  [[nodiscard]] Status GetList(DLList** out) const;
  [[nodiscard]] Status GetItem(void** out) const;

  bool IsLinked() const noexcept { return linked_; }
  std::int32_t GetRefCount() const noexcept { return refCount_; }

 private:
  friend class DLList;
  friend class DLListCursor;

  Status Link(DLListNode* after, DLListNode* before);
  void AddRef() noexcept { ++refCount_; }
  // 6902 when the count is already 0; at 0 the node is destroyed.
  Status Release();

  bool linked_ = false;
  // The list's reference is held: taken by the first Link, given back by Remove. Unlink keeps
  // it, so a node unlinked and linked again is not counted twice.
  bool listRef_ = false;
  DLList* list_;
  DLListNode* next_ = nullptr;
  DLListNode* prev_ = nullptr;
  DLListDestroyFn destroy_;
  void* item_;
  std::int32_t refCount_ = 0;
};

class DLList {
 public:
  DLList(DLListDestroyFn destroy, DLListCreateFn create) noexcept;
  // RemoveAll; a failure is recorded and the destruction goes on.
  virtual ~DLList();
  DLList(const DLList&) = delete;
  DLList& operator=(const DLList&) = delete;

  // Removes every node from the first on; each is released. Stops at the first failure.
  [[nodiscard]] Status RemoveAll();
  // The number of nodes from the first along next. 6900 when an unlinked node is met.
  [[nodiscard]] Status Count(std::int32_t* out) const;
  // Points cursor at the first / last node; *found false (cursor untouched) when empty.
  [[nodiscard]] Status GetFirstInto(bool* found, DLListCursor& cursor) const;
  [[nodiscard]] Status GetLastInto(bool* found, DLListCursor& cursor) const;
  // Calls the list's destroy callback on *item.
  [[nodiscard]] Status DestroyItem(void** item) const;

  // The item-level operations the typed layer builds on: a node holding a copy (made by the
  // create callback) of *item, linked after the last node / before the first node / right before
  // the cursor's node (made by the callback of that node's list; 6900 when the cursor is not set
  // or its node is not linked). A failure leaves nothing behind.
  [[nodiscard]] Status AppendItem(const void* item);
  [[nodiscard]] Status PrependItem(const void* item);
  [[nodiscard]] Status InsertItemBefore(const DLListCursor& cursor, const void* item);

  bool IsEmpty() const noexcept { return first_ == nullptr; }

 private:
  friend class DLListNode;

  // A new unlinked node of this list holding a copy of *item, made by the create callback.
  Status MakeNode(const void* item, DLListNode** out);

  DLListNode* first_ = nullptr;
  DLListNode* last_ = nullptr;
  DLListCreateFn create_;
  DLListDestroyFn destroy_;
};

class DLListCursor {
 public:
  DLListCursor() noexcept = default;
  // Points where other points (a reference on its node).
  DLListCursor(const DLListCursor& other) noexcept;
  // Releases the node held, if any.
  virtual ~DLListCursor();
  // Points where other points; nothing for self-assignment; failures are recorded.
  DLListCursor& operator=(const DLListCursor& other);

  // Points at node (not null: 5008), taking a reference on it and dropping the one it held.
  [[nodiscard]] Status Attach(DLListNode* node);
  [[nodiscard]] static Status AttachTo(DLListCursor* cursor, DLListNode* node);
  // Releases the node held and clears the cursor; 0 when not set; 6902 when the node's count is
  // already 0 (the cursor then keeps pointing at it).
  [[nodiscard]] Status Detach();
  // Takes the node out of its list, then detaches. 6900 when not set.
  [[nodiscard]] Status RemoveNode();
  [[nodiscard]] Status IsSet(bool* out) const;
  // Points other at the node after / before this one (this cursor does not move); *found false
  // (other untouched) at the end. 6900 when this cursor is not set or its node is not linked.
  [[nodiscard]] Status GetNextInto(bool* found, DLListCursor& other) const;
  [[nodiscard]] Status GetPrevInto(bool* found, DLListCursor& other) const;

  DLListNode* GetNode() const noexcept { return node_; }

 protected:
  // The item of the node (6900 when not set).
  Status GetNodeItem(void** out) const;
  // Destroys the node's item through its destroy callback and stores newItem in its place. On
  // failure the node keeps its old item and the caller still owns newItem. 6900 when not set.
  Status ReplaceNodeItem(void* newItem);

 private:
  DLListNode* node_ = nullptr;
};
