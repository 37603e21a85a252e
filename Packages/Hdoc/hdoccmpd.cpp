// The compound element: children in the order of writing, found by kind.
#include <new>

#include "Hdoc/hdoc.h"
#include "Log/log.h"

GHtmlCompoundElement::GHtmlCompoundElement(HtmlElementKind kind, std::int32_t dialect) : GHtmlElement(kind, dialect) {
  children_ = &ownChildren_;
}

Status GHtmlCompoundElement::AppendChild(GHtmlElement* child) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (child == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    PtrHtmlElement held;
    Status st = held.Assign(child);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    st = children_->Append(&held);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlCompoundElement::AppendChildren(const std::vector<PtrHtmlElement>& children) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  for (const PtrHtmlElement& child : children)
    if (child.IsEmpty()) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (children.empty()) return STATUS_OK;
  GLOG_CHECK(children_->AppendArray(static_cast<std::uint32_t>(children.size()), children.data()));
  return STATUS_OK;
}

Status GHtmlCompoundElement::FindChild(HtmlElementKind kind, std::uint32_t* index, bool* found) const {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (index == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  const PtrHtmlElement* items = children_->GetItems();
  const std::uint32_t count = children_->GetCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const GHtmlElement* child = items[i].RawPointee();
    if (child != nullptr && child->GetKind() == kind) {
      *index = i;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status GHtmlCompoundElement::GetChildByKind(HtmlElementKind kind, PtrHtmlElement& out, bool* found) const {
  std::uint32_t index = 0;
  Status st = FindChild(kind, &index, found);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (!*found) return STATUS_OK;
  st = children_->Get(index, &out);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GHtmlCompoundElement::GetChildCount(std::uint32_t* out) const {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = children_->GetCount();
  return STATUS_OK;
}

Status GHtmlCompoundElement::GetChild(std::uint32_t index, PtrHtmlElement& out) const {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  const Status st = children_->Get(index, &out);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GHtmlCompoundElement::RemoveKinds(const std::vector<HtmlElementKind>& kinds) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  for (const HtmlElementKind kind : kinds) {
    std::uint32_t index = 0;
    bool found = false;
    Status st = FindChild(kind, &index, &found);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    if (!found) continue;
    st = children_->RemoveAt(index, 1);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GHtmlCompoundElement::InsertInOrder(const std::vector<HtmlElementKind>& order, const PtrHtmlElement& child) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    const HtmlElementKind kind = child.PeekPointee()->GetKind();
    std::size_t j = 0;
    while (j < order.size() && order[j] != kind) ++j;
    Status st = STATUS_OK;
    if (j == order.size()) {
      st = children_->Append(&child);
    } else if (j == 0) {
      st = children_->InsertAt(0, 1, &child);
    } else {
      bool placed = false;
      for (std::size_t k = j; k-- > 0 && !placed;) {
        std::uint32_t index = 0;
        bool found = false;
        st = FindChild(order[k], &index, &found);
        if (st != STATUS_OK) return GLOG_TRACE(st);
        if (!found) continue;
        st = children_->InsertAt(index + 1, 1, &child);
        placed = true;
      }
      if (!placed) st = children_->Append(&child);
    }
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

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
      st = children_->Set(index, &held);
      if (st != STATUS_OK) return GLOG_TRACE(st);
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

Status GHtmlCompoundElement::CopyChildren(const GHtmlCompoundElement& from) {
  if (!children_ || !from.children_) return GLOG_TRACE(STATUS_FAILURE);
  if (&from == this) return STATUS_OK;
  const Status st = children_->Assign(*from.children_);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GHtmlCompoundElement::WriteChildren(int depth, std::ostream& out, int* documentDialect, bool flat) {
  if (!children_) return GLOG_TRACE(STATUS_FAILURE);
  // The count is read at each step: a child's Write never changes its parent's list.
  for (std::uint32_t i = 0; i < children_->GetCount(); ++i) {
    GHtmlElement* child = children_->GetItems()[i].RawPointee();
    if (child == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    const Status st = child->Write(depth + 1, out, documentDialect, flat);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}
