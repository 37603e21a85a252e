#include "Marvix/panes.h"

#include <cstdio>

std::string GMarvix_PaneText(int paneId, const GPaneFacts& f) {
  char buf[64];
  switch (paneId) {
    case 1012:
      if (f.dimensionCount == 0 || !f.hasCurrentDimension) return "";
      if (f.selected != 0) {
        std::snprintf(buf, sizeof buf, "(%ld) %ld/%ld", f.selected, f.visible, f.total);
      } else {
        std::snprintf(buf, sizeof buf, "%ld/%ld", f.visible, f.total);
      }
      return buf;
    case 1005:
      return f.hasCurrentDimension && f.visible > 0 && f.hasCurrentItem ? f.currentLabel : "";
    case 1002:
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
      for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return code;
    }
    default:
      return "";
  }
}
