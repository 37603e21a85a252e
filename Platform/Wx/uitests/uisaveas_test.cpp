// Save view as a person uses it: File > Save view on population.qxt, the name chosen in the save
// dialog, the file written in the kind of its name and read back by the tools users would use; a
// table file opened in a window of its own; a dimension window's dimension saved as a dimension
// file, opened too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

bool WaitFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(SaveAsTest, SaveViewAsDelimitedTextWorksheetAndTableFile) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("saveas");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");

  // A name of a kind no writer takes keeps the dialog open; the next name is written.
  EXPECT_EQ(program.Request("dialogs " + dir + "/view.qxd|" + dir + "/view.csv"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/view.csv")) << program.BoxLog();
  EXPECT_NE(program.BoxLog().find("view.qxd"), std::string::npos) << program.BoxLog();
  EXPECT_FALSE(std::filesystem::exists(dir + "/view.qxd"));
  const std::string csv = testenv::ReadFile(dir + "/view.csv");
  EXPECT_NE(csv.find("\r\n"), std::string::npos);
  const std::string check = "/usr/bin/python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], "
                            "encoding='cp437', newline=''))); sys.exit(0 if len(rows) > 2 and "
                            "len({len(r) for r in rows}) == 1 else 1)\" '" + dir + "/view.csv'";
  EXPECT_EQ(std::system(check.c_str()), 0) << csv.substr(0, 400);

  // A name without an extension takes the one of the type chosen: the fifth is .wk1.
  EXPECT_EQ(program.Request("dialogs 5:" + dir + "/sheet"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/sheet.wk1")) << program.BoxLog();
  const std::string convert = "ssconvert --export-type=Gnumeric_stf:stf_csv '" + dir + "/sheet.wk1' '" + dir +
                              "/sheet.csv' > /dev/null 2>&1";
  EXPECT_EQ(std::system(convert.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/sheet.csv"));

  // As a table file: written, then opened in a window of its own.
  EXPECT_EQ(program.Request("dialogs " + dir + "/copy.qxt"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/copy.qxt")) << program.BoxLog();
  const std::string dump = program.WaitFor("documents", "2");
  EXPECT_EQ(Field(dump, "documents"), "2") << dump;
  // The dimension window saves its dimension as a dimension file, opened in a window of its own.
  ASSERT_EQ(program.Request("key 13 shift"), "ok");
  for (int i = 0; i < 100 && Field(program.Request("dump"), "tabs") != "3"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(program.Request("dialogs " + dir + "/dimension.qxd"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/dimension.qxd")) << program.BoxLog();
  const std::string three = program.WaitFor("documents", "3");
  EXPECT_EQ(Field(three, "documents"), "3") << three;

  // The view stored in the table: no message, the command ran.
  const std::string before = program.BoxLog();
  EXPECT_EQ(program.Request("command 31329"), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program.BoxLog(), before);
  EXPECT_EQ(program.Request("quit"), "ok");
}

}  // namespace
