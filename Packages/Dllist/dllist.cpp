/*
 * Implements reference-counted doubly linked nodes, the list head that owns its chain through
 * first_ and last_, and cursors that hold nodes by reference. The list's create callback makes
 * each node through MakeNode, unlinked and with count 0. Its first Link gives it the list's
 * reference, and every cursor Attach adds one more. Remove and a cursor's Detach both call
 * Release, and the node deletes itself, item included, when the count reaches 0. All chain edits
 * go through Link and Unlink, which keep the neighbours' pointers and the list's first_ and last_
 * in step.
 */
#include "Dllist/dllist.h"

// ---------------------------------------------------------------------------------------------
// Nodes

DLListNode::DLListNode(DLList* list, void* item) noexcept
    : list_(list), destroy_(list != nullptr ? list->destroy_ : nullptr), item_(item) {}

DLListNode::~DLListNode() {
  // A count above 0 means a cursor or the list still points here, for example when a node is
  // deleted directly while held; only a trace is left and destruction goes on.
  if (refCount_ != 0) (void)GLOG_TRACE(STATUS_DLLIST_NODE_HELD);
  // The node's own copy of the callback: the list may be gone by now.
  if (destroy_ != nullptr) {
    // The callback gets the address of item_ so it can free the item and clear the pointer.
    const Status st = destroy_(&item_);
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
  (void)Unlink();
}

// Links this node between neighbours chosen after it has left the chain: after `after` when given,
// else before `before`, else at the end.
Status DLListNode::Link(DLListNode* after, DLListNode* before) {
  (void)Unlink();
  // Only the first Link takes the list's reference; listRef_ stays true across Unlink, so a node
  // moved any number of times is counted once.
  if (!listRef_) {
    AddRef();  // the list's reference
    listRef_ = true;
  }
  linked_ = true;
  // after->next_ and before->prev_ are read after Unlink, so they never point back at this node; a
  // node linked next to its own neighbour goes back into the same place.
  if (after != nullptr) {
    prev_ = after;
    next_ = after->next_;
  } else if (before != nullptr) {
    next_ = before;
    prev_ = before->prev_;
  } else {
    // With no neighbour given, the node goes after the current last node; last_ is read after
    // Unlink, so a node that was last is not linked after itself.
    next_ = nullptr;
    prev_ = list_->last_;
  }
  // A missing neighbour means this node is now at that end, so the list's last_ or first_ points
  // at it instead.
  if (next_ != nullptr) {
    next_->prev_ = this;
  } else {
    list_->last_ = this;
  }
  if (prev_ != nullptr) {
    prev_->next_ = this;
  } else {
    list_->first_ = this;
  }
  return STATUS_OK;
}

Status DLListNode::LinkAfter(DLListNode* p) {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (p == nullptr) return Link(nullptr, nullptr);
  // p must be another linked node of the same list; a null p is not an error and appends, which is
  // how AppendItem works on an empty list where last_ is null.
  if (p == this || !p->linked_ || p->list_ != list_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  return Link(p, nullptr);
}

Status DLListNode::LinkBefore(DLListNode* p) {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (p == nullptr) return Link(nullptr, nullptr);
  if (p == this || !p->linked_ || p->list_ != list_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  // Linked by its successor: p's predecessor is read only once this node has left the chain.
  return Link(nullptr, p);
}

Status DLListNode::Unlink() {
  // Nothing happens for an unlinked node, so list_ is never used when that list may already be
  // gone.
  if (!linked_) return STATUS_OK;
  if (next_ != nullptr) {
    next_->prev_ = prev_;
  } else {
    // The node was last (or first, below), so that end of the list moves to the neighbour;
    // unlinking the only node leaves both ends null.
    list_->last_ = prev_;
  }
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else {
    list_->first_ = next_;
  }
  // refCount_ and listRef_ are left as they are; only Remove gives the list's reference back.
  linked_ = false;
  next_ = nullptr;
  prev_ = nullptr;
  return STATUS_OK;
}

Status DLListNode::Release() {
  if (refCount_ == 0) return GLOG_TRACE(STATUS_DLLIST_RELEASE);
  // After delete this, no member may be touched, so the method returns straight away.
  if (--refCount_ == 0) delete this;
  return STATUS_OK;
}

Status DLListNode::Remove() {
  if (!linked_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  (void)Unlink();
  // listRef_ is cleared before Release because Release may delete the node, after which it could
  // not be written.
  listRef_ = false;
  const Status st = Release();
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status DLListNode::GetNext(bool* found, DLListNode** out) const {
  if (found == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // An unlinked node has null neighbours and its list may be gone, so walking from it is refused.
  if (!linked_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  *found = next_ != nullptr;
  *out = next_;
  return STATUS_OK;
}

Status DLListNode::GetPrev(bool* found, DLListNode** out) const {
  if (found == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!linked_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  *found = prev_ != nullptr;
  *out = prev_;
  return STATUS_OK;
}

Status DLListNode::GetList(DLList** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = list_;
  return STATUS_OK;
}

Status DLListNode::GetItem(void** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = item_;
  return STATUS_OK;
}

// ---------------------------------------------------------------------------------------------
// Lists

DLList::DLList(DLListDestroyFn destroy, DLListCreateFn create) noexcept
    : create_(create), destroy_(destroy) {}

DLList::~DLList() {
  // Nodes still held by cursors survive this, unlinked, and later free their items through their
  // own copy of the callback.
  const Status st = RemoveAll();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

Status DLList::RemoveAll() {
  // Each Remove unlinks first_, which moves first_ to the next node, so the loop advances without
  // its own pointer; a failure stops it and leaves the remaining nodes linked.
  while (first_ != nullptr) {
    DLListNode* node = first_;
    if (!node->linked_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
    const Status st = node->Remove();
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status DLList::Count(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 0;
  for (const DLListNode* node = first_; node != nullptr; node = node->next_) {
    // The node is counted before the check, so *out holds the number reached when 6900 is
    // returned.
    ++*out;
    if (!node->linked_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  }
  return STATUS_OK;
}

Status DLList::GetFirstInto(bool* found, DLListCursor& cursor) const {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = first_ != nullptr;
  if (first_ == nullptr) return STATUS_OK;
  // Attach takes the cursor's reference on the first node.
  const Status st = cursor.Attach(first_);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status DLList::GetLastInto(bool* found, DLListCursor& cursor) const {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = last_ != nullptr;
  if (last_ == nullptr) return STATUS_OK;
  const Status st = cursor.Attach(last_);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status DLList::DestroyItem(void** item) const {
  // With no callback the item is left untouched and the call succeeds.
  if (destroy_ == nullptr) return STATUS_OK;
  const Status st = destroy_(item);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status DLList::MakeNode(const void* item, DLListNode** out) {
  *out = nullptr;
  if (create_ == nullptr) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  void* copy = nullptr;
  DLListNode* node = nullptr;
  const Status st = create_(item, this, &copy, &node);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // The callback reported success without a node; any copy it made is freed through the destroy
  // callback so nothing is left behind.
  if (node == nullptr) {
    if (copy != nullptr) (void)DestroyItem(&copy);
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *out = node;
  return STATUS_OK;
}

Status DLList::AppendItem(const void* item) {
  DLListNode* node = nullptr;
  GLOG_CHECK(MakeNode(item, &node));
  // On an empty list last_ is null and LinkAfter appends, placing the node first and last.
  const Status st = node->LinkAfter(last_);
  if (st != STATUS_OK) {
    delete node;  // never linked: count 0, its item goes with it
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status DLList::PrependItem(const void* item) {
  DLListNode* node = nullptr;
  GLOG_CHECK(MakeNode(item, &node));
  // On an empty list first_ is null and LinkBefore appends.
  const Status st = node->LinkBefore(first_);
  if (st != STATUS_OK) {
    delete node;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status DLList::InsertItemBefore(const DLListCursor& cursor, const void* item) {
  DLListNode* at = cursor.GetNode();
  if (at == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  // An unlinked node has no place to insert before, and its list may be gone.
  if (!at->linked_) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  DLList* list = nullptr;
  // The new node comes from the callback of the list the cursor's node belongs to, so it is a node
  // of that list and LinkBefore accepts it.
  GLOG_CHECK(at->GetList(&list));
  DLListNode* node = nullptr;
  GLOG_CHECK(list->MakeNode(item, &node));
  const Status st = node->LinkBefore(at);
  if (st != STATUS_OK) {
    delete node;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// ---------------------------------------------------------------------------------------------
// Cursors

DLListCursor::DLListCursor(const DLListCursor& other) noexcept : node_(other.node_) {
  // The copy is one more holder of the node.
  if (node_ != nullptr) node_->AddRef();
}

DLListCursor::~DLListCursor() {
  if (node_ == nullptr) return;
  const Status st = Detach();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  // node_ is cleared even when Detach failed, so this cursor never touches the node again.
  node_ = nullptr;
}

DLListCursor& DLListCursor::operator=(const DLListCursor& other) {
  if (&other == this) return *this;
  // Attach drops the old node's reference itself, so only a null source needs a separate Detach.
  if (other.node_ != nullptr) {
    const Status st = Attach(other.node_);
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  } else {
    const Status st = Detach();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
  return *this;
}

Status DLListCursor::Attach(DLListNode* node) {
  if (node == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The new reference first: the node held now may be the one given, and may be its last holder.
  node->AddRef();
  // Example: a cursor that is its node's only holder (count 1) attaches to that same node; AddRef
  // makes 2, Detach releases to 1, and the node survives.
  const Status st = Detach();
  if (st != STATUS_OK) {
    // The added reference is taken back directly, not through Release, so a failure here cannot
    // delete the node.
    --node->refCount_;
    return GLOG_TRACE(st);
  }
  node_ = node;
  return STATUS_OK;
}

Status DLListCursor::AttachTo(DLListCursor* cursor, DLListNode* node) {
  if (cursor == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = cursor->Attach(node);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status DLListCursor::Detach() {
  if (node_ == nullptr) return STATUS_OK;
  const Status st = node_->Release();
  // On failure node_ is kept, so the cursor still points at the node.
  if (st != STATUS_OK) return GLOG_TRACE(st);
  node_ = nullptr;
  return STATUS_OK;
}

Status DLListCursor::RemoveNode() {
  if (node_ == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  // Our own reference keeps the node alive through Remove.
  GLOG_CHECK(node_->Remove());
  // Detach drops the cursor's reference; if it was the last one, the node and its item are
  // destroyed here.
  GLOG_CHECK(Detach());
  return STATUS_OK;
}

Status DLListCursor::IsSet(bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = node_ != nullptr;
  return STATUS_OK;
}

Status DLListCursor::GetNextInto(bool* found, DLListCursor& other) const {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (node_ == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  // The neighbour is read into a local before other is attached, so other may be this same cursor,
  // as in middle.GetNextInto(&found, middle).
  DLListNode* next = nullptr;
  GLOG_CHECK(node_->GetNext(found, &next));
  // At the end of the chain other is left untouched.
  if (*found) GLOG_CHECK(other.Attach(next));
  return STATUS_OK;
}

Status DLListCursor::GetPrevInto(bool* found, DLListCursor& other) const {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (node_ == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  DLListNode* prev = nullptr;
  GLOG_CHECK(node_->GetPrev(found, &prev));
  if (*found) GLOG_CHECK(other.Attach(prev));
  return STATUS_OK;
}

Status DLListCursor::GetNodeItem(void** out) const {
  if (node_ == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  GLOG_CHECK(node_->GetItem(out));
  return STATUS_OK;
}

Status DLListCursor::ReplaceNodeItem(void* newItem) {
  if (node_ == nullptr) return GLOG_TRACE(STATUS_DLLIST_NOT_LINKED);
  if (node_->destroy_ != nullptr) {
    // The callback frees the item and nulls item_; on failure the method returns before newItem is
    // stored, leaving the old item in place.
    const Status st = node_->destroy_(&node_->item_);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  node_->item_ = newItem;
  return STATUS_OK;
}
