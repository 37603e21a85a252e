// The print dialog under the printing window's help context.
#include "Popdlg/askprn.h"

#include <gtest/gtest.h>

#include <vector>

#include "Help/help.h"

namespace {

// Answers from a queue like the recording seam and notes the help context shown while it runs.
class HelpNotingDialogs : public GRecordingDialogs {
 public:
  Status ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) override {
    (void)GHelp_ShowCurrent();
    return GRecordingDialogs::ChoosePrinter(request, choice);
  }
};

class AskPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GLangm_SetFileDialogs(&dialogs_);
    viewer_ = GHelp_SetViewer([this](HelpContextId id) {
      shownHelp_.push_back(id);
      return STATUS_OK;
    });
  }
  void TearDown() override {
    GLangm_SetFileDialogs(previous_);
    GHelp_SetViewer(viewer_);
  }
  // True when the help stack is as it was before the dialog: the context under it is on top.
  bool OnlyOuterContextLeft() {
    shownHelp_.clear();
    const bool shown = GHelp_ShowCurrent() == STATUS_OK;
    return shown && shownHelp_ == std::vector<HelpContextId>{1};
  }

  HelpNotingDialogs dialogs_;
  GFileDialogs* previous_ = nullptr;
  GHelpViewer viewer_;
  std::vector<HelpContextId> shownHelp_;
};

TEST_F(AskPrinterTest, ChoiceAndCancelLeaveTheHelpStackAsItWas) {
  ASSERT_EQ(GHelp_PushContext(1), STATUS_OK);
  GPrintChoice answer;
  answer.printer = "office";
  answer.copies = 3;
  dialogs_.QueuePrint(answer);
  dialogs_.QueuePrintCancel();
  GPrintRequest request;
  request.copies = 1;

  GPrintChoice choice;
  EXPECT_EQ(GPopdlg_AskPrinter(request, 6, &choice), STATUS_OK);
  EXPECT_EQ(choice.printer, "office");
  EXPECT_EQ(choice.copies, 3);
  EXPECT_EQ(shownHelp_, std::vector<HelpContextId>{6});
  EXPECT_TRUE(OnlyOuterContextLeft());

  shownHelp_.clear();
  EXPECT_EQ(GPopdlg_AskPrinter(request, 7, &choice), STATUS_CANCELLED);
  EXPECT_EQ(shownHelp_, std::vector<HelpContextId>{7});
  EXPECT_TRUE(OnlyOuterContextLeft());
  ASSERT_EQ(GHelp_PopContext(), STATUS_OK);
}

TEST_F(AskPrinterTest, FullHelpStackAsksNothing) {
  int pushed = 0;
  while (GHelp_PushContext(1) == STATUS_OK) ++pushed;
  GPrintChoice choice;
  EXPECT_EQ(GPopdlg_AskPrinter(GPrintRequest{}, 6, &choice), STATUS_HELP_STACK_FULL);
  EXPECT_TRUE(dialogs_.printsShown().empty());
  for (int i = 0; i < pushed; ++i) ASSERT_EQ(GHelp_PopContext(), STATUS_OK);
}

}  // namespace
