/*
 * Computes the view geometry as stateless arithmetic over a GDimLayout and applies the cursor
 * rules as edits of a GDimCursor in place. Horizontal positions start at marginWidth and add
 * widths from firstField; vertical ones start at headerBottom and step by pitch. Keys and scroll
 * codes change only the cursor and return what the caller must do next; MoveItem alone changes a
 * ViewState, reordering one dimension's items and rebuilding its visible list.
 */
#include "Dview/dvgeom.h"

#include <algorithm>

#include "Kview/kview.h"
#include "Orbis/orbisfmt.h"

bool GDimview_IsRightAligned(std::uint32_t fieldType) {
  return fieldType == ORBIS_FIELD_SHORT || fieldType == ORBIS_FIELD_LONG || fieldType == ORBIS_FIELD_DOUBLE;
}

namespace {

// Fields outside the list count as width 0, so sums can run past the end without reading out of
// range.
int WidthAt(const GDimLayout& l, std::int32_t f) {
  return f >= 0 && static_cast<std::size_t>(f) < l.widths.size() ? l.widths[static_cast<std::size_t>(f)] : 0;
}

// Floor division for a possibly negative numerator.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Widens as item numbers gain digits: 999 items give 30, 1000 give 40, 10000 give 50.
int GDimview_MarginWidth(std::int32_t itemCount) {
  if (itemCount > 9999) return 50;
  if (itemCount > 999) return 40;
  return 30;
}

// Margin 30, lineHeight 16, widths {50, 60}, firstField 0, firstLine 0: field 1 has left 30 + 51 =
// 81, so the rect runs 83 to 141; position 2 has top 20 + 19 * 2 + 3 = 61 and bottom 77.
bool GDimview_CellRect(const GDimLayout& l, std::int32_t field, std::int32_t position, GDimRect* out) {
  if (field < l.firstField || position < l.firstLine) return false;
  int left = l.marginWidth;
  for (std::int32_t f = l.firstField; f < field; ++f) left += WidthAt(l, f) + 1;
  out->left = left + 2;
  out->right = left + WidthAt(l, field);
  out->top = l.headerBottom() + l.pitch() * (position - l.firstLine) + 3;
  out->bottom = out->top + l.lineHeight;
  return true;
}

int GDimview_BorderX(const GDimLayout& l, std::int32_t field) {
  int x = l.marginWidth;
  for (std::int32_t f = l.firstField; f <= field; ++f) x += WidthAt(l, f);
  return x;
}

std::int32_t GDimview_BorderAt(const GDimLayout& l, std::int32_t fullColumns, int x) {
  for (std::int32_t c = l.firstField; c < l.firstField + fullColumns; ++c) {
    const int edge = GDimview_BorderX(l, c);
    // Strict on both sides: with an edge at 140, x from 136 to 144 hits. The leftmost column wins
    // when borders lie closer than the slack.
    if (x > edge - GDIMVIEW_BORDER_SLACK && x < edge + GDIMVIEW_BORDER_SLACK) return c;
  }
  return -1;
}

// Each column spans its width plus the gap: margin 30 and widths {50, 60} give column 0 for x 30
// to 80, column 1 for 81 to 141, and -1 from 142.
std::int32_t GDimview_ColumnAt(const GDimLayout& l, int x) {
  int left = l.marginWidth;
  if (x < left) return -1;
  for (std::int32_t c = l.firstField; static_cast<std::size_t>(c) < l.widths.size(); ++c) {
    const int right = left + WidthAt(l, c) + 1;
    if (x < right) return c;
    left = right;
  }
  return -1;
}

std::int32_t GDimview_LineAt(const GDimLayout& l, int y) {
  const int top = l.headerBottom() + 1;
  if (y < top) return -1;
  return (y - top) / l.pitch();
}

// q counts half-pitches below the header, floored; halving it with positives rounded up and
// negatives rounded toward zero picks the nearer gap. With pitch 19 and header bottom 20: y 29
// gives q 0 and gap 0, y 30 gives q 1 and gap 1, y 10 gives q -2 and gap -1.
std::int32_t GDimview_DropGap(const GDimLayout& l, int y) {
  const int q = FloorDiv(2 * (y - l.headerBottom()), l.pitch());
  return q >= 0 ? (q + 1) / 2 : -FloorDiv(-q, 2);
}

int GDimview_BoundResizeX(int x, int smallest, int clientRight) {
  // Values below smallest or above 32000 snap to smallest; the cap after it wins: smallest 40 with
  // clientRight 45 yields 35.
  if (x < smallest || x > 32000) x = smallest;
  if (x > clientRight - GDIMVIEW_MIN_WIDTH) x = clientRight - GDIMVIEW_MIN_WIDTH;
  return x;
}

int GDimview_LinesPerPage(int clientHeight, int lineHeight, bool* partial) {
  // Subtracts the header band (lineHeight + 4) and one pixel more. clientHeight 200, lineHeight
  // 16: usable 179, pitch 19, 9 lines, and 171 < 179 leaves a partial line.
  const int usable = clientHeight - lineHeight - 5;
  const int pitch = lineHeight + 3;
  if (usable <= 0) {
    *partial = false;
    return 0;
  }
  const int lines = usable / pitch;
  *partial = pitch * lines < usable;
  return lines;
}

std::int32_t GDimview_KeepFieldVisible(const GDimLayout& l, std::int32_t cf, int clientWidth) {
  if (cf <= 0) return 0;
  if (cf < l.firstField) return cf;
  std::int32_t first = l.firstField;
  // Moves the first column right until columns first to cf, gaps included, end left of
  // clientWidth; if none fits, cf itself becomes first. Margin 30, widths of 50, clientWidth 200,
  // cf 3: from 0 the right is 234, from 1 it is 183, so 1.
  while (first < cf) {
    int right = l.marginWidth;
    for (std::int32_t f = first; f <= cf; ++f) right += WidthAt(l, f) + 1;
    if (right < clientWidth) break;
    ++first;
  }
  return first;
}

// With top 10 and page 5: current 16 gives 12, current 8 gives 8, current 12 keeps 10.
std::int32_t GDimview_MakeVisible(std::int32_t current, std::int32_t top, std::int32_t page) {
  const std::int32_t span = std::max(page - 1, 0);
  if (current < top) return current;
  if (top + span < current) return current - span;
  return top;
}

GDimKeyEffect GDimview_ApplyKey(GDimCursor* c, GDimKey key, bool ctrl, bool shift) {
  GDimKeyEffect e;
  switch (key) {
    case GDimKey::Up:
    case GDimKey::Down:
      if (c->current < 0) break;
      c->current = key == GDimKey::Up ? std::max(c->current - 1, 0) : std::min(c->current + 1, c->count - 1);
      c->top = GDimview_MakeVisible(c->current, c->top, c->page);
      e.clearSelection = e.setCurrent = true;
      break;
    case GDimKey::Left:
      if (c->field > 0) --c->field;
      e.clearSelection = e.setCurrent = true;
      break;
    case GDimKey::Right:
      if (c->field + 1 < c->fieldCount) ++c->field;
      e.clearSelection = e.setCurrent = true;
      break;
    case GDimKey::Home:
      // Shift with Home or End changes nothing and reports no effect.
      if (shift) break;
      c->field = 0;
      c->firstField = 0;
      if (ctrl) {
        c->current = c->count > 0 ? 0 : -1;
        c->top = 0;
        e.clearSelection = true;
      }
      e.setCurrent = true;
      break;
    case GDimKey::End:
      if (shift) break;
      c->field = std::max(c->fieldCount - 1, 0);
      if (ctrl) {
        c->current = c->count - 1;
        c->top = GDimview_MakeVisible(c->current, c->top, c->page);
        e.clearSelection = true;
      } else {
        c->firstField = c->field;
      }
      e.setCurrent = true;
      break;
    case GDimKey::PageUp:
    case GDimKey::PageDown:
      if (c->current < 0) break;
      e.clearSelection = true;
      // Page keys change no cursor field; the caller applies the step.
      e.pageStep = key == GDimKey::PageUp ? -1 : 1;
      break;
  }
  return e;
}

bool GDimview_VScroll(GDimCursor* c, GDimScroll code, int pos, bool fromKeyboard) {
  const std::int32_t step = std::max(c->page, 1);
  switch (code) {
    case GDimScroll::LineUp:
      if (c->top >= 1) --c->top;
      return false;
    case GDimScroll::LineDown:
      if (c->top < c->count - 1) ++c->top;
      return false;
    case GDimScroll::Thumb:
      // The 64-bit product keeps pos * count from overflowing; pos 5000 with 300 lines gives 150,
      // and 10000 gives 300, which the min brings back to 299.
      c->top = std::min(static_cast<std::int32_t>(static_cast<std::int64_t>(pos) * c->count / 10000),
                        std::max(c->count - 1, 0));
      return false;
    case GDimScroll::PageUp:
      c->top = std::max(c->top - step, 0);
      // A keyboard page up that leaves the current item off the new page puts it on that page's
      // bottom line.
      if (fromKeyboard && (c->current < c->top || c->current > c->top + c->page - 1)) {
        c->current = c->page < 1 ? c->top : std::min(c->top + c->page - 1, c->count - 1);
        return true;
      }
      return false;
    case GDimScroll::PageDown:
      c->top = std::max(std::min(c->top + step, c->count - 1), 0);
      // A keyboard page down puts the current item on the new top line when it lies above it.
      if (fromKeyboard && (c->current < c->top || c->current > c->count - 1)) {
        c->current = c->top;
        return true;
      }
      return false;
  }
  return false;
}

void GDimview_HScroll(GDimCursor* c, GDimScroll code, int pos, std::int32_t fullColumns) {
  const std::int32_t last = std::max(c->fieldCount - 1, 0);
  const std::int32_t step = std::max(fullColumns, 1);
  switch (code) {
    case GDimScroll::LineUp:
      if (c->firstField > 0) --c->firstField;
      break;
    case GDimScroll::LineDown:
      if (c->firstField < last) ++c->firstField;
      break;
    case GDimScroll::PageUp:
      c->firstField = std::max(std::min(c->firstField, last) - step, 0);
      break;
    case GDimScroll::PageDown:
      c->firstField = std::min(c->firstField + step, last);
      break;
    case GDimScroll::Thumb:
      c->firstField = std::clamp(pos, 0, last);
      break;
  }
}

bool GDimview_MoveItem(ViewState& vs, std::int32_t d, std::int32_t from, std::int32_t gap) {
  const auto i = static_cast<std::size_t>(d);
  KviewDisplay& display = vs.display[i];
  const std::int32_t count = display.visibleCount;
  if (from < 0 || from >= count || gap < 0) return false;
  // A gap past the end puts the item last; moving down, the item's own slot disappears, so the
  // target drops by one. With count 5 and from 1, gap 4 gives 3, and gap 2 gives 1, which equals
  // from and moves nothing.
  std::int32_t to = std::min(gap, count);
  if (from < to) --to;
  if (to == from) return false;
  std::vector<std::int32_t>& order = vs.itemOrders[i];
  std::vector<std::int32_t>& visible = vs.visibleLists[i];
  // visible maps a visible position to a slot in order, so source and target are slots in the full
  // order, hidden slots included.
  const auto source = static_cast<std::size_t>(visible[static_cast<std::size_t>(from)]);
  const auto target = static_cast<std::size_t>(visible[static_cast<std::size_t>(to)]);
  const std::int32_t entry = order[source];
  // Shifts the slots between source and target one step toward source, then puts the moved entry
  // at target, rotating that range.
  if (source < target) {
    std::move(order.begin() + static_cast<std::ptrdiff_t>(source) + 1,
              order.begin() + static_cast<std::ptrdiff_t>(target) + 1,
              order.begin() + static_cast<std::ptrdiff_t>(source));
  } else {
    std::move_backward(order.begin() + static_cast<std::ptrdiff_t>(target),
                       order.begin() + static_cast<std::ptrdiff_t>(source),
                       order.begin() + static_cast<std::ptrdiff_t>(source) + 1);
  }
  order[target] = entry;
  // Each slot of order with a non-negative entry is shown, in slot order.
  std::int32_t shown = 0;
  for (std::int32_t k = 0; k < vs.itemCounts[i]; ++k)
    if (order[static_cast<std::size_t>(k)] >= 0) visible[static_cast<std::size_t>(shown++)] = k;
  display.visibleCount = shown;
  display.currentItem = to;
  return true;
}
