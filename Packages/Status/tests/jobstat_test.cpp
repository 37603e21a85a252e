/*
 * Tests GJobStatus with a recording window that writes every call into a Recorder. SetUp installs
 * the recording factory but begins no job, so each test begins its own. The tests cover reports
 * made without a job, nested ranges, reports that leave the gauge where it is, cancellation,
 * ranges that outlive a job, and a missing factory. They also check the ticker helper and the kind
 * tables directly.
 */
#include "Status/jobstat.h"

#include <gtest/gtest.h>

#include "Gauge/gauge.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "support/testenv.h"

namespace {

// Records what the job status asks of its window.
struct Recorder {
  std::vector<std::string> messages;
  std::vector<int> gauge;
  std::string ticker;
  bool gaugeShown = false;
  bool cancelEnabled = true;
  bool cancelled = false;
  int pumps = 0;
  // Set by the window's constructor and cleared by its destructor, which shows whether End
  // destroyed the window.
  bool alive = false;
};

class RecordingWindow : public GStatusWindow {
 public:
  explicit RecordingWindow(Recorder* r) : r_(r) { r_->alive = true; }
  ~RecordingWindow() override { r_->alive = false; }
  void SetMessage(const std::string& text) override { r_->messages.push_back(text); }
  void SetTicker(const std::string& dots) override { r_->ticker = dots; }
  Status SetGauge(int percent) override {
    r_->gauge.push_back(percent);
    return STATUS_OK;
  }
  void ShowGauge(bool show) override { r_->gaugeShown = show; }
  void EnableCancel(bool enable) override { r_->cancelEnabled = enable; }
  bool IsCancelled() const override { return r_->cancelled; }
  void Pump() override { ++r_->pumps; }

 private:
  Recorder* r_;
};

class JobStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    // Every window the factory makes records into rec_. TearDown restores the previous factory.
    previous_ = GJobStatus_SetWindowFactory([this](Status*) { return std::make_unique<RecordingWindow>(&rec_); });
  }
  void TearDown() override {
    GJobStatus_SetWindowFactory(previous_);
    (void)GLangm_Unload();
  }
  int LastGauge() const { return rec_.gauge.empty() ? -1 : rec_.gauge.back(); }

  testenv::LogScope log_;
  Recorder rec_;
  GStatusWindowFactory previous_;
  GJobStatus job_;
};

TEST_F(JobStatusTest, WithoutAJobReportsShowNothingAndRangesAreRefused) {
  // Without a job, reports, ticks and window settings answer OK but show nothing, while End and
  // range changes are refused.
  EXPECT_EQ(job_.ReportStep(1, 50), STATUS_OK);
  EXPECT_EQ(job_.ReportCount(2, 1, 10), STATUS_OK);
  EXPECT_EQ(job_.Tick(1), STATUS_OK);
  EXPECT_EQ(job_.ShowGauge(true), STATUS_OK);
  EXPECT_EQ(job_.DisableCancel(true), STATUS_OK);
  EXPECT_EQ(job_.ClearTicker(), STATUS_OK);
  EXPECT_EQ(job_.End(), STATUS_JOB_NOT_RUNNING);
  EXPECT_EQ(job_.PushRange(0, 10), STATUS_JOB_NOT_RUNNING);
  EXPECT_EQ(job_.PopRange(), STATUS_JOB_NOT_RUNNING);
  // The kind is checked before the job.
  EXPECT_EQ(job_.ReportStep(2, 0), STATUS_JOB_BAD_KIND);
  EXPECT_EQ(job_.ReportValue(0, 1, 0), STATUS_JOB_BAD_KIND);
  EXPECT_TRUE(rec_.messages.empty());
  EXPECT_EQ(rec_.pumps, 0);
}

TEST_F(JobStatusTest, NestedRangesMapReportsOntoTheWholeGauge) {
  ASSERT_EQ(job_.Begin(true), STATUS_OK);
  EXPECT_TRUE(rec_.gaugeShown);
  ASSERT_EQ(job_.PushRange(20, 60), STATUS_OK);
  ASSERT_EQ(job_.PushRange(50, 100), STATUS_OK);
  // The ranges 20..60 and then 50..100 map 0..100 onto 40..60. For example, 1 gives 40.2, which
  // becomes 40, and 99 gives 59.8, which becomes 59.
  const int expected[][2] = {{1, 40}, {50, 50}, {99, 59}, {100, 60}};
  for (const auto& row : expected) {
    ASSERT_EQ(job_.ReportStep(1, row[0]), STATUS_OK);
    EXPECT_EQ(LastGauge(), row[1]) << row[0];
  }
  EXPECT_EQ(job_.PushRange(30, 20), STATUS_JOB_BAD_RANGE);
  EXPECT_EQ(job_.PushRange(0, 101), STATUS_JOB_BAD_RANGE);
  // Three more pushes reach the limit of five levels, so the next push is refused.
  ASSERT_EQ(job_.PushRange(0, 100), STATUS_OK);
  ASSERT_EQ(job_.PushRange(0, 100), STATUS_OK);
  ASSERT_EQ(job_.PushRange(0, 100), STATUS_OK);
  EXPECT_EQ(job_.PushRange(0, 100), STATUS_JOB_TOO_MANY_RANGES);
  EXPECT_EQ(job_.Depth(), 5);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(job_.PopRange(), STATUS_OK);
  EXPECT_EQ(job_.PopRange(), STATUS_JOB_NO_RANGE);
  EXPECT_EQ(job_.Begin(true), STATUS_JOB_RUNNING);
  ASSERT_EQ(job_.End(), STATUS_OK);
  EXPECT_FALSE(rec_.alive);
  // A use count of 0 shows that End released the gauge registration.
  EXPECT_EQ(GGauge_UseCount(), 0u);
}

TEST_F(JobStatusTest, ReportsThatLeaveTheGaugeWhereItIs) {
  ASSERT_EQ(job_.Begin(true), STATUS_OK);
  ASSERT_EQ(job_.ReportStep(1, 30), STATUS_OK);
  const std::size_t moves = rec_.gauge.size();
  // None of these reports moves the gauge: a percent of 0, kind 38, a total of 0, and page-copy
  // kind 40.
  ASSERT_EQ(job_.ReportStep(1, 0), STATUS_OK);            // percent 0
  ASSERT_EQ(job_.ReportCount(38, 7, 10), STATUS_OK);      // one number, no gauge
  ASSERT_EQ(job_.ReportCount(2, 5, 0), STATUS_OK);        // no total: nothing to divide by
  ASSERT_EQ(job_.ReportPageCopy(40, 0, 3, true, 0, 1), STATUS_OK);
  EXPECT_EQ(rec_.gauge.size(), moves);
  EXPECT_EQ(rec_.messages.back(), "Printing copy 1 of 1, page 1 of 3");
  ASSERT_EQ(job_.ReportCount(2, 1, 4), STATUS_OK);
  // At depth 0, 1 of 4 is 25 percent.
  EXPECT_EQ(LastGauge(), 25);
  EXPECT_EQ(rec_.messages.back(), "Working: 1 of 4");
  ASSERT_EQ(job_.End(), STATUS_OK);
}

TEST_F(JobStatusTest, ACancelledJobAnswersTwoUntilItEnds) {
  ASSERT_EQ(job_.Begin(false), STATUS_OK);
  ASSERT_EQ(job_.ReportStep(1, 10), STATUS_OK);
  rec_.cancelled = true;
  const std::size_t shown = rec_.messages.size();
  EXPECT_EQ(job_.ReportStep(1, 20), STATUS_CANCELLED);
  EXPECT_EQ(job_.Tick(1), STATUS_CANCELLED);
  EXPECT_EQ(job_.ReportCount(2, 1, 2), STATUS_CANCELLED);
  // While cancelled, Report returns before SetMessage, so no message is added.
  EXPECT_EQ(rec_.messages.size(), shown);  // a cancelled report shows nothing
  ASSERT_EQ(job_.End(), STATUS_OK);
  // The cancel flag lives in the recorder, so the test clears it itself before the next job.
  rec_.cancelled = false;
  ASSERT_EQ(job_.Begin(false), STATUS_OK);  // a new job starts uncancelled
  EXPECT_EQ(job_.Tick(1), STATUS_OK);
  ASSERT_EQ(job_.End(), STATUS_OK);
}

TEST_F(JobStatusTest, UnpoppedRangesStayForTheNextJob) {
  ASSERT_EQ(job_.Begin(true), STATUS_OK);
  ASSERT_EQ(job_.PushRange(50, 100), STATUS_OK);
  ASSERT_EQ(job_.End(), STATUS_OK);
  ASSERT_EQ(job_.Begin(true), STATUS_OK);
  ASSERT_EQ(job_.ReportStep(1, 10), STATUS_OK);
  // The range 50..100 pushed in the first job still applies, so 10 percent gives 0.5 * 10 + 50 =
  // 55.
  EXPECT_EQ(LastGauge(), 55);
  ASSERT_EQ(job_.PopRange(), STATUS_OK);
  ASSERT_EQ(job_.End(), STATUS_OK);
}

TEST_F(JobStatusTest, WithoutAWindowBeginFailsAndReleasesTheGauge) {
  // With a null factory no window can be made, so Begin must fail and undo its gauge registration.
  GJobStatus_SetWindowFactory(nullptr);
  EXPECT_EQ(job_.Begin(true), STATUS_FAILURE);
  EXPECT_FALSE(job_.IsRunning());
  EXPECT_EQ(GGauge_UseCount(), 0u);
}

TEST(JobStatusTables, TickerDotsGrowAndStartOver) {
  std::string dots;
  // 3 is not a multiple of 2, so the line stays; count 4 with every 2 gives 2 dots.
  EXPECT_FALSE(GJobStatus_TickerDots(3, 2, &dots));
  ASSERT_TRUE(GJobStatus_TickerDots(4, 2, &dots));
  EXPECT_EQ(dots, "..");
  ASSERT_TRUE(GJobStatus_TickerDots(31, 0, &dots));  // every <= 0 counts as 1
  EXPECT_EQ(dots.size(), 31u);
  ASSERT_TRUE(GJobStatus_TickerDots(32, 1, &dots));
  // 32 / 1 = 32 and 32 % 32 = 0, so the line starts over empty.
  EXPECT_EQ(dots, "");
}

TEST(JobStatusTables, KindsAcceptedByTwoOperations) {
  // Kind 23 maps to different texts for Count and NamedCount, and kind 44 maps to the same text in
  // both tables.
  EXPECT_EQ(GJobStatus_TextOfKind(GJobReport::Count, 23), 5869);
  EXPECT_EQ(GJobStatus_TextOfKind(GJobReport::NamedCount, 23), 5894);
  EXPECT_EQ(GJobStatus_TextOfKind(GJobReport::Count, 44), 5896);
  EXPECT_EQ(GJobStatus_TextOfKind(GJobReport::NamedCount, 44), 5896);
  EXPECT_EQ(GJobStatus_TextOfKind(GJobReport::Step, 2), 0);
  EXPECT_EQ(GJobStatus_TextOfKind(GJobReport::PageCopy, 41), 5904);
}

}  // namespace
