// The element pattern shared by every class of hdoc.h. Included at the end of hdoc.h only.
#pragma once

#include <new>
#include <type_traits>

#include "Log/log.h"

// Points store_ at the element's own store, which is sized and described by D's static table. The
// methods below fail with STATUS_FAILURE while store_ is null, so this assignment is what makes
// the element usable.
template <class D, class Base>
GHtmlElementOf<D, Base>::GHtmlElementOf() : Base(D::kKind, D::kDialect) {
  ownStore_.count = D::kAttrCount;
  ownStore_.table = D::kAttrs;
  store_ = &ownStore_;
}

// A row must be below the table's count; for GHtmlBr only row 0 passes. The value comes from the
// store's MakeValue, and a failing status from it goes through GLOG_CHECK.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::ValueAt(std::uint32_t row, HtmlAttrValue** out) {
  if (store_ == nullptr || row >= store_->count) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(store_->MakeValue(row, out));
  return STATUS_OK;
}

// Does the same lookup as ValueAt but turns any failure into nullptr. SetBgColor and SetWidth turn
// that nullptr back into STATUS_FAILURE.
template <class D, class Base>
HtmlAttrValue* GHtmlElementOf<D, Base>::Value(std::uint32_t row) {
  HtmlAttrValue* value = nullptr;
  if (ValueAt(row, &value) != STATUS_OK) return nullptr;
  return value;
}

// Calls MakeCopy through D, so a MakeCopy declared by D itself (as GHtmlHtml declares one) is the
// one used. *out stays null on any failure.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::Clone(GHtmlElement** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  D* copy = nullptr;
  const Status st = static_cast<D*>(this)->MakeCopy(&copy);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *out = copy;
  return STATUS_OK;
}

// Builds the text from D's tag record; for BODY, "/BODY" becomes "</BODY>". When hasEndTag is 0
// (BR, HR, BASE, META), only *has is written and *text is left as it was. An exception while
// building the string is handled by GLOG_CATCH_ALL.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::GetEndTag(bool* has, std::string* text) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    *has = D::kTag.hasEndTag != 0;
    if (*has) *text = std::string("<") + D::kTag.endText + ">";
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Builds the bare tag, for example "<BR>", with no attributes in it.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::GetStartTag(bool* has, std::string* text) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    *has = D::kTag.hasStartTag != 0;
    if (*has) *text = std::string("<") + D::kTag.startName + ">";
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The base is chosen at compile time: only a compound element passes itself as the child list, and
// a leaf passes null. documentDialect is one value shared by every Write in the tree.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::Write(int depth, std::ostream& out, int* documentDialect, bool flat) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  GHtmlCompoundElement* children = nullptr;
  if constexpr (std::is_base_of_v<GHtmlCompoundElement, Base>) children = this;
  const Status st = WriteHtmlElement(D::kKind, D::kDialect, D::kName, D::kTag, depth, *store_, children, out,
                                     documentDialect, flat);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

// Both stores must exist. Attribute values are copied first; for a compound element the child list
// then replaces the copy's own list, entry by entry.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::CopyInto(D& copy) {
  if (!store_ || !copy.store_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(copy.store_->CopyFrom(*store_));
  if constexpr (std::is_base_of_v<GHtmlCompoundElement, Base>) {
    const Status st = copy.CopyChildren(*this);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// The new D starts from its constructor, so its store already points at D's table. If CopyInto
// fails, the half-filled copy is deleted, so *out is either null or a complete copy.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::MakeCopy(D** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  D* copy = new (std::nothrow) D;
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  const Status st = CopyInto(*copy);
  if (st != STATUS_OK) {
    delete copy;
    return GLOG_TRACE(st);
  }
  *out = copy;
  return STATUS_OK;
}

// Appends at the end and checks neither kind nor order. The typed AddChild overloads of each class
// are what decide which kinds a parent accepts.
template <class D, class Base>
template <class C>
Status GHtmlElementOf<D, Base>::AddTypedChild(const Ptr<C>& child) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  try {
    C* pointee = child.Pointee();
    const Status st = this->AppendChild(pointee);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Also used for choice rows: SetClear and SetAlign store their code here as a number.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::SetNumberRow(std::uint32_t row, std::int32_t number) {
  HtmlAttrValue* value = nullptr;
  GLOG_CHECK(ValueAt(row, &value));
  return GHdoc_SetAttrNumber(number, value);
}

template <class D, class Base>
Status GHtmlElementOf<D, Base>::SetFlagRow(std::uint32_t row) {
  HtmlAttrValue* value = nullptr;
  GLOG_CHECK(ValueAt(row, &value));
  return GHdoc_SetAttrFlag(value);
}

// Uses Find rather than MakeValue, so clearing a row that was never set makes no value and
// succeeds. A row past the count still fails.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::ClearRow(std::uint32_t row) {
  if (store_ == nullptr || row >= store_->count) return GLOG_TRACE(STATUS_FAILURE);
  HtmlAttrValue* value = store_->Find(row);
  if (value == nullptr) return STATUS_OK;  // never set
  return GHdoc_ClearAttr(value);
}

// Empty text is rejected before ValueAt runs, so a failed call makes no value and leaves the row
// as it was.
template <class D, class Base>
Status GHtmlElementOf<D, Base>::SetTextRow(std::uint32_t row, const std::string& text) {
  if (text.empty()) return GLOG_TRACE(STATUS_HDOC_EMPTY_TEXT);
  HtmlAttrValue* value = nullptr;
  GLOG_CHECK(ValueAt(row, &value));
  const Status st = GHdoc_SetAttrNonEmptyText(text, value);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}
