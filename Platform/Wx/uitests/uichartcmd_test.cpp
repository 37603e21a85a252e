// Items > Select all with a chart window in front: the chart's series and categories were fixed
// when it was made, so a selection made there would change nothing the chart shows; the command
// is greyed in the chart and its keys do nothing, while the table window keeps it.
#include <wx/init.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class ChartCommandTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QuitProgram(program_);
  }
  bool EnabledSoon(int id, bool wanted) { return uitest::EnabledSoon(program_, id, wanted); }

  wxInitializer wx_;
  Program program_{Resources()};
};

TEST_F(ChartCommandTest, SelectAllIsGreyedInTheChartWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, testenv::NewDir("uichartcmd")));
  ASSERT_EQ(program_.Request("move 0 0 0"), "ok");
  ASSERT_EQ(program_.Request("select 0 0 2"), "ok");
  EXPECT_TRUE(EnabledSoon(31505, true));
  ASSERT_EQ(program_.Request("command 31312"), "ok");
  program_.WaitFor("tabs", "2");
  for (int i = 0; i < 100 && program_.Request("chart dump").rfind("type", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string chart = program_.Request("chart dump");
  ASSERT_EQ(chart.rfind("type", 0), 0u) << chart;
  EXPECT_FALSE(EnabledSoon(31505, false));
  // Items > Select all by its keys changes nothing.
  const std::string table = program_.Request("table");
  ASSERT_TRUE(Xdo({"key", "alt+i"}));
  ASSERT_TRUE(Xdo({"key", "a"}));
  ASSERT_TRUE(Xdo({"key", "Escape"}));
  EXPECT_EQ(program_.Request("chart dump"), chart);
  EXPECT_EQ(program_.Request("table"), table);
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "none");
  // The table window keeps it.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  EXPECT_TRUE(EnabledSoon(31505, true));
}

// With the keyboard in the chart (a click in it), the menus' keys still reach the menus, again and
// again: Items > Next item and Previous item by Alt+I and their letters move the chart's current
// item while the chart is rebuilt between them.
TEST_F(ChartCommandTest, TheMenusKeysWorkWithTheKeyboardInTheChart) {
  WindowManager manager;
  ASSERT_TRUE(manager.Running()) << "openbox is needed";
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, testenv::NewDir("uichartcmd")));
  ASSERT_EQ(program_.Request("move 0 0 0"), "ok");
  ASSERT_EQ(program_.Request("command 31312"), "ok");
  program_.WaitFor("tabs", "2");
  for (int i = 0; i < 100 && program_.Request("chart dump").rfind("type", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string first = Field(program_.Request("dump"), "pane 2");
  ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^Marvix Tables$", "windowactivate", "--sync",
                   "mousemove", "--window", "%1", "640", "500", "click", "1"}));
  const auto byKeys = [this](const char* letter, const std::string& from) {
    EXPECT_TRUE(Xdo({"key", "alt+i"}));
    EXPECT_TRUE(Xdo({"key", letter}));
    std::string now = from;
    for (int i = 0; i < 60 && now == from; ++i) {
      std::this_thread::sleep_for(50ms);
      now = Field(program_.Request("dump"), "pane 2");
    }
    return now;
  };
  const std::string next = byKeys("n", first);
  EXPECT_NE(next, first);
  EXPECT_EQ(byKeys("n", next), "25 to 34 years");
  EXPECT_EQ(byKeys("p", "25 to 34 years"), next);
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "none");
}

}  // namespace
