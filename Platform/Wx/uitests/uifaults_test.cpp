// Bad files met by a careful user: a table file cut short, one whose item fields are damaged past
// the open's checks, and folders in place of files are refused with one message that names the
// file, and nothing is left half open; an extract definition with a field of no name is refused
// with the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfmt.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

TEST(BadFilesTest, CutTablesAndFoldersAreRefusedWithOneMessageNamingThem) {
  Program program(Resources());
  // The settings file is a folder: the program starts all the same and says so, naming it.
  ASSERT_EQ(::mkdir((program.Home() + "/mvxt5.ini").c_str(), 0700), 0);
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  const std::string dir = testenv::NewDir("bad");

  // The sample table cut at several places past its header.
  const std::string whole = testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt");
  for (std::size_t cut : {std::size_t{1500}, whole.size() / 2, whole.size() - 1}) {
    const std::string path = dir + "/cut" + std::to_string(cut) + ".qxt";
    testenv::WriteFile(path, whole.substr(0, cut));
    EXPECT_NE(program.Request("open " + path), "ok") << cut;
    EXPECT_EQ(Count(program.BoxLog(), path), 1) << program.BoxLog();
  }
  // Folders named as a table, an extract definition and a dimension file.
  for (const char* name : {"folder.qxt", "folder.qxx", "folder.qxd"}) {
    const std::string path = dir + "/" + name;
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    EXPECT_NE(program.Request("open " + path), "ok") << name;
    EXPECT_EQ(Count(program.BoxLog(), path + " is a folder, not a file."), 1) << program.BoxLog();
  }
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  EXPECT_EQ(Count(program.BoxLog(), program.Home() + "/mvxt5.ini is a folder, not a file."), 1) << program.BoxLog();
  EXPECT_EQ(program.BoxLog().find("Is a directory"), std::string::npos) << program.BoxLog();

  // Sound files still open.
  EXPECT_EQ(program.Request("open " + std::string(MARVIX_SAMPLES) + "/population.qxt"), "ok");
  EXPECT_EQ(Field(program.WaitFor("documents", "1"), "documents"), "1");
}

// A settings file cut inside a section name, or written over with binary bytes, is said once as
// the program comes up on a table, which it opens all the same; the settings before the damage
// still hold.
TEST(BadFilesTest, ADamagedSettingsFileIsSaidAtStartUp) {
  const std::string settings = "[Backgrounds]\r\nLabels=0,0,128\r\nLabelText=True\r\n[UserPreferences]\r\nAutoTile=True\r\n";
  struct Case {
    const char* name;
    std::string text;
    const char* line;
  };
  const Case cases[] = {{"cut", settings.substr(0, settings.find("Preferences]")), "line 4"},
                        {"binary", settings.substr(0, settings.find("LabelText")) + std::string("\x7F" "ELF\x02\x01\0\0", 8) + "\n", "line 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(Resources());
    testenv::WriteFile(program.Home() + "/mvxt5.ini", c.text);
    program.Start({std::string(MARVIX_SAMPLES) + "/population.qxt"});
    ASSERT_TRUE(program.WaitReady());
    EXPECT_EQ(Field(program.WaitFor("documents", "1"), "documents"), "1");
    const std::string said = "The settings file " + program.Home() + "/mvxt5.ini is damaged: " + c.line + " holds no setting";
    EXPECT_EQ(Count(program.BoxLog(), said), 1) << program.BoxLog();
    // The label colour read before the damage holds: Dark Blue in the preferences.
    ASSERT_EQ(program.Request("command 31805"), "ok");
    const std::string d = WaitForDialog(program, "3013");
    EXPECT_NE(d.find("control 2043 wxBitmapComboBox enabled count=16 selected=12 value=Dark Blue"), std::string::npos) << d;
    ASSERT_EQ(program.Request("click cancel"), "ok");
    EXPECT_EQ(WaitForNoDialog(program).rfind("dialog: none", 0), 0u);
  }
}

// Item fields other than the key are read when the window first shows them: a damaged one fails
// the open as the engine's own checks do, with the message that the file is damaged.
TEST(BadFilesTest, ATableWhoseItemFieldIsDamagedIsRefusedNamingIt) {
  Program program(Resources());
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  const std::string path = testenv::NewDir("bad") + "/fields.qxt";
  testenv::WriteFile(path, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  // The label field of the second dimension (Sex) gets a block directory that points past its
  // subfile; the open reads only the key fields and the first dimension's labels.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  NodexHandle file = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &file), STATUS_OK);
  NodexComponent fields;
  ASSERT_EQ(GNodex_ReadComponent(file, 21, ORBIS_DIMCOMP_FIELD_DIR, &fields), STATUS_OK);
  ASSERT_GE(fields.dimension1, 2);
  NodexComponent blocks;
  ASSERT_EQ(GNodex_MakeComponent(&blocks, 4, 1, 1, 0), STATUS_OK);
  OrbisPut32(blocks.elements, 9999);
  const std::int32_t at = OrbisGet32(fields.elements + ORBIS_FIELD_RECORD + ORBIS_FIELD_BLOCK_DIR);
  ASSERT_EQ(GNodex_WriteComponent(file, 21, at, blocks), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&file), STATUS_OK);
  (void)GOrbis_StopEngine();

  EXPECT_NE(program.Request("open " + path), "ok");
  EXPECT_EQ(Count(program.BoxLog(), path + " is damaged"), 1) << program.BoxLog();
  EXPECT_EQ(program.BoxLog().find("could not be completed"), std::string::npos) << program.BoxLog();
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  QuitProgram(program);
}

// A field line of an extract definition that cannot serve is named: a blank name as a line that
// cannot be read, a missing field data file by its path. The working window lists no field without
// a name (one dropped on the table failed in general words, as a missing file was reported).
TEST(BadFilesTest, AnExtractFieldThatCannotServeIsNamed) {
  struct Case {
    const char* line;
    const char* replacement;
    std::string message;
  } cases[] = {
      {"Field3=AGE,", "Field3=,", "cannot be read: Field3=,person_age.qxd,Coded"},
      {"person_age.qxd,", "person_gone.qxd,", "/person_gone.qxd does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    Program program(Resources());
    const std::string path = CopySampleExtract(testenv::NewDir("bad"));
    std::string text = testenv::ReadFile(path);
    const std::size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.line).size(), c.replacement);
    testenv::WriteFile(path, text);
    program.Start({path});
    ASSERT_TRUE(program.WaitReady());
    program.WaitFor("documents", "1");
    EXPECT_EQ(Count(program.BoxLog(), c.message), 1) << program.BoxLog();
    for (const std::string& row : Lines(program.Request("builderbar"), "row"))
      EXPECT_EQ(row.find(" name= "), std::string::npos) << row;
    QuitProgram(program, "no");
  }
}

}  // namespace
