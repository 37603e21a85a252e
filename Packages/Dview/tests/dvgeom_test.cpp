// The dimension view's geometry and rules, case by case.
#include "Dview/dvgeom.h"

#include <gtest/gtest.h>

#include "Kview/kview.h"

namespace {

using V = std::vector<std::int32_t>;

// Line height 15 (pitch 18, header band 19), margin 30, fields 60, 40 and 80 wide.
GDimLayout Layout() {
  GDimLayout l;
  l.marginWidth = 30;
  l.lineHeight = 15;
  l.widths = {60, 40, 80};
  return l;
}

TEST(DimviewGeometry, MarginWidthByItemCount) {
  // The margin widens by 10 pixels at each step in item count: 30 up to 999 items, 40 from 1000 to
  // 9999, and 50 from 10000, which still holds at 64000.
  const std::pair<int, int> cases[] = {{0, 30}, {999, 30}, {1000, 40}, {9999, 40}, {10000, 50}, {64000, 50}};
  for (const auto& [items, width] : cases) EXPECT_EQ(GDimview_MarginWidth(items), width) << items;
}

TEST(DimviewGeometry, CellsBordersLinesAndColumns) {
  GDimLayout l = Layout();
  GDimRect r;
  ASSERT_TRUE(GDimview_CellRect(l, 1, 2, &r));
  EXPECT_EQ(r, (GDimRect{30 + 61 + 2, 19 + 36 + 3, 30 + 61 + 40, 19 + 36 + 3 + 15}));
  l.firstField = 1;
  l.firstLine = 3;
  EXPECT_FALSE(GDimview_CellRect(l, 0, 5, &r));
  EXPECT_FALSE(GDimview_CellRect(l, 1, 2, &r));
  ASSERT_TRUE(GDimview_CellRect(l, 1, 3, &r));
  EXPECT_EQ(r.left, 32);

  l = Layout();
  // Borders at 90, 130 and 210; a hit is strictly within 5 pixels.
  const std::pair<int, int> borders[] = {{90, 0}, {86, 0}, {94, 0}, {85, -1}, {95, -1}, {127, 1}, {210, -1}};
  // The second argument limits the borders that count. With 2, the border at 210 (after field 2)
  // gives -1. With 3 (next line) the same x finds column 2. A point 4 pixels off a border is a
  // hit; 5 pixels off is a miss.
  for (const auto& [x, column] : borders) EXPECT_EQ(GDimview_BorderAt(l, 2, x), column) << x;
  EXPECT_EQ(GDimview_BorderAt(l, 3, 210), 2);

  // Each field covers its width plus one pixel: field 0 is 30..90, field 1 is 91..131 and field 2
  // is 132..212. Points in the margin (29) or past the last field (213) give -1.
  const std::pair<int, int> columns[] = {{29, -1}, {30, 0}, {90, 0}, {91, 1}, {132, 2}, {212, 2}, {213, -1}};
  for (const auto& [x, column] : columns) EXPECT_EQ(GDimview_ColumnAt(l, x), column) << x;

  const std::pair<int, int> lines[] = {{0, -1}, {19, -1}, {20, 0}, {37, 0}, {38, 1}, {200, 10}};
  for (const auto& [y, line] : lines) EXPECT_EQ(GDimview_LineAt(l, y), line) << y;

  // Gaps: whole lines from the list top (19), halves rounded up.
  const std::pair<int, int> gaps[] = {{19, 0}, {27, 0}, {28, 1}, {37, 1}, {45, 1}, {46, 2}, {10, 0}, {0, -1}};
  // From the list top at 19: y 27 is 8 below it, under half of 18, so gap 0. At y 28 (9 below) it
  // rounds up to gap 1. At y 45 (26 below, 1.44 pitches) the gap is 1, and at y 46 (27 below, 1.5
  // pitches) it is 2. A y above the list top (10) gives gap 0, and y 0 gives -1.
  for (const auto& [y, gap] : gaps) EXPECT_EQ(GDimview_DropGap(l, y), gap) << y;
}

TEST(DimviewGeometry, ResizeAndPageLayout) {
  // The bounded x stays within [smallest, client right - 10]: 30 rises to 40, and 295 falls to
  // 290. The expected result for 65000 is the smallest, 40.
  const int cases[][4] = {  // x, smallest, client right, bounded x
      {50, 40, 300, 50}, {30, 40, 300, 40}, {295, 40, 300, 290}, {65000, 40, 300, 40}};
  for (const auto& c : cases) EXPECT_EQ(GDimview_BoundResizeX(c[0], c[1], c[2]), c[3]) << c[0];
  bool partial = false;
  EXPECT_EQ(GDimview_LinesPerPage(200, 15, &partial), 10);  // 180 usable, pitch 18
  EXPECT_FALSE(partial);
  // 205 rows leave 185 usable: 10 whole lines of 18 with 5 rows over, so the last line is partial.
  EXPECT_EQ(GDimview_LinesPerPage(205, 15, &partial), 10);
  EXPECT_TRUE(partial);
  EXPECT_EQ(GDimview_LinesPerPage(10, 15, &partial), 0);
}

TEST(DimviewGeometry, TheCurrentFieldIsKeptWhole) {
  GDimLayout l = Layout();
  EXPECT_EQ(GDimview_KeepFieldVisible(l, 2, 400), 0);   // everything fits
  EXPECT_EQ(GDimview_KeepFieldVisible(l, 2, 200), 1);   // 30 + 41 + 81 = 152 < 200
  EXPECT_EQ(GDimview_KeepFieldVisible(l, 2, 100), 2);   // not even alone: the field itself
  // With field 2 first, a field to its left becomes the first field itself.
  l.firstField = 2;
  EXPECT_EQ(GDimview_KeepFieldVisible(l, 1, 100), 1);
  EXPECT_EQ(GDimview_KeepFieldVisible(l, 0, 100), 0);
}

TEST(DimviewKeys, KeysMoveTheCursor) {
  // 100 items, 10 lines per page, 3 fields.
  const GDimCursor start{5, 3, 100, 10, 1, 3, 1};
  struct Case {
    const char* what;
    GDimCursor from;
    GDimKey key;
    bool ctrl, shift;
    GDimCursor to;
    bool clear, set;
    int page;
  };
  const GDimCursor none{-1, 0, 100, 10, 1, 3, 0};
  const Case cases[] = {
      {"up", start, GDimKey::Up, false, false, {4, 3, 100, 10, 1, 3, 1}, true, true, 0},
      {"up past the top line scrolls", {3, 3, 100, 10, 1, 3, 1}, GDimKey::Up, false, false,
       {2, 2, 100, 10, 1, 3, 1}, true, true, 0},
      {"up at 0 stays", {0, 0, 100, 10, 1, 3, 1}, GDimKey::Up, false, false, {0, 0, 100, 10, 1, 3, 1}, true, true, 0},
      {"down past the page scrolls", {12, 3, 100, 10, 1, 3, 1}, GDimKey::Down, false, false,
       {13, 4, 100, 10, 1, 3, 1}, true, true, 0},
      {"down at the end stays", {99, 90, 100, 10, 1, 3, 1}, GDimKey::Down, false, false,
       {99, 90, 100, 10, 1, 3, 1}, true, true, 0},
      {"up without a current item", none, GDimKey::Up, false, false, none, false, false, 0},
      {"left", start, GDimKey::Left, false, false, {5, 3, 100, 10, 0, 3, 1}, true, true, 0},
      {"right", start, GDimKey::Right, false, false, {5, 3, 100, 10, 2, 3, 1}, true, true, 0},
      {"right on the last field", {5, 3, 100, 10, 2, 3, 1}, GDimKey::Right, false, false,
       {5, 3, 100, 10, 2, 3, 1}, true, true, 0},
      {"home", start, GDimKey::Home, false, false, {5, 3, 100, 10, 0, 3, 0}, false, true, 0},
      {"ctrl home", start, GDimKey::Home, true, false, {0, 0, 100, 10, 0, 3, 0}, true, true, 0},
      {"shift home", start, GDimKey::Home, false, true, start, false, false, 0},
      {"end", start, GDimKey::End, false, false, {5, 3, 100, 10, 2, 3, 2}, false, true, 0},
      {"ctrl end scrolls the last item into view", start, GDimKey::End, true, false, {99, 90, 100, 10, 2, 3, 1},
       true, true, 0},
      {"ctrl end with the last item shown keeps the top", {5, 92, 100, 10, 1, 3, 1}, GDimKey::End, true, false,
       {99, 92, 100, 10, 2, 3, 1}, true, true, 0},
      {"shift end", start, GDimKey::End, false, true, start, false, false, 0},
      {"page down", start, GDimKey::PageDown, false, false, start, true, false, 1},
      {"page up", start, GDimKey::PageUp, false, false, start, true, false, -1},
      {"page down without a current item", none, GDimKey::PageDown, false, false, none, false, false, 0},
  };
  // Each case applies one key to a copy of its start cursor, then compares the whole cursor and
  // all three parts of the effect.
  for (const Case& c : cases) {
    GDimCursor cursor = c.from;
    const GDimKeyEffect e = GDimview_ApplyKey(&cursor, c.key, c.ctrl, c.shift);
    EXPECT_EQ(cursor, c.to) << c.what;
    EXPECT_EQ(e.clearSelection, c.clear) << c.what;
    EXPECT_EQ(e.setCurrent, c.set) << c.what;
    EXPECT_EQ(e.pageStep, c.page) << c.what;
  }
}

TEST(DimviewKeys, ScrollBars) {
  struct Case {
    const char* what;
    GDimCursor from;
    GDimScroll code;
    int pos;
    bool keyboard;
    std::int32_t top, current;
    bool moved;
  };
  // The thumb position is taken in hundredths of the item count: 5000 gives top 50, and 10000 is
  // held to the last item, 99. Page moves go by the 10 lines per page, held between 0 and 99. On
  // the keyboard, page down makes the new top line current (13), and page up makes the new last
  // line current (20 + 9 = 29). An item already on the new page (25 on 20..29) stays, and the call
  // reports no move.
  const Case cases[] = {
      {"line up", {5, 3, 100, 10}, GDimScroll::LineUp, 0, false, 2, 5, false},
      {"line up at 0", {5, 0, 100, 10}, GDimScroll::LineUp, 0, false, 0, 5, false},
      {"line down at the last line", {5, 99, 100, 10}, GDimScroll::LineDown, 0, false, 99, 5, false},
      {"thumb", {5, 3, 100, 10}, GDimScroll::Thumb, 5000, false, 50, 5, false},
      {"thumb at the end", {5, 3, 100, 10}, GDimScroll::Thumb, 10000, false, 99, 5, false},
      {"page up", {5, 30, 100, 10}, GDimScroll::PageUp, 0, false, 20, 5, false},
      {"page up not below 0", {5, 3, 100, 10}, GDimScroll::PageUp, 0, false, 0, 5, false},
      {"page down", {5, 3, 100, 10}, GDimScroll::PageDown, 0, false, 13, 5, false},
      {"page down at most the last item", {95, 95, 100, 10}, GDimScroll::PageDown, 0, false, 99, 95, false},
      {"keyboard page down takes the first line", {5, 3, 100, 10}, GDimScroll::PageDown, 0, true, 13, 13, true},
      {"keyboard page down on the last page", {92, 92, 100, 10}, GDimScroll::PageDown, 0, true, 99, 99, true},
      {"keyboard page up takes the last line", {35, 30, 100, 10}, GDimScroll::PageUp, 0, true, 20, 29, true},
      {"keyboard page up keeps a shown item", {25, 30, 100, 10}, GDimScroll::PageUp, 0, true, 20, 25, false},
  };
  for (const Case& c : cases) {
    GDimCursor cursor = c.from;
    EXPECT_EQ(GDimview_VScroll(&cursor, c.code, c.pos, c.keyboard), c.moved) << c.what;
    EXPECT_EQ(cursor.top, c.top) << c.what;
    EXPECT_EQ(cursor.current, c.current) << c.what;
  }
  // Columns: 5 fields, 2 of them shown whole.
  struct HCase {
    GDimScroll code;
    int pos;
    std::int32_t first, expected;
  } hcases[] = {{GDimScroll::LineUp, 0, 0, 0},   {GDimScroll::LineDown, 0, 4, 4}, {GDimScroll::LineDown, 0, 1, 2},
                {GDimScroll::PageDown, 0, 1, 3}, {GDimScroll::PageDown, 0, 3, 4}, {GDimScroll::PageUp, 0, 1, 0},
                {GDimScroll::Thumb, 9, 0, 4}};
  // Page steps go by the 2 fields shown, held to 0..4: from 1 a page down gives 3, from 3 it gives
  // 4. Thumb position 9 is also held to 4.
  for (const HCase& c : hcases) {
    GDimCursor cursor;
    cursor.fieldCount = 5;
    cursor.firstField = c.first;
    GDimview_HScroll(&cursor, c.code, c.pos, 2);
    EXPECT_EQ(cursor.firstField, c.expected) << static_cast<int>(c.code) << " from " << c.first;
  }
}

// Items 0..4, item 2 hidden: the visible positions 0..3 show items 0, 1, 3, 4.
ViewState MoveState() {
  ViewState vs;
  vs.itemCounts[0] = 5;
  // The complemented entry ~2 marks item 2 as hidden. The sixth entry of each array lies past the
  // 5 items counted.
  vs.itemOrders[0] = {0, 1, ~2, 3, 4, 0};
  // Each visible position holds an index into itemOrders: positions 0..3 point at slots 0, 1, 3
  // and 4.
  vs.visibleLists[0] = {0, 1, 3, 4, 0, 0};
  vs.display[0].visibleCount = 4;
  return vs;
}

TEST(DimviewMove, AnItemMovesToItsDropGap) {
  struct Case {
    const char* what;
    std::int32_t from, gap;
    bool moved;
    V order;
    std::int32_t current;
  };
  // Moving item 1 to gap 3 puts it after item 3, giving order 0, ~2, 3, 1, 4. Item 1 then shows at
  // visible position 2, which becomes current. The gaps directly above and below an item (1 and 2
  // for position 1) change nothing and leave current at -1.
  const Case cases[] = {
      {"down over the hidden item", 1, 3, true, {0, ~2, 3, 1, 4}, 2},
      {"to the end", 0, 4, true, {1, ~2, 3, 4, 0}, 3},
      {"up to the top", 3, 0, true, {4, 0, 1, ~2, 3}, 0},
      {"the gap below itself", 1, 2, false, {0, 1, ~2, 3, 4}, -1},
      {"the gap above itself", 1, 1, false, {0, 1, ~2, 3, 4}, -1},
  };
  for (const Case& c : cases) {
    ViewState vs = MoveState();
    vs.display[0].currentItem = -1;
    EXPECT_EQ(GDimview_MoveItem(vs, 0, c.from, c.gap), c.moved) << c.what;
    EXPECT_EQ(V(vs.itemOrders[0].begin(), vs.itemOrders[0].begin() + 5), c.order) << c.what;
    EXPECT_EQ(vs.display[0].visibleCount, 4) << c.what;
    EXPECT_EQ(vs.display[0].currentItem, c.current) << c.what;
    if (c.moved) {
      // The moved item is shown at the current position.
      const std::int32_t item = vs.itemOrders[0][static_cast<std::size_t>(vs.visibleLists[0][static_cast<std::size_t>(c.current)])];
      const std::int32_t wanted = MoveState().itemOrders[0][static_cast<std::size_t>(MoveState().visibleLists[0][static_cast<std::size_t>(c.from)])];
      EXPECT_EQ(item, wanted) << c.what;
    }
  }
}

}  // namespace
