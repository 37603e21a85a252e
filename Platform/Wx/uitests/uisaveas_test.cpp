// Save view as a person uses it: File > Save view on population.qxt, the name chosen in the save
// dialog, the file written in the kind of its name and read back by the tools users would use; a
// table file opened in a window of its own; a dimension window's dimension saved as a dimension
// file, opened too. Import items fills a dimension window's dimension from comma-separated text;
// a view stored in one table is applied to another.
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

// The dimension window's import: a name of another kind keeps the open dialog up; the chosen text
// file gives the matched items its labels; a bad line anywhere changes nothing.
TEST(SaveAsTest, ImportItemsFillsTheDimensionFromCommaSeparatedText) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("import");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  const std::string codes = Field(program.Request("table"), "visible codes");
  EXPECT_NE(Field(program.Request("dump"), "disabled").find("31106"), std::string::npos);
  ASSERT_EQ(program.Request("dim open"), "ok");
  std::string dump;
  for (int i = 0; i < 100 && (dump = program.Request("dim dump")).rfind("dimension=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(dump.rfind("dimension=", 0), 0u) << dump;
  // The command is the dimension window's.
  EXPECT_NE(Field(program.Request("dump"), "enabled").find("31106"), std::string::npos);
  // The first line's code and the names of the code and label fields.
  const std::size_t fields = dump.find("fields=") + 7;
  const std::string names = dump.substr(fields, dump.find('\n', fields) - fields);
  const std::string codeName = names.substr(0, names.find(':'));
  const std::size_t second = names.find('|') + 1;
  const std::string labelName = names.substr(second, names.find(':', second) - second);
  const std::size_t line0 = dump.find("line 0:") + 7;
  const std::string code = dump.substr(line0, dump.find('|', line0) - line0);
  const std::string firstLine = dump.substr(line0 - 7, dump.find('\n', line0) - line0 + 7);

  testenv::WriteFile(dir + "/bad.csv", codeName + "," + labelName + "\n" + code + ",Changed\nX1,too,many\n");
  testenv::WriteFile(dir + "/items.csv", codeName + "," + labelName + "\r\n" + code + ",\"Imported, first\"\r\n");
  // A bad line: the refusal is shown and the dimension is as it was.
  EXPECT_EQ(program.Request("dialogs " + dir + "/bad.csv"), "ok");
  EXPECT_EQ(program.Request("command 31106"), "ok");
  for (int i = 0; i < 100 && program.BoxLog().find("X1") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(program.BoxLog().find("X1"), std::string::npos) << program.BoxLog();
  EXPECT_NE(program.Request("dim dump").find(firstLine + "\n"), std::string::npos);
  // A table file is not taken here; the text file then is.
  EXPECT_EQ(program.Request("dialogs " + table + "|" + dir + "/items.csv"), "ok");
  EXPECT_EQ(program.Request("command 31106"), "ok");
  for (int i = 0; i < 100 && program.Request("dim dump").find("Imported, first") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program.Request("dim dump").find("line 0:" + code + "|Imported, first"), std::string::npos)
      << program.Request("dim dump") << program.BoxLog();
  EXPECT_NE(program.BoxLog().find("population.qxt cannot be imported"), std::string::npos) << program.BoxLog();
  // The table's window shows the same items.
  EXPECT_EQ(Field(program.Request("table"), "visible codes"), codes);
  EXPECT_EQ(program.Request("quit"), "ok");
}

// Apply a view file: another table's stored view is taken over when it fits; a table of other
// dimensions, or one open in the program, is refused with a warning and the dialog takes the next
// choice.
TEST(SaveAsTest, ApplyAViewFileTakesOverAnotherTablesStoredView) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("viewfile");
  const std::string population = testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt");
  testenv::WriteFile(dir + "/a.qxt", population);
  testenv::WriteFile(dir + "/b.qxt", population);
  testenv::WriteFile(dir + "/monthly.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));
  program.Start({dir + "/b.qxt"});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  // b's view pivoted and stored in b.
  EXPECT_EQ(program.Request("move 1 0 1"), "ok");
  EXPECT_EQ(program.Request("move 0 1 0"), "ok");
  EXPECT_EQ(program.Request("command 31329"), "ok");
  // A table open in the program is refused with a warning.
  EXPECT_EQ(program.Request("dialogs " + dir + "/b.qxt"), "ok");
  EXPECT_EQ(program.Request("command 31328"), "ok");
  for (int i = 0; i < 100 && program.BoxLog().find("b.qxt is open") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program.BoxLog().find("b.qxt is open"), std::string::npos) << program.BoxLog();
  EXPECT_EQ(program.Request("command 27602"), "ok");
  program.WaitFor("documents", "0");
  EXPECT_EQ(program.Request("opendoc " + dir + "/a.qxt"), "ok");
  program.WaitFor("documents", "1");
  std::string t = program.Request("table");
  ASSERT_EQ(Field(t, "rows"), "2") << t;
  EXPECT_EQ(program.Request("dialogs " + dir + "/monthly.qxt|" + dir + "/b.qxt"), "ok");
  EXPECT_EQ(program.Request("command 31328"), "ok");
  for (int i = 0; i < 100 && Field(t = program.Request("table"), "rows") != "2,1"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(t, "rows"), "2,1") << t;
  EXPECT_EQ(Field(t, "columns"), "0,3") << t;
  EXPECT_NE(program.BoxLog().find("monthly.qxt does not fit"), std::string::npos) << program.BoxLog();
  EXPECT_EQ(program.Request("quit"), "ok");
}

}  // namespace
