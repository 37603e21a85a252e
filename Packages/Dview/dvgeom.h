// The geometry and the rules of the dimension view (the item list of one dimension), as plain
// functions: the margin, where a cell lies, which column border or line the pointer is on, the
// drop gap of an item move, how keys and scroll bars move the first line, the current item and the
// first field column, and the item move itself. The view (dview.h) reads its state, asks these and
// writes the answers back; tests drive them with tables of cases.
//
// Layout, in client pixels: a line-number margin of marginWidth on the left; a header band of
// lineHeight + 4 at the top; then one line per item with a pitch of lineHeight + 3. Columns are
// the listed fields from firstField on, each its width plus a one-pixel gap wide.
#pragma once

#include <cstdint>
#include <vector>

struct ViewState;

// 30 pixels, 40 above 999 items, 50 above 9,999.
int GDimview_MarginWidth(std::int32_t itemCount);

// Numbers line up at their right end, as in the table's cells, on screen and in print; every other
// field is left-aligned.
bool GDimview_IsRightAligned(std::uint32_t fieldType);

inline constexpr int GDIMVIEW_HEADER_HEIGHT = 19;
inline constexpr int GDIMVIEW_BORDER_SLACK = 5;   // a border is hit strictly within this distance
inline constexpr int GDIMVIEW_MIN_WIDTH = 10;     // the narrowest column

struct GDimRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const GDimRect&) const = default;
};

struct GDimLayout {
  int marginWidth = 30;
  int lineHeight = 16;
  std::int32_t firstField = 0;   // listed position of the leftmost column
  std::int32_t firstLine = 0;    // visible position on the first line
  std::vector<int> widths;       // of the listed fields, in listed order
  int pitch() const { return lineHeight + 3; }
  int headerBottom() const { return lineHeight + 4; }
};

// The rectangle of a cell; false when the field lies left of firstField or the position above the
// first line.
bool GDimview_CellRect(const GDimLayout& layout, std::int32_t field, std::int32_t position, GDimRect* out);

// The right edge of listed column `field` for the border hit tests (without the one-pixel gaps).
int GDimview_BorderX(const GDimLayout& layout, std::int32_t field);
// The column whose right border x lies on (strictly within 5 pixels), among the fullColumns shown
// columns; -1 when none.
std::int32_t GDimview_BorderAt(const GDimLayout& layout, std::int32_t fullColumns, int x);
// The listed column under x (counting the painter's gaps); -1 left of the list or past the last.
std::int32_t GDimview_ColumnAt(const GDimLayout& layout, int x);
// The line under y (0 = the first line); -1 in the header band.
std::int32_t GDimview_LineAt(const GDimLayout& layout, int y);
// The gap nearest to y for an item move: whole lines from the list top, halves rounded up.
std::int32_t GDimview_DropGap(const GDimLayout& layout, int y);
// The x a column border may be dragged to.
int GDimview_BoundResizeX(int x, int smallest, int clientRight);

// Lines that fit below the header, and whether a partial line follows.
int GDimview_LinesPerPage(int clientHeight, int lineHeight, bool* partial);
// The first field column that keeps current field cf whole in a client of width clientWidth.
std::int32_t GDimview_KeepFieldVisible(const GDimLayout& layout, std::int32_t cf, int clientWidth);

// The cursor state keys and scroll bars work on.
struct GDimCursor {
  std::int32_t current = -1;     // current visible position, -1 none
  std::int32_t top = 0;          // first visible line
  std::int32_t count = 0;        // lines (visible items)
  std::int32_t page = 0;         // lines per page
  std::int32_t field = 0;        // current field
  std::int32_t fieldCount = 0;   // listed fields
  std::int32_t firstField = 0;
  bool operator==(const GDimCursor&) const = default;
};

enum class GDimKey { Up, Down, Left, Right, Home, End, PageUp, PageDown };

// What a key did besides the cursor: whether the selection is cleared, whether the current item
// was set (the view then tells the view model and the other windows), and a page step to post
// (-1 up, +1 down, 0 none).
struct GDimKeyEffect {
  bool clearSelection = false;
  bool setCurrent = false;
  int pageStep = 0;
};
GDimKeyEffect GDimview_ApplyKey(GDimCursor* cursor, GDimKey key, bool ctrl, bool shift);
// The first line that shows the current position.
std::int32_t GDimview_MakeVisible(std::int32_t current, std::int32_t top, std::int32_t page);

enum class GDimScroll { LineUp, LineDown, PageUp, PageDown, Thumb };
// Moves the first line; a page step from the keyboard also moves the current item (true when it
// did). Thumb positions run from 0 to 10000.
bool GDimview_VScroll(GDimCursor* cursor, GDimScroll code, int pos, bool fromKeyboard);
// Moves the first field column by a scroll code (Thumb: pos is the field).
void GDimview_HScroll(GDimCursor* cursor, GDimScroll code, int pos, std::int32_t fullColumns);

// Moves the item shown at visible position `from` to the slot of the one drop gap `gap` names
// (a visible position; the gap below the item itself leaves the order as it is). The visible
// list is rebuilt and the moved item becomes current. False when nothing moved.
bool GDimview_MoveItem(ViewState& state, std::int32_t dimension, std::int32_t from, std::int32_t gap);
