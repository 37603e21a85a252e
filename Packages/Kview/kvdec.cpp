// Decimals in the view: the default decimals and the per-item decimals of one dimension.
#include <algorithm>

#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "memarr.h"

namespace {

// Callback for ForEachSelectedItem in SetDecimals. The context must be the pair built there: the
// vector to write and the decimals value. The item number is used directly as the vector index. An
// item that is negative or past the vector's end returns STATUS_INDEX_RANGE and writes nothing.
// The stop flag is never set.
Status SetEntry(std::int32_t item, void* context, bool* stop) {
  (void)stop;
  auto* target = static_cast<std::pair<std::vector<std::uint8_t>*, std::uint8_t>*>(context);
  if (item < 0 || KvAt(item) >= target->first->size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  (*target->first)[KvAt(item)] = target->second;
  return STATUS_OK;
}

}  // namespace

// Reloads the decimals state from the table. The default comes first. Then the per-item bytes are
// copied if the table has a decimals field, and that field's dimension becomes decimalsDimension.
Status GViewModelImpl::ReadDecimals() {
  GLOG_CHECK(GOrbis_GetDefaultDecimals(table, &defaultDecimals));
  bool found = false;
  std::int32_t d = -1;
  GLOG_CHECK(GOrbis_FindDecimalsField(table, &found, &d));
  // Cleared before the search, so a table without a decimals field leaves no per-item decimals
  // from an earlier read.
  itemDecimals.clear();
  decimalsDimension = -1;
  if (!found) return STATUS_OK;
  MemArray<std::uint8_t> values;
  GLOG_CHECK(GOrbis_GetItemDecimals(table, d, &values));
  try {
    itemDecimals.assign(values.GetItems(), values.GetItems() + values.GetCount());
  }
  GLOG_CATCH_ALL
  decimalsDimension = d;
  return STATUS_OK;
}

// Seeds one byte per allocated item slot, not per visible item, so any item number can index the
// vector. Example: 5 allocated slots with fill 2 give [2,2,2,2,2].
Status GViewModelImpl::StartItemDecimals(std::int32_t d, std::uint8_t fill) {
  // A non-empty vector is kept as it is and decimalsDimension is not touched. SetDecimals and
  // ApplyDecimals drop another dimension's values before calling this.
  if (!itemDecimals.empty()) return STATUS_OK;
  std::int32_t allocated = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, d, &allocated));
  try {
    itemDecimals.assign(KvAt(allocated), fill);
  }
  GLOG_CATCH_ALL
  decimalsDimension = d;
  return STATUS_OK;
}

Status GViewModelImpl::DropItemDecimals(std::int32_t d) {
  // Only the dimension that currently holds per-item decimals can drop them. Afterwards the
  // default applies to every item.
  if (decimalsDimension < 0 || decimalsDimension != d) return GLOG_TRACE(STATUS_FAILURE);
  decimalsDimension = -1;
  itemDecimals.clear();
  return STATUS_OK;
}

// decimals must lie in 0..9. Without selectedItems the per-item values are dropped and the default
// changes. With selectedItems, dimension d gets per-item values seeded from the current default,
// and then each selected item's entry is overwritten. Example: default 2, value 4 set on selected
// items 1 and 3 of 4 slots gives [2,4,2,4].
Status GViewModelImpl::SetDecimals(std::int32_t d, std::int32_t decimals, bool selectedItems) {
  if (decimals < 0 || decimals > 9) return GLOG_TRACE(STATUS_FAILURE);
  if (!selectedItems) {
    if (decimalsDimension >= 0) GLOG_CHECK(DropItemDecimals(decimalsDimension));
    defaultDecimals = decimals;
    return STATUS_OK;
  }
  GLOG_CHECK(RequireState());
  GLOG_CHECK(CheckDimension(d));
  // Only one dimension holds per-item decimals at a time, so a different one is dropped first.
  if (decimalsDimension >= 0 && decimalsDimension != d) GLOG_CHECK(DropItemDecimals(decimalsDimension));
  GLOG_CHECK(StartItemDecimals(d, static_cast<std::uint8_t>(defaultDecimals)));
  std::pair<std::vector<std::uint8_t>*, std::uint8_t> target{&itemDecimals, static_cast<std::uint8_t>(decimals)};
  bool stop = false;
  GLOG_CHECK(ForEachSelectedItem(d, SetEntry, &target, &stop));
  return STATUS_OK;
}

// Runs after an item is added. It does nothing unless d holds the per-item decimals. The new item
// gets the default both in the table's decimals field (if one exists, it must be on d) and in the
// vector.
Status GViewModelImpl::SetNewItemDecimals(std::int32_t d, std::int32_t item) {
  if (d != decimalsDimension) return STATUS_OK;
  if (item < 0 || item > 64000) return GLOG_TRACE(STATUS_FAILURE);
  bool found = false;
  std::int32_t fieldDimension = -1;
  GLOG_CHECK(GOrbis_FindDecimalsField(table, &found, &fieldDimension));
  if (found) {
    if (fieldDimension != d) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GOrbis_SetItemDecimals(table, d, item, defaultDecimals));
  }
  std::int32_t allocated = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, d, &allocated));
  try {
    // Grows the vector and never shrinks it, because the new item's slot can lie past the old end.
    if (itemDecimals.size() < KvAt(allocated))
      itemDecimals.resize(KvAt(allocated), static_cast<std::uint8_t>(defaultDecimals));
    if (KvAt(item) < itemDecimals.size()) itemDecimals[KvAt(item)] = static_cast<std::uint8_t>(defaultDecimals);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GViewModelImpl::StoreItemDecimals(std::int32_t d) {
  std::int32_t access = 0;
  GLOG_CHECK(GOrbis_GetAccessMode(table, &access));
  // Only access mode 4 writes. Any other mode returns STATUS_OK without storing.
  if (access != 4) return STATUS_OK;
  MemArray<std::uint8_t> values;
  if (!itemDecimals.empty())
    GLOG_CHECK(values.AppendArray(static_cast<std::uint32_t>(itemDecimals.size()), itemDecimals.data()));
  GLOG_CHECK(GOrbis_SetDecimalsFromArray(table, d, &values));
  return STATUS_OK;
}

// Deletes the table's decimals field from dimension d. The chosen label and current fields are
// tracked by position in the listed fields. So their names are read first, the fields are
// reloaded, and both positions are found again by name. If either name is not found, this fails
// after the field is already gone.
Status GViewModelImpl::DeleteDecimalsField(std::int32_t d) {
  std::int32_t access = 0;
  GLOG_CHECK(GOrbis_GetAccessMode(table, &access));
  if (access != 4) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(GOrbis_HasDecimalsField(table, &has));
  if (!has) return STATUS_OK;
  const std::size_t i = KvAt(d);
  std::string labelName;
  std::string currentName;
  GLOG_CHECK(ChosenFieldNames(d, &labelName, &currentName));
  GLOG_CHECK(GOrbis_DeleteDecimalsField(table));
  GLOG_CHECK(LoadItemFields(d));
  std::int32_t position = 0;
  bool found = false;
  GLOG_CHECK(FindListedFieldByName(d, currentName, false, &position, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  currentFields[i] = position;
  GLOG_CHECK(FindListedFieldByName(d, labelName, false, &position, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  labelPositions[i] = position;
  return STATUS_OK;
}

// Writes the default, then removes a table decimals field that sits on a different dimension than
// the view's, then stores the per-item values. With decimalsDimension -1, an existing field is
// deleted and nothing is stored.
Status GViewModelImpl::SaveDecimals() {
  GLOG_CHECK(KvEngine_SetDefaultDecimals(table, defaultDecimals));
  bool found = false;
  std::int32_t d = -1;
  GLOG_CHECK(GOrbis_FindDecimalsField(table, &found, &d));
  if (found && d != decimalsDimension) GLOG_CHECK(DeleteDecimalsField(d));
  if (decimalsDimension >= 0) GLOG_CHECK(StoreItemDecimals(decimalsDimension));
  return STATUS_OK;
}

namespace {

// Context shared by CopyByCode and CopyByDate. It links a source item to the target item with the
// same code or date. byDate picks which of the two walks runs.
struct DecimalsCopy {
  const GViewModelImpl* source;
  GViewModelImpl* target;
  std::int32_t sourceDimension;
  std::int32_t targetDimension;
  bool byDate;
};

// Copies one source item's decimals to the target item with the same code. Source items without an
// entry and codes with no match in the target are skipped and return STATUS_OK. Unmatched target
// items keep their fill value.
Status CopyByCode(std::int32_t item, const std::string& code, void* user, bool* stop) {
  (void)stop;
  DecimalsCopy& c = *static_cast<DecimalsCopy*>(user);
  if (item < 0 || KvAt(item) >= c.source->itemDecimals.size()) return STATUS_OK;
  std::int32_t target = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_ScanItemByCode(c.target->table, c.targetDimension, code, &target, &found));
  if (found && KvAt(target) < c.target->itemDecimals.size())
    c.target->itemDecimals[KvAt(target)] = c.source->itemDecimals[KvAt(item)];
  return STATUS_OK;
}

Status CopyByDate(std::int32_t item, std::int32_t day, void* user, bool* stop) {
  (void)stop;
  DecimalsCopy& c = *static_cast<DecimalsCopy*>(user);
  // Same skipping rules as CopyByCode, but items are matched by the date value.
  if (item < 0 || KvAt(item) >= c.source->itemDecimals.size()) return STATUS_OK;
  std::int32_t target = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_FindItemByDate(c.target->table, c.targetDimension, day, &target, &found));
  if (found && KvAt(target) < c.target->itemDecimals.size())
    c.target->itemDecimals[KvAt(target)] = c.source->itemDecimals[KvAt(item)];
  return STATUS_OK;
}

}  // namespace

// Takes over another view's decimals. The default is copied. Per-item values are copied only if
// the source has them. Dimensions are matched by name in the source's current language. Target
// items are matched by date when the target dimension is a time series, and by code otherwise.
Status GViewModelImpl::ApplyDecimals(const GViewModelImpl& source) {
  defaultDecimals = source.defaultDecimals;
  if (decimalsDimension >= 0) GLOG_CHECK(DropItemDecimals(decimalsDimension));
  if (source.decimalsDimension < 0) return STATUS_OK;
  std::string name;
  GLOG_CHECK(GOrbis_GetDimensionName(source.table, source.decimalsDimension, source.currentLanguage, &name, 16));
  std::int32_t target = -1;
  // The loop condition stops at the first dimension whose name matches.
  for (std::int32_t d = 0; d < dimensionCount && target < 0; ++d) {
    std::string own;
    GLOG_CHECK(GOrbis_GetDimensionName(table, d, source.currentLanguage, &own, 16));
    if (own == name) target = d;
  }
  if (target < 0) return GLOG_TRACE(STATUS_FAILURE);
  // The drop above left the vector empty, so this fills it fresh with the copied default.
  GLOG_CHECK(StartItemDecimals(target, static_cast<std::uint8_t>(defaultDecimals)));
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, target, &type));
  DecimalsCopy copy{&source, this, source.decimalsDimension, target, type == ORBIS_DIM_TIME_SERIES};
  bool stop = false;
  if (copy.byDate) {
    GLOG_CHECK(GOrbis_ForEachItemDatePlain(source.table, source.decimalsDimension, 0, CopyByDate, &copy, &stop));
  } else {
    GLOG_CHECK(GOrbis_ForEachFieldValue(source.table, source.decimalsDimension, 0, CopyByCode, &copy, &stop));
  }
  return STATUS_OK;
}
