/*
 * Tests the wildcard matcher on its own and GFileFinder against a fresh folder. The folder holds
 * one entry of each kind: an ordinary file, a read-only file, a hidden file, a hidden read-only
 * file, a file with another extension, a folder, a pipe and a link that leads nowhere. Most
 * entries end in .qxt, so the attribute mask alone decides which are listed. The List helper
 * drives FindFirst and FindNext to the end and collects the names. The other cases cover size and
 * time, the 32-bit size, empty searches and patterns without a folder.
 */
#include "Findf/findf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <set>
#include <string>

#include "Findf/findf_p.h"
#include "support/testenv.h"

namespace {

TEST(FindfWildcard, Matching) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.qxt", "pop.qxt", true},   {"*.QXT", "pop.qxt", true},  {"*.qxt", "pop.qxd", false},
      {"*.qxt", "pop.qxt.bak", false}, {"p?p.*", "PoP.qxt", true}, {"p?p.*", "pp.qxt", false},
      {"*.*", "noextension", true}, {"*", ".", true},             {"*", "", true},
      {"a*b*c", "aXXbYYc", true},   {"a*b*c", "aXXbYY", false},  {"\xE9*", "\xC9t\xE9", false},
      {"exact", "EXACT", true},     {"", "x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GFindf_MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FindfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("findf");
    testenv::WriteFile(dir_ + "/plain.qxt", "12345");
    // chmod 0444 removes every write bit, which is what makes the entry read-only to the finder.
    testenv::WriteFile(dir_ + "/READONLY.QXT", "");
    ::chmod((dir_ + "/READONLY.QXT").c_str(), 0444);
    testenv::WriteFile(dir_ + "/.hidden.qxt", "");
    testenv::WriteFile(dir_ + "/.hiddenro.qxt", "");
    ::chmod((dir_ + "/.hiddenro.qxt").c_str(), 0444);
    testenv::WriteFile(dir_ + "/other.txt", "");
    ::mkdir((dir_ + "/sub.qxt").c_str(), 0755);
    ::mkfifo((dir_ + "/pipe.qxt").c_str(), 0644);
    ::symlink((dir_ + "/nowhere").c_str(), (dir_ + "/dangling.qxt").c_str());
  }

  // Each name is expected only once; a repeat fails the test.
  std::set<std::string> List(GFileFinder& finder) {
    std::set<std::string> names;
    GFileStatus status;
    bool found = false;
    EXPECT_EQ(finder.FindFirst(&status, &found), STATUS_OK);
    while (found) {
      std::string name;
      EXPECT_EQ(status.GetShortName(&name), STATUS_OK);
      EXPECT_TRUE(names.insert(name).second) << name;
      EXPECT_EQ(finder.FindNext(&status, &found), STATUS_OK);
    }
    return names;
  }

  std::string dir_;
};

TEST_F(FindfTest, StartingMaskReportsOrdinaryAndReadOnlyFiles) {
  GFileFinder finder;
  ASSERT_EQ(finder.SetPattern(dir_ + "/*.qxt"), STATUS_OK);
  // ".hiddenro.qxt" has bits 3 and shares the read-only bit with mask 129, while ".hidden.qxt"
  // (2), "sub.qxt" (16) and the pipe and link (4) share none.
  const std::set<std::string> expected = {"plain.qxt", "READONLY.QXT", ".hiddenro.qxt"};
  EXPECT_EQ(List(finder), expected);
  // The compressed bit is taken off the entries before matching, so adding it changes nothing.
  ASSERT_EQ(finder.AddAttributes(GFILE_ATTRIBUTE_COMPRESSED), STATUS_OK);
  EXPECT_EQ(List(finder), expected);
}

TEST_F(FindfTest, FoldersOnly) {
  GFileFinder finder;
  ASSERT_EQ(finder.SetPattern(dir_ + "/*"), STATUS_OK);
  ASSERT_EQ(finder.RemoveAttributes(129), STATUS_OK);
  ASSERT_EQ(finder.AddAttributes(GFILE_ATTRIBUTE_DIRECTORY), STATUS_OK);
  // "." and ".." are folders and are not counted as hidden, so they pass the mask 16.
  EXPECT_EQ(List(finder), (std::set<std::string>{".", "..", "sub.qxt"}));
}

TEST_F(FindfTest, HiddenAndSystemEntriesOnRequest) {
  GFileFinder finder;
  ASSERT_EQ(finder.SetPattern(dir_ + "/*.qxt"), STATUS_OK);
  ASSERT_EQ(finder.RemoveAttributes(129), STATUS_OK);
  ASSERT_EQ(finder.AddAttributes(GFILE_ATTRIBUTE_HIDDEN), STATUS_OK);
  // Both hidden entries share bit 2, whether or not they are read-only.
  EXPECT_EQ(List(finder), (std::set<std::string>{".hidden.qxt", ".hiddenro.qxt"}));
  ASSERT_EQ(finder.RemoveAttributes(GFILE_ATTRIBUTE_HIDDEN), STATUS_OK);
  ASSERT_EQ(finder.AddAttributes(GFILE_ATTRIBUTE_SYSTEM), STATUS_OK);
  GFileStatus status;
  bool found = false;
  // The pipe is reported; the link that leads nowhere is found but its time cannot be read.
  std::set<std::string> names;
  Status st = finder.FindFirst(&status, &found);
  while (found) {
    std::string name;
    ASSERT_EQ(status.GetShortName(&name), STATUS_OK);
    names.insert(name);
    // The link passes the mask as system, but reading its time fails, so its status is a failure
    // with found true.
    EXPECT_EQ(st, name == "dangling.qxt" ? STATUS_FAILURE : STATUS_OK) << name;
    st = finder.FindNext(&status, &found);
  }
  EXPECT_EQ(names, (std::set<std::string>{"pipe.qxt", "dangling.qxt"}));
}

TEST_F(FindfTest, FillsSizeAndTimeAndRestarts) {
  struct utimbuf times {1709647629, 1709647629};  // 2024-03-05 14:07:09 UTC
  ASSERT_EQ(::utime((dir_ + "/plain.qxt").c_str(), &times), 0);
  GFileFinder finder;
  // Matches "plain.qxt" without regard to case, and it is the only match.
  ASSERT_EQ(finder.SetPattern(dir_ + "/PLAIN.*"), STATUS_OK);
  // The second round shows that FindFirst starts over after the stream has run out.
  for (int round = 0; round < 2; ++round) {
    GFileStatus status;
    bool found = false;
    ASSERT_EQ(finder.FindFirst(&status, &found), STATUS_OK);
    ASSERT_TRUE(found);
    std::uint32_t size = 0;
    GDateTime when;
    std::string text;
    ASSERT_EQ(status.GetSize(&size), STATUS_OK);
    ASSERT_EQ(status.GetModifiedTime(&when), STATUS_OK);
    ASSERT_EQ(when.FormatText(&text), STATUS_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(text, "2024/03/05 14:07:09");
    ASSERT_EQ(finder.FindNext(&status, &found), STATUS_OK);
    EXPECT_FALSE(found);
    // The name is preset so that the check proves FindNext cleared the status even when nothing
    // was found.
    std::string name = "x";
    ASSERT_EQ(status.GetShortName(&name), STATUS_OK);
    EXPECT_EQ(name, "");  // cleared
  }
}

TEST_F(FindfTest, SizeIsTheLow32Bits) {
  const std::string big = dir_ + "/big.dat";
  testenv::WriteFile(big, "");
  // The size 2^32+7 keeps 7 as its low 32 bits.
  if (::truncate(big.c_str(), (1LL << 32) + 7) != 0) GTEST_SKIP() << "no sparse files here";
  GFileFinder finder;
  ASSERT_EQ(finder.SetPattern(dir_ + "/big.dat"), STATUS_OK);
  GFileStatus status;
  bool found = false;
  ASSERT_EQ(finder.FindFirst(&status, &found), STATUS_OK);
  ASSERT_TRUE(found);
  std::uint32_t size = 0;
  ASSERT_EQ(status.GetSize(&size), STATUS_OK);
  EXPECT_EQ(size, 7u);
}

TEST_F(FindfTest, NothingToFind) {
  GFileStatus status;
  bool found = true;
  GFileFinder fresh;
  // A finder that never called FindFirst has no stream, so FindNext reports nothing and succeeds.
  ASSERT_EQ(fresh.FindNext(&status, &found), STATUS_OK);
  EXPECT_FALSE(found);

  GFileFinder finder;
  ASSERT_EQ(finder.SetPattern(dir_ + "/*.none"), STATUS_OK);
  found = true;
  ASSERT_EQ(finder.FindFirst(&status, &found), STATUS_OK);
  EXPECT_FALSE(found);
  // A missing folder is not an error: opendir fails and found is simply false.
  ASSERT_EQ(finder.SetPattern(dir_ + "/missing/*.*"), STATUS_OK);
  found = true;
  ASSERT_EQ(finder.FindFirst(&status, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

TEST_F(FindfTest, PatternWithoutFolderSearchesTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  GFileFinder finder;
  // With no folder part, the search opens ".", so the test moves into the test folder first.
  ASSERT_EQ(finder.SetPattern("*.txt"), STATUS_OK);
  const std::set<std::string> names = List(finder);
  // The working folder is restored before the names are checked, so a failed expectation does not
  // leave the process in the test folder.
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(names, (std::set<std::string>{"other.txt"}));
}

}  // namespace
