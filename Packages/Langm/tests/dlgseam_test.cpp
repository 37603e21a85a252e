#include "Langm/dlgseam.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/testenv.h"

namespace {

GFileRequest Request(std::vector<std::string>* seen) {
  GFileRequest r;
  r.open = false;
  r.title = "Save as";
  r.folder = "/data";
  r.types = {{"Tables (*.qxt)", "*.qxt"}, {"Dimensions (*.qxd)", "*.qxd"}};
  // Refuses names ending in "bad"; puts ".t<type>" on names without a dot.
  r.accept = [seen](std::string* path, int type, bool* ok) -> Status {
    seen->push_back(*path + "#" + std::to_string(type));
    if (path->ends_with("fail")) return STATUS_FAILURE;
    *ok = !path->ends_with("bad");
    if (path->find('.') == std::string::npos) *path += ".t" + std::to_string(type);
    return STATUS_OK;
  };
  return r;
}

TEST(DialogSeamTest, TestProcessWithoutASeamLogsAndAnswersFromTheScript) {
  GFileDialogsScope none(nullptr);
  const std::string log = testenv::NewDir("dialogs") + "/dialogs.log";
  ::setenv("MARVIX_BOX_LOG", log.c_str(), 1);
  // A refused name and a failing check take the next answer; the type prefix chooses the type.
  ::setenv("MARVIX_DIALOG_ANSWERS", "/d/bad|/d/fail|2:/d/a|cancel|/x", 1);
  std::vector<std::string> seen;
  const GFileRequest request = Request(&seen);
  std::string path = "kept";
  int type = -1;
  ASSERT_EQ(GLangm_ChooseFile(request, &path, &type), STATUS_OK);
  EXPECT_EQ(path, "/d/a.t1");
  EXPECT_EQ(type, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"/d/bad#0", "/d/fail#0", "/d/a#1"}));
  // Cancel leaves the caller's path alone.
  EXPECT_EQ(GLangm_ChooseFile(request, &path, &type), STATUS_CANCELLED);
  EXPECT_EQ(path, "/d/a.t1");
  GFolderRequest folder{"Folder", "/data"};
  ASSERT_EQ(GLangm_ChooseFolder(folder, &path), STATUS_OK);
  EXPECT_EQ(path, "/x");
  // The script is used up: cancelled.
  EXPECT_EQ(GLangm_ChooseFolder(folder, &path), STATUS_CANCELLED);
  // A new script starts from its first answer.
  ::setenv("MARVIX_DIALOG_ANSWERS", "/y", 1);
  ASSERT_EQ(GLangm_ChooseFolder(folder, &path), STATUS_OK);
  EXPECT_EQ(path, "/y");
  ::unsetenv("MARVIX_BOX_LOG");
  ::unsetenv("MARVIX_DIALOG_ANSWERS");
  EXPECT_EQ(testenv::ReadFile(log),
            "[dialog] save 'Save as' in '/data' name '' types *.qxt *.qxd selected 1\n"
            "[dialog] -> refused /d/bad\n"
            "[dialog] -> refused /d/fail\n"
            "[dialog] -> /d/a.t1\n"
            "[dialog] save 'Save as' in '/data' name '' types *.qxt *.qxd selected 1\n"
            "[dialog] -> cancel\n"
            "[dialog] folder 'Folder' in '/data'\n"
            "[dialog] -> /x\n"
            "[dialog] folder 'Folder' in '/data'\n"
            "[dialog] -> cancel\n"
            "[dialog] folder 'Folder' in '/data'\n"
            "[dialog] -> /y\n");
  ::setenv("MARVIX_TEST", "0", 1);
  EXPECT_EQ(GLangm_ChooseFolder(folder, &path), STATUS_NOT_SUPPORTED);
  ::setenv("MARVIX_TEST", "1", 1);
}

TEST(DialogSeamTest, RecordingDialogsKeepRequestsAndRefusedNames) {
  GRecordingDialogs dialogs;
  GFileDialogsScope scope(&dialogs);
  std::vector<std::string> seen;
  const GFileRequest request = Request(&seen);
  dialogs.QueuePath("/d/bad");
  dialogs.QueuePath("/d/b", 1);
  std::string path;
  int type = 0;
  ASSERT_EQ(GLangm_ChooseFile(request, &path, &type), STATUS_OK);
  EXPECT_EQ(path, "/d/b.t1");
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].refused, std::vector<std::string>{"/d/bad"});
  EXPECT_EQ(dialogs.shown()[0].types.size(), 2u);
  // An empty queue cancels.
  EXPECT_EQ(GLangm_ChooseFile(request, &path, &type), STATUS_CANCELLED);
}

// A name proposed with one type's extension takes the extension of the type chosen; a name the
// user gave another extension, a type of no single extension, and a request that does not ask for
// it keep the name.
TEST(DialogSeamTest, TheExtensionOfTheNameShownFollowsTheTypeChosen) {
  GFileRequest request;
  request.open = false;
  request.folder = "/data";
  request.types = {{"Extracts (*.qxx)", "*.qxx"}, {"SAS (*.sas)", "*.sas"}, {"All files (*)", "*"}};
  request.extensionFollowsType = true;
  struct Case {
    const char* name;
    int type;
    const char* shown;
  };
  for (const Case& c : {Case{"person1.qxx", 1, "person1.sas"}, Case{"person1.SAS", 0, "person1.qxx"},
                        Case{"my.file.qxx", 1, "my.file.sas"}, Case{"person1.qxx", 0, "person1.qxx"},
                        Case{"notes.csv", 1, "notes.csv"}, Case{"person1", 1, "person1"},
                        Case{".qxx", 1, ".qxx"}, Case{"person1.qxx", 2, "person1.qxx"},
                        Case{"person1.qxx", 7, "person1.qxx"}}) {
    EXPECT_EQ(GLangm_NameForType(request, c.name, c.type), c.shown) << c.name << " " << c.type;
  }
  request.extensionFollowsType = false;
  EXPECT_EQ(GLangm_NameForType(request, "person1.qxx", 1), "person1.qxx");

  // A type chosen with no name typed takes the name shown, under the type's extension.
  GRecordingDialogs dialogs;
  GFileDialogsScope scope(&dialogs);
  request.extensionFollowsType = true;
  request.name = "person1.qxx";
  dialogs.QueuePath("", 1);
  std::string path;
  int type = 0;
  ASSERT_EQ(GLangm_ChooseFile(request, &path, &type), STATUS_OK);
  EXPECT_EQ(path, "/data/person1.sas");
  EXPECT_EQ(type, 1);
}

// Two boxes: the first changeable under the first type only, the second disabled.
std::vector<GFileCheckBox> Boxes() {
  std::vector<GFileCheckBox> boxes(2);
  boxes[0] = {"Keep", true, true, {0}};
  boxes[1] = {"Fixed", false, false, {}};
  return boxes;
}

TEST(DialogSeamTest, ScriptedCheckBoxStatesApplyOnlyWhereTheUserCouldChangeThem) {
  GFileDialogsScope none(nullptr);
  const std::string log = testenv::NewDir("dialogs") + "/checks.log";
  ::setenv("MARVIX_BOX_LOG", log.c_str(), 1);
  // Cleared under its type; a state for a disabled box, a box under another type, an answer
  // without states, a braced answer that is not states, and a cancel: all leave the boxes alone.
  ::setenv("MARVIX_DIALOG_ANSWERS", "{01}/d/a|{0.}2:/d/b|/d/c|{1/d/e|{0}cancel", 1);
  std::vector<std::string> seen;
  GFileRequest request = Request(&seen);
  std::vector<GFileCheckBox> boxes = Boxes();
  request.checkBoxes = &boxes;
  std::string path;
  ASSERT_EQ(GLangm_ChooseFile(request, &path, nullptr), STATUS_OK);
  EXPECT_EQ(path, "/d/a.t0");
  EXPECT_FALSE(boxes[0].checked);
  EXPECT_FALSE(boxes[1].checked);
  boxes = Boxes();
  ASSERT_EQ(GLangm_ChooseFile(request, &path, nullptr), STATUS_OK);
  EXPECT_TRUE(boxes[0].checked);
  ASSERT_EQ(GLangm_ChooseFile(request, &path, nullptr), STATUS_OK);
  EXPECT_TRUE(boxes[0].checked);
  ASSERT_EQ(GLangm_ChooseFile(request, &path, nullptr), STATUS_OK);
  EXPECT_EQ(path, "{1/d/e.t0");
  EXPECT_TRUE(boxes[0].checked);
  EXPECT_EQ(GLangm_ChooseFile(request, &path, nullptr), STATUS_CANCELLED);
  EXPECT_TRUE(boxes[0].checked);
  ::unsetenv("MARVIX_BOX_LOG");
  ::unsetenv("MARVIX_DIALOG_ANSWERS");
  const std::string shown =
      "[dialog] save 'Save as' in '/data' name '' types *.qxt *.qxd selected 1 check 'Keep'=1 check 'Fixed'=0-\n";
  const std::string first = shown + "[dialog] -> /d/a.t0 {00}\n";
  EXPECT_EQ(testenv::ReadFile(log).substr(0, first.size()), first);
}

TEST(DialogSeamTest, RecordingDialogsShowAndSetCheckBoxes) {
  GRecordingDialogs dialogs;
  GFileDialogsScope scope(&dialogs);
  std::vector<std::string> seen;
  GFileRequest request = Request(&seen);
  std::vector<GFileCheckBox> boxes = Boxes();
  request.checkBoxes = &boxes;
  dialogs.QueuePath("/d/bad", -1, "01");
  dialogs.QueuePath("/d/f", -1, "0");
  std::string path;
  ASSERT_EQ(GLangm_ChooseFile(request, &path, nullptr), STATUS_OK);
  EXPECT_FALSE(boxes[0].checked);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  ASSERT_EQ(dialogs.shown()[0].checkBoxes.size(), 2u);
  EXPECT_TRUE(dialogs.shown()[0].checkBoxes[0].checked);
}

}  // namespace
