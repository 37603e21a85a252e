// The table-languages command on the real program: languages added and removed through the
// language dialog, checked in the table afterwards.
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class TableLanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string table = testenv::NewDir("lang") + "/population.qxt";
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    program_.Start({table});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    for (int i = 0; i < 100 && Field(program_.Request("table"), "dimensions").rfind("<missing", 0) == 0; ++i)
      std::this_thread::sleep_for(50ms);
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  void Ask(const std::string& request) { ASSERT_EQ(program_.Request(request), "ok") << request; }
  bool DialogOpen() { return program_.Request("dialogstate").rfind("dialog: 7350", 0) == 0; }
  void OpenDialog() {
    Ask("command 31611");
    for (int i = 0; i < 100 && !DialogOpen(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(DialogOpen()) << program_.Request("dialogstate");
  }
  void WaitClosed() {
    for (int i = 0; i < 100 && DialogOpen(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(DialogOpen());
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "command state") != "0"; ++i)
      std::this_thread::sleep_for(50ms);
  }
  std::string Control(int id) { return DialogControl(program_, id); }
  std::string Languages() { return Field(program_.Request("tablelanguages"), "languages"); }

  Program program_{MARVIX_UI_RESOURCES};
};

TEST_F(TableLanguagesTest, AddAndRemoveThroughTheDialog) {
  EXPECT_EQ(Languages(), "1 2 3");
  OpenDialog();
  // English is the first language and cannot be changed; French and German are listed as chosen;
  // the table holds data, so the missing-value mode cannot be changed.
  EXPECT_NE(Control(7358).find("disabled count=1 selected=0 value=English"), std::string::npos) << Control(7358);
  EXPECT_NE(Control(7357).find("enabled count=11 selections=0,1"), std::string::npos) << Control(7357);
  const std::string mode = Field(program_.Request("tablelanguages"), "missing");
  const int shown = mode == "0 0" ? 7352 : mode == "1 0" ? 7354 : 7353;
  for (int id : {7352, 7353, 7354}) {
    const std::string want = id == shown ? "disabled checked=1" : "disabled checked=0";
    EXPECT_NE(Control(id).find(want), std::string::npos) << Control(id) << " missing " << mode;
  }
  // Danish added: no question.
  Ask("choose 7357 0 1 2");
  Ask("click ok");
  WaitClosed();
  EXPECT_EQ(Languages(), "1 2 3 4");
  // French and German taken away: No keeps the dialog and the languages, Yes removes both.
  OpenDialog();
  EXPECT_NE(Control(7357).find("selections=0,1,2"), std::string::npos) << Control(7357);
  Ask("choose 7357 2");
  Ask("answers no");
  Ask("click ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(DialogOpen());
  EXPECT_EQ(Languages(), "1 2 3 4");
  Ask("answers yes");
  Ask("click ok");
  WaitClosed();
  EXPECT_EQ(Languages(), "1 4");
  EXPECT_NE(program_.BoxLog().find("no longer selected"), std::string::npos) << program_.BoxLog();
}

}  // namespace
