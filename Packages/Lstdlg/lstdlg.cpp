/*
 * GListChoice keeps a copy of the enumerator's items, a checked flag and a kept index. Fill must
 * run first; Select moves the kept index, Selection shows it only while checked, and Accept turns
 * that state into the dialog's answer.
 */
#include "Lstdlg/lstdlg.h"

#include "Log/log.h"

// All state is cleared before reading, so a failing enumerator leaves an empty, unchecked choice.
Status GListChoice::Fill(GListEnumerator* items, bool chosen, int id) {
  if (items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  items_.clear();
  checked_ = false;
  kept_ = 0;
  GLOG_CHECK(items->Reset());
  for (;;) {
    Item item;
    bool more = false;
    GLOG_CHECK(items->Next(&item.id, &item.text, &more));
    if (!more) break;
    items_.push_back(std::move(item));
  }
  if (chosen) {
    std::size_t i = 0;
    while (i < items_.size() && items_[i].id != id) ++i;
    // The items stay filled but the box stays off when the id is missing.
    if (i == items_.size()) return GLOG_TRACE(STATUS_FAILURE);
    kept_ = static_cast<int>(i);
    checked_ = true;
  }
  return STATUS_OK;
}

void GListChoice::SetChecked(bool on) { checked_ = on; }

Status GListChoice::Select(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return GLOG_TRACE(STATUS_FAILURE);
  kept_ = index;
  return STATUS_OK;
}

int GListChoice::Selection() const {
  // kept_ survives unchecking, so checking again brings back the earlier pick. An empty list gives
  // -1 even with kept_ at 0.
  return checked_ && static_cast<std::size_t>(kept_) < items_.size() ? kept_ : -1;
}

Status GListChoice::Accept(bool* chosen, int* id) const {
  if (chosen == nullptr || id == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // When unchecked, *id is left as the caller passed it.
  if (checked_) {
    const int selected = Selection();
    if (selected < 0) return GLOG_TRACE(STATUS_FAILURE);
    *id = items_[static_cast<std::size_t>(selected)].id;
  }
  *chosen = checked_;
  return STATUS_OK;
}
