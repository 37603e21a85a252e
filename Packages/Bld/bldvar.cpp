/*
 * Keeps the per-field variables of an extract build: a table of (key, method row) pairs, each with
 * one value and one missing flag per cell. GBld_AddFieldVariables registers the variables a field
 * needs, and GBld_AllocateVariableValues gives every variable its cell arrays.
 * GBld_AccumulateVariables then folds a cursor's records into each variable of one key. After
 * that, GBld_ComputeVariable derives Mean blockwise from the Sum and ValuedWeights variables
 * through GBld_ComputeMean, and GBld_CopyVariableValues reads cells out. The calls run in that
 * order, and GBld_FreeVariables drops everything; the decimals helpers size the printed results.
 */
#include "Bld/bldvar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "Bld/bld.h"
#include "Blddef/blddef.h"
#include "Env/env.h"
#include "Log/log.h"
#include "Orbis/orbisext.h"

namespace {

// Method codes as stored in user fields and in kMethods; a code's row is always found by searching
// the table, never by arithmetic on the code.
constexpr std::int32_t kSum = 1;
constexpr std::int32_t kMean = 2;
constexpr std::int32_t kMin = 3;
constexpr std::int32_t kMax = 4;
constexpr std::int32_t kRecords = 5;
constexpr std::int32_t kWeights = 6;
constexpr std::int32_t kValued = 7;
constexpr std::int32_t kValuedWeights = 8;
// Room for a routine's zero-terminated dependency list; GBld_ComputeMean writes its three entries
// only when given at least three.
constexpr std::int32_t kDependencyRoom = 4;

// One row per method, holding its code and, for a method derived from others after accumulation,
// its routine: mode 0 lists dependency codes, mode 1 computes a block. Only Mean has a routine,
// and variables store the row index, not the code.
constexpr ExtractMethod kMethods[GBLD_METHOD_COUNT] = {
    {kSum, nullptr},    {kMean, GBld_ComputeMean}, {kMin, nullptr},     {kMax, nullptr},
    {kRecords, nullptr}, {kWeights, nullptr},      {kValued, nullptr}, {kValuedWeights, nullptr},
};

// Cells start here before records are folded in. Min starts at the largest double so the first
// present value replaces it, Max at the most negative, and every summing or counting method at 0.
double StartValue(std::int32_t code) {
  if (code == kMin) return DBL_MAX;
  if (code == kMax) return -DBL_MAX;
  return 0.0;
}

Status RowOfCode(std::int32_t code, std::int32_t* row) { return GBld_FindMethodIndex(code, row); }

// The dependency codes of a routine, zero-terminated in at most kDependencyRoom entries.
Status Dependencies(ExtractRoutine routine, std::vector<std::int32_t>* codes) {
  // Zero-filled so a routine that writes fewer entries, or none, still leaves a terminator; a list
  // filling all four entries is read to its end.
  std::int32_t list[kDependencyRoom] = {};
  GLOG_CHECK(routine(0, kDependencyRoom, list));
  codes->clear();
  for (std::int32_t code : list) {
    if (code == 0) break;
    codes->push_back(code);
  }
  return STATUS_OK;
}

// A user field with method code 0 adds nothing, and so does one whose argument is not a source
// field. Otherwise its method is added on the argument's key together with each dependency method,
// so Mean over source field 5 adds Mean, Sum and ValuedWeights on key 5.
Status AddUserFieldVariables(GBuildDefinition* definition, std::int32_t index) {
  UserFieldEntry* field = nullptr;
  GLOG_CHECK(definition->GetUserField(index, &field));
  if (field->methodCode == 0) return STATUS_OK;
  std::int32_t argument = 0;
  EntryKind kind = 0;
  GLOG_CHECK(GBld_FindEntryKind(*definition, field->methodArgument, &argument, &kind));
  if (kind != GBLDDEF_SOURCE_FIELD) return STATUS_OK;
  std::int32_t row = 0;
  GLOG_CHECK(RowOfCode(field->methodCode, &row));
  ExtractVariableTable* table = &definition->GetWorkState().variables;
  GLOG_CHECK(GBld_AddVariable(table, argument, row));
  // Methods without a routine are accumulated directly from records and need no other variables.
  const ExtractRoutine routine = kMethods[row].routine;
  if (routine == nullptr) return STATUS_OK;
  std::vector<std::int32_t> codes;
  GLOG_CHECK(Dependencies(routine, &codes));
  for (std::int32_t code : codes) {
    std::int32_t dependency = 0;
    GLOG_CHECK(RowOfCode(code, &dependency));
    GLOG_CHECK(GBld_AddVariable(table, argument, dependency));
  }
  return STATUS_OK;
}

// How a block gives a record's value or weight: none (no value, weight 1), plain (every one
// present) or checked against the marker.
enum class Given { kNone, kPlain, kChecked };

// The records of a block in one loop for a method (what the cursor's Next gives, inline), made
// for whether there is a selection and how values and weights are given: apply says whether the
// record counts, which makes its cell present. The block's arrays are read through locals, so
// the stores into the variable do not make the loop read the cursor again.
template <bool Selected, Given Values, Given Weights, class Apply>
void EachRecordOf(const VariableRecordCursor& c, double* __restrict values, std::uint8_t* __restrict missing,
                  Apply apply) {
  const std::uint8_t* __restrict selection = c.selection;
  const std::int32_t* __restrict cells = c.cells;
  const double* __restrict xs = c.values;
  const double* __restrict ws = c.weights;
  const double valueMarker = c.valueMarker;
  const double weightMarker = c.weightMarker;
  const std::int32_t count = c.count;
#pragma GCC unroll 4
  // Starts at the cursor's position, so records already taken by Next are skipped; this loop does
  // not move the cursor, and the caller sets position to count afterwards.
  for (std::int32_t i = c.position; i < count; ++i) {
    if constexpr (Selected) {
      if (selection[i] == 0) continue;
    }
    // The cell index was checked against the dimensions' slots when it was made.
    const std::int32_t cell = cells[i];
    double x = 0;
    bool hasX = false;
    if constexpr (Values != Given::kNone) {
      x = xs[i];
      // A checked value equal to the marker is absent; written as a negated equality, so a NaN
      // value stays present, as in Next.
      hasX = Values == Given::kPlain || !(x == valueMarker);
    }
    double w = 1.0;
    bool hasW = true;
    if constexpr (Weights != Given::kNone) {
      w = ws[i];
      hasW = Weights == Given::kPlain || !(w == weightMarker);
    }
    // A cell becomes present only when apply counts a record for it; cells no counted record
    // reaches keep the flag they were allocated with.
    if (apply(values[cell], x, hasX, w, hasW)) missing[cell] = 0;
  }
}

// These three dispatch layers turn the cursor's run-time choices into template arguments:
// selection or not, values none, plain or checked, and weights likewise. Each of the 18 loop
// shapes is thus compiled without per-record tests.
template <bool Selected, Given Values, class Apply>
void EachRecordWeighted(const VariableRecordCursor& c, double* values, std::uint8_t* missing, Apply apply) {
  if (c.weights == nullptr) {
    EachRecordOf<Selected, Values, Given::kNone>(c, values, missing, apply);
  } else if (c.weightCheck) {
    EachRecordOf<Selected, Values, Given::kChecked>(c, values, missing, apply);
  } else {
    EachRecordOf<Selected, Values, Given::kPlain>(c, values, missing, apply);
  }
}

template <bool Selected, class Apply>
void EachRecordValued(const VariableRecordCursor& c, double* values, std::uint8_t* missing, Apply apply) {
  if (c.values == nullptr) {
    EachRecordWeighted<Selected, Given::kNone>(c, values, missing, apply);
  } else if (c.valueCheck) {
    EachRecordWeighted<Selected, Given::kChecked>(c, values, missing, apply);
  } else {
    EachRecordWeighted<Selected, Given::kPlain>(c, values, missing, apply);
  }
}

template <class Apply>
void EachRecord(const VariableRecordCursor& c, double* values, std::uint8_t* missing, Apply apply) {
  if (c.selection != nullptr) {
    EachRecordValued<true>(c, values, missing, apply);
  } else {
    EachRecordValued<false>(c, values, missing, apply);
  }
}

}  // namespace

// Clamps the row, so an out-of-range row gives the first or last method instead of reading past
// the table.
const ExtractMethod& GBld_GetMethod(std::int32_t row) { return kMethods[std::clamp(row, 0, GBLD_METHOD_COUNT - 1)]; }

// Applies the same per-record rules as EachRecordOf, one record per call. It skips unselected
// records, moves position past the record it gives and returns false at the end. Without a values
// array the value is 0 and absent; without a weights array the weight is 1 and present.
bool VariableRecordCursor::Next(std::int32_t* cell, double* value, bool* valuePresent, double* weight,
                                bool* weightPresent) {
  while (position < count && selection != nullptr && selection[position] == 0) ++position;
  if (position >= count) return false;
  const std::int32_t i = position++;
  *cell = cells[i];
  if (values == nullptr) {
    *value = 0;
    *valuePresent = false;
  } else {
    *value = values[i];
    *valuePresent = !(valueCheck && *value == valueMarker);
  }
  if (weights == nullptr) {
    *weight = 1.0;
    *weightPresent = true;
  } else {
    *weight = weights[i];
    *weightPresent = !(weightCheck && *weight == weightMarker);
  }
  return true;
}

// Searches the table linearly; an unknown code fails and leaves *row unchanged.
Status GBld_FindMethodIndex(std::int32_t code, std::int32_t* row) {
  if (row == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (std::int32_t r = 0; r < GBLD_METHOD_COUNT; ++r) {
    if (kMethods[r].code == code) {
      *row = r;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// Empties the table and reserves room for 8 keys and 8 variables; a failed reservation reports no
// memory.
Status GBld_InitVariables(ExtractVariableTable* table) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *table = {};
    table->keys.reserve(8);
    table->variables.reserve(8);
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

// method is a row of kMethods, not a code. Keys and (key, method) pairs stay unique, and adding a
// pair already present succeeds without change. A key first seen here is removed again if storing
// its variable fails.
Status GBld_AddVariable(ExtractVariableTable* table, std::int32_t key, std::int32_t method) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (method < 0 || method >= GBLD_METHOD_COUNT) return GLOG_TRACE(STATUS_FAILURE);
  try {
    const bool newKey = std::find(table->keys.begin(), table->keys.end(), key) == table->keys.end();
    if (newKey) table->keys.push_back(key);
    for (const ExtractVariable& v : table->variables) {
      if (v.key == key && v.method == method) return STATUS_OK;
    }
    ExtractVariable made;
    made.key = key;
    made.method = method;
    try {
      table->variables.push_back(std::move(made));
    } catch (...) {
      if (newKey) table->keys.pop_back();
      throw;
    }
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

// A source field gets a Sum variable keyed by its index, and a user field gets its method's
// variables. A series adds those of each member by recursing on the member's kind; other kinds add
// nothing. A member not found, or neither a source nor a user field, fails the call and keeps what
// earlier members added.
Status GBld_AddFieldVariables(GBuildDefinition* definition, std::int32_t index, std::int32_t kind) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ExtractVariableTable* table = &definition->GetWorkState().variables;
  if (kind == GBLDDEF_SOURCE_FIELD) {
    std::int32_t row = 0;
    GLOG_CHECK(RowOfCode(kSum, &row));
    GLOG_CHECK(GBld_AddVariable(table, index, row));
    return STATUS_OK;
  }
  if (kind == GBLDDEF_USER_FIELD) {
    GLOG_CHECK(AddUserFieldVariables(definition, index));
    return STATUS_OK;
  }
  if (kind != GBLDDEF_SERIES) return STATUS_OK;
  SeriesEntry* series = nullptr;
  GLOG_CHECK(definition->GetSeries(index, &series));
  for (const SeriesMember& member : series->members) {
    std::int32_t memberIndex = 0;
    EntryKind memberKind = 0;
    bool found = false;
    GLOG_CHECK(definition->FindField(member.fieldName, &memberIndex, &memberKind, &found));
    if (!found || (memberKind != GBLDDEF_SOURCE_FIELD && memberKind != GBLDDEF_USER_FIELD))
      return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GBld_AddFieldVariables(definition, memberIndex, memberKind));
  }
  return STATUS_OK;
}

// Gives every variable cells values set to its method's start value and cells flags set to flag.
// Before allocating anything it fails if cells lies outside 0..INT32_MAX, or if 9 bytes per cell
// per variable (a double and a flag) exceed usable memory. For example, 1,000,000 cells and 3
// variables need 27,000,000 bytes.
Status GBld_AllocateVariableValues(ExtractVariableTable* table, std::uint8_t flag, std::int64_t cells) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (cells < 0 || cells > INT32_MAX) return GLOG_TRACE(STATUS_NO_MEMORY);
  std::uint64_t usable = 0;
  GLOG_CHECK(GEnv_GetUsableMemory(&usable));
  // 64-bit arithmetic: cells and variables are each below 2^31, so the product of both and 9 fits.
  const auto needed = static_cast<std::uint64_t>(cells) * table->variables.size() * 9U;
  if (needed > usable) return GLOG_TRACE(STATUS_NO_MEMORY);
  for (ExtractVariable& v : table->variables) {
    try {
      v.values.assign(static_cast<std::size_t>(cells), StartValue(kMethods[v.method].code));
      v.missing.assign(static_cast<std::size_t>(cells), flag);
    } catch (...) {
      // Only the failing variable is emptied; variables before it keep their arrays and stay
      // allocated.
      v.values = {};
      v.missing = {};
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    v.length = static_cast<std::int32_t>(cells);
    v.allocated = true;
  }
  return STATUS_OK;
}

// For each variable of key, folds every record of the cursor into its cells, then leaves the
// cursor at its end. Mean is skipped here because GBld_ComputeVariable derives it later, and an
// unallocated variable of the key fails the call.
Status GBld_AccumulateVariables(ExtractVariableTable* table, std::int32_t key, VariableRecordCursor* cursor) {
  if (table == nullptr || cursor == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (ExtractVariable& v : table->variables) {
    if (v.key != key) continue;
    // Reset before each variable so every method of the key sees all the records.
    cursor->Reset();
    if (!v.allocated) return GLOG_TRACE(STATUS_FAILURE);
    const std::int32_t code = kMethods[v.method].code;
    if (code == kMean) continue;
    if (code < kSum || code > kValuedWeights) return GLOG_TRACE(STATUS_FAILURE);
    double* values = v.values.data();
    std::uint8_t* missing = v.missing.data();
    const auto each = [&](auto apply) { EachRecord(*cursor, values, missing, apply); };
    switch (code) {
      case kSum:
        // Sum adds value times weight only when both are present; value 3 with weight 2 adds 6.
        each([](double& value, double x, bool hasX, double w, bool hasW) {
          if (!hasX || !hasW) return false;
          value += x * w;
          return true;
        });
        break;
      case kMin:
        // Min and Max ignore weights and need only a present value.
        each([](double& value, double x, bool hasX, double, bool) {
          if (!hasX) return false;
          if (x < value) value = x;
          return true;
        });
        break;
      case kMax:
        each([](double& value, double x, bool hasX, double, bool) {
          if (!hasX) return false;
          if (x > value) value = x;
          return true;
        });
        break;
      case kRecords:
        // Records counts every record, present or not, so every cell a record reaches becomes
        // present.
        each([](double& value, double, bool, double, bool) {
          value += 1;
          return true;
        });
        break;
      case kWeights:
        // Weights adds the weights that are present, whatever the value.
        each([](double& value, double, bool, double w, bool hasW) {
          if (!hasW) return false;
          value += w;
          return true;
        });
        break;
      case kValued:
        each([](double& value, double, bool hasX, double, bool) {
          if (!hasX) return false;
          value += 1;
          return true;
        });
        break;
      default:  // kValuedWeights
        // ValuedWeights adds the weight only when both the value and the weight are present; this
        // is the divisor of Mean.
        each([](double& value, double, bool hasX, double w, bool hasW) {
          if (!hasX || !hasW) return false;
          value += w;
          return true;
        });
        break;
    }
    // Marks the cursor used up, as if Next had been called until it returned false.
    cursor->position = cursor->count;
  }
  return STATUS_OK;
}

// Copies at most *count cells from position and lowers *count to what is left, which is 0 at or
// past the end: length 10, position 8 and count 5 give 2. Missing cells are copied as 0 beside
// their flag.
Status GBld_CopyVariableValues(const ExtractVariable& variable, std::int64_t position, std::int32_t* count,
                               double* values, std::uint8_t* flags) {
  if (count == nullptr || values == nullptr || flags == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!variable.allocated) return GLOG_TRACE(STATUS_FAILURE);
  const std::int64_t left = std::max<std::int64_t>(0, variable.length - position);
  *count = static_cast<std::int32_t>(std::min<std::int64_t>(*count, left));
  for (std::int32_t k = 0; k < *count; ++k) {
    const auto at = static_cast<std::size_t>(position + k);
    flags[k] = variable.missing[at];
    values[k] = variable.missing[at] != 0 ? 0.0 : variable.values[at];
  }
  return STATUS_OK;
}

// Only Mean rows are computed here; every other method returns at once.
Status GBld_ComputeVariable(ExtractVariableTable* table, std::int32_t row) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (row < 0 || static_cast<std::size_t>(row) >= table->variables.size()) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t key = table->variables[static_cast<std::size_t>(row)].key;
  const ExtractMethod& method = kMethods[table->variables[static_cast<std::size_t>(row)].method];
  if (method.code != kMean) return STATUS_OK;
  std::vector<std::int32_t> codes;
  GLOG_CHECK(Dependencies(method.routine, &codes));
  // Only the first three dependency codes are used.
  if (codes.size() > 3) codes.resize(3);
  std::vector<const ExtractVariable*> dependencies;
  for (std::int32_t code : codes) {
    const ExtractVariable* found = nullptr;
    for (const ExtractVariable& v : table->variables) {
      // Takes the first variable with the wanted code on the same key or on key -1.
      if (kMethods[v.method].code == code && (v.key == key || v.key == -1)) {
        found = &v;
        break;
      }
    }
    if (found == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    dependencies.push_back(found);
  }
  if (dependencies.empty()) return GLOG_TRACE(STATUS_FAILURE);
  ExtractVariable& target = table->variables[static_cast<std::size_t>(row)];
  if (!target.allocated) return GLOG_TRACE(STATUS_FAILURE);
  std::vector<double> outValues;
  std::vector<std::uint8_t> outFlags;
  std::vector<std::vector<double>> depValues(dependencies.size());
  std::vector<std::vector<std::uint8_t>> depFlags(dependencies.size());
  try {
    outValues.resize(GBLD_COMPUTE_BLOCK);
    outFlags.resize(GBLD_COMPUTE_BLOCK);
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
      depValues[i].resize(GBLD_COMPUTE_BLOCK);
      depFlags[i].resize(GBLD_COMPUTE_BLOCK);
    }
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  // The first dependency's length sets the cell count, and each block's n is what it copied. With
  // a block of 1024, 2500 cells run as blocks of 1024, 1024 and 452.
  const std::int64_t length = dependencies[0]->length;
  for (std::int64_t p = 0; p < length; p += GBLD_COMPUTE_BLOCK) {
    std::int32_t n = GBLD_COMPUTE_BLOCK;
    ExtractRoutineBlock block;
    block.outValues = outValues.data();
    block.outFlags = outFlags.data();
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
      std::int32_t copied = n;
      GLOG_CHECK(GBld_CopyVariableValues(*dependencies[i], p, &copied, depValues[i].data(), depFlags[i].data()));
      if (i == 0) n = copied;
      block.values[i] = depValues[i].data();
      block.flags[i] = depFlags[i].data();
    }
    GLOG_CHECK(method.routine(1, n, &block));
    // Writes no more than the target holds when the target is shorter than the first dependency.
    const std::int64_t room = std::min<std::int64_t>(n, target.length - p);
    for (std::int64_t k = 0; k < room; ++k) {
      target.values[static_cast<std::size_t>(p + k)] = outValues[static_cast<std::size_t>(k)];
      target.missing[static_cast<std::size_t>(p + k)] = outFlags[static_cast<std::size_t>(k)];
    }
  }
  return STATUS_OK;
}

// Replaces the table with an empty one, dropping every variable and its arrays.
Status GBld_FreeVariables(ExtractVariableTable* table) {
  if (table == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *table = {};
  return STATUS_OK;
}

// Mode 0 writes the list Sum, ValuedWeights, 0 when count leaves room for three entries, and
// otherwise writes nothing. Mode 1 divides each sum by its valued weight, so sum 12 with weight 4
// gives 3. Any other mode returns 1.
Status GBld_ComputeMean(std::int32_t mode, std::int32_t count, void* argument) {
  if (mode == 0) {
    auto* list = static_cast<std::int32_t*>(argument);
    if (count >= 3) {
      list[0] = kSum;
      list[1] = kValuedWeights;
      list[2] = 0;
    }
    return STATUS_OK;
  }
  if (mode != 1) return 1;
  auto* block = static_cast<ExtractRoutineBlock*>(argument);
  const double* sums = block->values[0];
  const double* weights = block->values[1];
  const std::uint8_t* sumMissing = block->flags[0];
  for (std::int32_t k = 0; k < count; ++k) {
    // The weights' own flag is not read: a missing weight total was copied as 0, so it also gives
    // 0 flagged missing.
    if (weights[k] == 0 || sumMissing[k] != 0) {
      block->outValues[k] = 0;
      block->outFlags[k] = 1;
    } else {
      block->outValues[k] = sums[k] / weights[k];
      block->outFlags[k] = 0;
    }
  }
  return STATUS_OK;
}

// A scale strictly between 0 and 1 gives -log10(scale) rounded, so 0.01 gives 2; any other scale
// gives 0. Two more are added for a 32-bit field whose limits divided by the scale fit in an
// int32. Scale 0.01 with limits ±1,000,000 gives 1e8, within range, so the result is 4. It is kept
// within 0..9.
std::int32_t GBld_ExtractFieldDecimals(const ExtractInfo& info) {
  std::int32_t decimals = 0;
  const double scale = info.scale;
  if (scale > 0 && scale < 1 && std::isfinite(scale))
    decimals = static_cast<std::int32_t>(std::lround(std::max(0.0, -std::log10(scale))));
  // Doubles are stored only for values that are no whole number of the scale, or too large for the
  // 32-bit integers; within that range the values are fractions of the scale.
  const double unit = scale > 0 && std::isfinite(scale) ? scale : 1.0;
  const double most = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (info.numericWidth == 32 && std::fabs(info.lowLimit / unit) <= most && std::fabs(info.highLimit / unit) <= most)
    decimals += 2;
  return std::clamp(decimals, 0, 9);
}

// Sum takes field plus weight decimals (value times weight), Mean two more than the field, and Min
// and Max the field's. Weights and ValuedWeights take the weight's, while Records, Valued and
// unknown codes take 0. Clamped to 0..9, so field 5 and weight 6 give 9.
std::int32_t GBld_MethodDecimals(std::int32_t code, std::int32_t fieldDecimals, std::int32_t weightDecimals) {
  std::int32_t decimals = 0;
  switch (code) {
    case 1: decimals = fieldDecimals + weightDecimals; break;
    case 2: decimals = fieldDecimals + 2; break;
    case 3:
    case 4: decimals = fieldDecimals; break;
    case 6:
    case 8: decimals = weightDecimals; break;
    default: decimals = 0; break;
  }
  return std::clamp(decimals, 0, 9);
}
