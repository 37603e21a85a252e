// Bad files met by a careful user: a table file cut short and folders in place of files are
// refused with one message that names the file, and nothing is left half open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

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

}  // namespace
