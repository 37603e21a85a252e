// Record-constraint trees: the evaluable form of a query.
//
// Leaves test one field of a record: a coded leaf accepts a set of items of the field's code list
// (bit i: item i), a numeric leaf a table of value bands. Inner nodes join two subtrees with AND
// or OR. Nodes are immutable once made; a binary node clones the operands it is given (the caller
// keeps its own), and Clone gives a deep copy that the caller owns. Deleting a root deletes its
// tree.
//
// A constructor cannot fail with a status: a node that could not be completed traces the failure
// and answers 5000 afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Log/status.h"
#include "band.h"
#include "bitvec.h"
#include "bndtbl.h"

using RecordConstraintKind = std::int32_t;
inline constexpr RecordConstraintKind RECNST_AND = 0;
inline constexpr RecordConstraintKind RECNST_OR = 1;
inline constexpr RecordConstraintKind RECNST_CODED = 3;
inline constexpr RecordConstraintKind RECNST_NUMERIC = 4;

inline constexpr Status STATUS_RECNST_BAD_KIND = 6840;

class GRecordConstraint {
 public:
  virtual ~GRecordConstraint() = default;
  GRecordConstraint(const GRecordConstraint&) = delete;
  GRecordConstraint& operator=(const GRecordConstraint&) = delete;

  // 5000 when the kind was never set.
  [[nodiscard]] Status GetKind(RecordConstraintKind* out) const;
  // A deep copy owned by the caller; *out must be null.
  [[nodiscard]] virtual Status Clone(GRecordConstraint** out) const = 0;

 protected:
  explicit GRecordConstraint(RecordConstraintKind kind) : kind_(kind) {}
  RecordConstraintKind kind_ = -1;
};

class GBinaryConstraint : public GRecordConstraint {
 public:
  // Clones both operands. A kind other than AND and OR traces 6840 and makes a node without
  // operands.
  GBinaryConstraint(RecordConstraintKind kind, const GRecordConstraint& left, const GRecordConstraint& right);
  // The operands, still owned by this node; 5000 without them.
  [[nodiscard]] Status GetLeft(const GRecordConstraint** out) const;
  [[nodiscard]] Status GetRight(const GRecordConstraint** out) const;
  [[nodiscard]] Status Clone(GRecordConstraint** out) const override;

 private:
  struct Operands {
    std::unique_ptr<GRecordConstraint> left, right;
  };
  std::unique_ptr<Operands> operands_;
};

class GAndConstraint : public GBinaryConstraint {
 public:
  GAndConstraint(const GRecordConstraint& left, const GRecordConstraint& right)
      : GBinaryConstraint(RECNST_AND, left, right) {}
};

class GOrConstraint : public GBinaryConstraint {
 public:
  GOrConstraint(const GRecordConstraint& left, const GRecordConstraint& right)
      : GBinaryConstraint(RECNST_OR, left, right) {}
};

class GFieldConstraint : public GRecordConstraint {
 public:
  // 5000 for a node whose name could not be made.
  [[nodiscard]] Status GetFieldName(std::string* out) const;

 protected:
  GFieldConstraint(RecordConstraintKind kind, std::string_view fieldName);
  std::unique_ptr<std::string> name_;
};

class GCodedFieldConstraint : public GFieldConstraint {
 public:
  explicit GCodedFieldConstraint(std::string_view fieldName);
  // Bit i set: item i accepted.
  BitVector& Bits() { return bits_; }
  const BitVector& Bits() const { return bits_; }
  // Holds when item, taken as unsigned, is below the bit count and its bit is set: item -1 (a code
  // outside the code list) never holds.
  [[nodiscard]] Status Holds(std::int32_t item, bool* out) const;
  [[nodiscard]] Status Clone(GRecordConstraint** out) const override;

 private:
  BitVector bits_;
};

class GNumericFieldConstraint : public GFieldConstraint {
 public:
  explicit GNumericFieldConstraint(std::string_view fieldName);
  BandTable<BandRangeDouble>& Bands() { return bands_; }
  const BandTable<BandRangeDouble>& Bands() const { return bands_; }
  // Holds when some band contains value; never for a table without bands or for the
  // missing-values band. Every band is tested: the bands of a query may overlap, where a halving
  // search could miss the one that holds the value.
  [[nodiscard]] Status Holds(double value, bool* out) const;
  [[nodiscard]] Status Clone(GRecordConstraint** out) const override;

 private:
  mutable BandTable<BandRangeDouble> bands_;  // mutable: the walk moves the table's own position
};
