// The right-button menus of the table and dimension windows: which entries a menu holds (a plain
// function of what the view shows), and the popup that offers those whose commands the program
// carries out. The chosen command goes to the main window, which routes it to the active view.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Log/status.h"

class wxWindow;

// One entry: a command and the text shown for it; command 0 is a separator.
struct GContextEntry {
  int command = 0;
  int text = 0;
  friend bool operator==(const GContextEntry&, const GContextEntry&) = default;
};

// The text of the copy entry offered when the dimension has no selected items. The command sent
// for a chosen entry carries the entry's text as its integer, so that the view copies what the
// words say (every visible item) rather than what Edit > Copy copies without a selection.
inline constexpr int GCTX_COPY_ALL_ITEMS = 258;

// What the table window's menu depends on, for the current dimension.
struct GTableContextFacts {
  bool selected = false;          // the dimension has selected items
  bool dimensionNotes = false;    // it has notes in the current language
  bool itemNotes = false;         // visible items, fewer than two selected, the current item has notes
  bool hiddenItems = false;       // its visible count differs from its item count
  bool noEmptyDimension = false;  // no dimension of the view is empty
};

// The entries of the table window's menu, in order.
std::vector<GContextEntry> GMarvix_TableContextEntries(const GTableContextFacts& facts);

// The entries whose commands are built, without separators at either end or next to each other.
std::vector<GContextEntry> GMarvix_OfferedContextEntries(const std::vector<GContextEntry>& entries,
                                                         const std::function<bool(int)>& built);

// Shows the offered entries (built, and not refused by the view: viewDisables) at the client point
// (x, y) of window and sends the chosen command to the main window; with nothing to offer, a beep. Under MARVIX_TEST=1 an answer set with
// GMarvix_SetContextMenuAnswer is taken instead of showing the menu (0 dismisses it).
[[nodiscard]] Status GMarvix_TrackContextMenu(wxWindow* window, const std::vector<GContextEntry>& entries, int x,
                                              int y, const std::function<bool(int)>& viewDisables = {});

// The test channel: the answer for the next menu (-1: show it), and the last menu offered
// ("command:text" per entry, "-" for a separator, joined by '|').
void GMarvix_SetContextMenuAnswer(int command);
std::string GMarvix_LastContextMenu();
