// The typed doubly linked list over the untyped core (Dllist/dllist.h).
//
// DLListOf<T> keeps items of type T in the order they were placed; each node owns its own heap
// copy of its item. DLListCursorOf<T> is a position in such a list that stays valid while the list
// changes under it (see the core header for the reference counting of nodes). T must be
// default-constructible and assignable; items are copied with T's assignment, so a list of lists
// copies every inner list item by item, and a record holding a DLListCursor takes a reference on
// the node its cursor points at.
//
//   DLListOf<Entry> list;
//   GLOG_CHECK(list.Append(entry));
//   DLListCursorOf<Entry> at, next;
//   bool found = false;
//   GLOG_CHECK(list.GetFirstInto(&found, at));
//   while (found) {
//     GLOG_CHECK(at.GetItem(entry));
//     GLOG_CHECK(at.GetNextInto(&found, next));
//     at = next;
//   }
#pragma once

#include <new>

#include "Dllist/dllist.h"
#include "Log/log.h"

template <class T>
class DLListOf : public DLList {
 public:
  DLListOf() noexcept : DLList(&DestroyItemFn, &CreateItemFn) {}
  ~DLListOf() override = default;
  DLListOf(const DLListOf&) = delete;
  // The list copy: CopyFrom, whose failure is recorded.
  DLListOf& operator=(const DLListOf& other);

  // A node holding a copy of item, linked after the last node / before the first node / right
  // before the cursor's node (6900 when the cursor is not set or its node is not linked).
  [[nodiscard]] Status Append(const T& item) { return Added(AppendItem(&item)); }
  [[nodiscard]] Status Prepend(const T& item) { return Added(PrependItem(&item)); }
  [[nodiscard]] Status InsertBefore(const DLListCursor& cursor, const T& item) {
    return Added(InsertItemBefore(cursor, &item));
  }
  // Makes this list a copy of other: every node removed, then each item of other appended in
  // order; the first failure ends the copy and the nodes copied so far stay. Nothing for
  // self-assignment.
  [[nodiscard]] Status CopyFrom(const DLListOf& other);

  // The two callbacks of T.
  static Status CreateItemFn(const void* source, DLList* list, void** outItem,
                             DLListNode** outNode);
  static Status DestroyItemFn(void** item);

 private:
  static Status Added(Status st) {
    if (st != STATUS_OK) return GLOG_TRACE(st);
    return STATUS_OK;
  }
};

template <class T>
class DLListCursorOf : public DLListCursor {
 public:
  DLListCursorOf() noexcept = default;
  DLListCursorOf(const DLListCursorOf& other) noexcept = default;
  DLListCursorOf& operator=(const DLListCursorOf& other) = default;
  ~DLListCursorOf() override = default;

  // Copies the item of the cursor's node into out. 6900 when the cursor is not set.
  [[nodiscard]] Status GetItem(T& out) const;
  // Replaces the item of the cursor's node by a copy of value; the old item is destroyed first
  // and the node keeps its place and its cursors. 6900 when the cursor is not set.
  [[nodiscard]] Status SetItem(const T& value);
};

template <class T>
Status DLListOf<T>::CreateItemFn(const void* source, DLList* list, void** outItem,
                                 DLListNode** outNode) {
  if (source == nullptr || outItem == nullptr || outNode == nullptr) {
    return GLOG_TRACE(STATUS_NULL_POINTER);
  }
  *outItem = nullptr;
  *outNode = nullptr;
  T* item = nullptr;
  DLListNode* node = nullptr;
  try {
    item = new (std::nothrow) T;
    if (item != nullptr) {
      *item = *static_cast<const T*>(source);
      node = new (std::nothrow) DLListNode(list, item);
    }
  } catch (...) {
    delete item;
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (node == nullptr) {
    delete item;
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *outItem = item;
  *outNode = node;
  return STATUS_OK;
}

template <class T>
Status DLListOf<T>::DestroyItemFn(void** item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  delete static_cast<T*>(*item);
  *item = nullptr;
  return STATUS_OK;
}

template <class T>
Status DLListOf<T>::CopyFrom(const DLListOf& other) {
  if (&other == this) return STATUS_OK;
  GLOG_CHECK(RemoveAll());
  try {
    DLListCursorOf<T> at;
    DLListCursorOf<T> next;
    bool found = false;
    GLOG_CHECK(other.GetFirstInto(&found, at));
    T item{};
    while (found) {
      GLOG_CHECK(at.GetItem(item));
      GLOG_CHECK(Append(item));
      GLOG_CHECK(at.GetNextInto(&found, next));
      if (found) at = next;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
DLListOf<T>& DLListOf<T>::operator=(const DLListOf& other) {
  const Status st = CopyFrom(other);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  return *this;
}

template <class T>
Status DLListCursorOf<T>::GetItem(T& out) const {
  void* item = nullptr;
  GLOG_CHECK(GetNodeItem(&item));
  try {
    out = *static_cast<const T*>(item);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status DLListCursorOf<T>::SetItem(const T& value) {
  if (GetNode() == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  T* copy = nullptr;
  try {
    copy = new (std::nothrow) T;
    if (copy != nullptr) *copy = value;
  } catch (...) {
    delete copy;
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  const Status st = ReplaceNodeItem(copy);
  if (st != STATUS_OK) {
    delete copy;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}
