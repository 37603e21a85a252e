// The texts of the main frame's status panes for the active view (panes 1012, 1005, 1002, 1003,
// 1004 after the message pane), from the facts of its current dimension and item.
#pragma once

#include <array>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr std::array<int, 5> GMAINFRAME_PANES = {1012, 1005, 1002, 1003, 1004};

struct GPaneFacts {
  int dimensionCount = 0;
  bool hasCurrentDimension = false;
  long selected = 0, visible = 0, total = 0;
  bool hasCurrentItem = false;
  std::string currentLabel;
  bool currentIsGroup = false;
  int groupState = 0;
  bool groupFlag = false;
  LanguageNumber language = 0;   // the view's table language, 0 for none
};

// The text of pane id (one of GMAINFRAME_PANES).
std::string GMarvix_PaneText(int paneId, const GPaneFacts& facts);

class GViewModel;
// The facts of the view model's current dimension and item (counts, label, group state).
[[nodiscard]] Status GMarvix_CollectPaneFacts(const GViewModel* model, GPaneFacts* facts);
