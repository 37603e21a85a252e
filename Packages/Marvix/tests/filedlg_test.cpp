#include "Marvix/filedlg.h"

#include <gtest/gtest.h>

#include "Help/help.h"
#include "Langm/langm.h"
#include "support/testenv.h"

namespace {

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    dir_ = testenv::NewDir("filedlg") + "/";
    testenv::WriteFile(dir_ + "there.qxt", "x");
    previousViewer_ = GHelp_SetViewer([this](HelpContextId id) {
      helpShown_.push_back(id);
      return STATUS_OK;
    });
  }
  void TearDown() override {
    GHelp_SetViewer(previousViewer_);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope boxScope_{&boxes_};
  GRecordingDialogs dialogs_;
  GFileDialogsScope dialogScope_{&dialogs_};
  std::string dir_;
  std::vector<HelpContextId> helpShown_;
  GHelpViewer previousViewer_;
};

// Shows help while it checks a name, so the test sees the context the dialog runs under.
class HelpProbeDialog : public GFileOpenDialog {
 protected:
  Status CheckChosenFile(const std::string&, bool* ok) override {
    *ok = true;
    return GHelp_ShowCurrent();
  }
};

TEST_F(FileDialogTest, TypedNamesGetTheExtensionOfTheSelectedOrChosenType) {
  struct Case {
    const char* name;
    FileKind select;
    int chosenType;  // -1 keeps the selected one
    const char* defaultExt;
    const char* expect;  // empty: refused
  } cases[] = {
      {"pop", 2, -1, "", "pop.qxd"},       // preselected second type
      {"pop", 1, 1, "", "pop.qxd"},        // the type changed in the dialog
      {"pop", 1, -1, "qxx", "pop.qxx"},    // the default extension comes first
      {"pop", 2, 0, "txt", "pop.qxt"},     // ... but a changed type makes its own the default
      {"pop.dat", 1, -1, "", "pop.dat"},   // a name with an extension keeps it
      {"pop", 0, 2, "", ""},               // all files and no default extension: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.select) + " " + std::to_string(c.chosenType));
    GFileSaveDialog dialog(false);
    ASSERT_EQ(dialog.AddFileType(1), STATUS_OK);
    ASSERT_EQ(dialog.AddFileType(2), STATUS_OK);
    ASSERT_EQ(dialog.AddFileType(0), STATUS_OK);
    ASSERT_EQ(dialog.SelectFileType(c.select), STATUS_OK);
    ASSERT_EQ(dialog.SetDefaultExtension(c.defaultExt), STATUS_OK);
    dialogs_.Clear();
    dialogs_.QueuePath(dir_ + c.name, c.chosenType);
    std::string path;
    const Status st = dialog.Run(&path);
    if (*c.expect == '\0') {
      EXPECT_EQ(st, STATUS_CANCELLED);
      EXPECT_EQ(dialogs_.shown()[0].refused.size(), 1u);
    } else {
      ASSERT_EQ(st, STATUS_OK);
      EXPECT_EQ(path, dir_ + c.expect);
    }
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(FileDialogTest, OpenRefusesMissingFilesAndSaveAsksBeforeReplacing) {
  GFileOpenDialog open;
  ASSERT_EQ(open.AddFileType(1), STATUS_OK);
  dialogs_.QueuePath(dir_ + "missing.qxt");
  dialogs_.QueuePath(dir_ + "there");
  std::string path;
  ASSERT_EQ(open.Run(&path), STATUS_OK);
  EXPECT_EQ(path, dir_ + "there.qxt");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find(dir_ + "missing.qxt"), std::string::npos);
  EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Information);

  boxes_.Clear();
  GFileSaveDialog ask(true);
  ASSERT_EQ(ask.AddFileType(1), STATUS_OK);
  boxes_.QueueAnswer(GBoxResult::No);
  boxes_.QueueAnswer(GBoxResult::Yes);
  dialogs_.QueuePath(dir_ + "there.qxt");
  dialogs_.QueuePath(dir_ + "there.qxt");
  ASSERT_EQ(ask.Run(&path), STATUS_OK);
  EXPECT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::YesNo);

  boxes_.Clear();
  GFileSaveDialog noAsk(false);
  ASSERT_EQ(noAsk.AddFileType(1), STATUS_OK);
  dialogs_.QueuePath(dir_ + "there.qxt");
  ASSERT_EQ(noAsk.Run(&path), STATUS_OK);
  EXPECT_TRUE(boxes_.boxes().empty());

  // Cancel leaves the caller's path alone; the dialog shows the path's folder and name first.
  path = dir_ + "start.qxt";
  dialogs_.Clear();
  dialogs_.QueueCancel();
  EXPECT_EQ(noAsk.Run(&path), STATUS_CANCELLED);
  EXPECT_EQ(path, dir_ + "start.qxt");
  EXPECT_EQ(dialogs_.shown()[0].folderShown, dir_);
  EXPECT_EQ(dialogs_.shown()[0].name, "start.qxt");
}

TEST_F(FileDialogTest, HelpContextAndTitleComeFromTheIds) {
  struct Case {
    bool setHelp;
    bool setTitle;
    HelpContextId expectHelp;
    const char* expectTitle;
  } cases[] = {
      {false, false, GFILEDIALOG_OPEN_TEMPLATE, ""},
      {false, true, 998, "Check a File"},
      {true, true, 4242, "Check a File"},
      {true, false, 4242, ""},
  };
  for (const Case& c : cases) {
    HelpProbeDialog dialog;
    ASSERT_EQ(dialog.AddFileType(1), STATUS_OK);
    GFileDialogIds ids;
    if (c.setHelp) {
      ASSERT_EQ(ids.SetHelpId(4242), STATUS_OK);
    }
    if (c.setTitle) {
      ASSERT_EQ(ids.SetTitleId(TextId{998}), STATUS_OK);
    }
    helpShown_.clear();
    dialogs_.Clear();
    dialogs_.QueuePath(dir_ + "there.qxt");
    std::string path;
    ASSERT_EQ(dialog.RunWithIds(&path, ids), STATUS_OK);
    ASSERT_EQ(helpShown_.size(), 1u);
    EXPECT_EQ(helpShown_[0], c.expectHelp);
    EXPECT_EQ(dialogs_.shown()[0].title, c.expectTitle);
  }
  // After the dialog the context is popped again.
  EXPECT_EQ(GHelp_PopContext(), STATUS_HELP_STACK_EMPTY);
  GFileDialogIds ids;
  EXPECT_EQ(ids.SetTitleId(TextId{987654}), STATUS_FAILURE);
  // A dialog of no kind has no template.
  GFileDialog plain(true, false);
  std::string path;
  EXPECT_EQ(plain.Run(&path), STATUS_RESID_NO_TEMPLATE);
  EXPECT_EQ(plain.AddFileType(999), STATUS_FNUTIL_KIND_UNKNOWN);
}

}  // namespace
