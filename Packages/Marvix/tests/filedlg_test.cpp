/*
 * Tests the file dialog wrapper and the frame commands built on it, without real windows:
 * GRecordingDialogs hands out queued paths or cancels and records what each dialog showed, and
 * GRecordingBoxes records message boxes and returns queued answers. The fixture loads the language
 * texts, makes a fresh folder that holds there.qxt, and installs a help viewer that only records
 * context ids. TearDown restores the previous viewer. Each test queues its answers before the call
 * that consumes them, then checks the status, the chosen path and the recorded dialogs and boxes.
 */
#include "Shellutil/filedlg.h"

#include <gtest/gtest.h>
#include <filesystem>

#include "Help/help.h"
#include "Langm/langm.h"
#include "Nfile/nfile.h"
#include "support/testenv.h"

namespace {

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts must be loaded and a language set before any dialog title or box text can be
    // produced; "Check a File" below comes from them.
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    // The trailing slash lets file names be appended directly and matches the folder the dialog
    // reports in folderShown.
    dir_ = testenv::NewDir("filedlg") + "/";
    // there.qxt is the one existing file that the open, replace and help tests pick.
    testenv::WriteFile(dir_ + "there.qxt", "x");
    // The replacement viewer only records each id and returns STATUS_OK, so help calls can be
    // counted. The old viewer is kept so TearDown can put it back.
    previousViewer_ = GHelp_SetViewer([this](HelpContextId id) {
      helpShown_.push_back(id);
      return STATUS_OK;
    });
  }
  void TearDown() override {
    // Restoring matters because the recording lambda captures this fixture, which is destroyed
    // after the test.
    GHelp_SetViewer(previousViewer_);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  // The scope is declared after boxes_, so it is built after the recorder and destroyed before it;
  // reordering would let the seam point at a recorder that is not built yet or already gone.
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
  // Every name is accepted. The check runs while the dialog is open, so GHelp_ShowCurrent reaches
  // the recording viewer with whatever context the dialog pushed, and its status becomes the
  // check's status.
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
    // Types are added as kinds 1, 2, 0, so a chosen type index is a position in that order: 0 is
    // kind 1 (.qxt), 1 is kind 2 (.qxd) and 2 is kind 0. For example, select 2, chosen 0 and
    // default "txt" gives pop.qxt, because the changed type's extension replaces the default.
    ASSERT_EQ(dialog.AddFileType(1), STATUS_OK);
    ASSERT_EQ(dialog.AddFileType(2), STATUS_OK);
    ASSERT_EQ(dialog.AddFileType(0), STATUS_OK);
    ASSERT_EQ(dialog.SelectFileType(c.select), STATUS_OK);
    ASSERT_EQ(dialog.SetDefaultExtension(c.defaultExt), STATUS_OK);
    // Clearing per case makes shown()[0] this case's dialog.
    dialogs_.Clear();
    dialogs_.QueuePath(dir_ + c.name, c.chosenType);
    std::string path;
    const Status st = dialog.Run(&path);
    // An empty expectation marks a refused name. The dialog records it once, and with nothing more
    // queued the run ends cancelled.
    if (*c.expect == '\0') {
      EXPECT_EQ(st, STATUS_CANCELLED);
      EXPECT_EQ(dialogs_.shown()[0].refused.size(), 1u);
    } else {
      ASSERT_EQ(st, STATUS_OK);
      EXPECT_EQ(path, dir_ + c.expect);
    }
  }
  // Neither refusals nor added extensions produce a message box.
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(FileDialogTest, OpenRefusesMissingFilesAndSaveAsksBeforeReplacing) {
  GFileOpenDialog open;
  ASSERT_EQ(open.AddFileType(1), STATUS_OK);
  // The missing file brings up an information box naming it, and the dialog is shown again.
  // "there" then gains .qxt from the only type and exists.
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
  // Answers are consumed in order. No to the first replace question shows the dialog again, and
  // Yes to the second accepts the same file, so two YesNo boxes are recorded.
  boxes_.QueueAnswer(GBoxResult::No);
  boxes_.QueueAnswer(GBoxResult::Yes);
  dialogs_.QueuePath(dir_ + "there.qxt");
  dialogs_.QueuePath(dir_ + "there.qxt");
  ASSERT_EQ(ask.Run(&path), STATUS_OK);
  EXPECT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::YesNo);

  boxes_.Clear();
  // Constructed with false, the save dialog takes an existing file without asking.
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
  // The folder is shown with its trailing slash, in the same form as dir_.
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
    // Both recorders are reset per case, so the single expected help call and shown()[0] belong to
    // this run.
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
  // SetTitleId reports failure for this id, while 998 above is accepted and later shown as a
  // title.
  EXPECT_EQ(ids.SetTitleId(TextId{987654}), STATUS_FAILURE);
  // A dialog of no kind has no template.
  GFileDialog plain(true, false);
  std::string path;
  EXPECT_EQ(plain.Run(&path), STATUS_RESID_NO_TEMPLATE);
  // An unknown kind is refused by AddFileType with its own status.
  EXPECT_EQ(plain.AddFileType(999), STATUS_FNUTIL_KIND_UNKNOWN);
}

}  // namespace

#include "Marvix/framecmd.h"
#include "Samples/samplegen.h"

namespace {

TEST_F(FileDialogTest, CheckAFileShowsTheReportOfTheKindChosenAndDeletesIt) {
  ASSERT_EQ(GSamples_MakePopulation(dir_ + "pop.qxt"), STATUS_OK);
  // A .qxd file of 300 junk bytes still gets a report naming it, not a warning.
  testenv::WriteFile(dir_ + "broken.qxd", std::string(300, 'z'));
  testenv::WriteFile(dir_ + "notes.txt", "x");
  struct Case {
    const char* name;
    Status expect;
    const char* inReport;  // empty: no report shown
  } cases[] = {
      {"pop.qxt", STATUS_OK, "pop.qxt"},
      {"broken.qxd", STATUS_OK, "broken.qxd"},
      {"notes.txt", STATUS_CANCELLED, ""},  // warning 120
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    boxes_.Clear();
    dialogs_.QueuePath(dir_ + c.name);
    std::string shownReport;
    std::string reportPath;
    // The callback gets the report's path and reads it at once, because the command deletes the
    // report after showing it, as the existence check below confirms.
    EXPECT_EQ(GFrameCmd_CheckFile([&](const std::string& report) {
                reportPath = report;
                shownReport = testenv::ReadFile(report);
                return STATUS_OK;
              }),
              c.expect);
    // Every case, including the refused .txt, opens the dialog under the "Check a File" title.
    EXPECT_EQ(dialogs_.shown()[0].title, "Check a File");
    if (*c.inReport != '\0') {
      EXPECT_NE(shownReport.find(c.inReport), std::string::npos) << shownReport;
      EXPECT_TRUE(boxes_.boxes().empty());
      bool exists = true;
      ASSERT_EQ(GNfile_Exists(reportPath, &exists), STATUS_OK);
      EXPECT_FALSE(exists);
    } else {
      ASSERT_EQ(boxes_.boxes().size(), 1u);
      EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Warning);
      EXPECT_NE(boxes_.boxes()[0].text.find("notes.txt"), std::string::npos);
    }
  }
  // Cancelled: nothing shown.
  dialogs_.Clear();
  // Nothing is queued after Clear, so the dialog cancels. The result is STATUS_CANCELLED, not the
  // callback's STATUS_FAILURE.
  EXPECT_EQ(GFrameCmd_CheckFile([](const std::string&) { return STATUS_FAILURE; }), STATUS_CANCELLED);
}

TEST_F(FileDialogTest, RefreshExtractDefinitionsChecksTheKindFirst) {
  testenv::WriteFile(dir_ + "notes.txt", "x");
  testenv::WriteFile(dir_ + "people.qxx", "x");
  int refreshed = 0;
  // The refresh double counts calls and reports "done". dimension is expected false for the chosen
  // files.
  const GFrameCmdRefresh refresh = [&](const std::string&, bool dimension, std::string* reported) {
    ++refreshed;
    EXPECT_FALSE(dimension);
    *reported = "done";
    return STATUS_OK;
  };
  dialogs_.QueuePath(dir_ + "notes.txt");
  // A .txt file is refused with a warning before the refresh runs, so the count stays 0.
  EXPECT_EQ(GFrameCmd_RefreshExtractDefinitions(refresh), STATUS_CANCELLED);
  EXPECT_EQ(refreshed, 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Warning);
  boxes_.Clear();
  dialogs_.QueuePath(dir_ + "people.qxx");
  EXPECT_EQ(GFrameCmd_RefreshExtractDefinitions(refresh), STATUS_OK);
  EXPECT_EQ(refreshed, 1);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // After a refresh, its reported text appears in the single confirmation box.
  EXPECT_NE(boxes_.boxes()[0].text.find("done"), std::string::npos);
}

}  // namespace

#include "Marvix/logview.h"

namespace {

TEST_F(FileDialogTest, LogViewerShowsUpTo64000BytesOrSavesTheFileElsewhere) {
  const std::string exact(GLOGVIEW_MAX_SHOWN, 'a');
  const std::string over = exact + "b";
  testenv::WriteFile(dir_ + "exact.log", exact);
  testenv::WriteFile(dir_ + "over.log", over);
  GLogViewLoad load;
  // A file of exactly GLOGVIEW_MAX_SHOWN bytes is shown whole, with no question.
  ASSERT_EQ(GLogView_Load(dir_ + "exact.log", &load), STATUS_OK);
  EXPECT_EQ(load.text, exact);
  EXPECT_TRUE(boxes_.boxes().empty());
  // No, and Yes with a cancelled save dialog, show the first 64000 bytes.
  for (GBoxResult answer : {GBoxResult::No, GBoxResult::Yes}) {
    boxes_.Clear();
    dialogs_.Clear();
    boxes_.QueueAnswer(answer);
    ASSERT_EQ(GLogView_Load(dir_ + "over.log", &load), STATUS_OK);
    EXPECT_EQ(load.text, exact);
    EXPECT_FALSE(load.copied);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::YesNoCancel);
  }
  // Yes and an existing file: replaced (after the replace question) by a whole copy.
  testenv::WriteFile(dir_ + "copy.txt", "old");
  boxes_.Clear();
  boxes_.QueueAnswer(GBoxResult::Yes);
  boxes_.QueueAnswer(GBoxResult::Yes);
  // The name without an extension gains .txt. Because copy.txt exists, the second Yes answers the
  // replace question.
  dialogs_.QueuePath(dir_ + "copy");
  ASSERT_EQ(GLogView_Load(dir_ + "over.log", &load), STATUS_OK);
  EXPECT_TRUE(load.copied);
  EXPECT_EQ(load.copyPath, dir_ + "copy.txt");
  EXPECT_EQ(testenv::ReadFile(dir_ + "copy.txt"), over);
  // A copy that cannot be put in place (the target is a folder that is not empty) leaves the
  // target as it was and no temporary file behind.
  const std::string target = dir_ + "held.txt";
  std::filesystem::create_directory(target);
  testenv::WriteFile(target + "/inside", "kept");
  boxes_.QueueAnswer(GBoxResult::Yes);
  boxes_.QueueAnswer(GBoxResult::Yes);
  dialogs_.QueuePath(target);
  EXPECT_NE(GLogView_Load(dir_ + "over.log", &load), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(target + "/inside"), "kept");
  // Temporary files start with "~lv"; none may remain in the folder after the failed placement.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string().rfind("~lv", 0), 0u) << entry.path();
  // A missing file: its status and no text.
  EXPECT_EQ(GLogView_Load(dir_ + "none.log", &load), STATUS_NFILE_NOT_FOUND);
  EXPECT_EQ(load.text, "");
}

}  // namespace

namespace {

TEST(FrameCommandTest, NextLanguageGoesRoundToTheNextLoadedOne) {
  const auto loaded = [](LanguageNumber l) { return l == 1 || l == 3 || l == 5; };
  struct Case {
    LanguageNumber current;
    LanguageNumber next;
  } cases[] = {{5, 1}, {1, 3}, {3, 5}};
  for (const Case& c : cases) {
    LanguageNumber next = 0;
    bool found = false;
    ASSERT_EQ(GFrameCmd_NextLanguage(c.current, loaded, &next, &found), STATUS_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(next, c.next) << c.current;
  }
  LanguageNumber next = 0;
  bool found = true;
  // When only the current language is loaded, there is no other one, so found becomes false and
  // the status is still STATUS_OK.
  ASSERT_EQ(GFrameCmd_NextLanguage(1, [](LanguageNumber l) { return l == 1; }, &next, &found), STATUS_OK);
  EXPECT_FALSE(found);
  // A current language that the predicate does not accept gives STATUS_FAILURE.
  EXPECT_EQ(GFrameCmd_NextLanguage(77, loaded, &next, &found), STATUS_FAILURE);
}

}  // namespace
