/*
 * Tests how errors are reported to the user and the helpers that work on a view state. The
 * ErrorReportTest fixture loads language 1 and keeps a GRecordingBoxes installed for the whole
 * test, so every box GMarvix_ReportError shows is recorded with its text and buttons. The reports
 * cover several paths: silent statuses, a status's own text, the data-file readers' texts, a
 * pending message taking precedence, and the error-log question. The other tests cover splitting a
 * cell index, the current row and column, the error text table, and the empty-dimension check.
 */
#include "Marvix/viewutil.h"

#include <gtest/gtest.h>

#include <utility>

#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "support/testenv.h"

namespace {

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
  }
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  // Members are built in declaration order and destroyed in reverse. boxes_ is therefore created
  // before the scope that points to it and outlives that scope.
  GMessageBoxesScope scope_{&boxes_};
};

TEST_F(ErrorReportTest, ZeroAndCancelledShowNothing) {
  // Statuses 0 and 2 are returned unchanged and show nothing.
  EXPECT_EQ(GMarvix_ReportError(nullptr, 0, false), 0);
  EXPECT_EQ(GMarvix_ReportError(nullptr, 2, false), 2);
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(ErrorReportTest, AStatusOfTheTableShowsItsOwnText) {
  // A status with its own text is shown and reported as 2.
  EXPECT_EQ(GMarvix_ReportError(nullptr, 7002, false), 2);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The selection is too large to copy. Select fewer cells and try again.");
  // A text naming a file still shows (without the name, which a pending message would give).
  boxes_.Clear();
  EXPECT_EQ(GMarvix_ReportError(nullptr, 6242, false), 2);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("does not exist"), std::string::npos);
}

// The data-file readers' failures are told in their own words.
TEST_F(ErrorReportTest, TheDataFileReadersStatusesSayWhatFailed) {
  // Each case pairs a reader's status with words its message must contain. Only containment is
  // checked, not the full text.
  const std::pair<Status, const char*> cases[] = {
      {5792, "not a dBASE III file"}, {5796, "no line end"}, {5798, "a field of a type that cannot be read"}};
  for (const auto& [status, words] : cases) {
    SCOPED_TRACE(status);
    boxes_.Clear();
    EXPECT_EQ(GMarvix_ReportError(nullptr, status, false), 2);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_NE(boxes_.boxes()[0].text.find(words), std::string::npos) << boxes_.boxes()[0].text;
  }
}

TEST_F(ErrorReportTest, APendingMessageWinsOverTheStatusText) {
  // SetErrorText stores a pending message for status 6242 and returns that status. The next report
  // shows this message in place of 7002's text.
  ASSERT_EQ(GLangm_SetErrorText(TextId{782}, 6242, "/tmp/x.qxt"), 6242);
  EXPECT_EQ(GMarvix_ReportError(nullptr, 7002, false), 2);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The file /tmp/x.qxt does not exist.");
}

TEST_F(ErrorReportTest, AnUnknownStatusAsksAboutTheErrorLog) {
  // For an unknown status the box offers OK and Cancel, and the call returns 0 whichever answer is
  // queued. Passing true selects the start-up text instead.
  boxes_.QueueAnswer(GBoxResult::Ok);
  EXPECT_EQ(GMarvix_ReportError(nullptr, 5000, false), 0);
  boxes_.QueueAnswer(GBoxResult::Cancel);
  EXPECT_EQ(GMarvix_ReportError(nullptr, 5000, true), 0);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The command could not be completed.");
  EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::OkCancel);
  EXPECT_EQ(boxes_.boxes()[1].text, "The program could not complete its start-up or an action.");
}

// The last size varies fastest. With sizes {3, 4}, index 7 gives 7 % 4 = 3 and 7 / 4 = 1, so out =
// {1, 3}. With {3, 0, 4} the last slot still gets 3, while the size-0 slot keeps 9 and the call
// returns 5000.
TEST(ViewUtilTest, SplitCellIndexOverMixedRadixSizes) {
  testenv::LogScope log;
  std::int32_t out[3] = {-1, -1, -1};
  const std::int32_t sizes[] = {3, 4};
  ASSERT_EQ(GMarvix_SplitCellIndex(out, 2, sizes, 7), STATUS_OK);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 3);
  // A size of 0 leaves its slot alone and still computes the others.
  const std::int32_t withZero[] = {3, 0, 4};
  std::int32_t parts[3] = {9, 9, 9};
  EXPECT_EQ(GMarvix_SplitCellIndex(parts, 3, withZero, 7), 5000);
  EXPECT_EQ(parts[1], 9);
  EXPECT_EQ(parts[2], 3);
}

// Rows: dimensions 2 (3 items) and 0 (4 items); columns: dimension 1 (5 items).
ViewState GridState() {
  // rows and columns list dimension numbers, and display is indexed by dimension number.
  ViewState vs;
  vs.rowCount = 2;
  vs.rows[0] = 2;
  vs.rows[1] = 0;
  vs.columnCount = 1;
  vs.columns[0] = 1;
  vs.display[0].visibleCount = 4;
  vs.display[1].visibleCount = 5;
  vs.display[2].visibleCount = 3;
  return vs;
}

TEST(ViewUtilTest, CurrentRowAndColumnFollowTheCurrentItems) {
  ViewState vs = GridState();
  // Row 7 over dimension 2 (3 items) outside dimension 0 (4 items) gives 7 / 4 = 1 for dimension 2
  // and 7 % 4 = 3 for dimension 0.
  ASSERT_EQ(GMarvix_SetCurrentRow(&vs, 7), STATUS_OK);
  EXPECT_EQ(vs.display[2].currentItem, 1);
  EXPECT_EQ(vs.display[0].currentItem, 3);
  EXPECT_EQ(vs.currentRow, 7);
  ASSERT_EQ(GMarvix_SetCurrentColumn(&vs, 4), STATUS_OK);
  EXPECT_EQ(vs.display[1].currentItem, 4);
  vs.display[2].currentItem = 2;
  vs.display[0].currentItem = 1;
  // The reverse computation gives 2 × 4 + 1 = 9, and it also stores the result in currentRow.
  EXPECT_EQ(GMarvix_ComputeCurrentRow(&vs), 9);
  EXPECT_EQ(vs.currentRow, 9);
  EXPECT_EQ(GMarvix_ComputeCurrentColumn(&vs), 4);
}

TEST(ViewUtilTest, ErrorTextTableCoversTheSharedStatuses) {
  TextId id{0};
  // The table maps 6074 to text 361 and 10070 to 32309, and has no entry for 5000.
  ASSERT_TRUE(GMarvix_ErrorTextOf(6074, &id));
  EXPECT_EQ(id, TextId{361});
  ASSERT_TRUE(GMarvix_ErrorTextOf(10070, &id));
  EXPECT_EQ(id, TextId{32309});
  EXPECT_FALSE(GMarvix_ErrorTextOf(5000, &id));
}

TEST(ViewUtilTest, AViewWithoutDimensionsCountsAsEmpty) {
  ViewState vs;
  // A default ViewState with no dimensions counts as empty, and so does a null pointer.
  EXPECT_TRUE(GMarvix_HasEmptyDimension(&vs));
  EXPECT_TRUE(GMarvix_HasEmptyDimension(nullptr));
}

}  // namespace
