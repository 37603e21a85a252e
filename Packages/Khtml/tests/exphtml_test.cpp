// The view saved as a web page: the file, its checks by validators and a browser, and the writes
// that must leave an existing page as it was.
#include "Export/exphtml.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/nulljob.h"
#include "khtml_fixture.h"
#include "support/smalldisk.h"

#ifndef KHTML_TEST_DIR
#error "KHTML_TEST_DIR names the folder of the page checker"
#endif

namespace khtmltest {
namespace {

// The files of the folder besides the table and its journal.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && std::string(e->d_name).rfind("fixture.", 0) != 0) names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A job whose user cancels at the second report.
class CancellingJob : public GNullJobStatus {
 public:
  Status ReportCount(std::int32_t, std::int32_t, std::uint32_t) override {
    return ++reports_ >= 2 ? STATUS_CANCELLED : STATUS_OK;
  }
  int reports_ = 0;
};

class ExportHtml : public PageTest {
 protected:
  std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      char buffer[8];
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
        // The page's entities are the characters of code page 1252's bytes.
        const unsigned code = c == 0x80 ? 0x20AC : c;
        std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
        out += buffer;
      } else {
        out += ch;
      }
    }
    return out + "\"";
  }
};

TEST_F(ExportHtml, WritesThePageAndReplacesAnOldOne) {
  Open();
  const std::string path = Path("view.htm");
  testenv::WriteFile(path, "old page, much longer than nothing at all");
  GNullJobStatus job;
  ASSERT_EQ(GExport_WriteHtmlPage(&vm_, path, &job), STATUS_OK);
  const std::string page = testenv::ReadFile(path);
  // Keywords in the HEAD; grouped numbers; the cell table of the view.
  EXPECT_EQ(page.find(kHead + "<META content=\"work, pay\" name=\"keywords\"></HEAD><BODY bgcolor=\"#ffffff\">"), 0u)
      << page;
  EXPECT_NE(page.find(Td("1,001") + Td("1,011") + Td("-")), std::string::npos) << page;
  EXPECT_EQ(page.substr(page.size() - 14), "</BODY></HTML>");
  EXPECT_EQ(Files(dir_), (std::vector<std::string>{"view.htm"}));
}

TEST_F(ExportHtml, ValidatorsAndABrowserReadThePage) {
  labels_[0][0] = "N\" & <o> \xE9\x80";
  names_[1] = "S\"ex";
  Open();
  const std::string path = Path("view.htm");
  ASSERT_EQ(GExport_WriteHtmlPage(&vm_, path), STATUS_OK);
  const std::string north = Json(labels_[0][0]);
  const std::string expected =
      "{\"tables\": [[[\"Table\", \"Labour\"], [\"Industry:\", \"Mining\"]], ["
      "[\"Year\", \"1990\", \"1991\", \"1992\"], [\"Region\", " + Json(names_[1]) + "], "
      "[" + north + ", \"Male\", \"1\", \"11\", \"21\"], [\"Female\", \"101\", \"111\", \"121\"], "
      "[\"South\", \"Male\", \"1,001\", \"1,011\", \"-\"], [\"Female\", \"1,101\", \"1,111\", \"1,121\"]]]}";
  const std::string json = Path("expected.json");
  testenv::WriteFile(json, expected);
  const std::string report = Path("report.txt");
  const std::string command = "/usr/bin/python3 " KHTML_TEST_DIR "/pagecheck.py " + path + " --expected " + json +
                              " --screenshot " + Path("shot.png") + " > " + report + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << testenv::ReadFile(report);
}

// A reader that takes every character reference as the character of that number (libxml2's,
// not a browser's, which forgives 128 for the euro) reads the code page's euro sign and curly
// quotes; the page declares its code page where browsers look for it.
TEST_F(ExportHtml, CodePageCharactersReadRightInAStrictReader) {
  labels_[0][0] = "\x93North\x94 \x80";
  Open();
  const std::string path = Path("view.htm");
  ASSERT_EQ(GExport_WriteHtmlPage(&vm_, path), STATUS_OK);
  const std::string page = testenv::ReadFile(path);
  EXPECT_NE(page.find("<META content=\"text/html; charset=windows-1252\" http-equiv=\"content-type\">"),
            std::string::npos);
  const std::string text = Path("text.txt");
  const std::string command = "xmllint --html --xpath 'string(//body)' " + path + " > " + text + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testenv::ReadFile(text);
  EXPECT_NE(testenv::ReadFile(text).find("\u201cNorth\u201d \u20ac"), std::string::npos) << testenv::ReadFile(text);
}

TEST_F(ExportHtml, FailedWritesKeepTheOldPage) {
  testenv::LogScope log;
  Open();
  const std::string path = Path("view.htm");
  const std::string old = "old page";
  testenv::WriteFile(path, old);
  // Cancelled while the rows are rendered.
  CancellingJob cancelling;
  EXPECT_EQ(GExport_WriteHtmlPage(&vm_, path, &cancelling), STATUS_CANCELLED);
  EXPECT_EQ(testenv::ReadFile(path), old);
  EXPECT_EQ(Files(dir_), (std::vector<std::string>{"view.htm"}));
  // A title holding a character no page may hold still gives the page, the character shown as
  // the replacement character.
  const std::string other = Path("bell.htm");
  ASSERT_EQ(GOrbis_SetTableTitle(table_, 0, "bell \x07"), STATUS_OK);
  EXPECT_EQ(GExport_WriteHtmlPage(&vm_, other), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableTitle(table_, 0, title_), STATUS_OK);
  EXPECT_NE(testenv::ReadFile(other).find(">bell &#65533;</TD>"), std::string::npos) << testenv::ReadFile(other);
  std::remove(other.c_str());
  // A file system that takes no more than 100 bytes of the page.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status st = GExport_WriteHtmlPage(&vm_, path);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(st, STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), old);
  EXPECT_EQ(Files(dir_), (std::vector<std::string>{"view.htm"}));
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_EQ(message, path + ": File too large");
}

// A full disk and a read-only disk: the page fails with a message that names it and says why,
// and nothing is left on the disk.
TEST_F(ExportHtml, AFullOrReadOnlyDiskNamesThePageAndWhy) {
  Open();
  const std::string folder = Path("disk");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/view.htm";
  const struct {
    testenv::SmallDisk kind;
    const char* why;
  } cases[] = {{testenv::SmallDisk::full, "No space left on device"},
               {testenv::SmallDisk::readOnly, "Read-only file system"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const testenv::SmallDiskResult r = testenv::RunOnSmallDisk(c.kind, folder, [&] {
      const Status st = GExport_WriteHtmlPage(&vm_, path);
      // What the writer leaves on the disk besides the filler.
      for (const std::string& name : Files(folder))
        if (name != "filler") return STATUS_FAILURE;
      return st;
    });
    if (!r.ran) GTEST_SKIP() << "no file system can be mounted for the test here";
    EXPECT_NE(r.status, STATUS_OK);
    EXPECT_NE(r.status, STATUS_FAILURE) << "the writer left a file on the disk";
    EXPECT_EQ(r.message, path + ": " + c.why);
  }
}

}  // namespace
}  // namespace khtmltest
