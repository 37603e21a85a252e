#include "Posix/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Log/log.h"
#include "support/testenv.h"

namespace {

std::string Get(const char* section, const char* key, const std::string& file,
                const char* def = "DEF", std::uint32_t size = 80) {
  return GPosix_GetPrivateProfileString(section, key, def, size, file);
}

int FilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(PosixProfile, ReadsWithCaseBlindNamesTrimmingAndQuotes) {
  const std::string path = testenv::NewDir("profile") + "/read.ini";
  testenv::WriteFile(path,
                     "top=before any section\r\n"
                     "; comment=not a key\r\n"
                     "[First]\r\n"
                     "  Name  =  spaced value  \r\n"
                     "Dq=\"quoted \"\r\n"
                     "Sq='single'\r\n"
                     "Twice=\"\"inner\"\"\r\n"
                     "Odd=\"open\r\n"
                     "Mixed=\"a'\r\n"
                     "Empty=\r\n"
                     "Eq=a=b\r\n"
                     "Dup=first\r\n"
                     "dup=second\r\n"
                     "\tTabbed\t=\tx\t\r\n"
                     "  [ Second ]  \r\n"
                     "Only=here\r\n"
                     "[first]\r\n"
                     "Late=ignored, only the first section counts\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"FIRST", "name", "spaced value"},
      {"First", "Dq", "quoted "},
      {"First", "Sq", "single"},
      {"First", "Twice", "\"inner\""},
      {"First", "Odd", "\"open"},
      {"First", "Mixed", "\"a'"},
      {"First", "Empty", ""},
      {"First", "Eq", "a=b"},
      {"First", "DUP", "first"},
      {"First", "Tabbed", "x"},
      {"second", "only", "here"},
      {" Second ", " Only ", "here"},
      {"First", "Only", "DEF"},
      {"First", "Late", "DEF"},
      {"First", "; comment", "DEF"},
      {"Third", "Name", "DEF"},
      {"", "top", "DEF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get(c.section, c.key, path), c.want) << c.section << "/" << c.key;
  EXPECT_EQ(Get(nullptr, "Name", path), "DEF");
  EXPECT_EQ(Get("First", nullptr, path), "DEF");
}

TEST(PosixProfile, CutsToTheBufferSizeAndTrimsTheDefault) {
  const std::string path = testenv::NewDir("profile") + "/cut.ini";
  testenv::WriteFile(path, "[S]\nk=abcdef\nq=\"abcdef\"\n");
  EXPECT_EQ(Get("S", "k", path, "", 4), "abc");
  EXPECT_EQ(Get("S", "q", path, "", 4), "abc");
  EXPECT_EQ(Get("S", "k", path, "", 7), "abcdef");
  EXPECT_EQ(Get("S", "k", path, "", 1), "");
  EXPECT_EQ(Get("S", "k", path, "", 0), "");
  EXPECT_EQ(Get("S", "missing", path, "default  ", 80), "default");
  EXPECT_EQ(Get("S", "missing", path, "default", 4), "def");
  EXPECT_EQ(Get("S", "missing", path, nullptr, 80), "");
  EXPECT_EQ(Get("S", "k", path + ".none", "gone", 80), "gone");
}

TEST(PosixProfile, BareNamesLiveInTheSettingsFolder) {
  ASSERT_EQ(GPosix_WritePrivateProfileString("Tabulon", "Author", "Ann", "bare.ini"), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(testenv::HomeDir() + "/bare.ini"), "[Tabulon]\r\nAuthor=Ann\r\n");
  EXPECT_EQ(Get("tabulon", "author", "bare.ini"), "Ann");
  EXPECT_EQ(GPosix_ProfilePath("bare.ini"), testenv::HomeDir() + "/bare.ini");
  EXPECT_EQ(GPosix_ProfilePath("./x/bare.ini"), "./x/bare.ini");
}

TEST(PosixProfile, WritesChangeOnlyWhatTheyName) {
  const std::string path = testenv::NewDir("profile") + "/w.ini";
  testenv::WriteFile(path,
                     "; settings\r\n"
                     "[A]\r\n"
                     "One = 1\r\n"
                     "Two=2\r\n"
                     "\r\n"
                     "[B]\r\n"
                     "x=y");
  // A new key goes after the section's last entry, before the blank separator line.
  ASSERT_EQ(GPosix_WritePrivateProfileString("a", "Three", "3", path), STATUS_OK);
  // An existing key is replaced where it stands, found without regard to case.
  ASSERT_EQ(GPosix_WritePrivateProfileString("A", "one", "uno", path), STATUS_OK);
  // A key in a last line without a line end.
  ASSERT_EQ(GPosix_WritePrivateProfileString("B", "z", "w", path), STATUS_OK);
  // A new section goes at the end.
  ASSERT_EQ(GPosix_WritePrivateProfileString(" C ", " k ", " v ", path), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path),
            "; settings\r\n"
            "[A]\r\n"
            "one=uno\r\n"
            "Two=2\r\n"
            "Three=3\r\n"
            "\r\n"
            "[B]\r\n"
            "x=y\r\n"
            "z=w\r\n"
            "[C]\r\n"
            "k= v \r\n");
  EXPECT_EQ(Get("C", "k", path), "v");

  // A null value deletes the key, a null key the section.
  ASSERT_EQ(GPosix_WritePrivateProfileString("A", "TWO", nullptr, path), STATUS_OK);
  ASSERT_EQ(GPosix_WritePrivateProfileString("b", nullptr, nullptr, path), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path),
            "; settings\r\n"
            "[A]\r\n"
            "one=uno\r\n"
            "Three=3\r\n"
            "\r\n"
            "[C]\r\n"
            "k= v \r\n");
}

TEST(PosixProfile, DeletingWhatIsMissingChangesNothing) {
  const std::string dir = testenv::NewDir("profile");
  const std::string path = dir + "/d.ini";
  EXPECT_EQ(GPosix_WritePrivateProfileString("S", "k", nullptr, path), STATUS_OK);
  EXPECT_EQ(GPosix_WritePrivateProfileString("S", nullptr, nullptr, path), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(path));
  testenv::WriteFile(path, "[S]\nk=v\n");
  EXPECT_EQ(GPosix_WritePrivateProfileString("S", "other", nullptr, path), STATUS_OK);
  EXPECT_EQ(GPosix_WritePrivateProfileString("T", nullptr, nullptr, path), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), "[S]\nk=v\n");
}

TEST(PosixProfile, KeepsTheFilesLineEndsOwnerModeAndLinkButNoOtherReaders) {
  const std::string dir = testenv::NewDir("profile");
  const std::string real = dir + "/real.ini";
  const std::string link = dir + "/link.ini";
  testenv::WriteFile(real, "[S]\nk=v\n");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(GPosix_WritePrivateProfileString("S", "n", "m", link), STATUS_OK);
  ASSERT_EQ(GPosix_WritePrivateProfileString("T", "a", "b", link), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(real), "[S]\nk=v\nn=m\n[T]\na=b\n");
  struct stat sb {};
  ASSERT_EQ(::lstat(link.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISLNK(sb.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &sb), 0);
  // The settings hold the proxy login: a file others could read is written back the owner's alone.
  EXPECT_EQ(sb.st_mode & 07777, 0600u);
  EXPECT_EQ(FilesIn(dir), 2);  // no temporary file left behind
  // A new file is the owner's alone, and an owner's read-only file stays read-only.
  const std::string fresh = dir + "/fresh.ini";
  ASSERT_EQ(GPosix_WritePrivateProfileString("S", "k", "v", fresh), STATUS_OK);
  ASSERT_EQ(::stat(fresh.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0600u);
  ASSERT_EQ(::chmod(fresh.c_str(), 0444), 0);
  ASSERT_EQ(GPosix_WritePrivateProfileString("S", "k", "w", fresh), STATUS_OK);
  ASSERT_EQ(::stat(fresh.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0400u);
}

// Only LF ends a line: a last line that ends in a lone CR gets a whole line end before anything
// is added after it, else the addition would be read as part of that line.
TEST(PosixProfile, AddsAfterALastLineEndingInALoneCr) {
  const std::string dir = testenv::NewDir("profile");
  const std::string inSection = dir + "/key.ini";
  testenv::WriteFile(inSection, "[S]\r\nk=v\r");
  ASSERT_EQ(GPosix_WritePrivateProfileString("S", "n", "m", inSection), STATUS_OK);
  EXPECT_EQ(Get("S", "n", inSection), "m");
  EXPECT_EQ(Get("S", "k", inSection), "v");

  const std::string newSection = dir + "/section.ini";
  testenv::WriteFile(newSection, "\r");
  ASSERT_EQ(GPosix_WritePrivateProfileString("T", "a", "b", newSection), STATUS_OK);
  EXPECT_EQ(Get("T", "a", newSection), "b");
  EXPECT_EQ(testenv::ReadFile(newSection), "\r\r\n[T]\r\na=b\r\n");
}

TEST(PosixProfile, RefusesWhatWouldNotReadBack) {
  testenv::LogScope log;
  const std::string path = testenv::NewDir("profile") + "/bad.ini";
  testenv::WriteFile(path, "[S]\r\nk=v\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "k", "two\r\nlines"}, {"S", "k", "x\ny"}, {"S", "a=b", "v"},
      {"S", "[k", "v"},           {"S", ";k", "v"},   {"S", " ", "v"},
      {"S", "k\n", "v"},          {"S]", "k", "v"},   {"", "k", "v"},
      {"A\nB", nullptr, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GPosix_WritePrivateProfileString(c.section, c.key, c.value, path), STATUS_FAILURE)
        << c.section << "/" << (c.key ? c.key : "(null)");
  EXPECT_EQ(GPosix_WritePrivateProfileString(nullptr, "k", "v", path), STATUS_NULL_POINTER);
  EXPECT_EQ(testenv::ReadFile(path), "[S]\r\nk=v\r\n");
}

TEST(PosixProfile, AFailedWriteLeavesNothingBehind) {
  testenv::LogScope log;
  const std::string dir = testenv::NewDir("profile");
  EXPECT_EQ(GPosix_WritePrivateProfileString("S", "k", "v", dir + "/missing/x.ini"),
            STATUS_FAILURE);
  EXPECT_EQ(FilesIn(dir), 0);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find(dir + "/missing/x.ini: "), std::string::npos) << message;
  // A folder in the way of the file cannot be read as a profile: the message names it.
  ASSERT_EQ(::mkdir((dir + "/d.ini").c_str(), 0700), 0);
  EXPECT_EQ(GPosix_WritePrivateProfileString("S", "k", "v", dir + "/d.ini"), STATUS_FAILURE);
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_EQ(message, dir + "/d.ini is a folder, not a file.");
}

TEST(PosixProfile, WindowsProfileHasRegionalDefaultsWhileItIsMissing) {
  const std::string winIni = testenv::HomeDir() + "/win.ini";
  std::filesystem::remove(winIni);
  EXPECT_EQ(GPosix_GetProfileString("Intl", "sDecimal", "?", 80), ".");
  EXPECT_EQ(GPosix_GetProfileString("intl", "STHOUSAND", "?", 80), ",");
  EXPECT_EQ(GPosix_GetProfileString("Intl", "sList", "?", 80), ",");
  EXPECT_EQ(GPosix_GetProfileString("Intl", "sOther", "?", 80), "?");
  EXPECT_EQ(GPosix_GetProfileString("windows", "device", "", 80), "");

  testenv::WriteFile(winIni, "[intl]\r\nsDecimal=,\r\n[windows]\r\ndevice=PDF,cups\r\n");
  EXPECT_EQ(GPosix_GetProfileString("Intl", "sDecimal", "?", 80), ",");
  EXPECT_EQ(GPosix_GetProfileString("Intl", "sThousand", "?", 80),
            "?");  // the caller's default now
  EXPECT_EQ(GPosix_GetProfileString("windows", "device", "", 80), "PDF,cups");
  std::filesystem::remove(winIni);
}

}  // namespace
