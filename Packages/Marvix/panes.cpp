/*
 * Builds the status-pane texts of the main frame from a GPaneFacts snapshot.
 * GMarvix_CollectPaneFacts fills the snapshot from a view model, and GMarvix_PaneText turns one
 * pane id plus that snapshot into a string. The collector stops at the first missing piece,
 * leaving later facts at their defaults, which the text function treats as blank panes. It never
 * sets dimensionCount or language, which pane 1012 and pane 1004 read.
 */
#include "Marvix/panes.h"

#include <cstdio>

#include "Kview/kview.h"
#include "Log/log.h"

std::string GMarvix_PaneText(int paneId, const GPaneFacts& f) {
  char buf[64];
  switch (paneId) {
    case 1012:
      if (f.dimensionCount == 0 || !f.hasCurrentDimension) return "";
      if (f.selected != 0) {
        // For example selected 3, visible 10, total 25 gives "(3) 10/25"; with nothing selected
        // the same view gives "10/25".
        std::snprintf(buf, sizeof buf, "(%ld) %ld/%ld", f.selected, f.visible, f.total);
      } else {
        std::snprintf(buf, sizeof buf, "%ld/%ld", f.visible, f.total);
      }
      return buf;
    case 1005:
      return f.hasCurrentDimension && f.visible > 0 && f.hasCurrentItem ? f.currentLabel : "";
    case 1002:
      // Non-group items and unlisted states differ: a plain item gets a blank, while a group state
      // outside 0, 1, 2 and 7 shows "?".
      if (!f.currentIsGroup) return " ";
      switch (f.groupState) {
        case 0: return " ";
        case 1: return "T";
        case 2: return "C";
        case 7: return "P";
        default: return "?";
      }
    case 1003:
      return f.groupFlag ? "M" : " ";
    case 1004: {
      std::string code;
      if (f.language == 0 || GLang_GetCode(f.language, &code) != STATUS_OK) return " ";
      // Upper-cases ASCII letters only, so a code "de" is shown as "DE".
      for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return code;
    }
    default:
      return "";
  }
}

Status GMarvix_CollectPaneFacts(const GViewModel* vm, GPaneFacts* f) {
  std::int32_t d = -1;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&d, &has));
  f->hasCurrentDimension = has;
  // Without a current dimension all counts and item facts keep their earlier values.
  if (!has) return STATUS_OK;
  std::int32_t selected = 0, visible = 0, total = 0;
  GLOG_CHECK(vm->GetSelectionCount(d, &selected));
  GLOG_CHECK(vm->GetVisibleItemCount(d, &visible));
  GLOG_CHECK(vm->GetItemCount(d, &total));
  f->selected = selected;
  f->visible = visible;
  f->total = total;
  std::int32_t position = -1;
  GLOG_CHECK(vm->GetCurrentItem(d, &position, &f->hasCurrentItem));
  // A negative position is treated like no current item, so no label or group state is read.
  if (!f->hasCurrentItem || position < 0) return STATUS_OK;
  std::int32_t label = 0;
  GLOG_CHECK(vm->GetLabelFieldChecked(d, &label));
  GLOG_CHECK(vm->GetListedFieldText(d, label, position, &f->currentLabel));
  GLOG_CHECK(vm->IsGroupAt(d, position, &f->currentIsGroup));
  if (f->currentIsGroup) {
    std::int32_t type = 0;
    GLOG_CHECK(vm->GetGroupStateAt(d, position, &type));
    f->groupState = type;
    GLOG_CHECK(vm->GetGroupFlagAt(d, position, &f->groupFlag));
  }
  return STATUS_OK;
}
