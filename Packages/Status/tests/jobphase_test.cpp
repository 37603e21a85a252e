/*
 * Tests the phases helper against a GJobStatus whose window factory is replaced by a recording
 * window. SetUp loads the language bundle, installs the factory and begins a job; TearDown ends
 * the job, restores the previous factory and unloads the bundle. The tests check how phase weights
 * divide the gauge, how counts pass through to the job status, and which status each call gives
 * when made out of order.
 */
#include "Jobphase/jobphase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Langm/langm.h"
#include "Status/jobstat.h"
#include "support/testenv.h"

namespace {

// Records what the window was asked to do. Tests set cancelled to simulate a confirmed Cancel.
struct Seen {
  std::vector<int> gauge;
  std::vector<std::string> messages;
  bool cancelled = false;
};

class Window : public GStatusWindow {
 public:
  explicit Window(Seen* s) : s_(s) {}
  void SetMessage(const std::string& text) override { s_->messages.push_back(text); }
  void SetTicker(const std::string&) override {}
  Status SetGauge(int percent) override {
    s_->gauge.push_back(percent);
    return STATUS_OK;
  }
  void ShowGauge(bool) override {}
  void EnableCancel(bool) override {}
  bool IsCancelled() const override { return s_->cancelled; }
  void Pump() override {}

 private:
  Seen* s_;
};

class JobPhasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    // The previous factory is kept so TearDown can restore it. The lambda captures this, so every
    // window it makes writes into seen_.
    previous_ = GJobStatus_SetWindowFactory([this](Status*) { return std::make_unique<Window>(&seen_); });
    ASSERT_EQ(job_.Begin(true), STATUS_OK);
  }
  void TearDown() override {
    (void)job_.End();
    GJobStatus_SetWindowFactory(previous_);
    (void)GLangm_Unload();
  }
  // Returns -1 when the gauge was never set.
  int Last() const { return seen_.gauge.empty() ? -1 : seen_.gauge.back(); }

  testenv::LogScope log_;
  Seen seen_;
  GStatusWindowFactory previous_;
  // job_ is the last member, so it is destroyed first, before seen_, which its windows write into.
  GJobStatus job_;
};

TEST_F(JobPhasesTest, WeightedPhasesShareTheGaugeAndEachReportsItsOwnHundredPercent) {
  struct Case {
    std::vector<unsigned> weights;
    std::vector<std::pair<int, int>> ranges;  // gauge at 0 % (shown as the low end) and 100 % of each phase
  };
  // In each case the phases split 0..100 by weight. With weights 1 and 3, the first phase ends at
  // 25 and the second runs from 25 to 100. The three equal weights are expected to give 0..33,
  // 33..66 and 66..100.
  const Case cases[] = {
      {{1, 1, 1}, {{0, 33}, {33, 66}, {66, 100}}},
      {{1, 3}, {{0, 25}, {25, 100}}},
      {{5, 90, 5}, {{0, 5}, {5, 95}, {95, 100}}},
  };
  for (const Case& c : cases) {
    GJobPhases phases;
    ASSERT_EQ(phases.Init(&job_, static_cast<unsigned>(c.weights.size())), STATUS_OK);
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      int index = -1;
      ASSERT_EQ(phases.AddCountedPhase(1, c.weights[i], &index), STATUS_OK);
      EXPECT_EQ(index, static_cast<int>(i));
    }
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      ASSERT_EQ(phases.StartCountedPhase(static_cast<int>(i), 4), STATUS_OK);
      // The gauge position for 0 percent is the low end of the phase's range.
      EXPECT_EQ(job_.GaugeFor(0), c.ranges[i].first) << i;
      for (int s = 0; s < 4; ++s) ASSERT_EQ(phases.StepPhase(), STATUS_OK);
      EXPECT_EQ(Last(), c.ranges[i].second) << i;
      // More steps than expected stay at the phase's end.
      ASSERT_EQ(phases.StepPhase(), STATUS_OK);
      EXPECT_EQ(Last(), c.ranges[i].second) << i;
    }
    // After the last phase the test expects one range still pushed, until Clear pops it.
    EXPECT_EQ(job_.Depth(), 1);
    ASSERT_EQ(phases.Clear(), STATUS_OK);
    EXPECT_EQ(job_.Depth(), 0);
  }
}

// Two equal counted phases of kind 22 each cover half the gauge. A count of 5 of 10 in the first
// phase is 50 percent of 0..50, so the test expects the gauge at 25.
TEST_F(JobPhasesTest, CountsPassThroughAndACountOfTotalZeroLeavesTheGaugeAsItIs) {
  GJobPhases phases;
  ASSERT_EQ(phases.Init(&job_, 2), STATUS_OK);
  int a = 0, b = 0;
  ASSERT_EQ(phases.AddCountedPhase(22, 1, &a), STATUS_OK);
  ASSERT_EQ(phases.AddCountedPhase(22, 1, &b), STATUS_OK);
  ASSERT_EQ(phases.StartCountedPhase(a, 10), STATUS_OK);
  ASSERT_EQ(phases.ReportCountInPhase(5), STATUS_OK);
  EXPECT_EQ(Last(), 25);
  // A counted phase that expects nothing: a count moves nothing, as the job status's own count.
  ASSERT_EQ(phases.StartCountedPhase(b, 0), STATUS_OK);
  const std::size_t moves = seen_.gauge.size();
  ASSERT_EQ(phases.ReportCountInPhase(3), STATUS_OK);
  EXPECT_EQ(seen_.gauge.size(), moves);
  // A cancel answers 2 through the phase.
  seen_.cancelled = true;
  // Cancellation is simulated by setting the recording window's flag.
  EXPECT_EQ(phases.ReportCountInPhase(4), STATUS_CANCELLED);
}

// Each misuse is expected to give its own status code. A failed second Init leaves the object not
// initialised until it is initialised again.
TEST_F(JobPhasesTest, CallsOutOfOrderAnswerTheirStatuses) {
  GJobPhases phases;
  int i = 0;
  EXPECT_EQ(phases.AddPhase(1, &i), JOBPHASE_NOT_INITIALISED);
  EXPECT_EQ(phases.StartPhase(0), JOBPHASE_NOT_INITIALISED);
  EXPECT_EQ(phases.EndPhase(), JOBPHASE_NOT_INITIALISED);
  EXPECT_EQ(phases.Clear(), JOBPHASE_NOT_INITIALISED);
  EXPECT_EQ(phases.Init(nullptr, 2), JOBPHASE_NO_JOB_STATUS);
  EXPECT_EQ(phases.Init(&job_, 0), JOBPHASE_NO_PHASES);
  ASSERT_EQ(phases.Init(&job_, 2), STATUS_OK);
  // A second Init fails and leaves the object not initialised.
  EXPECT_EQ(phases.Init(&job_, 2), JOBPHASE_INITIALISED);
  EXPECT_EQ(phases.AddPhase(1, &i), JOBPHASE_NOT_INITIALISED);
  ASSERT_EQ(phases.Init(&job_, 2), STATUS_OK);
  EXPECT_EQ(phases.AddPhase(0, &i), JOBPHASE_ZERO_WEIGHT);
  int plain = -1, counted = -1;
  ASSERT_EQ(phases.AddPhase(1, &plain), STATUS_OK);
  ASSERT_EQ(phases.AddCountedPhase(1, 1, &counted), STATUS_OK);
  EXPECT_EQ(phases.AddPhase(1, &i), JOBPHASE_TOO_MANY);
  EXPECT_EQ(phases.StepPhase(), JOBPHASE_NOT_RUNNING);
  EXPECT_EQ(phases.StartPhase(2), JOBPHASE_BAD_INDEX);
  EXPECT_EQ(phases.StartCountedPhase(plain, 1), JOBPHASE_NOT_COUNTED);
  EXPECT_EQ(phases.StartPhase(counted), JOBPHASE_COUNTED);
  ASSERT_EQ(phases.StartPhase(plain), STATUS_OK);
  EXPECT_EQ(phases.ReportCountInPhase(1), JOBPHASE_NOT_COUNTED);
  EXPECT_EQ(phases.AddPhase(1, &i), JOBPHASE_SEALED);
  ASSERT_EQ(phases.EndPhase(), STATUS_OK);
  EXPECT_EQ(phases.EndPhase(), JOBPHASE_NOT_RUNNING);
  EXPECT_EQ(phases.StartPhase(plain), JOBPHASE_STARTED_BEFORE);
  // The phase started and then ended is expected to leave no range pushed.
  EXPECT_EQ(job_.Depth(), 0);
  // The destructor ends a running phase.
  {
    GJobPhases other;
    ASSERT_EQ(other.Init(&job_, 1), STATUS_OK);
    ASSERT_EQ(other.AddPhase(1, &i), STATUS_OK);
    ASSERT_EQ(other.StartPhase(i), STATUS_OK);
    EXPECT_EQ(job_.Depth(), 1);
  }
  // Leaving the scope destroys other, whose running phase is expected to be ended, bringing the
  // depth back to 0.
  EXPECT_EQ(job_.Depth(), 0);
}

}  // namespace
