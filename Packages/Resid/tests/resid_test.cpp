/*
 * Tests the set and unset states of GResid's ids, and the bounded help-context stack of
 * Help/help.h with its viewer replaced by a recorder.
 */
#include "Resid/resid.h"

#include <gtest/gtest.h>

#include "Help/help.h"

namespace {

TEST(ResidTest, TemplateWithoutHelpId) {
  GResid r(2040);
  bool has = true;
  HelpContextId help = 77;
  ASSERT_EQ(r.GetHelpId(&has, &help), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(help, 77);  // untouched
  DialogTemplateId t = 0;
  ASSERT_EQ(r.GetTemplateId(&t), STATUS_OK);
  EXPECT_EQ(t, 2040);
}

TEST(ResidTest, AssignCopiesBothIdsAndUnsetTemplateIsReported) {
  GResid empty;
  DialogTemplateId t = 0;
  EXPECT_EQ(empty.GetTemplateId(&t), STATUS_RESID_NO_TEMPLATE);
  bool has = true;
  ASSERT_EQ(empty.FindTemplateId(&has, &t), STATUS_OK);
  EXPECT_FALSE(has);

  GResid source(100);
  ASSERT_EQ(source.SetHelpId(900), STATUS_OK);
  ASSERT_EQ(empty.Assign(source), STATUS_OK);
  // Assigning to itself after a real assignment must keep the ids just copied, as the checks below
  // show.
  ASSERT_EQ(empty.Assign(empty), STATUS_OK);
  HelpContextId help = 0;
  ASSERT_EQ(empty.GetHelpId(&has, &help), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(help, 900);
  ASSERT_EQ(empty.GetTemplateId(&t), STATUS_OK);
  EXPECT_EQ(t, 100);
}

TEST(HelpTest, StackHoldsEightContexts) {
  std::vector<HelpContextId> shown;
  GHelp_SetViewer([&](HelpContextId id) {
    shown.push_back(id);
    return STATUS_OK;
  });
  // Showing before any push reports an empty stack. The pushes then fill every slot, so the ninth
  // push is refused.
  EXPECT_EQ(GHelp_ShowCurrent(), STATUS_HELP_STACK_EMPTY);
  for (int i = 1; i <= GHELP_STACK_SIZE; ++i) ASSERT_EQ(GHelp_PushContext(i), STATUS_OK);
  EXPECT_EQ(GHelp_PushContext(9), STATUS_HELP_STACK_FULL);
  ASSERT_EQ(GHelp_ShowCurrent(), STATUS_OK);
  for (int i = 1; i <= GHELP_STACK_SIZE; ++i) ASSERT_EQ(GHelp_PopContext(), STATUS_OK);
  EXPECT_EQ(GHelp_PopContext(), STATUS_HELP_STACK_EMPTY);
  // Only the one ShowCurrent reached the viewer, and it showed the top context, 8, the last one
  // pushed.
  EXPECT_EQ(shown, std::vector<HelpContextId>{8});
  // The viewer captures shown by reference, and shown ends with this test, so the viewer is
  // cleared.
  GHelp_SetViewer(nullptr);
}

}  // namespace
