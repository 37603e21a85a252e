// Save view as a person uses it: File > Save view on population.qxt, the name chosen in the save
// dialog, the file written in the kind of its name and read back by the tools users would use; a
// table file opened in a window of its own; a dimension window's dimension saved as a dimension
// file, opened too. Import fills a dimension window's dimension from comma-separated text or a
// dimension file and merges a table file in a table window; a view stored in one table is applied
// to another.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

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

  // A name without an extension takes the one of the type chosen: the sixth is .wk1.
  EXPECT_EQ(program.Request("dialogs 6:" + dir + "/sheet"), "ok");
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

// A table file saved where no file can be made: the box names the file chosen and the reason
// (never a temporary name, never an empty one); nothing is left there and the next save works.
TEST(SaveAsTest, ATableFileThatCannotBeMadeIsNamedWithTheReason) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("saveas");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  testenv::WriteFile(dir + "/plain", "not a folder");
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");

  for (const auto& [target, reason] : {std::pair<std::string, std::string>{dir + "/none/copy.qxt", "No such file or directory"},
                                       {dir + "/plain/copy.qxt", "Not a directory"}}) {
    SCOPED_TRACE(target);
    const std::string before = program.BoxLog();
    ASSERT_EQ(program.Request("dialogs 1:" + target), "ok");
    ASSERT_EQ(program.Request("command 31107"), "ok");
    std::string boxes;
    for (int i = 0; i < 100 && (boxes = program.BoxLog().substr(before.size())).find("[box]") == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_NE(boxes.find("[box] ok warning -> ok: " + target + ": " + reason), std::string::npos) << boxes;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "1");
  ASSERT_EQ(program.Request("dialogs 1:" + dir + "/copy.qxt"), "ok");
  ASSERT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/copy.qxt")) << program.BoxLog();
  EXPECT_EQ(program.Request("quit"), "ok");
}

// Saved as a web page through the save dialog: the page passes the validators, its cells are the
// view's cells as the delimited text of the same view has them (grouped by thousands), and a
// browser draws the frame of its cell table.
// A table of one dimension (the map sample) has no kind of file to save its view as: Save view is
// greyed in its table window, and its dimension window still saves the dimension's items.
TEST(SaveAsTest, SaveViewIsGreyedForATableOfOneDimension) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("saveas");
  const std::string table = dir + "/country.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/country.qxt"));
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program, table));
  EXPECT_TRUE(EnabledSoon(program, 31109, true));
  EXPECT_FALSE(EnabledSoon(program, 31107, false)) << program.Request("dump");
  EXPECT_EQ(program.Request("command 31311"), "ok");
  program.WaitFor("tabs", "2");
  EXPECT_TRUE(EnabledSoon(program, 31107, true)) << program.Request("dump");
  EXPECT_EQ(program.Request("dialogs " + dir + "/regions.csv"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  EXPECT_TRUE(WaitFile(dir + "/regions.csv")) << program.BoxLog();
  QuitProgram(program);
}

TEST(SaveAsTest, SaveViewAsWebPage) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("saveashtml");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  // The web-page type is the fourth: a name without extension gets .htm.
  EXPECT_EQ(program.Request("dialogs 4:" + dir + "/view"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/view.htm")) << program.BoxLog();
  EXPECT_NE(program.BoxLog().find("*.txt *.htm"), std::string::npos) << program.BoxLog();
  EXPECT_EQ(program.Request("dialogs " + dir + "/view.csv"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/view.csv")) << program.BoxLog();
  const std::string report = dir + "/report.txt";
  const std::string check = "/usr/bin/python3 " KHTML_TEST_DIR "/pagecheck.py '" + dir + "/view.htm' --csv '" +
                            dir + "/view.csv' --screenshot '" + dir + "/shot.png' > '" + report + "' 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << testenv::ReadFile(report);
  EXPECT_EQ(program.Request("quit"), "ok");
}

// The save dialog's options as a test answers them: shown ticked, cleared by the script, and the
// table file written without its page dimensions and cells is opened like any other.
TEST(SaveAsTest, TheSaveDialogsOptionsAreAnsweredFromTheScript) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("saveasopt");
  const std::string table = dir + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  EXPECT_EQ(program.Request("dialogs {00}" + dir + "/bare.qxt"), "ok");
  EXPECT_EQ(program.Request("command 31107"), "ok");
  ASSERT_TRUE(WaitFile(dir + "/bare.qxt")) << program.BoxLog();
  program.WaitFor("documents", "2");
  const std::string log = program.BoxLog();
  EXPECT_NE(log.find(" check 'Keep page dimensions'=1 check 'Copy cell data'=1"), std::string::npos) << log;
  EXPECT_NE(log.find("bare.qxt {00}"), std::string::npos) << log;
  EXPECT_LT(std::filesystem::file_size(dir + "/bare.qxt"), std::filesystem::file_size(table));
  EXPECT_EQ(program.Request("quit"), "ok");
}

// The import dialog (3031) of a program's window, as a test drives it.
class ImportDialog {
 public:
  explicit ImportDialog(Program& program) : program_(program) {}
  bool Open() {
    if (program_.Request("command 31106") != "ok") return false;
    for (int i = 0; i < 100 && !Shown(); ++i) std::this_thread::sleep_for(50ms);
    return Shown();
  }
  bool Shown() { return program_.Request("dialogstate").rfind("dialog: 3031", 0) == 0; }
  bool WaitClosed() {
    for (int i = 0; i < 100 && Shown(); ++i) std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "command state") != "0"; ++i)
      std::this_thread::sleep_for(50ms);
    return !Shown();
  }
  std::string Control(int id) { return DialogControl(program_, id); }
  bool Enabled(int id) { return Control(id).find(" enabled") != std::string::npos; }

 private:
  Program& program_;
};

// What the dimension window shows: its dump, once it is up.
std::string DimDump(Program& program) {
  std::string dump;
  for (int i = 0; i < 100 && (dump = program.Request("dim dump")).rfind("dimension=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  return dump;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The import tests' start: the program on a copy of population.qxt in a folder of its own.
class ImportTest : public ::testing::Test {
 protected:
  void Start(const std::string& folder, bool dimensionWindow) {
    dir_ = testenv::NewDir(folder);
    table_ = dir_ + "/population.qxt";
    testenv::WriteFile(table_, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    program_.Start({table_});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    if (dimensionWindow) OpenDimensionWindow();
  }
  // The current dimension's window, and what its first screen shows: the names of the code and
  // label fields, the first line and its code, the item count.
  void OpenDimensionWindow() {
    ASSERT_EQ(program_.Request("dim open"), "ok");
    const std::string dump = DimDump(program_);
    ASSERT_EQ(dump.rfind("dimension=", 0), 0u) << dump;
    const std::size_t fields = dump.find("fields=") + 7;
    const std::string names = dump.substr(fields, dump.find('\n', fields) - fields);
    codeName_ = names.substr(0, names.find(':'));
    const std::size_t second = names.find('|') + 1;
    labelName_ = names.substr(second, names.find(':', second) - second);
    const std::size_t line0 = dump.find("line 0:") + 7;
    code_ = dump.substr(line0, dump.find('|', line0) - line0);
    firstLine_ = dump.substr(line0 - 7, dump.find('\n', line0) - line0 + 7);
    const std::size_t items = dump.find("items=") + 6;
    items_ = std::stoi(dump.substr(items, dump.find(' ', items) - items));
  }
  // Waits until the dimension window shows the text.
  std::string WaitDim(const std::string& text) {
    std::string dump;
    for (int i = 0; i < 100 && (dump = program_.Request("dim dump")).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    return dump;
  }
  void WaitBox(const std::string& text) {
    for (int i = 0; i < 100 && program_.BoxLog().find(text) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  }

  Program program_{Resources()};
  std::string dir_, table_;
  std::string codeName_, labelName_, code_, firstLine_;
  int items_ = 0;
};

// The dimension window's import through its dialog: a bad line refuses the file and changes
// nothing; a text file chosen by browsing (a table file is refused there), with the key compared
// without letter case and new items added, fills the dimension.
TEST_F(ImportTest, CommaSeparatedTextThroughTheDialog) {
  Start("import", true);
  EXPECT_NE(Field(program_.Request("dump"), "enabled").find("31106"), std::string::npos);
  testenv::WriteFile(dir_ + "/bad.csv", codeName_ + "," + labelName_ + "\n" + code_ + ",Changed\nX1,too,many\n");
  testenv::WriteFile(dir_ + "/items.csv", codeName_ + "," + labelName_ + "\r\n" + Lower(code_) +
                                              ",\"Imported, first\"\r\n\r\nZ99,Brand new\r\n");
  ImportDialog dialog(program_);
  // Typed: nothing is enabled before a path; a text file enables the key field and the options.
  ASSERT_TRUE(dialog.Open());
  EXPECT_FALSE(dialog.Enabled(2136));
  EXPECT_NE(dialog.Control(2136).find("value=" + codeName_), std::string::npos) << dialog.Control(2136);
  EXPECT_EQ(program_.Request("type 2139 " + dir_ + "/bad.csv"), "ok");
  EXPECT_TRUE(dialog.Enabled(2136));
  EXPECT_TRUE(dialog.Enabled(2135));
  EXPECT_TRUE(dialog.Enabled(2538));
  EXPECT_EQ(program_.Request("click ok"), "ok");
  ASSERT_TRUE(dialog.WaitClosed());
  WaitBox("X1");
  EXPECT_NE(program_.BoxLog().find("X1"), std::string::npos) << program_.BoxLog();
  EXPECT_NE(program_.Request("dim dump").find(firstLine_ + "\n"), std::string::npos);

  // A missing file keeps the dialog open; the browse dialog refuses the table file and takes the
  // text file.
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ(program_.Request("type 2139 " + dir_ + "/missing.csv"), "ok");
  EXPECT_EQ(program_.Request("click ok"), "ok");
  WaitBox("does not exist");
  EXPECT_NE(program_.BoxLog().find("does not exist"), std::string::npos) << program_.BoxLog();
  EXPECT_TRUE(dialog.Shown());
  EXPECT_EQ(program_.Request("dialogs " + table_ + "|" + dir_ + "/items.csv"), "ok");
  EXPECT_EQ(program_.Request("click 2134"), "ok");
  for (int i = 0; i < 100 && dialog.Control(2139).find("items.csv") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(dialog.Control(2139).find("items.csv"), std::string::npos) << dialog.Control(2139);
  EXPECT_NE(program_.BoxLog().find("population.qxt cannot be imported"), std::string::npos) << program_.BoxLog();
  EXPECT_EQ(program_.Request("check 2138 0"), "ok");
  EXPECT_EQ(program_.Request("check 2135 1"), "ok");
  EXPECT_EQ(program_.Request("click ok"), "ok");
  ASSERT_TRUE(dialog.WaitClosed());
  const std::string dump = WaitDim("Imported, first");
  EXPECT_NE(dump.find("line 0:" + code_ + "|Imported, first"), std::string::npos) << dump << program_.BoxLog();
  EXPECT_NE(dump.find("items=" + std::to_string(items_ + 1) + " "), std::string::npos) << dump;
  EXPECT_NE(dump.find("|Brand new"), std::string::npos) << dump;
  EXPECT_EQ(program_.Request("quit"), "ok");
}

// A dimension file into the dimension window: the field of the same name, and its new item when
// asked.
TEST_F(ImportTest, DimensionFileIntoTheDimensionWindow) {
  Start("importqxd", true);
  // The file: the first item's code and a new one, with labels in a field of the label's name.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(dir_ + "/regions.qxd", &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "Places", 0), STATUS_OK);
  std::int32_t field = 0, item = 0;
  ASSERT_EQ(GOrbis_AddField(h, 0, labelName_, 1, &field), STATUS_OK);
  ASSERT_EQ(GOrbis_AddItem(h, 0, code_, &item), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, item, "From the file"), STATUS_OK);
  ASSERT_EQ(GOrbis_AddItem(h, 0, "Z77", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, item, "Island"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();

  ImportDialog dialog(program_);
  ASSERT_TRUE(dialog.Open());
  // Help opens at the dialog's context, over it; Esc closes it and the dialog stays.
  EXPECT_EQ(program_.Request("click 1000"), "ok");
  std::string help;
  for (int i = 0; i < 100 && (help = program_.Request("help")).find(" open=1") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(help.rfind("context=3031 open=1", 0), 0u) << help;
  for (int i = 0; i < 20 && program_.Request("help").find(" open=1") != std::string::npos; ++i) {
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    std::this_thread::sleep_for(100ms);
  }
  for (int i = 0; i < 100 && !dialog.Shown(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(dialog.Shown()) << program_.Request("dialogstate") << program_.Request("help");
  EXPECT_EQ(program_.Request("type 2139 " + dir_ + "/regions.qxd"), "ok");
  // A dimension file: no key field or text options, new items can be asked for.
  EXPECT_FALSE(dialog.Enabled(2136));
  EXPECT_FALSE(dialog.Enabled(2538));
  EXPECT_TRUE(dialog.Enabled(2135));
  EXPECT_EQ(program_.Request("check 2135 1"), "ok");
  EXPECT_EQ(program_.Request("click ok"), "ok");
  ASSERT_TRUE(dialog.WaitClosed());
  const std::string dump = WaitDim("From the file");
  EXPECT_NE(dump.find("line 0:" + code_ + "|From the file"), std::string::npos) << dump << program_.BoxLog();
  EXPECT_NE(dump.find("Z77|Island"), std::string::npos) << dump;
  EXPECT_EQ(program_.Request("quit"), "ok");
}

// The table window's import merges a table file: a copy of the table with one more item; the
// table itself is refused while it is open here.
TEST_F(ImportTest, TableWindowMergesATableFile) {
  Start("merge", false);
  testenv::WriteFile(dir_ + "/more.qxt", testenv::ReadFile(table_));
  std::string t = program_.Request("table");
  const int current = std::stoi(Field(t, "current dimension"));
  const std::string codes = Field(t, "visible codes");
  ASSERT_GE(current, 0) << t;
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(dir_ + "/more.qxt", 0, &h), STATUS_OK);
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_AddItem(h, current, "MERGED", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();

  // The current dimension's window beside the table's keeps its name through the merge.
  OpenDimensionWindow();
  const std::string labels = Field(program_.Request("dump"), "tab labels");
  // The same table again: its window becomes the active one.
  ASSERT_EQ(program_.Request("open " + table_), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("table"), "current dimension") != std::to_string(current); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(program_.Request("table"), "visible codes"), codes);
  ImportDialog dialog(program_);
  ASSERT_TRUE(dialog.Open());
  // Only a table file enables OK; the key field and the options stay off.
  EXPECT_EQ(program_.Request("type 2139 " + table_), "ok");
  EXPECT_FALSE(dialog.Enabled(2136));
  EXPECT_FALSE(dialog.Enabled(2135));
  EXPECT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("population.qxt is open") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("population.qxt is open"), std::string::npos) << program_.BoxLog();
  EXPECT_TRUE(dialog.Shown());
  EXPECT_EQ(program_.Request("type 2139 " + dir_ + "/more.qxt"), "ok");
  EXPECT_EQ(program_.Request("click ok"), "ok");
  ASSERT_TRUE(dialog.WaitClosed());
  for (int i = 0; i < 100 && Field(t = program_.Request("table"), "visible codes").find("MERGED") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(Field(t, "visible codes").find("MERGED"), std::string::npos) << t << program_.BoxLog();
  EXPECT_EQ(Field(t, "visible codes").rfind(codes, 0), 0u) << t;
  EXPECT_EQ(Field(program_.Request("dump"), "tab labels"), labels);
  EXPECT_EQ(program_.Request("quit"), "ok");
}

// A merge into a table opened after another table that was closed since: the merged table comes
// back under the freed handle, and its window goes on with it (it said "The command could not be
// completed." and kept reading the closed handle).
TEST_F(ImportTest, AMergeAfterAnotherTableWasClosed) {
  dir_ = testenv::NewDir("mergeclosed");
  table_ = dir_ + "/population.qxt";
  const std::string population = testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt");
  testenv::WriteFile(table_, population);
  testenv::WriteFile(dir_ + "/more.qxt", population);
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(dir_ + "/more.qxt", 0, &h), STATUS_OK);
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_AddItem(h, 2, "MERGED", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();

  // more.qxt first, then the table; more's tab clicked and closed.
  program_.Start({dir_ + "/more.qxt"});
  ASSERT_TRUE(program_.WaitReady());
  program_.WaitFor("documents", "1");
  ASSERT_EQ(program_.Request("open " + table_), "ok");
  program_.WaitFor("documents", "2");
  const std::vector<int> first = Ints(Field(program_.Request("where"), "first tab"));
  ASSERT_EQ(first.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(first[0] + first[2] / 2), std::to_string(first[1] + first[3] / 2),
                   "click", "1"}));
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "active tab") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("command 27602"), "ok");
  std::string d = program_.WaitFor("documents", "1");
  ASSERT_NE(d.find("path=" + table_), std::string::npos) << d;

  ImportDialog dialog(program_);
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ(program_.Request("type 2139 " + dir_ + "/more.qxt"), "ok");
  EXPECT_EQ(program_.Request("click ok"), "ok");
  ASSERT_TRUE(dialog.WaitClosed());
  std::string t;
  for (int i = 0; i < 100 && Field(t = program_.Request("table"), "visible codes").find("MERGED") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(Field(t, "visible codes").find("MERGED"), std::string::npos) << t << program_.BoxLog();
  EXPECT_EQ(Field(t, "current value"), "159694") << t;
  EXPECT_EQ(program_.BoxLog().find("could not"), std::string::npos) << program_.BoxLog();
  EXPECT_EQ(program_.Request("quit"), "ok");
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
