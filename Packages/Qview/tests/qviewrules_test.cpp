// The query view's rules: drag answers and marks, drop decisions, scrolling, the button and the
// rows a column fills.
#include <gtest/gtest.h>

#include "Drgobj/drgobj.h"
#include "Qryscn/qryscn.h"
#include "Qview/qviewrules.h"

namespace {

// Each row reaches one branch of GQview_DragAnswer in its order: payload kind, then outside or
// beyond the first empty column, then add, then drop.
TEST(QviewRules, DragAnswersByPayloadAndPlace) {
  struct Case {
    int payload;
    std::int32_t region, column, count, answer;
  } cases[] = {
      {GDRAG_KIND_NUMBER, GQRYSCN_CELL, 0, 3, GDRAG_QUERY_INFO},   // a column of the view itself
      {GDRAG_KIND_NAME, GQRYSCN_CELL, 0, 3, GDRAG_PROHIBIT},       // a dimension
      {GDRAG_KIND_TEXT, GQRYSCN_OUTSIDE, 0, 3, GDRAG_QUERY_INFO},
      {GDRAG_KIND_TEXT, GQRYSCN_HEADING, 1, 3, GDRAG_QUERY_DROP},  // replaces column 1
      {GDRAG_KIND_TEXT, GQRYSCN_CELL, 2, 3, GDRAG_QUERY_DROP},
      {GDRAG_KIND_TEXT, GQRYSCN_CELL, 3, 3, GDRAG_QUERY_ADD},      // the first empty column
      {GDRAG_KIND_TEXT, GQRYSCN_CELL, 4, 3, GDRAG_QUERY_INFO},     // further right
      {GDRAG_KIND_TEXT, GQRYSCN_BOUNDARY, 1, 3, GDRAG_QUERY_ADD},
      {GDRAG_KIND_TEXT, GQRYSCN_HEADING, 0, 0, GDRAG_QUERY_ADD},   // an empty query
  };
  // Payload, region and column are streamed so that a failing row can be told apart.
  for (const Case& c : cases)
    EXPECT_EQ(GQview_DragAnswer(c.payload, c.region, c.column, c.count), c.answer)
        << c.payload << " " << c.region << " " << c.column;
}

TEST(QviewRules, OnlyAddAndDropAnswersAreMarked) {
  // An info answer gets no mark, even over a cell.
  EXPECT_EQ(GQview_MarkOf(GDRAG_QUERY_INFO, GQRYSCN_CELL, 4, 0, 3), GQviewMark::None);
  EXPECT_EQ(GQview_MarkOf(GDRAG_QUERY_ADD, GQRYSCN_BOUNDARY, 1, 1, 3), GQviewMark::Boundary);
  EXPECT_EQ(GQview_MarkOf(GDRAG_QUERY_DROP, GQRYSCN_CELL, 2, 0, 3), GQviewMark::Column);
  // The current column is inverted already.
  EXPECT_EQ(GQview_MarkOf(GDRAG_QUERY_DROP, GQRYSCN_HEADING, 0, 0, 3), GQviewMark::None);
  // With count 0 the new column is not current, so column 0 is marked even though current is 0.
  EXPECT_EQ(GQview_MarkOf(GDRAG_QUERY_ADD, GQRYSCN_CELL, 0, 0, 0), GQviewMark::Column);
}

// One row per op, plus the far-right case; an outside drop expects the default-constructed result
// with every field 0.
TEST(QviewRules, DropsAppendInsertOrReplace) {
  struct Case {
    std::int32_t region, column, count;
    GQviewDrop::Op op;
    std::int32_t target, current, answer;
  } cases[] = {
      {GQRYSCN_CELL, 2, 0, GQviewDrop::kAppendInNewGroup, 0, 0, GQVIEW_DROP_ADDED},
      {GQRYSCN_BOUNDARY, 1, 3, GQviewDrop::kInsertAfter, 1, 1, GQVIEW_DROP_ADDED},
      {GQRYSCN_HEADING, 1, 3, GQviewDrop::kReplace, 1, 1, GQVIEW_DROP_REPLACED},
      {GQRYSCN_CELL, 3, 3, GQviewDrop::kInsertAfter, 2, 3, GQVIEW_DROP_ADDED},
      // Further right than the first empty column: still after the last one.
      {GQRYSCN_CELL, 7, 3, GQviewDrop::kInsertAfter, 2, 3, GQVIEW_DROP_ADDED},
      {GQRYSCN_OUTSIDE, 0, 3, GQviewDrop::kNothing, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const GQviewDrop d = GQview_DecideDrop(c.region, c.column, c.count);
    EXPECT_EQ(d.op, c.op) << c.region << " " << c.column;
    EXPECT_EQ(d.column, c.target) << c.region << " " << c.column;
    EXPECT_EQ(d.current, c.current) << c.region << " " << c.column;
    EXPECT_EQ(d.answer, c.answer) << c.region << " " << c.column;
  }
}

// The PageRight row starts at the last column and stays there; the ThumbPosition row asks for
// column 3 of 3 and must fail.
TEST(QviewRules, ScrollingStaysWithinTheColumns) {
  struct Case {
    GQviewScroll code;
    std::int32_t position, first, count, want;
    Status status;
  } cases[] = {
      {GQviewScroll::LineRight, 0, 0, 3, 1, STATUS_OK},
      {GQviewScroll::PageRight, 0, 2, 3, 2, STATUS_OK},
      {GQviewScroll::LineLeft, 0, 0, 3, 0, STATUS_OK},
      {GQviewScroll::PageLeft, 0, 2, 3, 1, STATUS_OK},
      {GQviewScroll::ThumbTrack, 2, 0, 3, 2, STATUS_OK},
      {GQviewScroll::ThumbPosition, 3, 0, 3, 0, STATUS_FAILURE},
      {GQviewScroll::Left, 0, 2, 3, 0, STATUS_OK},
      {GQviewScroll::Right, 0, 0, 3, 2, STATUS_OK},
      {GQviewScroll::EndScroll, 0, 1, 3, 1, STATUS_OK},
  };
  for (const Case& c : cases) {
    // -1 shows that first was never written; it is compared only when the call succeeds.
    std::int32_t first = -1;
    EXPECT_EQ(GQview_Scroll(c.code, c.position, c.first, c.count, &first), c.status);
    if (c.status == STATUS_OK) {
      EXPECT_EQ(first, c.want) << static_cast<int>(c.code);
    }
  }
}

TEST(QviewRules, ButtonScrollBarAndValueRows) {
  // Current 0, first 0, 4 visible, 3 columns: 0 >= 0, 1 < 4 and 1 < 3 all hold.
  EXPECT_TRUE(GQview_ButtonEnabled(0, 0, 4, 3));
  EXPECT_FALSE(GQview_ButtonEnabled(2, 0, 4, 3));  // the last column
  // The next column, 4, is not below first + visible = 4.
  EXPECT_FALSE(GQview_ButtonEnabled(3, 0, 4, 6));  // the next column is out of sight
  EXPECT_FALSE(GQview_ButtonEnabled(0, 1, 4, 6));  // the current column is
  // A count equal to the visible number already shows the bar; 3 columns in 4 slots do not.
  EXPECT_TRUE(GQview_ScrollBarShown(4, 4));        // as many columns as visible ones
  EXPECT_FALSE(GQview_ScrollBarShown(3, 4));
  std::int32_t drawn = 0;
  // more starts true so that the first call has to clear it.
  bool more = true;
  GQview_ValueRows(5, 5, &drawn, &more);
  EXPECT_EQ(drawn, 5);
  EXPECT_FALSE(more);
  // 6 values in 5 rows: 4 are drawn and the fifth row holds the marker.
  GQview_ValueRows(6, 5, &drawn, &more);
  EXPECT_EQ(drawn, 4);
  EXPECT_TRUE(more);
}

}  // namespace
