// The build variables of the extract path: per cell of the output table, the statistics its cells
// need (a count of records, a sum of weights, a sum, mean, minimum or maximum of a numeric field).
// A variable is a key (the source field whose values it reads, or -1: every value is 1) and a
// method (a row of the method table below); its values and missing flags are flat arrays indexed
// by the cell index of the extract path (Bld/bld.h).
//
// Method codes and what a cell holds over the records that reach it (x the record's value, w its
// weight, 1 without weights; a missing x or w leaves the record out where the rule reads it):
//   1 sum of x*w   2 mean (sum of x*w / sum of w, computed after the pass from 1 and 8)
//   3 minimum of x 4 maximum of x   5 records   6 sum of w   7 records with x   8 sum of w with x
// A cell that no record reaches stays missing.
#pragma once

#include <cstdint>

#include "Blddef/bldwork.h"
#include "Log/status.h"

class GBuildDefinition;

inline constexpr std::int32_t GBLD_METHOD_COUNT = 8;
// Cells of one block of the mean computation.
inline constexpr std::int32_t GBLD_COMPUTE_BLOCK = 8180;

// What a method's routine receives in mode 1: output values and flags of count cells, and the
// values and flags of up to four dependencies (in the order the routine named them in mode 0).
struct ExtractRoutineBlock {
  double* outValues = nullptr;
  std::uint8_t* outFlags = nullptr;
  std::int32_t unused = 0;
  const double* values[4] = {};
  const std::uint8_t* flags[4] = {};
};
// Mode 0: list (room for count codes) gets the dependency codes, zero-terminated; mode 1: block
// is an ExtractRoutineBlock of count cells. 0 in modes 0 and 1, 1 in any other.
using ExtractRoutine = Status (*)(std::int32_t mode, std::int32_t count, void* argument);

struct ExtractMethod {
  std::int32_t code;
  ExtractRoutine routine;
};
const ExtractMethod& GBld_GetMethod(std::int32_t row);

// A record of a block as the accumulation reads it.
struct VariableRecordCursor {
  std::int32_t position = 0;
  std::int32_t count = 0;
  const std::uint8_t* selection = nullptr;  // null: every record is selected
  const std::int32_t* cells = nullptr;
  const double* values = nullptr;           // null: every value is missing
  bool valueCheck = false;
  double valueMarker = 0;
  const double* weights = nullptr;          // null: every weight is 1
  bool weightCheck = false;
  double weightMarker = 0;

  void Reset() { position = 0; }
  // The next selected record; false after the last.
  bool Next(std::int32_t* cell, double* value, bool* valuePresent, double* weight, bool* weightPresent);
};

// 5000 for a code that is not in the table.
[[nodiscard]] Status GBld_FindMethodIndex(std::int32_t code, std::int32_t* row);
[[nodiscard]] Status GBld_InitVariables(ExtractVariableTable* table);
// Adds the key when new, then the variable when no variable has that key and method.
[[nodiscard]] Status GBld_AddVariable(ExtractVariableTable* table, std::int32_t key, std::int32_t method);
// The variables an entry of the definition needs, added to the definition's work state: a source
// field its sum; a method field its method on its argument (and what the method's routine depends
// on); a series the variables of its members (5000 for a member that is neither a source field nor
// a user field). 6017 for a method argument that names no entry.
[[nodiscard]] Status GBld_AddFieldVariables(GBuildDefinition* definition, std::int32_t index, std::int32_t kind);
// Gives every variable cells values at the method's start value and missing flags of flag. 5001
// when cells x variables x 9 bytes is above the usable memory (checked before anything is
// allocated, in 64 bits).
[[nodiscard]] Status GBld_AllocateVariableValues(ExtractVariableTable* table, std::uint8_t flag, std::int64_t cells);
// Applies the records of the cursor to every variable of the key.
[[nodiscard]] Status GBld_AccumulateVariables(ExtractVariableTable* table, std::int32_t key,
                                              VariableRecordCursor* cursor);
// Computes a variable of a method with a routine (the mean) from the variables it depends on;
// nothing for any other variable.
[[nodiscard]] Status GBld_ComputeVariable(ExtractVariableTable* table, std::int32_t row);
// Copies out at most *count cells from position: a missing cell as 0 with its flag set.
[[nodiscard]] Status GBld_CopyVariableValues(const ExtractVariable& variable, std::int64_t position,
                                             std::int32_t* count, double* values, std::uint8_t* flags);
[[nodiscard]] Status GBld_FreeVariables(ExtractVariableTable* table);
// The routine of the mean.
Status GBld_ComputeMean(std::int32_t mode, std::int32_t count, void* argument);

struct ExtractInfo;
// The decimals a numeric field data file's values carry: those of its scale (0.01 gives 2), two
// more when its values are fractions of the scale (stored as doubles within the 32-bit range);
// at most 9.
std::int32_t GBld_ExtractFieldDecimals(const ExtractInfo& info);
// The decimals a built statistic of method code shows, from the decimals of its field and of the
// weights it is weighted by (0 unweighted): a sum of x*w both added, a mean two more than the
// field's, a minimum or maximum the field's, a count none, a sum of weights the weights'; at most 9.
std::int32_t GBld_MethodDecimals(std::int32_t code, std::int32_t fieldDecimals, std::int32_t weightDecimals);
