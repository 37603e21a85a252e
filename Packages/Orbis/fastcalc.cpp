// The builder's fast group calculation: preparation from a table's groups, and the two passes over
// a dense array of values (see Orbis/orbiscalc.h).
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbisgrp_p.h"
#include "Parse/parse.h"

struct FastCalcFormula {
  std::int32_t dimension = 0;
  std::int32_t item = 0;
  FormulaParser parser;
  FormulaTree tree;
  std::vector<std::int32_t> names;  // the item each slot of the formula reads

  FastCalcFormula() = default;
  FastCalcFormula(const FastCalcFormula&) = delete;
  FastCalcFormula& operator=(const FastCalcFormula&) = delete;
  ~FastCalcFormula() {
    (void)GParse_ReleaseTree(&tree);
    (void)GParse_FreeParser(&parser);
  }
};

namespace {

// A kept group keeps its cells, as in the full calculation: it is never prepared, whether its
// definition stores 9 (as this engine writes kind 7) or 7.
constexpr std::int16_t kStoredKept = 9;
constexpr std::int16_t kKept = 7;
constexpr std::int32_t kFormula = 2;

// Combines a present member value into a group cell by the method.
inline void Combine(std::int32_t method, double x, double* value, std::uint8_t* missing) {
  switch (method) {
    case ORBIS_FASTCALC_SUM:
      *value += x;
      *missing = 0;
      break;
    case ORBIS_FASTCALC_MIN:
      if (*missing != 0 || x < *value) *value = x;
      *missing = 0;
      break;
    case ORBIS_FASTCALC_MAX:
      if (*missing != 0 || x > *value) *value = x;
      *missing = 0;
      break;
    default:
      break;
  }
}

std::int64_t Rows(const FastCalcState& s) {
  std::int64_t rows = 1;
  for (std::int32_t d = 0; d + 1 < s.dimensionCount; ++d) rows *= s.extent[static_cast<std::size_t>(d)];
  return rows;
}

// Whether the row's item in some dimension but the last is a prepared group.
bool GOrbis_IsGroupRow(const FastCalcState& s, std::int64_t row) {
  for (std::int32_t d = 0; d + 1 < s.dimensionCount; ++d) {
    const auto k = static_cast<std::size_t>(d);
    if (s.groupsPerDimension[k] == 0) continue;
    const auto item = static_cast<std::size_t>((row & s.fieldMask[k]) >> s.lowShift[k]);
    if (s.isGroup[k][item] != 0) return true;
  }
  return false;
}

// Reads the number stored as the kind of a group definition.
Status StoredKind(const TableContext* ctx, std::int32_t d, std::int32_t component, std::int16_t* kind) {
  NodexComponent c;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ctx->DimensionSubfile(d), component, &c));
  if (c.elementSize != 1 || c.rank != 1 || c.dimension1 < 2) return GLOG_TRACE(STATUS_FAILURE);
  *kind = static_cast<std::int16_t>(OrbisGet16(c.elements));
  return STATUS_OK;
}

// Marks a prepared group's item and counts it.
void CountGroup(FastCalcState* s, std::int32_t d, std::int32_t item) {
  const auto k = static_cast<std::size_t>(d);
  s->groupItems.push_back(FastCalcGroupItem{d, item});
  s->isGroup[k][static_cast<std::size_t>(item)] = 1;
  ++s->groupsPerDimension[k];
  ++s->groupCount;
}

// Appends a group to its dimension's list and to the group items.
void GOrbis_AddFastCalcGroup(FastCalcState* s, std::int32_t d, std::int32_t item, const std::vector<std::int32_t>& members) {
  const auto k = static_cast<std::size_t>(d);
  std::vector<std::int32_t>& list = s->groupList[k];
  list.push_back(item);
  list.push_back(static_cast<std::int32_t>(members.size()));
  list.insert(list.end(), members.begin(), members.end());
  CountGroup(s, d, item);
}

// Places the groups of dimension d: highest level first, in item order within a level. Formula
// groups go to formulas in that order.
Status PlaceGroups(TableContext* ctx, std::int32_t d, FastCalcState* s,
                   std::vector<std::shared_ptr<const FastCalcFormula>>* formulas) {
  const auto k = static_cast<std::size_t>(d);
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_CountGroups(ctx, d, &count));
  if (count == 0) return STATUS_OK;
  std::vector<GroupOrderRecord> records;
  GLOG_CHECK(GOrbis_OrderGroups(ctx, d, &records, count));
  std::int32_t top = -1;
  for (const GroupOrderRecord& r : records) {
    if (r.level < 0) return GLOG_TRACE(STATUS_FAILURE);
    top = std::max(top, r.level);
  }
  std::stable_sort(records.begin(), records.end(), [](const GroupOrderRecord& a, const GroupOrderRecord& b) {
    return a.level != b.level ? a.level > b.level : a.item < b.item;
  });
  const std::int32_t extent = s->extent[k];
  s->isGroup[k].assign(static_cast<std::size_t>(extent), 0);
  s->isFormula[k].assign(static_cast<std::size_t>(extent), 0);
  for (const GroupOrderRecord& r : records) {
    std::int16_t kind = 0;
    GLOG_CHECK(StoredKind(ctx, d, r.component, &kind));
    if (kind == kStoredKept || kind == kKept) continue;
    if (r.item < 0 || r.item >= extent) return GLOG_TRACE(STATUS_FAILURE);
    if (r.type == kFormula) {
      auto formula = std::make_shared<FastCalcFormula>();
      formula->dimension = d;
      formula->item = r.item;
      GLOG_CHECK(GOrbis_ParseGroupFormula(ctx, d, r.item, &formula->parser, &formula->tree, &formula->names));
      for (std::int32_t m : formula->names) {
        if (m < 0 || m >= extent) return GLOG_TRACE(STATUS_FAILURE);
      }
      s->isFormula[k][static_cast<std::size_t>(r.item)] = 1;
      CountGroup(s, d, r.item);
      formulas->push_back(std::move(formula));
      continue;
    }
    std::vector<std::int32_t> members;
    std::int32_t memberCount = 0;
    GLOG_CHECK(GOrbis_GetGroupMembers(ctx->slot, d, r.item, &members, &memberCount));
    // As in the full calculation: a member that is no item in use marks a damaged definition.
    GLOG_CHECK(GOrbis_CheckGroupMembers(ctx, d, members));
    GOrbis_AddFastCalcGroup(s, d, r.item, members);
  }
  return STATUS_OK;
}

// Loads the table's cells into fresh arrays: a cell whose item in an unselected dimension is not 0
// has no place; every group cell starts missing.
Status Load(TableContext* ctx, FastCalcState* s) {
  if (ctx->cellCache.active) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  const std::int32_t n = s->dimensionCount;
  s->loadedValues.assign(static_cast<std::size_t>(s->cellCount), 0.0);
  s->loadedMissing.assign(static_cast<std::size_t>(s->cellCount), 0);
  s->values = s->loadedValues.data();
  s->missing = s->loadedMissing.data();
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> tableShift{};  // of the table's addresses
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> stateShift{};  // of the state's indexes
  std::int32_t total = 0;
  std::int32_t inState = 0;
  for (std::int32_t d = n - 1; d >= 0; --d) {
    const auto k = static_cast<std::size_t>(d);
    tableShift[k] = total;
    stateShift[k] = inState;
    total += ctx->dims[k].allocationShift;
    inState += s->shift[k];
  }
  const std::int64_t cells = std::int64_t{1} << total;
  const std::int64_t blocks = ((cells - 1) >> ORBIS_CELL_BLOCK_SHIFT) + 1;
  std::vector<std::uint8_t> flags(ORBIS_CELLS_PER_BLOCK);
  for (std::int64_t b = 0; b < blocks; ++b) {
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadCellBlock(ctx->file, ORBIS_SUBFILE_DATA, static_cast<std::int32_t>(b), ctx->missingSetting,
                                    &block, flags.data()));
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) {
      const std::int64_t address = (b << ORBIS_CELL_BLOCK_SHIFT) + i;
      if (address >= cells) break;
      std::int64_t index = 0;
      bool placed = true;
      bool group = false;
      for (std::int32_t d = 0; d < n && placed; ++d) {
        const auto k = static_cast<std::size_t>(d);
        const std::int64_t item = (address >> tableShift[k]) & ((std::int64_t{1} << ctx->dims[k].allocationShift) - 1);
        if (item >= s->extent[k]) {
          placed = false;
        } else {
          index |= item << stateShift[k];
          group = group || (!s->isGroup[k].empty() && s->isGroup[k][static_cast<std::size_t>(item)] != 0);
        }
      }
      if (!placed) continue;
      const auto at = static_cast<std::size_t>(index);
      s->loadedValues[at] = group ? 0 : OrbisCellValue(block.elements, block.elementSize, i);
      s->loadedMissing[at] = group ? 1 : flags[static_cast<std::size_t>(i)];
    }
  }
  return STATUS_OK;
}

Status Prepare(TableContext* ctx, FastCalcState* s, std::uint32_t mask) {
  const std::int32_t n = ctx->dimensionCount;
  s->dimensionCount = n;
  s->cellCount = 1;
  s->missingAsZero = ctx->missingInCalculations != 0;
  std::array<std::vector<std::shared_ptr<const FastCalcFormula>>, ORBIS_MAX_DIMENSIONS> formulas;
  std::int32_t total = 0;  // S: the shifts of every dimension but the last
  for (std::int32_t d = 0; d < n; ++d) {
    const auto k = static_cast<std::size_t>(d);
    const OrbisDimensionState& dim = ctx->dims[k];
    const bool series = dim.type == ORBIS_DIM_TIME_SERIES;
    const bool selected = (mask & (1u << (n - 1 - d))) != 0;
    // A time series keeps its allocation whether selected or not, and takes its shift so that
    // the layout stays one of addresses wherever it lies.
    if (selected || series) {
      if (dim.allocationShift < 0 || dim.allocationShift > 31) return GLOG_TRACE(STATUS_FAILURE);
      s->shift[k] = dim.allocationShift;
      s->extent[k] = 1 << dim.allocationShift;
    } else {
      s->shift[k] = 0;
      s->extent[k] = 1;
    }
    s->cellCount *= s->extent[k];
    if (d + 1 < n) total += s->shift[k];
    if (selected && !series) GLOG_CHECK(PlaceGroups(ctx, d, s, &formulas[k]));
  }
  // Later dimensions' formulas first, as the full calculation orders them.
  for (std::int32_t d = n - 1; d >= 0; --d) {
    for (auto& f : formulas[static_cast<std::size_t>(d)]) s->formulas.push_back(std::move(f));
  }
  if (total + (n > 0 ? s->shift[static_cast<std::size_t>(n - 1)] : 0) > 31) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t low = 0;
  for (std::int32_t d = n - 2; d >= 0; --d) {
    const auto k = static_cast<std::size_t>(d);
    s->lowShift[k] = low;
    s->fieldMask[k] = (s->extent[k] - 1) << low;
    s->lowMask[k] = (1 << low) - 1;
    s->highMask[k] = static_cast<std::int32_t>(((std::int64_t{1} << (total - low - s->shift[k])) - 1) << low);
    low += s->shift[k];
  }
  if ((mask & ORBIS_FASTCALC_LOAD) != 0) GLOG_CHECK(Load(ctx, s));
  return STATUS_OK;
}

// Whether the cell in row `row` at last-dimension item j lies on a formula group of a dimension
// other than g: there a formula group has no value.
bool CrossesFormula(const FastCalcState& s, std::int64_t row, std::int64_t j, std::int32_t g) {
  const std::int32_t last = s.dimensionCount - 1;
  for (std::int32_t d = 0; d < last; ++d) {
    const auto k = static_cast<std::size_t>(d);
    if (d == g || s.isFormula[k].empty()) continue;
    if (s.isFormula[k][static_cast<std::size_t>((row & s.fieldMask[k]) >> s.lowShift[k])] != 0) return true;
  }
  const auto k = static_cast<std::size_t>(last);
  return g != last && !s.isFormula[k].empty() && s.isFormula[k][static_cast<std::size_t>(j)] != 0;
}

// Evaluates one formula at the cell `target`, its names at target + step * (name - group item).
Status EvaluateAt(const FastCalcState& s, const FastCalcFormula& f, std::int64_t target, std::int64_t step,
                  std::vector<FormulaValue>* slots) {
  for (std::size_t i = 0; i < f.names.size(); ++i) {
    const std::int64_t at = target + step * (std::int64_t{f.names[i]} - f.item);
    const bool missing = s.missing[at] != 0;
    FormulaValue& v = (*slots)[i];
    v = FormulaValue{};
    v.number = missing && s.missingAsZero ? 0 : s.values[at];
    v.missing = missing && !s.missingAsZero;
  }
  FormulaValue out;
  GLOG_CHECK(GParse_Evaluate(&f.tree, *slots, &out));
  // inf or NaN from an overflow is no value: the cell is missing (see the group calculation).
  const bool missing = out.missing || !std::isfinite(out.number);
  s.values[target] = missing ? 0 : out.number;
  s.missing[target] = missing ? 1 : 0;
  return STATUS_OK;
}

// The formula groups, after every sum: each cell of a group from the cells of the items its
// formula names at the same items of the other dimensions.
Status EvaluateFormulas(const FastCalcState& s) {
  const std::int32_t last = s.dimensionCount - 1;
  const std::int64_t length = s.extent[static_cast<std::size_t>(last)];
  const std::int64_t rows = Rows(s);
  std::vector<FormulaValue> slots;
  for (const auto& formula : s.formulas) {
    const FastCalcFormula& f = *formula;
    slots.assign(f.names.size(), FormulaValue{});
    const std::int32_t g = f.dimension;
    if (g == last) {
      for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t target = r * length + f.item;
        if (CrossesFormula(s, r, f.item, g)) {
          s.values[target] = 0;
          s.missing[target] = 1;
        } else {
          GLOG_CHECK(EvaluateAt(s, f, target, 1, &slots));
        }
      }
      continue;
    }
    const auto k = static_cast<std::size_t>(g);
    const std::int64_t combinations = rows / s.extent[k];
    const std::int64_t step = (std::int64_t{1} << s.lowShift[k]) * length;
    for (std::int64_t c = 0; c < combinations; ++c) {
      const std::int64_t base = (c & s.lowMask[k]) | ((c & s.highMask[k]) << s.shift[k]);
      const std::int64_t row = base | (std::int64_t{f.item} << s.lowShift[k]);
      for (std::int64_t j = 0; j < length; ++j) {
        const std::int64_t target = row * length + j;
        if (CrossesFormula(s, row, j, g)) {
          s.values[target] = 0;
          s.missing[target] = 1;
        } else {
          GLOG_CHECK(EvaluateAt(s, f, target, step, &slots));
        }
      }
    }
  }
  return STATUS_OK;
}

// The arrays the passes need: 5000 without them.
Status CheckArrays(const FastCalcState& s) {
  if (s.values == nullptr || s.missing == nullptr || s.dimensionCount <= 0) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

}  // namespace

Status GOrbis_PrepareFastCalc(TableHandle table, FastCalcState* state, std::uint32_t mask) {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GOrbis_FreeFastCalc(state);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  Status st = STATUS_OK;
  try {
    st = Prepare(ctx, state, mask);
  } catch (const std::bad_alloc&) {
    st = GLOG_TRACE(STATUS_NO_MEMORY);
  } catch (const std::length_error&) {
    st = GLOG_TRACE(STATUS_NO_MEMORY);
  }
  if (st != STATUS_OK) {
    GOrbis_FreeFastCalc(state);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_FastCalcLastDim(FastCalcState* state) {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  FastCalcState& s = *state;
  if (s.groupCount == 0) return STATUS_OK;
  GLOG_CHECK(CheckArrays(s));
  const std::int64_t rows = Rows(s);
  const std::int64_t length = s.extent[static_cast<std::size_t>(s.dimensionCount - 1)];
  const std::vector<std::int32_t>& list = s.groupList[static_cast<std::size_t>(s.dimensionCount - 1)];
  for (std::int64_t r = 0; r < rows; ++r) {
    double* values = s.values + r * length;
    std::uint8_t* missing = s.missing + r * length;
    if (GOrbis_IsGroupRow(s, r)) {
      std::fill(values, values + length, 0.0);
      std::fill(missing, missing + length, std::uint8_t{1});
      continue;
    }
    for (std::size_t at = 0; at < list.size();) {
      const std::int32_t group = list[at];
      const auto count = static_cast<std::size_t>(list[at + 1]);
      values[group] = 0;
      for (std::size_t m = 0; m < count; ++m) {
        const std::int32_t member = list[at + 2 + m];
        if (missing[member] == 0) Combine(s.method, values[member], &values[group], &missing[group]);
      }
      at += 2 + count;
    }
  }
  return STATUS_OK;
}

Status GOrbis_FastCalcOtherDims(FastCalcState* state) {
  if (state == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  FastCalcState& s = *state;
  if (s.groupCount == 0) return STATUS_OK;
  GLOG_CHECK(CheckArrays(s));
  const std::int64_t length = s.extent[static_cast<std::size_t>(s.dimensionCount - 1)];
  const std::int64_t rows = Rows(s);
  for (std::int32_t d = s.dimensionCount - 2; d >= 0; --d) {
    const auto k = static_cast<std::size_t>(d);
    if (s.groupsPerDimension[k] == 0) continue;
    const std::int64_t combinations = rows / s.extent[k];
    const std::vector<std::int32_t>& list = s.groupList[k];
    for (std::size_t at = 0; at < list.size();) {
      const std::int64_t group = list[at];
      const auto count = static_cast<std::size_t>(list[at + 1]);
      for (std::int64_t c = 0; c < combinations; ++c) {
        const std::int64_t base = (c & s.lowMask[k]) | ((c & s.highMask[k]) << s.shift[k]);
        const std::int64_t target = (base | (group << s.lowShift[k])) * length;
        double* values = s.values + target;
        std::uint8_t* missing = s.missing + target;
        for (std::size_t m = 0; m < count; ++m) {
          const std::int64_t from = (base | (std::int64_t{list[at + 2 + m]} << s.lowShift[k])) * length;
          const double* memberValues = s.values + from;
          const std::uint8_t* memberMissing = s.missing + from;
          for (std::int64_t j = 0; j < length; ++j) {
            if (memberMissing[j] == 0) Combine(s.method, memberValues[j], &values[j], &missing[j]);
          }
        }
      }
      at += 2 + count;
    }
  }
  GLOG_CHECK(EvaluateFormulas(s));
  return STATUS_OK;
}

void GOrbis_FreeFastCalc(FastCalcState* state) {
  if (state != nullptr) *state = FastCalcState{};
}
