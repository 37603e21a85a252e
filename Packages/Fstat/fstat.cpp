/*
 * Holds the facts of one directory entry in a heap block behind block_, so the header needs only a
 * forward declaration of Block. The block is allocated without throwing. When that fails, block_
 * stays null, and Clear and each getter and setter trace and return STATUS_FAILURE instead of
 * touching it. Getters copy out through a pointer and refuse a null one with STATUS_NULL_POINTER.
 * String copies sit in try blocks closed by GLOG_CATCH_ALL.
 */
#include "Fstat/fstat.h"

#include <new>

#include "Log/log.h"

struct GFileStatus::Block {
  std::string name;
  std::uint32_t size = 0;
  GDateTime modified;
};

// A failed allocation is only traced here; the object can still be destroyed, and each later call
// answers STATUS_FAILURE.
GFileStatus::GFileStatus() : block_(new (std::nothrow) Block) {
  if (block_ == nullptr) GLOG_TRACE(STATUS_NO_MEMORY);
}

GFileStatus::~GFileStatus() { delete block_; }

Status GFileStatus::Clear() {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  block_->name.clear();
  block_->size = 0;
  // Year 0 sorts before any real date, which the test checks with IsLaterThan.
  GLOG_CHECK(block_->modified.Set(0, 1, 1, 0, 0, 0, GDATETIME_LOCAL));
  return STATUS_OK;
}

Status GFileStatus::GetShortName(std::string* out) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = block_->name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFileStatus::GetSize(std::uint32_t* out) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = block_->size;
  return STATUS_OK;
}

Status GFileStatus::GetModifiedTime(GDateTime* out) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(out->Assign(block_->modified));
  return STATUS_OK;
}

Status GFileStatus::SetName(const std::string& name) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    block_->name = name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFileStatus::SetSize(std::uint32_t size) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  block_->size = size;
  return STATUS_OK;
}

Status GFileStatus::SetModifiedTime(const GDateTime& time) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(block_->modified.Assign(time));
  return STATUS_OK;
}
