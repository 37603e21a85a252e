/*
 * Tests command-line parsing, the warning boxes that bad options raise, the limits on fields and
 * sections, the opening of command-line files through the find folder, and the hand-over request
 * that a second start sends. The fixture loads the language bundles and sets language 1 so the
 * boxes carry their English texts. It also routes every message box into a recorder, so each test
 * can read the texts and icons instead of showing windows.
 */
#include "App/cmdline.h"

#include <gtest/gtest.h>

#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Marvix/marvix.h"
#include "Posix/profile.h"
#include "support/testenv.h"

namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts compared below come from the bundles, so a failed load ends the test before any
    // expectation can run.
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
  }
  void TearDown() override { (void)GLangm_Unload(); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.boxes()) out.push_back(b.text);
    return out;
  }
  // The members are built in declaration order, so boxes_ exists before scope_ takes its address,
  // and scope_ is destroyed first.
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
};

// Trace: "/P:First" is followed later by "/P:Edition", so section ends as "Edition". "  c d.qxt "
// is trimmed but keeps its inner blank, and the empty last field adds no file.
TEST_F(CommandLineTest, OptionsAndFilesInOrderTheLaterOptionWinning) {
  CommandLineRecord record;
  ASSERT_EQ(GMarvix_ResetAndParseCommandLine({"/L:eng", "/home/u/t.qxt", "/P:First", "/G:logo", "b.qxd", "  c d.qxt ",
                                              "/P:Edition", ""},
                                             &record),
            STATUS_OK);
  EXPECT_EQ(record.language, 1);
  EXPECT_EQ(record.section, "Edition");
  EXPECT_EQ(record.logoProgram, "logo");
  // Absolute paths are files; blanks around a name go, a name of blanks is no file.
  EXPECT_EQ(record.files, (std::vector<std::string>{"/home/u/t.qxt", "b.qxd", "c d.qxt"}));
  EXPECT_TRUE(boxes_.boxes().empty());

  // A new parse starts empty.
  ASSERT_EQ(GMarvix_ResetAndParseCommandLine({"x.qxt"}, &record), STATUS_OK);
  EXPECT_EQ(record.section, "");
  EXPECT_EQ(record.language, 0);
  EXPECT_EQ(record.files, (std::vector<std::string>{"x.qxt"}));
}

// Each bad field sits between two files. Only the file before it is kept, and a box is raised only
// for the cases that name a message; "/L:fr" and "/L:engl" fail without one.
TEST_F(CommandLineTest, BadOptionsShowTheirMessageAndEndTheStart) {
  const struct {
    const char* field;
    Status status;
    const char* message;  // null: no message
  } cases[] = {
      {"/X", STATUS_CANCELLED, "Invalid Command Line Option: /X"},
      {"/P", STATUS_CANCELLED, "Invalid Command Line Option: /P"},
      {"/PX:a", STATUS_CANCELLED, "Invalid Command Line Option: /PX:a"},
      {"/l:eng", STATUS_CANCELLED, "Invalid Command Line Option: /l:eng"},  // letters as they are
      {"/L:xyz", STATUS_CANCELLED, "Unavailable Language: /L:xyz"},
      {"/L:fra", STATUS_CANCELLED, "Unavailable Language: /L:fra"},  // no French bundle here
      {"/L:fr", STATUS_FAILURE, nullptr},
      {"/L:engl", STATUS_FAILURE, nullptr},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    CommandLineRecord record;
    EXPECT_EQ(GMarvix_ResetAndParseCommandLine({"a.qxt", c.field, "b.qxt"}, &record), c.status) << c.field;
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes_.boxes().empty()) << c.field;
    } else {
      ASSERT_EQ(boxes_.boxes().size(), 1u) << c.field;
      EXPECT_EQ(boxes_.boxes()[0].text, c.message);
      EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Warning);
    }
    // b.qxt never reaches the record, so parsing ends at the first bad field rather than skipping
    // it.
    EXPECT_EQ(record.files, (std::vector<std::string>{"a.qxt"})) << "parsing stops at " << c.field;
  }
}

TEST_F(CommandLineTest, SixteenFieldsAndASectionOf31CharactersAtMost) {
  CommandLineRecord record;
  std::vector<std::string> fields(16, "f.qxt");
  EXPECT_EQ(GMarvix_ResetAndParseCommandLine(fields, &record), STATUS_OK);
  EXPECT_EQ(record.files.size(), 16u);
  fields.push_back("g.qxt");
  // With 17 fields the whole line is refused before any field is read, which is why the files are
  // empty and not the first 16.
  EXPECT_EQ(GMarvix_ResetAndParseCommandLine(fields, &record), GCMDLINE_TOO_MANY_FIELDS);
  EXPECT_TRUE(record.files.empty());  // nothing parsed

  EXPECT_EQ(GMarvix_ResetAndParseCommandLine({"/P:" + std::string(31, 's')}, &record), STATUS_OK);
  EXPECT_EQ(record.section.size(), 31u);
  // 31 characters after "/P:" are accepted and 32 are not; a field one character over
  // GCMDLINE_MAX_FIELD is refused in the same way.
  EXPECT_EQ(GMarvix_ResetAndParseCommandLine({"/P:" + std::string(32, 's')}, &record), STATUS_CANCELLED);
  EXPECT_EQ(GMarvix_ResetAndParseCommandLine({std::string(GCMDLINE_MAX_FIELD + 1, 'n')}, &record), STATUS_CANCELLED);
}

TEST_F(CommandLineTest, FilesAreFoundInTheFindFolderAndEachFailureNamesItsFile) {
  const std::string dir = testenv::NewDir("find");
  testenv::WriteFile(dir + "/found.qxt", "x");
  testenv::WriteFile(dir + "/broken.qxt", "x");
  // FileFindDir in the settings file names the folder in which bare names are looked up, so
  // "found.qxt" resolves to dir/found.qxt.
  ASSERT_EQ(GPosix_WritePrivateProfileString(GMarvix_SettingsSection().c_str(), "FileFindDir", dir.c_str(),
                                             GMARVIX_SETTINGS_FILE),
            STATUS_OK);
  CommandLineRecord record;
  record.files = {"found.qxt", dir + "/missing.qxt", dir + "/broken.qxt", "nowhere.qxt"};
  std::vector<std::string> asked;
  bool opened = false;
  // The callback stands in for the window's open step and fails only for broken.qxt. Files that do
  // not exist never reach it. Each failure raises its own box naming the full path, "nowhere.qxt"
  // included, and the overall status stays OK.
  const Status st = GMarvix_OpenCommandLineFiles(
      record,
      [&](const std::string& path) {
        asked.push_back(path);
        return path.ends_with("broken.qxt") ? Status{STATUS_FAILURE} : Status{STATUS_OK};
      },
      &opened);
  EXPECT_EQ(st, STATUS_OK);
  // opened is set because found.qxt reached the open step.
  EXPECT_TRUE(opened);
  EXPECT_EQ(asked, (std::vector<std::string>{dir + "/found.qxt", dir + "/broken.qxt"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The file " + dir + "/missing.qxt could not be found.",
                                               "The file " + dir + "/broken.qxt could not be opened.",
                                               "The file " + dir + "/nowhere.qxt could not be found."}));

  // Nothing reached the open step: no tiling follows.
  record.files = {dir + "/missing.qxt"};
  EXPECT_EQ(GMarvix_OpenCommandLineFiles(record, [](const std::string&) { return Status{STATUS_OK}; }, &opened),
            STATUS_OK);
  EXPECT_FALSE(opened);
}

// Relative names are joined to the folder passed in, so "a.qxt" becomes "/home/u/a.qxt"; absolute
// names keep their quotes and blanks. An empty list still forms a readable request, while strings
// that are not requests, such as "opened", are refused.
TEST(HandOverTest, RequestsCarryAbsolutePathsAndNothingElse) {
  const std::string request = GMarvix_HandOverRequest({"a.qxt", "/t/b \"q\".qxt", "sub/c.qxt"}, "/home/u");
  std::vector<std::string> files;
  ASSERT_TRUE(GMarvix_ReadHandOverRequest(request, &files));
  EXPECT_EQ(files, (std::vector<std::string>{"/home/u/a.qxt", "/t/b \"q\".qxt", "/home/u/sub/c.qxt"}));
  ASSERT_TRUE(GMarvix_ReadHandOverRequest(GMarvix_HandOverRequest({}, "/"), &files));
  EXPECT_TRUE(files.empty());
  EXPECT_FALSE(GMarvix_ReadHandOverRequest("opened", &files));
  EXPECT_FALSE(GMarvix_ReadHandOverRequest("ctl dump", &files));
}

}  // namespace
