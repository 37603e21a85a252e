// The compound element: children in the order of writing, found by kind.
#include <new>

#include "Hdoc/hdoc.h"
#include "Log/log.h"

// Points children_ at the object's own list. Every method below returns STATUS_FAILURE while
// children_ is null.
GHtmlCompoundElement::GHtmlCompoundElement(HtmlElementKind kind, std::int32_t dialect) : GHtmlElement(kind, dialect) {
  children_ = &ownChildren_;
}

// The child is taken into a held pointer before it is pushed. A null child is refused. The same
// element appended twice is in the list twice.
Status GHtmlCompoundElement::AppendChild(GHtmlElement* child) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (child == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PtrHtmlElement held;
    Status st = held.Assign(child);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    children_->push_back(held);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Scans from the front and stops at the first child of the kind, skipping empty entries. When no
// child matches, *found is false and *index is left untouched.
Status GHtmlCompoundElement::FindChild(HtmlElementKind kind, std::uint32_t* index, bool* found) const {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (index == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  const ChildList& items = *children_;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const GHtmlElement* child = items[i].RawPointee();
    if (child != nullptr && child->GetKind() == kind) {
      *index = i;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// When no child of the kind exists, out is not assigned.
Status GHtmlCompoundElement::GetChildByKind(HtmlElementKind kind, PtrHtmlElement& out, bool* found) const {
  std::uint32_t index = 0;
  Status st = FindChild(kind, &index, found);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (!*found) return STATUS_OK;
  GLOG_CHECK(out.Assign((*children_)[index]));
  return STATUS_OK;
}

Status GHtmlCompoundElement::GetChildCount(std::uint32_t* out) const {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<std::uint32_t>(children_->size());
  return STATUS_OK;
}

// An index at or past the count gives STATUS_INDEX_RANGE, not STATUS_FAILURE.
Status GHtmlCompoundElement::GetChild(std::uint32_t index, PtrHtmlElement& out) const {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (index >= children_->size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  GLOG_CHECK(out.Assign((*children_)[index]));
  return STATUS_OK;
}

// Removes only the first child of each listed kind, and a kind listed twice removes two. Example:
// kinds {BODY, FRAMESET_N4} on children HEAD, BODY leaves HEAD.
Status GHtmlCompoundElement::RemoveKinds(const std::vector<HtmlElementKind>& kinds) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  for (const HtmlElementKind kind : kinds) {
    std::uint32_t index = 0;
    bool found = false;
    Status st = FindChild(kind, &index, &found);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    if (!found) continue;
    try {
      children_->erase(children_->begin() + index);
    }
    GLOG_CATCH_ALL
  }
  return STATUS_OK;
}

// Example with order {HEAD}: a HEAD gets j = 0 and goes to index 0, while a BODY gets j = 1, past
// the order, and goes last. With order {A, B, C}, inserting C when B sits at index 2 gives at = 3.
// If neither A nor B is present, C still goes last.
Status GHtmlCompoundElement::InsertInOrder(const std::vector<HtmlElementKind>& order, const PtrHtmlElement& child) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    const HtmlElementKind kind = child.PeekPointee()->GetKind();
    std::size_t j = 0;
    while (j < order.size() && order[j] != kind) ++j;
    // Last, unless the kind is in the order: first in it goes first, else after the nearest
    // kind before it that is present.
    std::size_t at = children_->size();
    if (j == 0 && !order.empty()) {
      at = 0;
    } else if (j < order.size()) {
      // Walks k from j-1 down to 0. The first kind found fixes the place, right after that child.
      for (std::size_t k = j; k-- > 0;) {
        std::uint32_t index = 0;
        bool found = false;
        GLOG_CHECK(FindChild(order[k], &index, &found));
        if (!found) continue;
        at = index + 1;
        break;
      }
    }
    children_->insert(children_->begin() + static_cast<std::ptrdiff_t>(at), child);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A child of the same kind is replaced in place, and then the remove list is not applied.
// Otherwise removal runs before insertion, so InsertInOrder finds its positions in the list as it
// will finally be.
Status GHtmlCompoundElement::SetUniqueChild(const std::vector<HtmlElementKind>& remove,
                                            const std::vector<HtmlElementKind>& order, GHtmlElement* child) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (child == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PtrHtmlElement held;
    Status st = held.Assign(child);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    std::uint32_t index = 0;
    bool found = false;
    st = FindChild(child->GetKind(), &index, &found);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    if (found) {
      (*children_)[index] = held;
      return STATUS_OK;
    }
    st = RemoveKinds(remove);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    st = InsertInOrder(order, held);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Copying from itself returns at once. Otherwise the whole list is replaced by the other's
// entries.
Status GHtmlCompoundElement::CopyChildren(const GHtmlCompoundElement& from) {
  if (!children_ || !from.children_) return GLOG_TRACE(STATUS_FAILURE);
  if (&from == this) return STATUS_OK;
  try {
    *children_ = *from.children_;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Children are written at depth + 1, in list order. An empty entry stops the writing with
// STATUS_NULL_POINTER, and so does the first child that fails.
Status GHtmlCompoundElement::WriteChildren(int depth, std::ostream& out, int* documentDialect, bool flat) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  // The count is read at each step: a child's Write never changes its parent's list.
  for (std::size_t i = 0; i < children_->size(); ++i) {
    GHtmlElement* child = (*children_)[i].RawPointee();
    if (child == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    const Status st = child->Write(depth + 1, out, documentDialect, flat);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}
