// The per-item decimals of a table: the "_Decimals" field, which at most one dimension holds.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"

namespace {

// The field is looked up by this exact name in each dimension. GOrbis_SetDecimalsFromArray creates
// it as ORBIS_FIELD_SHORT when no dimension has it.
constexpr char kDecimalsField[] = "_Decimals";

// The decimals field of the dimension; 5000 when the table's field lies elsewhere or nowhere.
Status DecimalsFieldOn(TableHandle handle, std::int32_t dimension, TableContext** ctx, std::int32_t* index) {
  // The dimension is checked first, then all dimensions are searched. The result is STATUS_FAILURE
  // both when no dimension has the field and when a different dimension holds it, so callers read
  // or write decimals only on the holding dimension.
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, ctx));
  bool found = false;
  std::int32_t holder = -1;
  GLOG_CHECK(GOrbis_FindDecimalsFieldCore(handle, &found, &holder, index, ctx));
  if (!found || holder != dimension) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// User data for TakeDecimals: the collection that receives one byte per item, at the item's
// position.
struct DecimalsFill {
  Collection<std::uint8_t>* target;
};

// Callback for GOrbis_UpdateIntegerFieldValues. It stores the low 8 bits of each item's value, so
// 258 becomes 2. It leaves *value as it is and never sets stop.
Status TakeDecimals(std::int32_t item, std::int32_t* value, void* user, bool* stop) {
  (void)stop;
  auto* fill = static_cast<DecimalsFill*>(user);
  const auto decimals = static_cast<std::uint8_t>(*value & 0xFF);
  GLOG_CHECK(fill->target->Set(static_cast<std::uint32_t>(item), &decimals));
  return STATUS_OK;
}

struct DecimalsSource {
  const Collection<std::uint8_t>* source;
};

// Callback that puts the collection's byte for the item into *value, so the field only receives
// values from 0 to 255. A failing Get ends the walk with that status.
Status GiveDecimals(std::int32_t item, std::int32_t* value, void* user, bool* stop) {
  (void)stop;
  const auto* give = static_cast<const DecimalsSource*>(user);
  std::uint8_t decimals = 0;
  GLOG_CHECK(give->source->Get(static_cast<std::uint32_t>(item), &decimals));
  *value = decimals;
  return STATUS_OK;
}

}  // namespace

// The outputs are reset first, then the dimensions are scanned from 0 upwards and the first one
// whose fields include "_Decimals" is returned. ctx is filled as soon as the context is found,
// even when no dimension holds the field.
Status GOrbis_FindDecimalsFieldCore(TableHandle handle, bool* found, std::int32_t* dimension, std::int32_t* index,
                                    TableContext** ctx) {
  if (found == nullptr || dimension == nullptr || index == nullptr || ctx == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  *dimension = -1;
  *index = -1;
  GLOG_CHECK(GOrbis_GetContext(handle, ctx));
  for (std::int32_t d = 0; d < (*ctx)->dimensionCount; ++d) {
    bool has = false;
    GLOG_CHECK(GOrbis_FindFieldIndex(*ctx, d, kDecimalsField, index, &has));
    if (has) {
      *found = true;
      *dimension = d;
      return STATUS_OK;
    }
  }
  *index = -1;
  return STATUS_OK;
}

Status GOrbis_HasDecimalsField(TableHandle handle, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t dimension = -1;
  GLOG_CHECK(GOrbis_FindDecimalsField(handle, has, &dimension));
  return STATUS_OK;
}

Status GOrbis_FindDecimalsField(TableHandle handle, bool* found, std::int32_t* dimension) {
  if (found == nullptr || dimension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_FindDecimalsFieldCore(handle, found, dimension, &index, &ctx));
  return STATUS_OK;
}

// Every item slot starts at the table default, and then the field's values overwrite it. For
// example, with defaultDecimals 2 and 3 slots the collection starts as 2, 2, 2 before each item's
// stored value replaces its entry.
Status GOrbis_GetItemDecimals(TableHandle handle, std::int32_t dimension, Collection<std::uint8_t>* decimals) {
  if (decimals == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(DecimalsFieldOn(handle, dimension, &ctx, &index));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  GLOG_CHECK(decimals->RemoveAll());
  // Only the low 8 bits of the default are used, so a default of 258 gives 2.
  const auto fallback = static_cast<std::uint8_t>(ctx->defaultDecimals & 0xFF);
  GLOG_CHECK(decimals->AppendCopies(static_cast<std::uint32_t>(dim.itemSlots), &fallback));
  // The walk reads the values without changing any: nothing is written.
  DecimalsFill fill{decimals};
  bool stop = false;
  GLOG_CHECK(GOrbis_UpdateIntegerFieldValues(ctx, dimension, index, TakeDecimals, &fill, &stop));
  return STATUS_OK;
}

Status GOrbis_SetItemDecimals(TableHandle handle, std::int32_t dimension, std::int32_t item, std::int32_t decimals) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  // On a read-only table the call returns success without writing. The item is still checked
  // first, so a bad item reports its error even then.
  if (ctx->readOnly) return STATUS_OK;
  std::int32_t index = -1;
  GLOG_CHECK(DecimalsFieldOn(handle, dimension, &ctx, &index));
  // The value is cut to its low 8 bits before it is stored, so -1 is stored as 255.
  GLOG_CHECK(GOrbis_SetItemFieldIntCore(ctx, dimension, index, item, decimals & 0xFF));
  return STATUS_OK;
}

Status GOrbis_SetDecimalsFromArray(TableHandle handle, std::int32_t dimension,
                                   const Collection<std::uint8_t>* decimals) {
  if (decimals == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  if (ctx->readOnly) return STATUS_OK;
  // The array must name every item in use before anything changes.
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // Only the slots past the array's end are checked, from the last one down. For example, with 10
  // slots and 8 values, slots 9 and 8 are looked at, and either one being in use gives
  // STATUS_INDEX_RANGE before the field is touched.
  for (std::size_t i = dim.itemFlags.size(); i > decimals->GetCount(); --i) {
    if ((dim.itemFlags[i - 1] & ORBIS_ITEM_IN_USE) != 0) return GLOG_TRACE(STATUS_INDEX_RANGE);
  }
  bool found = false;
  std::int32_t holder = -1;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_FindDecimalsFieldCore(handle, &found, &holder, &index, &ctx));
  // If another dimension holds the field, it is deleted there and recreated on this dimension, so
  // the field stays on at most one dimension.
  if (found && holder != dimension) {
    GLOG_CHECK(GOrbis_DeleteFieldCore(ctx, holder, index));
    found = false;
  }
  if (!found) GLOG_CHECK(GOrbis_AddFieldCore(ctx, dimension, kDecimalsField, ORBIS_FIELD_SHORT, 0, false, false, &index));
  DecimalsSource give{decimals};
  bool stop = false;
  GLOG_CHECK(GOrbis_UpdateIntegerFieldValues(ctx, dimension, index, GiveDecimals, &give, &stop));
  return STATUS_OK;
}

// A table without the field returns success without the writability check; the check runs only
// when there is something to delete.
Status GOrbis_DeleteDecimalsField(TableHandle handle) {
  TableContext* ctx = nullptr;
  bool found = false;
  std::int32_t dimension = -1;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_FindDecimalsFieldCore(handle, &found, &dimension, &index, &ctx));
  if (!found) return STATUS_OK;
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_DeleteFieldCore(ctx, dimension, index));
  return STATUS_OK;
}
