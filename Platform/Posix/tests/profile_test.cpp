#include "Posix/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <thread>
#include <vector>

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

// Many keys of a section go in with one rewrite: the edits are those of single writes, made in
// order, and a key or value that cannot be stored stops all of them before the file is read.
TEST(PosixProfile, KeysOfASectionGoInWithOneRewrite) {
  testenv::LogScope log;
  const std::string dir = testenv::NewDir("profile");
  const std::string path = dir + "/keys.ini";
  const std::string before = "; settings\r\n[A]\r\nOne=1\r\n\r\n[B]\r\nx=y\r\n";
  testenv::WriteFile(path, before);
  struct ::stat old {};
  ASSERT_EQ(::stat(path.c_str(), &old), 0);
  ASSERT_EQ(GPosix_WritePrivateProfileKeys(
                "a", {{"Two", "2"}, {"one", "uno"}, {"Three", " 3 "}, {"two", "dos"}}, path),
            STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path),
            "; settings\r\n[A]\r\none=uno\r\ntwo=dos\r\nThree= 3 \r\n\r\n[B]\r\nx=y\r\n");
  EXPECT_EQ(Get("A", "three", path), "3");
  // A new section, in a new file.
  ASSERT_EQ(GPosix_WritePrivateProfileKeys("N", {{"k", "v"}, {"l", ""}}, dir + "/new.ini"),
            STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(dir + "/new.ini"), "[N]\r\nk=v\r\nl=\r\n");
  // Nothing to set changes nothing.
  ASSERT_EQ(GPosix_WritePrivateProfileKeys("A", {}, dir + "/none.ini"), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(dir + "/none.ini"));

  const std::string after = testenv::ReadFile(path);
  for (const std::vector<GPosixProfileEntry>& entries :
       std::vector<std::vector<GPosixProfileEntry>>{{{"k", "v"}, {"last", "two\nlines"}},
                                                    {{"ok", "v"}, {"a=b", "v"}},
                                                    {{"ok", "v"}, {"", "v"}},
                                                    {{"cr", "x\r"}, {"ok", "v"}}}) {
    EXPECT_EQ(GPosix_WritePrivateProfileKeys("A", entries, path), STATUS_FAILURE);
    EXPECT_EQ(testenv::ReadFile(path), after) << "nothing of a refused set is written";
  }
  EXPECT_EQ(GPosix_WritePrivateProfileKeys("A]", {{"k", "v"}}, path), STATUS_FAILURE);
  EXPECT_EQ(GPosix_WritePrivateProfileKeys(nullptr, {{"k", "v"}}, path), STATUS_NULL_POINTER);
  EXPECT_EQ(testenv::ReadFile(path), after);
  EXPECT_EQ(FilesIn(dir), 2);
}

// What a writer stopped part-way left beside the file goes with the next write, as long as no
// live writer holds it; other files of the folder stay.
TEST(PosixProfile, TheNextWriteRemovesWhatAStoppedWriterLeft) {
  const std::string dir = testenv::NewDir("profile");
  const std::string path = dir + "/s.ini";
  testenv::WriteFile(path, "[S]\nk=v\n");
  auto make = [&](const std::string& name, const std::string& text, int ageSeconds) {
    testenv::WriteFile(dir + "/" + name, text);
    const std::time_t when = std::time(nullptr) - ageSeconds;
    const struct ::timeval times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(::utimes((dir + "/" + name).c_str(), times), 0);
  };
  make(".s.ini.aB3xYz", "[S]\nk=half", 0);     // a stopped writer's file with content
  make(".s.ini.Q1w2E3", "", 120);               // empty, and long unchanged
  make(".s.ini.fresh1", "", 0);                 // empty and new: a writer may be about to lock it
  make(".s.ini.held01", "[S]\nk=", 120);       // held by a live writer
  make(".t.ini.aB3xYz", "other file's", 120);   // another file's
  make(".s.ini.toolong7", "not ours", 120);     // not a name the writer makes
  make("s.ini.aB3xYz", "not ours", 120);
  const int held = ::open((dir + "/.s.ini.held01").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);

  ASSERT_EQ(GPosix_WritePrivateProfileString("S", "k", "w", path), STATUS_OK);
  ::close(held);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".s.ini.fresh1", ".s.ini.held01", ".s.ini.toolong7",
                                             ".t.ini.aB3xYz", "s.ini", "s.ini.aB3xYz"}));
  EXPECT_EQ(testenv::ReadFile(path), "[S]\nk=w\n");
}

// A writer killed at any moment leaves the file as it was or as newly written, never a mix of the
// two. The file is large enough for a rewrite to take a while, and each kill lands somewhere in
// one rewrite or just after it. A writer killed between naming its temporary file and renaming it
// leaves that file; the next write removes it.
TEST(PosixProfile, AKilledWriterLeavesTheOldOrTheNewFileAndNothingElse) {
  const std::string dir = testenv::NewDir("profile-kill");
  const std::string path = dir + "/k.ini";
  std::string padding;
  for (int i = 0; i < 10000; ++i) padding += "p" + std::to_string(i) + "=padding line\n";
  auto entries = [](char v) {
    std::vector<GPosixProfileEntry> list;
    for (int i = 0; i < 35; ++i) list.push_back({"Key" + std::to_string(i), std::string(40, v)});
    return list;
  };
  auto fileWith = [&](char v) {
    std::string text = "[Print]\n";
    for (const GPosixProfileEntry& e : entries(v)) text += e.key + "=" + e.value + "\n";
    return text + "[Pad]\n" + padding;
  };
  const std::string a = fileWith('a');
  const std::string b = fileWith('b');
  testenv::WriteFile(path, a);
  // How long a rewrite takes here (the longest of three, as the disk's syncs vary): the kills are
  // spread over a little more than that.
  long long took = 0;
  for (const char v : {'b', 'a', 'b'}) {
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(GPosix_WritePrivateProfileKeys("Print", entries(v), path), STATUS_OK);
    took = std::max<long long>(took, std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - began).count());
  }
  ASSERT_EQ(testenv::ReadFile(path), b);
  std::mt19937 random(20261216);
  int old = 0;
  int fresh = 0;
  std::set<std::string> leftovers;  // every temporary file a killed writer left, by name
  constexpr int kTrials = 30;
  for (int trial = 0; trial < kTrials; ++trial) {
    const std::string start = testenv::ReadFile(path);
    const char next = start == a ? 'b' : 'a';
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::_exit(GPosix_WritePrivateProfileKeys("Print", entries(next), path) == STATUS_OK ? 0 : 3);
    }
    // At most 0.4 s, so a slow disk does not make the test slow: the kills then all land in the
    // middle of the rewrite.
    const long long spread = std::min<long long>(took * 3 / 2, 400000) + 1;
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(random() % spread)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the writer failed";
    const std::string now = testenv::ReadFile(path);
    ASSERT_TRUE(now == a || now == b) << "trial " << trial << ": a mixed or damaged file";
    (now == start ? old : fresh) += 1;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path() != path) leftovers.insert(entry.path().filename().string());
  }
  std::printf("[ kill trials ] %d kills of a %lld us rewrite: %d left the old file, %d the new one; "
              "%d temporary files left\n",
              kTrials, took, old, fresh, static_cast<int>(leftovers.size()));
  RecordProperty("old", old);
  RecordProperty("new", fresh);
  RecordProperty("leftovers", static_cast<int>(leftovers.size()));
  // The temporary file has a name only between linking and renaming it: a kill lands there now and
  // then (a kill during the next writer's cleanup keeps it a while longer), never in most trials.
  EXPECT_LE(leftovers.size(), static_cast<std::size_t>(kTrials / 5));
  ASSERT_EQ(GPosix_WritePrivateProfileKeys("Print", entries('a'), path), STATUS_OK);
  EXPECT_EQ(FilesIn(dir), 1) << "nothing is left beside the file";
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
