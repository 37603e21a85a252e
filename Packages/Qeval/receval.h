// Testing raw data records against a definition's record constraint, record by record.
//
// GConstraintEvaluator answers whether the current record meets a record-constraint tree
// (Recnst/recnst.h). It asks its callback for a field's value at most once per record, and only
// when a test that needs it is reached; leaves on the same field (compared without regard to
// case) share one value slot. The tree is walked as it stands, AND and OR stopping at the first
// operand that decides them, which gives the answers of the tree's conjunctive normal form without
// building it: the normal form of a query of k groups has the product of the group sizes as its
// clause count (ten groups of five constraints: almost ten million clauses), where the tree has
// one leaf per constraint.
//
// GRecordEvaluator prepares the evaluator from a definition's query once and answers per record;
// GEvalCallback is the source of field values of one definition, GRawRecordCallback the one that
// reads them out of the current raw record. The builder's order: SetDefinition, Prepare, then per
// record SetRecord and Evaluate. Field names are resolved to source fields once, at their first
// use, and kept while the definition stays the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Log/status.h"

class GBuildDefinition;
class GEvalCallback;
class GRecordConstraint;
struct SourceFieldEntry;

inline constexpr Status STATUS_RECEVAL_WRONG_VALUE = 5740;   // a value of the other kind for a leaf
inline constexpr Status STATUS_RECEVAL_NO_RECORD = 6064;     // a value asked for before any record
inline constexpr Status STATUS_RECEVAL_NOT_NUMBER = 6060;    // a numeric field whose text is no number
inline constexpr Status STATUS_RECEVAL_BAD_LEAF = 6890;

inline constexpr std::int32_t RECEVAL_ITEM = 8;
inline constexpr std::int32_t RECEVAL_NUMBER = 4;

// The number a source gives for a missing value (a quiet NaN, which no number read from a field can
// be): it meets every numeric constraint.
inline constexpr double RECEVAL_MISSING_NUMBER = __builtin_nan("");

struct FieldValue {
  std::int32_t kind = 0;  // RECEVAL_ITEM or RECEVAL_NUMBER
  std::int32_t item = -1;
  double number = 0.0;
};

class GConstraintEvaluator {
 public:
  GConstraintEvaluator();
  ~GConstraintEvaluator();
  GConstraintEvaluator(const GConstraintEvaluator&) = delete;
  GConstraintEvaluator& operator=(const GConstraintEvaluator&) = delete;

  // Keeps the callback and a copy of the tree (5008 for either null); the next Evaluate prepares
  // the copy again.
  [[nodiscard]] Status SetConstraint(const GRecordConstraint* tree, GEvalCallback* callback);
  // Whether the current record meets the tree; 5007 before SetConstraint. A failure of the callback
  // ends the evaluation and is returned.
  [[nodiscard]] Status Evaluate(bool* selected);
  // The distinct field names of the tree, in order of first appearance (after a first Evaluate).
  const std::vector<std::string>& SlotNames() const;

 private:
  struct Body;
  std::unique_ptr<Body> body_;
};

class GEvalCallback {
 public:
  GEvalCallback();
  virtual ~GEvalCallback();
  GEvalCallback(const GEvalCallback&) = delete;
  GEvalCallback& operator=(const GEvalCallback&) = delete;

  // Forgets the names resolved for an earlier definition.
  [[nodiscard]] Status SetDefinition(GBuildDefinition* definition);
  // 5007 when none was set.
  [[nodiscard]] Status GetDefinition(GBuildDefinition** out) const;
  // 5007 without definition, 6064 before a record; the name must name a source field (6051). A
  // numeric field fills a number (kind 4), a coded one an item (kind 8).
  [[nodiscard]] Status GetFieldValue(const std::string& name, bool numeric, FieldValue* value);
  [[nodiscard]] virtual Status GetCodedValue(const SourceFieldEntry& entry, std::int32_t* item) = 0;
  [[nodiscard]] virtual Status GetNumericValue(const SourceFieldEntry& entry, double* value) = 0;

 protected:
  bool recordPresent_ = false;

 private:
  GBuildDefinition* definition_ = nullptr;
  std::unordered_map<std::string, const SourceFieldEntry*> resolved_;
};

class GRawRecordCallback : public GEvalCallback {
 public:
  GRawRecordCallback();
  ~GRawRecordCallback() override;

  // The record stays the caller's and must live until the next SetRecord.
  [[nodiscard]] Status SetRecord(std::string_view record);
  // The field's text looked up in its code list: the first item with that code, -1 when the code
  // is not there (which meets no coded constraint). A blank field (also one the record is too short
  // for) is the blank code " ", as the builder reads it. 5000 for a field without code table.
  [[nodiscard]] Status GetCodedValue(const SourceFieldEntry& entry, std::int32_t* item) override;
  // The field's text as a number; a blank field is 0; one of the field's missing-value texts is the
  // missing number (RECEVAL_MISSING_NUMBER); 6060 (pending, naming the record, the field and the
  // text) for any other text that is not entirely a number.
  [[nodiscard]] Status GetNumericValue(const SourceFieldEntry& entry, double* value) override;
  // The number of the current record, counted from 1, for the messages.
  void SetRecordNumber(std::uint64_t number) { recordNumber_ = number; }

 private:
  std::string FieldText(const SourceFieldEntry& entry) const;
  std::string_view record_;
  std::uint64_t recordNumber_ = 0;
  std::unordered_map<std::string, std::unordered_map<std::string, std::int32_t>> dictionaries_;
};

class GRecordEvaluator {
 public:
  GRecordEvaluator();
  ~GRecordEvaluator();
  GRecordEvaluator(const GRecordEvaluator&) = delete;
  GRecordEvaluator& operator=(const GRecordEvaluator&) = delete;

  // Builds the query's tree (7234 for a query without constraints) and gives it to the evaluator.
  // A definition without query selects every record.
  [[nodiscard]] Status Prepare(GEvalCallback* callback);
  // 5007 before a successful Prepare.
  [[nodiscard]] Status Evaluate(bool* selected);

 private:
  bool hasQuery_ = false;
  bool prepared_ = false;
  GConstraintEvaluator evaluator_;
};

// The table file that lists the field's codes: its work table, else its code file when that is a
// table file, else a temporary table made once from a CSV code file and kept as the work table.
// has is false when the field has no code list.
[[nodiscard]] Status GSourceFieldEntry_GetCodeTablePath(SourceFieldEntry* entry, std::string* path, bool* has);
