/*
 * Holds the state of the extract-field dialog. Init reads every field from the source-field
 * cursor, orders the fields by the cursor's names when asked, and keeps each field's index and own
 * name side by side. Select replaces the row selection, SetChecked changes the check only while it
 * is enabled, and Accept turns the selected rows into field indexes in list order. Select and
 * Accept size their work by the rows Init built, so Init comes first.
 */
#include "Expfld/expfld.h"

#include <algorithm>
#include <numeric>

#include "Log/log.h"
#include "Srcfld/srcfld.h"

Status GExpfldChoice::Init(GSourceFieldList* fields, bool sort, bool checkEnabled) {
  if (fields == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  checkEnabled_ = checkEnabled;
  checked_ = checkEnabled;
  try {
    std::vector<std::int32_t> indexes;
    std::vector<std::string> keys;
    // Starts the cursor over so every field is read from the first.
    GLOG_CHECK(fields->Reset());
    for (;;) {
      bool more = false;
      std::int32_t index = 0;
      std::string name;
      GLOG_CHECK(fields->Next(&more, &index, &name));
      if (!more) break;
      indexes.push_back(index);
      keys.push_back(name);
    }
    std::vector<std::size_t> order(indexes.size());
    std::iota(order.begin(), order.end(), 0);
    if (sort) {
      // The sort uses the names the cursor gives, and stable_sort keeps equal names in cursor
      // order.
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    }
    indexes_.clear();
    names_.clear();
    for (std::size_t k : order) {
      std::string own;
      // The row shows the field's own name, which may differ from the name it was sorted by.
      GLOG_CHECK(fields->GetFieldOwnName(indexes[k], &own));
      indexes_.push_back(indexes[k]);
      names_.push_back(own);
    }
    selected_.assign(indexes_.size(), false);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GExpfldChoice::Select(const std::vector<int>& rows) {
  std::vector<bool> selected(indexes_.size(), false);
  for (int row : rows) {
    // One bad row rejects the whole call and keeps the previous selection.
    if (row < 0 || static_cast<std::size_t>(row) >= selected.size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
    selected[static_cast<std::size_t>(row)] = true;
  }
  selected_ = std::move(selected);
  return STATUS_OK;
}

void GExpfldChoice::SetChecked(bool checked) {
  if (checkEnabled_) checked_ = checked;
}

Status GExpfldChoice::Accept(std::vector<std::int32_t>* chosen, bool* check) const {
  if (chosen == nullptr || check == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::vector<std::int32_t> out;
    for (std::size_t row = 0; row < indexes_.size(); ++row) {
      if (selected_[row]) out.push_back(indexes_[row]);
    }
    *chosen = std::move(out);
  }
  GLOG_CATCH_ALL
  *check = checkEnabled_ && checked_;
  return STATUS_OK;
}
