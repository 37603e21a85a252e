// The table view's mouse rules without a window: where a dragged dimension may go, what a drop
// does, the XOR feedback's bookkeeping, the bounds of the three resizes and the arithmetic of
// item selection by dragging. GTableView (tvdrag.cpp, tvmouse.cpp) applies them to its geometry
// and view model; the tests drive them with plain numbers.
#pragma once

#include <cstdint>
#include <functional>

#include "Log/status.h"
#include "Tview/tgeom.h"

struct GItemDragSelect;

// Mouse modes of the table view (the view state's mode word).
inline constexpr std::int32_t GTV_MODE_NONE = 0;
inline constexpr std::int32_t GTV_MODE_ROW_HEADER = 1;
inline constexpr std::int32_t GTV_MODE_DIMENSION_DRAG = 2;
inline constexpr std::int32_t GTV_MODE_CELL_WIDTH = 6;
inline constexpr std::int32_t GTV_MODE_PAGE_BOX = 12;
inline constexpr std::int32_t GTV_MODE_ITEM_SELECT = 13;

inline constexpr int GTV_RESIZE_TOLERANCE = 5;
inline constexpr int GTV_MIN_CELL_WIDTH = 50;

// The dimensions on each axis (0 rows, 1 columns, 2 pages) and where the current one lies.
struct GPivotAxes {
  int rows = 0, columns = 0, pages = 0;
  int currentAxis = 0, currentPosition = 0;
  bool hasData = true;
  int Count(int axis) const { return axis == 0 ? rows : axis == 1 ? columns : axis == 2 ? pages : 0; }
  // The current dimension is the only one on its row or column axis of a table with data.
  bool CurrentAlone() const { return hasData && currentAxis != 2 && Count(currentAxis) == 1; }
};

struct GPivotAllowed {
  bool insert = false;
  bool swap = false;
};
// Whether the current dimension may be inserted at, or swapped with, position in area.
GPivotAllowed GTableView_CheckDimensionTarget(int area, int position, const GPivotAxes& axes);

// The drag code of a dimension dragged over (area, position, flags); allowed gives the rules.
int GTableView_DimensionDragAnswer(int area, int position, int flags, const GPivotAxes& axes, GPivotAllowed* allowed);

// What a drop of the current dimension at (area, position, flags) does.
struct GPivotDrop {
  enum Kind { kNothing, kRefused, kInPlace, kMove } kind = kNothing;
  int axis = 0;
  int position = 0;
  bool insert = false;
  bool eraseBackground = false;  // the target axis was empty
  bool clearSelection = false;   // dropped in the page line
};
// selectionInside: an item-selection drag ends inside its labels (nothing moves).
GPivotDrop GTableView_DecideDrop(int area, int position, int flags, const GPivotAxes& axes, bool selectionInside);

// The drop feedback a view has drawn (its members, by reference): a line or an inverted
// rectangle, both their own inverse, so drawing the recorded shape again removes it.
struct GDropFeedback {
  int& feedbackArea;
  int& feedbackPosition;
  int& feedbackFlags;  // bit 0: the shape is a line
  TableRect& feedbackRect;

  // Draws the shape for a target unless it is the one drawn (callers erase first) and records it;
  // a target that gets no shape is recorded as area 3 with an empty rectangle. draw(rect, line)
  // puts one shape in XOR.
  void Draw(int area, int position, int flags, const TableRect& rect, const GPivotAllowed& allowed,
            const std::function<void(const TableRect&, bool)>& draw);
  // Draws the recorded shape once more (removing it) and forgets it.
  void Erase(const std::function<void(const TableRect&, bool)>& draw);
  bool Differs(int area, int position, int flags) const {
    return area != feedbackArea || position != feedbackPosition || (flags & 1) != (feedbackFlags & 1);
  }
};

// What the view knows of a builder element dragged over it (the field and the table).
struct GFieldDropFacts {
  bool found = false;            // the definition names the element
  bool series = false;           // it is a series
  bool numeric = false;          // a numeric source field, or a numeric user field of a definition not of an extract
  bool seriesInUse = false;      // some dimension is fed by a series
  bool targetIsSeries = false;   // the dimension under the pointer is fed by a series
  bool hasData = false;          // the table holds data (not a table definition)
  int dimensions = 0;            // the table's dimensions
  int axisCount = 0;             // dimensions on the target axis
};
// The drag code of a builder element dropped at (area, position, flags): 5 nothing, 6 a new
// dimension, 7 in place of the dimension there, 19 summed in the data cells. *target: the position
// on the target axis the drop acts on.
int GTableView_FieldDropAnswer(int area, int position, int flags, const GFieldDropFacts& facts, int* target);

// Resizes: the new x of a tracked line kept within its bounds.
int GTableView_ClampResize(int x, int lower, int upper);
// The data columns: an x from the lower bound up to 32000 becomes min(x, client right - 10),
// anything else the lower bound.
int GTableView_ClampCellWidthX(int x, int lower, int clientRight);

// Item selection by dragging over a dimension's labels (the view's GItemDragSelect record).
// Starts at the grid line (absolute index) of the pressed item; step: the grid lines one item
// spans; visible: the dimension's visible items.
void GTableView_BeginItemDrag(GItemDragSelect* drag, int line, int step, int visible);
// Moves to a grid line, kept within the block; false when the ordinal did not change.
bool GTableView_MoveItemDrag(GItemDragSelect* drag, int line);

// The range to apply at the end: low and high visible positions. firstSelected is the first
// selected position of the dimension, -1 when it has none; shift extends from it.
void GTableView_SelectionRange(const GItemDragSelect& drag, int visible, bool shift, int firstSelected, int* anchor,
                               int* end);

// The grid line that makes a pressed item current while the inner dimensions keep theirs:
// f * ((pressed + first) div f) + (current mod f), f the grid lines one item spans.
int GTableView_ItemLine(int pressedLine, int firstShown, int currentLine, int span);
