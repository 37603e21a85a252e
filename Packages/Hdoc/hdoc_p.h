// What the element files share.
#pragma once

#include <new>

#include "Hdoc/hdoc.h"
#include "Log/log.h"

// The factory of every class: *out null, then a new element (5001 when none can be made).
template <class T>
Status GHdoc_CreateElement(T** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  T* element = new (std::nothrow) T;
  if (element == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  *out = element;
  return STATUS_OK;
}

// A row of the attribute tables.
constexpr HtmlAttrDesc HdocRow(std::int32_t kind, std::int32_t dialect, const char* name, std::int32_t required = 0,
                               const char* const* words = nullptr, std::int32_t wordCount = 0) {
  return HtmlAttrDesc{required, kind, dialect, 1, name, words, wordCount};
}
