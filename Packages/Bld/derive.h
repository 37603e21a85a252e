// Derived fields: a new numeric field of an extract computed record by record from an expression
// over other fields of the same extract, then banded.
//
// Stage 1 evaluates the expression into an intermediate numeric field data file (a temporary
// dimension file) and gathers the statistics of the computed values. A record whose value cannot
// be computed (a missing input, a division by zero) gets a missing value there, never a stand-in
// number that sums and bands would count. Stage 2 bands the intermediate into the new field.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"
#include "Parse/parse.h"
#include "band.h"
#include "bndtbl.h"

// An expression binds at most this many field names (each occurrence counts); more are refused
// with the parser's "too complex" status.
inline constexpr std::int32_t GBLD_DERIVED_MAX_NAMES = 32;
inline constexpr TextId GBLD_TEXT_DERIVED_CODE{6024};  // the code %2 of field %1 cannot be looked up
inline constexpr TextId GBLD_TEXT_DERIVED_HEADING{786};
inline constexpr TextId GBLD_TEXT_DERIVED_NO_BANDS{9722};  // the values %2 to %3 of field %1 cannot be banded
inline constexpr TextId GBLD_TEXT_DERIVED_NO_FIELD{9723};  // the expression %s names no field

// The request of the derived-field dialog and command.
struct GUserFieldSpec {
  std::string name;
  std::string expression;
  std::int32_t errorStart = -1;  // after a syntax error: the token where parsing stopped
  std::int32_t errorEnd = -1;
};

// The fields an expression may use.
class GDerivedInputList {
 public:
  virtual ~GDerivedInputList() = default;
  [[nodiscard]] virtual Status Count(std::int32_t* n) = 0;
  [[nodiscard]] virtual Status GetField(std::int32_t index, std::string* name, std::string* path, bool* numeric) = 0;
};

// Makes the bands over the computed range; the provider keeps the table until ClearBands. The
// flags word has the non-integer flag in its low byte and the missing flag in its second byte.
class GBandProvider {
 public:
  virtual ~GBandProvider() = default;
  [[nodiscard]] virtual Status MakeBands(std::uint32_t flags, std::uint32_t count, double minimum, double maximum,
                                         BandTable<Band>** bands) = 0;
  [[nodiscard]] virtual Status ClearBands() = 0;
};

struct DerivedStatistics {
  bool nonInteger = false;
  bool missing = false;
  double largest = -std::numeric_limits<double>::infinity();
  double smallest = std::numeric_limits<double>::infinity();

  std::uint32_t Flags() const { return (nonInteger ? 1u : 0u) | (missing ? 0x100u : 0u); }
};

struct DerivedInput {
  std::string name;
  std::string path;
  TableHandle table = 32;
  std::int32_t kind = 1;  // 1 coded, 2 numeric
  bool opened = false;
  bool read = false;
  double value = 0.0;
  bool missing = false;
  std::int32_t code = 0;
};

// Stage 1: parses and binds the expression of the request over the inputs, creates the
// intermediate numeric extract at workPath (format flag of the create) and fills it. On a syntax
// error the request's error start and end mark the token. On failure no intermediate remains;
// on success *table is open and the caller closes or deletes it.
class GDerivedIntermediate {
 public:
  ~GDerivedIntermediate();
  // The request's expression read and its names bound over the inputs, as Make takes them, and
  // nothing written: the parser's status for a syntax error (the request's error start and end mark
  // the token), 6360 for a name that no input has (the name marked), 6367 for a text of 256
  // characters or more, 6354 for more than 32 names, the type errors of the binding, and 5000 with
  // text 9723 pending for an expression that names no field (it would have no records).
  [[nodiscard]] Status Check(GDerivedInputList* list, GUserFieldSpec* request);
  [[nodiscard]] Status Make(GDerivedInputList* list, GUserFieldSpec* request, std::int32_t formatFlag,
                            const std::string& workPath, TableHandle* table, std::int32_t* recordCount,
                            DerivedStatistics* statistics);

  // Name and code resolvers of the binding (public for the parser's callbacks).
  Status ResolveName(const std::string& name, std::int32_t* input, std::int32_t* kind);
  Status ResolveCode(const std::string& code, std::int32_t input, std::int32_t* item);

 private:
  Status Bind(GDerivedInputList* list, GUserFieldSpec* request);
  Status LoadInputs(GDerivedInputList* list);
  Status OpenInput(DerivedInput& input);
  Status CheckInputs(std::int32_t* recordCount);
  Status CreateIntermediate(const std::string& workPath, std::int32_t formatFlag, const std::string& fieldName,
                            TableHandle* table, std::int32_t* recordCount);
  Status Evaluate(TableHandle table, std::int32_t recordCount, DerivedStatistics* statistics);
  Status CloseInputs();

  std::vector<DerivedInput> inputs_;
  std::vector<std::int32_t> bound_;  // input index per bound name (slot)
  FormulaParser parser_;
  FormulaTree tree_;
  std::string refused_;  // the last name ResolveName did not know
};

// The check the derived-field dialog makes before it asks to make the field: the expression of
// the request over the fields of the list, read and bound as DeriveTable takes it, without
// reading a record or writing a file. 0 when it would be taken; else the parser's status, which
// GParse_GetErrorText explains, with the request's error start and end marking the token where
// reading stopped or the unknown name (both -1 when no place is known, as for a type error).
[[nodiscard]] Status GBld_CheckDerivedExpression(GDerivedInputList* list, GUserFieldSpec* request);

class GBuildDefinition;

// The source fields of a definition as the inputs of an expression: stored name, data file and
// whether the data type is numeric.
class DefinitionFieldSource : public GDerivedInputList {
 public:
  void SetDefinition(GBuildDefinition* definition) { definition_ = definition; }
  [[nodiscard]] Status Count(std::int32_t* n) override;
  [[nodiscard]] Status GetField(std::int32_t index, std::string* name, std::string* path, bool* numeric) override;

 private:
  GBuildDefinition* definition_ = nullptr;
};

// The derived command's bands: automatic bands over the computed range (fractional steps when some
// value is not whole).
class DerivedBandsProvider : public GBandProvider {
 public:
  ~DerivedBandsProvider() override;
  [[nodiscard]] Status MakeBands(std::uint32_t flags, std::uint32_t count, double minimum, double maximum,
                                 BandTable<Band>** bands) override;
  [[nodiscard]] Status ClearBands() override;

 private:
  BandTable<Band> table_;
};

class GJobStatusBase;
// The derived field request->name computed from request->expression over the inputs, banded with
// the provider's bands, written at outPath. mode 2 (the command's) keeps the computed values. 5000
// for an empty name or expression; the parser's statuses (the error token marked in the request);
// 6367 for an expression of 256 characters or more; 6354 for more than 32 names. A record whose
// value cannot be computed (a missing input, a division by zero, an overflow) is missing in the
// new field; when no record has a value, the field has its missing-values item alone. Values
// that the provider cannot band fail with 5000 and text 9722 pending. On failure neither the
// intermediate nor the new file remains.
[[nodiscard]] Status DeriveTable(GJobStatusBase* job, GDerivedInputList* list, GBandProvider* provider,
                                 const std::string& outPath, std::int32_t formatFlag, int mode,
                                 GUserFieldSpec* request, bool* truncated);
