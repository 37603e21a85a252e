// What a first-time user met on the builder road and the documentation side: a table in a folder
// whose name has spaces and letters beyond ASCII, and File > Print in a table window after an
// extract's empty working window had been in front.
#include <sys/stat.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class UserWalkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QuitProgram(program_, "no,no,no");
  }
  bool EnabledSoon(int id, bool wanted) { return uitest::EnabledSoon(program_, id, wanted); }

  Program program_{Resources()};
};

// The folder's name is UTF-8 on disk, as the file chooser and the command line give it; the file
// opens from the command line and again through the Open command's last step.
TEST_F(UserWalkTest, ATableInAFolderNamedWithSpacesAndAccentsOpens) {
  const std::string folder = testenv::NewDir("uiuserwalk") + "/donn\xC3\xA9" "es d'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder));
  const std::string dump = program_.Request("dump");
  ASSERT_EQ(Field(dump, "documents"), "1") << dump << program_.BoxLog();
  EXPECT_EQ(program_.BoxLog(), "");
  EXPECT_EQ(program_.Request("opendoc " + folder + "/population.qxt"), "ok");
}

// An extract's working window without dimensions greys Print; the table window brought to the
// front again offers it.
TEST_F(UserWalkTest, PrintFollowsTheWindowInFront) {
  const std::string dir = testenv::NewDir("uiuserwalk");
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, dir));
  EXPECT_TRUE(EnabledSoon(31109, true));
  ASSERT_EQ(program_.Request("open " + CopySampleExtract(dir)), "ok");
  program_.WaitFor("documents", "2");
  EXPECT_FALSE(EnabledSoon(31109, false));
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  EXPECT_EQ(Field(program_.WaitFor("active tab", "1"), "active tab"), "1");
  EXPECT_TRUE(EnabledSoon(31109, true)) << program_.Request("dump");
}

}  // namespace
