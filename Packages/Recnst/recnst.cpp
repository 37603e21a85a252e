/*
 * Builds a tree of record constraints. AND and OR nodes own deep copies of two child constraints.
 * Leaf nodes name a field and test a value: coded items against a bit set, numbers against a set
 * of bands. Constructors cannot return a status, so a failed construction only logs and leaves
 * operands_ or name_ null, which getters and Clone then report as failure or no memory. Clone
 * requires *out to be null on entry and gives the caller a new object that the caller owns.
 */
#include "Recnst/recnst.h"

#include <new>

#include "Log/log.h"

Status GRecordConstraint::GetKind(RecordConstraintKind* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A negative kind_ is refused rather than handed out.
  if (kind_ < 0) return GLOG_TRACE(STATUS_FAILURE);
  *out = kind_;
  return STATUS_OK;
}

namespace {

// Clones node into a unique pointer; 5000 for a node whose Clone failed.
Status CloneInto(const GRecordConstraint& node, std::unique_ptr<GRecordConstraint>* out) {
  // Clone refuses a non-null target, so the raw pointer starts null. On success, ownership moves
  // into *out.
  GRecordConstraint* copy = nullptr;
  GLOG_CHECK(node.Clone(&copy));
  out->reset(copy);
  return STATUS_OK;
}

}  // namespace

// Operands are built in a local holder and moved into operands_ only after both clones succeed, so
// operands_ is either null or holds two children. A kind other than AND or OR also leaves it null.
GBinaryConstraint::GBinaryConstraint(RecordConstraintKind kind, const GRecordConstraint& left,
                                     const GRecordConstraint& right)
    : GRecordConstraint(kind) {
  if (kind != RECNST_AND && kind != RECNST_OR) {
    (void)GLOG_TRACE(STATUS_RECNST_BAD_KIND);
    return;
  }
  auto operands = std::unique_ptr<Operands>(new (std::nothrow) Operands);
  if (operands == nullptr) {
    (void)GLOG_TRACE(STATUS_NO_MEMORY);
    return;
  }
  if (CloneInto(left, &operands->left) != STATUS_OK || CloneInto(right, &operands->right) != STATUS_OK) {
    (void)GLOG_TRACE(STATUS_FAILURE);
    return;
  }
  operands_ = std::move(operands);
}

Status GBinaryConstraint::GetLeft(const GRecordConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (operands_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = operands_->left.get();
  return STATUS_OK;
}

Status GBinaryConstraint::GetRight(const GRecordConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (operands_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = operands_->right.get();
  return STATUS_OK;
}

Status GBinaryConstraint::Clone(GRecordConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (*out != nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (operands_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The copy goes through the constructor, which clones both children again, so the new tree has
  // its own copies of both children. A null operands_ on the copy is the only sign that its
  // constructor failed.
  auto copy = std::unique_ptr<GBinaryConstraint>(
      new (std::nothrow) GBinaryConstraint(kind_, *operands_->left, *operands_->right));
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  if (copy->operands_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = copy.release();
  return STATUS_OK;
}

GFieldConstraint::GFieldConstraint(RecordConstraintKind kind, std::string_view fieldName)
    : GRecordConstraint(kind) {
  // An allocation failure is logged and leaves name_ null, which GetFieldName and Clone then
  // report.
  try {
    name_ = std::make_unique<std::string>(fieldName);
  } catch (...) {
    (void)GLOG_TRACE(STATUS_NO_MEMORY);
  }
}

Status GFieldConstraint::GetFieldName(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (name_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The copy sits in a try block whose exceptions GLOG_CATCH_ALL turns into a status.
  try {
    *out = *name_;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

GCodedFieldConstraint::GCodedFieldConstraint(std::string_view fieldName)
    : GFieldConstraint(RECNST_CODED, fieldName) {}

// item is an index into the bit set. Any item at or past the bit count reads as not held without
// reading a bit, and a nonzero bit means held.
Status GCodedFieldConstraint::Holds(std::int32_t item, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t count = 0;
  GLOG_CHECK(bits_.GetCount(&count));
  *out = false;
  if (static_cast<std::uint32_t>(item) >= count) return STATUS_OK;
  std::uint8_t bit = 0;
  GLOG_CHECK(bits_.Get(static_cast<std::uint32_t>(item), &bit));
  *out = bit != 0;
  return STATUS_OK;
}

Status GCodedFieldConstraint::Clone(GRecordConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (*out != nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (name_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  auto copy = std::unique_ptr<GCodedFieldConstraint>(new (std::nothrow) GCodedFieldConstraint(*name_));
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  // A null name_ on the copy means its constructor could not allocate. The bits are copied only
  // after that check.
  if (copy->name_ == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  GLOG_CHECK(copy->bits_.Assign(bits_));
  *out = copy.release();
  return STATUS_OK;
}

GNumericFieldConstraint::GNumericFieldConstraint(std::string_view fieldName)
    : GFieldConstraint(RECNST_NUMERIC, fieldName) {}

// Bands are visited in order until one contains value. A band flagged missing never makes the
// value hold, so a value found only in missing bands gives false.
Status GNumericFieldConstraint::Holds(double value, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = false;
  BandRangeDouble band;
  std::uint32_t key = 0;
  bool found = false;
  GLOG_CHECK(bands_.GetFirstBand(&found, &band, &key));
  while (found) {
    bool holds = false;
    GLOG_CHECK(band.Contains(value, &holds));
    if (holds && !band.IsMissing()) {
      *out = true;
      return STATUS_OK;
    }
    GLOG_CHECK(bands_.GetNextBand(&found, &band, &key));
  }
  return STATUS_OK;
}

Status GNumericFieldConstraint::Clone(GRecordConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (*out != nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (name_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  auto copy = std::unique_ptr<GNumericFieldConstraint>(new (std::nothrow) GNumericFieldConstraint(*name_));
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  // As in the coded case, a null name_ on the copy is reported as no memory before the bands are
  // copied.
  if (copy->name_ == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  GLOG_CHECK(copy->bands_.CopyFrom(bands_));
  *out = copy.release();
  return STATUS_OK;
}
