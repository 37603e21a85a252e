// Adding a dimension to a table without data from a CSV code file chosen through the file dialog,
// and refilling an existing dimension from another, checked through the table view's state.
#include "Orbis/orbis.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class DimensionDefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("dimdef");
    const std::string table = dir_ + "/plan.qxt";
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTable(table, &h, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    std::int32_t item = 0;
    ASSERT_EQ(GOrbis_AddItem(h, 0, "R1", &item), STATUS_OK);
    ASSERT_EQ(GOrbis_AddItem(h, 0, "R2", &item), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    ASSERT_EQ(GOrbis_StopEngine(), STATUS_OK);
    testenv::WriteFile(dir_ + "/Sex.csv", "Code,Name\r\nM,Male\r\nF,Female\r\n");
    testenv::WriteFile(dir_ + "/regions.csv", "Code,Name\r\nN,North\r\nS,South\r\nE,East\r\n");
    testenv::WriteFile(dir_ + "/bad.csv", "Code,Name\r\nX,x\r\nY,y,extra\r\n");
    ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program_, table));
  }
  void TearDown() override {
    EXPECT_EQ(program_.Request("quit"), "ok");
    (void)program_.WaitExit();
  }
  std::string Table() { return program_.Request("table"); }
  void Ask(const std::string& request) { ASSERT_EQ(program_.Request(request), "ok") << request; }
  void WaitDialog(const std::string& name) {
    const std::string state = WaitForDialog(program_, name);
    ASSERT_EQ(state.rfind("dialog: " + name, 0), 0u) << state;
  }
  void WaitClosed() {
    for (int i = 0; i < 100 && program_.Request("dialogstate") != "dialog: none\n"; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(program_.Request("dialogstate"), "dialog: none\n");
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "command state") != "0"; ++i)
      std::this_thread::sleep_for(50ms);
  }
  std::string Control(int id) { return DialogControl(program_, id); }
  // Browse in the definition dialog, answered with the file.
  void Browse(const std::string& file) {
    Ask("dialogs " + dir_ + "/" + file);
    Ask("click 1123");
    for (int i = 0; i < 100 && Control(1124).find(file) == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_NE(Control(1124).find(file), std::string::npos) << Control(1124);
  }

  std::string dir_;
  Program program_{MARVIX_UI_RESOURCES};
};

TEST_F(DimensionDefinitionTest, AddFromCodeFileThenRefillTheDimension) {
  // A second dimension after Region, its items and name from Sex.csv; Region holds the columns, so
  // the new one goes to the pages.
  Ask("command 31412");
  WaitDialog("3525");
  EXPECT_EQ(program_.Request("dialogfit"), "fits");  // its caption too
  EXPECT_NE(Control(1103).find("checked=1"), std::string::npos) << Control(1103);
  Ask("click ok");
  WaitDialog("3020");
  Browse("Sex.csv");
  EXPECT_NE(Control(1111).find("Sex"), std::string::npos) << Control(1111);
  Ask("click ok");
  WaitClosed();
  std::string table = Table();
  EXPECT_EQ(Field(table, "dimensions"), "2") << table;
  EXPECT_EQ(Field(table, "pages"), "1") << table;
  EXPECT_EQ(Field(table, "current dimension"), "1") << table;
  EXPECT_EQ(Field(table, "visible codes"), "M,F") << table;

  // The properties of Sex: a malformed file is refused and the items stay.
  Ask("command 31413");
  WaitDialog("3027");
  Browse("bad.csv");
  Ask("click ok");
  WaitClosed();
  table = Table();
  EXPECT_EQ(Field(table, "visible codes"), "M,F") << table;

  // Then a good one replaces them.
  Ask("command 31413");
  WaitDialog("3027");
  Browse("regions.csv");
  Ask("type 1111 Area");
  Ask("click ok");
  WaitClosed();
  table = Table();
  EXPECT_EQ(Field(table, "dimensions"), "2") << table;
  EXPECT_EQ(Field(table, "visible codes"), "N,S,E") << table;
}

// A name another dimension has is said while the properties dialog is open: the dialog stays with
// the other edits, and a free name then closes it with all of them.
TEST_F(DimensionDefinitionTest, DuplicateNameKeepsThePropertiesOpen) {
  Ask("command 31412");
  WaitDialog("3525");
  Ask("click ok");
  WaitDialog("3020");
  Browse("Sex.csv");
  Ask("click ok");
  WaitClosed();
  ASSERT_EQ(Field(Table(), "current dimension"), "1");

  Ask("command 31413");
  WaitDialog("3027");
  Ask("type 1112 Kept description");
  Ask("type 1111 Region");
  Ask("click ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("exists already") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("A dimension named \"Region\" exists already."), std::string::npos)
      << program_.BoxLog();
  WaitDialog("3027");
  EXPECT_NE(Control(1112).find("Kept description"), std::string::npos) << Control(1112);
  Ask("type 1111 Gender");
  Ask("click ok");
  WaitClosed();
  const std::string combo = program_.Request("combo");
  EXPECT_EQ(Field(combo, "entry 1"), "Gender") << combo;
  EXPECT_EQ(Field(Table(), "visible codes"), "M,F");
}

// A dimension of a table without data dragged out of the table window and taken away: its own
// item window closes; the window of the dimension after it stays and follows it down one place.
TEST_F(DimensionDefinitionTest, ADimensionTakenAwayClosesItsWindow) {
  Ask("command 31412");
  WaitDialog("3525");
  Ask("click ok");
  WaitDialog("3020");
  Browse("Sex.csv");
  Ask("click ok");
  WaitClosed();
  // Sex's window, then Region's.
  Ask("dim open");
  ASSERT_EQ(Field(program_.Request("dump"), "active tab"), "2");
  // The command for window 1 is queued and runs when the program is next idle, as does the
  // dimension box's refresh: until then the box still offers itself as it did for the table, so a
  // choice made before the command ran went to Sex's window, Region's window opened, and the
  // command then brought the table to the front over it. The table's tab in front shows that the
  // command has run.
  Ask("command 32701");
  for (int i = 0; i < 200 && Field(program_.Request("dump"), "active tab") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("dump"), "active tab"), "1");
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program_, 0));
  ASSERT_EQ(Field(Table(), "current dimension"), "0");
  Ask("dim open");
  // The window opened is in front as soon as it is there.
  const std::string opened = program_.Request("dump");
  ASSERT_EQ(Field(opened, "tabs"), "3") << opened;
  ASSERT_EQ(Field(opened, "active tab"), "3") << opened;
  ASSERT_EQ(Word(program_.Request("dim dump"), "name"), "Region");

  Ask("dragout");
  std::string dump;
  for (int i = 0; i < 100 && Field(dump = program_.Request("dump"), "tabs") != "2"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(dump, "tabs"), "2") << dump;
  EXPECT_EQ(Field(dump, "tab labels").find(" Region|"), std::string::npos) << dump;
  const std::string table = Table();
  EXPECT_EQ(Field(table, "dimensions"), "1") << table;
  const std::string items = program_.Request("dim dump");
  EXPECT_EQ(Word(items, "dimension"), "0") << items;
  EXPECT_EQ(Word(items, "name"), "Sex") << items;
}

}  // namespace
