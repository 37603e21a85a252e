// The builder bar and the builder commands on the real program: person.qxx opened, the bar listing
// its fields at the right of the tabs; the weight field, a derived field, finding a field and
// deleting one through their dialogs; fields dragged from the bar with real pointer drags onto the
// table view (an insertion line, an empty axis, a dimension, the data cells) and the query view;
// the table built and its cells checked against the generator's records grouped the same way.
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include <sys/stat.h>

#include "Samples/datafilegen.h"
#include "Samples/extractgen.h"
#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

class BuilderBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("uibbar");
    ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, dir_));
    // The bar shows once the frame has laid itself out for the extract's definition.
    for (int i = 0; i < 100 && RowAt("REGION").size() != 2; ++i) std::this_thread::sleep_for(50ms);
  }
  void TearDown() override {
    // A table built from the extract and not saved is a temporary table: Exit asks about it.
    QuitProgram(program_, "no,no,no");
  }
  // A picture of the main window (shot) or of the active table as it paints (tshot).
  bool Enabled(int id) { return HasWord(Field(program_.Request("dump"), "enabled"), std::to_string(id)); }
  std::string Open(int command, const std::string& dialog) {
    EXPECT_EQ(program_.Request("command " + std::to_string(command)), "ok");
    return WaitForDialog(program_, dialog);
  }
  std::string Row(const std::string& name) { return BuilderBarRow(program_, name); }
  std::vector<int> RowAt(const std::string& name) { return BuilderBarRowAt(program_, name); }
  // Waits until the definition's dump holds text.
  std::string WaitDefinition(const std::string& text) {
    std::string def;
    for (int i = 0; i < 100; ++i) {
      def = program_.Request("definition");
      if (def.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(50ms);
    }
    return def;
  }
  // A person's drag: pressed on the bar's row, moved in steps, released at a screen point.
  bool DragTo(const std::string& name, int x, int y) {
    const std::vector<int> from = RowAt(name);
    if (from.size() != 2) return false;
    std::vector<std::string> args = {"mousemove", std::to_string(from[0]), std::to_string(from[1]), "mousedown", "1"};
    for (int step = 1; step <= 4; ++step) {
      args.insert(args.end(), {"sleep", "0.05", "mousemove", std::to_string(from[0] + (x - from[0]) * step / 4),
                               std::to_string(from[1] + (y - from[1]) * step / 4)});
    }
    args.insert(args.end(), {"sleep", "0.1", "mouseup", "1"});
    return Xdo(args);
  }
  // A drop on the table view at client coordinates.
  bool DragToTable(const std::string& name, int x, int y) {
    const std::vector<int> table = Ints(Field(program_.Request("where"), "table"));
    if (table.size() != 4) return false;
    return DragTo(name, table[0] + x, table[1] + y);
  }

  Program program_{Resources()};
  std::string dir_;
};

TEST_F(BuilderBarTest, TheBarListsTheExtractsFields) {
  const std::string bar = program_.Request("builderbar");
  EXPECT_EQ(Field(bar, "shown"), "1") << bar;
  EXPECT_EQ(Field(bar, "found"), "1") << bar;
  EXPECT_EQ(Field(bar, "width"), "140") << bar;
  // The six source fields of the extract, each with its screen place.
  EXPECT_EQ(Lines(bar, "row").size(), 6u) << bar;
  for (const char* name : {"REGION", "SEX", "AGE", "YEAR", "WEIGHT", "INCOME"})
    EXPECT_EQ(RowAt(name).size(), 2u) << name << "\n" << bar;
  // A click selects the element; the right button offers the element commands.
  const std::vector<int> sex = RowAt("SEX");
  ASSERT_EQ(sex.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(sex[0]), std::to_string(sex[1]), "click", "1"}));
  EXPECT_EQ(WaitBuilderBarSelected(program_, "SEX"), "SEX");
  EXPECT_NE(Row("SEX").find(" selected=1"), std::string::npos);
  ASSERT_EQ(program_.Request("popup none"), "ok");
  const std::vector<int> age = RowAt("AGE");
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(age[0]), std::to_string(age[1]), "click", "3"}));
  EXPECT_EQ(WaitBuilderBarSelected(program_, "AGE"), "AGE");
  const std::string menu = program_.Request("popup");
  for (const char* id : {"31607", "31602", "31603"}) EXPECT_NE(menu.find(id), std::string::npos) << menu;
  SaveShot(program_, "bbar-extract");
}

TEST_F(BuilderBarTest, WeightDerivedFindAndDeleteCommands) {
  for (int id : {31604, 31605, 31607, 31608}) EXPECT_TRUE(Enabled(id)) << id;

  // The weight field: Weight picked in the list.
  std::string d = Open(31608, "5550");
  ASSERT_EQ(d.rfind("dialog: 5550", 0), 0u) << d;
  ASSERT_EQ(program_.Request("check 5821 1"), "ok");
  ASSERT_EQ(program_.Request("choose 5820 0"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  EXPECT_EQ(Field(program_.Request("definition"), "weight"), "WEIGHT") << program_.Request("dialogstate");
  // The weight field is drawn grey and cannot be dragged.
  EXPECT_NE(Row("WEIGHT").find(" weight=1"), std::string::npos) << Row("WEIGHT");

  // A derived field over the income, written into the definition file. The list shows the income
  // field by its name text ("Income, yearly"); a double click inserts it under the name the
  // expression is computed with, so the field is made without a complaint.
  d = Open(31604, "7370");
  ASSERT_EQ(d.rfind("dialog: 7370", 0), 0u) << d;
  // An expression that cannot be read is refused before the field is confirmed: the box says why,
  // the dialog stays open with the faulty place selected, and no question is asked.
  ASSERT_EQ(program_.Request("type 7371 BAD"), "ok");
  ASSERT_EQ(program_.Request("type 7373 INCOME * * 2"), "ok");
  EXPECT_EQ(program_.Request("answers ok"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(program_.BoxLog().empty());
  EXPECT_EQ(program_.BoxLog().find("Make the new field now?"), std::string::npos) << program_.BoxLog();
  EXPECT_EQ(program_.Request("dialogstate").rfind("dialog: 7370", 0), 0u) << program_.BoxLog();
  EXPECT_EQ(program_.Request("definition").find(": BAD "), std::string::npos);
  ASSERT_EQ(program_.Request("type 7373 "), "ok");
  ASSERT_EQ(program_.Request("type 7371 INCPP"), "ok");
  int income = -1;
  for (int n = 0; n < 8 && income < 0; ++n) {
    ASSERT_EQ(program_.Request("choose 7374 " + std::to_string(n)), "ok");
    if (DialogControl(program_, 7374).find(" value=Income, yearly") != std::string::npos) income = n;
  }
  ASSERT_GE(income, 0) << program_.Request("dialogstate");
  ASSERT_EQ(program_.Request("activate 7374 " + std::to_string(income)), "ok");
  EXPECT_NE(DialogControl(program_, 7373).find(" text=INCOME"), std::string::npos) << DialogControl(program_, 7373);
  EXPECT_EQ(program_.Request("answers ok,ok,ok"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u) << program_.BoxLog();
  std::string def = WaitDefinition(": INCPP ");
  EXPECT_NE(def.find(": INCPP "), std::string::npos) << def << program_.BoxLog();
  EXPECT_NE(testenv::ReadFile(dir_ + "/person.qxx").find("INCPP"), std::string::npos);
  EXPECT_EQ(RowAt("INCPP").size(), 2u) << program_.Request("builderbar");

  // Find: the field chosen in the builder's field list becomes the bar's selected element.
  ASSERT_EQ(program_.Request("command 31605"), "ok");
  std::string cat;
  for (int i = 0; i < 100 && Field(cat = program_.Request("catalogue"), "mode") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(cat, "mode"), "1") << cat;
  ASSERT_EQ(program_.Request("choose 2099 1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  EXPECT_EQ(WaitBuilderBarSelected(program_, "SEX"), "SEX");

  // Delete: the derived field selected with a click, the question answered Yes; the field leaves
  // the definition, its file and the bar.
  const std::vector<int> incpp = RowAt("INCPP");
  ASSERT_EQ(incpp.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(incpp[0]), std::to_string(incpp[1]), "click", "1"}));
  ASSERT_EQ(WaitBuilderBarSelected(program_, "INCPP"), "INCPP");
  std::string data;
  for (const std::string& line : Lines(def, "field")) {
    if (line.find(": INCPP ") != std::string::npos) data = line;
  }
  EXPECT_EQ(program_.Request("answers yes"), "ok");
  ASSERT_EQ(program_.Request("command 31607"), "ok");
  for (int i = 0; i < 100 && !Row("INCPP").empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(Row("INCPP").empty());
  def = program_.Request("definition");
  EXPECT_EQ(def.find(": INCPP "), std::string::npos) << def;
  EXPECT_EQ(testenv::ReadFile(dir_ + "/person.qxx").find("INCPP"), std::string::npos);
  EXPECT_NE(program_.BoxLog().find("INCPP"), std::string::npos) << program_.BoxLog();
}

TEST_F(BuilderBarTest, ANumericFieldOnTheCellsAndAFieldOnTheQueryView) {
  // Income dropped on the data cells: its statistic chosen in the unit dialog, a series dimension
  // of measures on the page line.
  ASSERT_TRUE(DragToTable("INCOME", 300, 200));
  std::string d = WaitForDialog(program_, "7280");
  ASSERT_EQ(d.rfind("dialog: 7280", 0), 0u) << d;
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  const std::string table = program_.Request("table");
  EXPECT_EQ(Field(table, "dimensions"), "1") << table;
  EXPECT_EQ(Field(table, "pages"), "0") << table;
  EXPECT_NE(program_.Request("definition").find("field 0: Measures"), std::string::npos);

  // Region on the rows, then its label dragged onto the bar: the dimension goes, and with it the
  // field's tie (the bar draws Region as free again).
  ASSERT_TRUE(DragToTable("REGION", 50, 100));
  for (int i = 0; i < 100 && Field(program_.Request("table"), "dimensions") != "2"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(Row("REGION").find(" used=1"), std::string::npos) << Row("REGION");
  int labelY = -1;
  for (int y = 21; y < 80 && labelY < 0; y += 2) {
    const std::string hit = program_.Request("hit 30 " + std::to_string(y));
    if (hit.rfind("area=0 ", 0) == 0 && hit.find(" dimension=-1 ") == std::string::npos) labelY = y;
  }
  ASSERT_GT(labelY, 0);
  const std::vector<int> where = Ints(Field(program_.Request("where"), "table"));
  const std::vector<int> year = RowAt("YEAR");
  ASSERT_EQ(where.size(), 4u);
  ASSERT_EQ(year.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(where[0] + 30), std::to_string(where[1] + labelY), "mousedown", "1",
                   "sleep", "0.05", "mousemove", std::to_string(where[0] + 200), std::to_string(where[1] + 200),
                   "sleep", "0.05", "mousemove", std::to_string(year[0]), std::to_string(year[1] + 200), "sleep",
                   "0.05", "mousemove", std::to_string(year[0] + 2), std::to_string(year[1] + 202), "sleep", "0.1",
                   "mouseup", "1"}));
  for (int i = 0; i < 100 && Field(program_.Request("table"), "dimensions") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("table"), "dimensions"), "1");
  EXPECT_EQ(program_.Request("definition").find(": REGION\n"), std::string::npos) << program_.Request("definition");
  EXPECT_NE(Row("REGION").find(" used=0"), std::string::npos) << Row("REGION");

  // Age dropped on the query view makes a constraint column; the column dragged onto the bar goes.
  ASSERT_EQ(program_.Request("command 31609"), "ok");
  std::string q;
  for (int i = 0; i < 100 && (q = program_.Request("qview dump")).rfind("columns=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  const std::vector<int> query = Ints(Field(program_.Request("qview where"), "query"));
  ASSERT_EQ(query.size(), 4u);
  ASSERT_TRUE(DragTo("AGE", query[0] + 200, query[1] + 100));
  for (int i = 0; i < 100 && (q = program_.Request("qview dump")).rfind("columns=1 ", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(q.rfind("columns=1 ", 0), 0u) << q;
  EXPECT_EQ(Column(q, 0).rfind("AGE ", 0), 0u) << q;
  const auto [x, y] = QueryCell(program_, 0, -1);
  const std::vector<int> bar = RowAt("YEAR");
  ASSERT_EQ(bar.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(query[0] + x), std::to_string(query[1] + y), "mousedown", "1", "sleep",
                   "0.05", "mousemove", std::to_string(query[0] + x + 100), std::to_string(query[1] + y + 100), "sleep",
                   "0.05", "mousemove", std::to_string(bar[0]), std::to_string(bar[1] + 200), "sleep", "0.05",
                   "mousemove", std::to_string(bar[0] + 2), std::to_string(bar[1] + 202), "sleep", "0.1", "mouseup",
                   "1"}));
  for (int i = 0; i < 100 && (q = program_.Request("qview dump")).rfind("columns=0 ", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(q.rfind("columns=0 ", 0), 0u) << q;
}

// With the query view in front, the field clicked in the bar is the one Recode field and Band
// field start on, and Field information page is offered for it (the commands went by a copy of the
// selection the query view kept from when it opened: the first field the dialog offers, a greyed
// page).
TEST_F(BuilderBarTest, RecodeAndBandFromTheQueryViewTakeTheFieldSelectedInTheBar) {
  ASSERT_EQ(program_.Request("command 31609"), "ok");
  for (int i = 0; i < 100 && program_.Request("qview dump").rfind("columns=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  for (const auto& [name, command, shown] : {std::tuple<const char*, int, const char*>{"YEAR", 31602, "Year"},
                                             {"INCOME", 31603, "Income, yearly"}}) {
    SCOPED_TRACE(name);
    const std::vector<int> row = RowAt(name);
    ASSERT_EQ(row.size(), 2u);
    ASSERT_TRUE(Xdo({"mousemove", std::to_string(row[0]), std::to_string(row[1]), "click", "1"}));
    ASSERT_EQ(WaitBuilderBarSelected(program_, name), name);
    ASSERT_EQ(Field(program_.Request("dump"), "active tab"), "2");  // the query view stays in front
    EXPECT_TRUE(EnabledSoon(program_, 31606, true));  // the field's information page
    const std::string d = Open(command, command == 31602 ? "5600" : "6600");
    EXPECT_NE(DialogControl(program_, 7290).find(std::string(" value=") + shown), std::string::npos) << d;
    ASSERT_EQ(program_.Request("click cancel"), "ok");
    ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  }
}

// Recode field on a numeric field: the field has no codes to group, so OK stays greyed (it was
// offered, asked "Make the new field now?" and then failed with "The command could not be
// completed."); a coded field chosen in the same dialog brings its codes.
TEST_F(BuilderBarTest, RecodeOffersNoOkForAFieldWithoutCodes) {
  const std::vector<int> income = RowAt("INCOME");
  ASSERT_EQ(income.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(income[0]), std::to_string(income[1]), "click", "1"}));
  ASSERT_EQ(WaitBuilderBarSelected(program_, "INCOME"), "INCOME");
  std::string d = Open(31602, "5600");
  ASSERT_NE(DialogControl(program_, 7290).find(" value=Income, yearly"), std::string::npos) << d;
  EXPECT_NE(DialogControl(program_, 5601).find(" count=0 "), std::string::npos) << d;
  EXPECT_EQ(program_.Request("answers ok,ok"), "ok");
  EXPECT_EQ(program_.Request("click ok"), "error button disabled");
  EXPECT_EQ(program_.BoxLog().find("could not be completed"), std::string::npos) << program_.BoxLog();
  ASSERT_EQ(program_.Request("choose 7290 0"), "ok");
  for (int i = 0; i < 100 && DialogControl(program_, 5601).find(" count=0 ") != std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(DialogControl(program_, 5601).find(" count=0 "), std::string::npos) << program_.Request("dialogstate");
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
}

TEST_F(BuilderBarTest, FieldsDraggedOntoTheTableAreBuilt) {
  // Region recoded into three areas: 01-03 "A", 04-06 "B", the rest "C". The bar's selected
  // element (Region, clicked) is the field the dialog offers first.
  const std::vector<int> region = RowAt("REGION");
  ASSERT_EQ(region.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(region[0]), std::to_string(region[1]), "click", "1"}));
  std::string d = Open(31602, "5600");
  ASSERT_EQ(d.rfind("dialog: 5600", 0), 0u) << d;
  EXPECT_NE(DialogControl(program_, 7290).find(" value=Region"), std::string::npos) << DialogControl(program_, 7290);
  ASSERT_EQ(program_.Request("type 7291 AREA"), "ok");
  for (const char* code : {"A", "B"}) {
    ASSERT_EQ(program_.Request(std::string("type 5600 ") + code), "ok");
    const int before = std::atoi(Word(DialogControl(program_, 5601), "count").c_str());
    ASSERT_EQ(program_.Request("choose 5601 0 1 2"), "ok");
    ASSERT_EQ(program_.Request("click 5603"), "ok");
    for (int i = 0; i < 100 && std::atoi(Word(DialogControl(program_, 5601), "count").c_str()) == before; ++i)
      std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(program_.Request("type 5600 C"), "ok");
  ASSERT_EQ(program_.Request("choose 5601 0 1 2 3"), "ok");
  ASSERT_EQ(program_.Request("click 5603"), "ok");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(program_.Request("answers ok"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  for (int i = 0; i < 100 && RowAt("AREA").size() != 2; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(RowAt("AREA").size(), 2u) << program_.Request("builderbar");
  ASSERT_EQ(program_.Request("weight WEIGHT"), "ok");

  // The empty table: the page line on top, the column labels below it down to the data origin
  // (100, 40), the row labels left of it.
  const auto table = [this] { return program_.Request("table"); };
  ASSERT_TRUE(DragToTable("AREA", 50, 100));
  for (int i = 0; i < 100 && Field(table(), "dimensions") != "1"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(table(), "dimensions"), "1") << table() << program_.BoxLog();
  SaveShot(program_, "bbar-drag-rows", "tshot");
  ASSERT_TRUE(DragToTable("YEAR", 300, 30));
  for (int i = 0; i < 100 && Field(table(), "dimensions") != "2"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(table(), "dimensions"), "2") << table();
  // A dimension dropped on: Sex takes the place of Year; Year goes to the empty page line.
  ASSERT_TRUE(DragToTable("SEX", 300, 50));
  for (int i = 0; i < 100 && program_.Request("definition").find(": SEX\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(program_.Request("definition").find(": SEX\n"), std::string::npos) << program_.Request("definition");
  ASSERT_EQ(Field(table(), "dimensions"), "2") << table();
  ASSERT_TRUE(DragToTable("YEAR", 300, 8));
  for (int i = 0; i < 100 && Field(table(), "dimensions") != "3"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(table(), "dimensions"), "3") << table() << program_.Request("definition");
  // Used fields are drawn grey and no longer dragged.
  EXPECT_NE(Row("AREA").find(" used=1"), std::string::npos) << Row("AREA");
  SaveShot(program_, "bbar-drag-done", "tshot");

  ASSERT_EQ(program_.Request("command 31612"), "ok");
  program_.WaitFor("documents", "2");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  SaveShot(program_, "bbar-built", "tshot");

  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  std::map<std::string, double> want;
  for (const GSamplesPerson& p : people) {
    const std::string area = p.region <= "03" ? "A" : p.region <= "06" ? "B" : "C";
    for (const std::string& r : {area, std::string("Total")})
      for (const std::string& s : {p.sex, std::string("Total")})
        for (const std::string& y : {std::to_string(p.year), std::string("Total")}) want[r + "|" + s + "|" + y] += p.weight;
  }
  const std::string cells = program_.Request("cells");
  ASSERT_EQ(Field(cells, "dimensions"), "3") << cells.substr(0, 400);
  // Each dimension is known by its items: three areas, two sexes, twenty years, each with its total.
  const std::map<std::string, std::string> got = CellsByCodes(cells, {{4u, 0}, {3u, 1}, {21u, 2}});
  const std::size_t checked = ExpectCells(got, want);
  EXPECT_EQ(checked, 4u * 3u * 21u) << cells.substr(0, 400);
}

// Over the generator's fixed-length data file: Region's code file is a dimension definition of a
// geographic dimension, Year is read as a date. Dropped on the empty table, each field's dimension
// takes that type: Year's a time series of its date format's periodicity, once it has one (a date
// of the default format without a periodicity stays a plain dimension), also when it takes the
// place of another dimension; the build fills the yearly periods.
TEST_F(BuilderBarTest, DroppedFieldsTakeTheirCodeFilesTypeAndTheirDatePeriodicity) {
  const std::string data = dir_ + "/person.txt";
  ASSERT_EQ(GSamples_WriteDataFile(data, GSamplesDataFormat::kFixedCrLf, GSAMPLES_PERSON_COUNT), STATUS_OK);
  std::string regions = "[OPTIONS]\nNAME=Region\nTYPE=G\n[SERIES]\n";
  for (int r = 1; r <= 10; ++r) regions += (r < 10 ? "0" : "") + std::to_string(r) + "\n";
  testenv::WriteFile(dir_ + "/region.qxn", regions);
  ASSERT_EQ(program_.Request("datasource QXTEXT.DLL -3 0 " + data), "ok");
  ASSERT_EQ(program_.Request("fieldat REGION 11 2 Character codes=" + dir_ + "/region.qxn"), "ok");
  ASSERT_EQ(program_.Request("fieldat SEX 13 1 Character nocodes"), "ok");
  ASSERT_EQ(program_.Request("fieldat AGE 14 3 Numeric"), "ok");
  ASSERT_EQ(program_.Request("fieldat YEAR 17 4 Date nocodes"), "ok");
  ASSERT_EQ(program_.Request("fieldat WEIGHT 21 5 Numeric"), "ok");
  ASSERT_EQ(program_.Request("fieldat INCOME 26 16 Numeric"), "ok");
  ASSERT_EQ(program_.Request("weight WEIGHT"), "ok");

  const auto dimension = [this](int d) { return Field(program_.Request("definition"), "dimension " + std::to_string(d)); };
  ASSERT_TRUE(DragToTable("REGION", 50, 100));
  for (int i = 0; i < 100 && dimension(0).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(dimension(0), "type=1 periodicity=0") << program_.Request("definition") << program_.BoxLog();
  // Year on the empty column axis: a date without periods makes a plain dimension, with no complaint.
  ASSERT_TRUE(DragToTable("YEAR", 300, 30));
  for (int i = 0; i < 100 && dimension(1).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(dimension(1), "type=0 periodicity=0") << program_.Request("definition");
  EXPECT_EQ(program_.BoxLog(), "");
  // Sex takes that place, which frees Year; read as yearly dates ("yyyy") and dropped on Sex's
  // dimension, Year makes it a time series.
  ASSERT_TRUE(DragToTable("SEX", 300, 50));
  for (int i = 0; i < 100 && Field(program_.Request("definition"), "field 1") != "SEX"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("definition"), "field 1"), "SEX") << program_.Request("definition");
  ASSERT_EQ(program_.Request("fieldat YEAR 17 4 Date format=101 nocodes"), "ok");
  ASSERT_TRUE(DragToTable("YEAR", 300, 50));
  for (int i = 0; i < 100 && Field(program_.Request("definition"), "field 1") != "YEAR"; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string def = program_.Request("definition");
  EXPECT_EQ(Field(def, "field 1"), "YEAR") << def;
  EXPECT_EQ(dimension(1), "type=2 periodicity=1") << def << program_.BoxLog();
  EXPECT_EQ(dimension(0), "type=1 periodicity=0") << def;
  SaveShot(program_, "bbar-typed-drops", "tshot");

  ASSERT_EQ(program_.Request("command 31612"), "ok");
  for (int i = 0; i < 400 && Field(program_.Request("dump"), "document").rfind("state=0 ", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  SaveShot(program_, "bbar-typed-built", "tshot");
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  std::map<std::string, double> want;
  for (const GSamplesPerson& p : people) want[p.region + "|" + std::to_string(p.year)] += p.weight;
  const std::string cells = program_.Request("cells");
  // Ten regions from the code file; twenty yearly periods, one per year of the records.
  const std::map<std::string, std::string> got = CellsByCodes(cells, {{10u, 0}, {20u, 1}});
  EXPECT_EQ(ExpectCells(got, want), 10u * 20u) << cells.substr(0, 600) << program_.BoxLog();
  EXPECT_EQ(program_.BoxLog(), "");
}

// The definition's and a field's texts edited from the Edit menu, opened by the keyboard as a
// person would, and their pages opened from the Table menu show the new texts.
TEST_F(BuilderBarTest, DefinitionAndFieldTextsFromTheMenus) {
  const std::vector<int> sex = RowAt("SEX");
  ASSERT_EQ(sex.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(sex[0]), std::to_string(sex[1]), "click", "1"}));
  ASSERT_EQ(WaitBuilderBarSelected(program_, "SEX"), "SEX");
  for (const int id : {31206, 31207, 31601, 31606}) EXPECT_TRUE(Enabled(id)) << id;

  // Edit > Field texts: the element dialog of the selected field.
  ASSERT_TRUE(Xdo({"key", "alt+e"}));
  ASSERT_TRUE(Xdo({"key", "f"}));
  std::string d = WaitForDialog(program_, "3507");
  ASSERT_EQ(d.rfind("dialog: 3507", 0), 0u) << d;
  ASSERT_EQ(program_.Request("type 2340 Sex as the census asked it"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  d = WaitForNoDialog(program_);
  ASSERT_EQ(d.rfind("dialog: none", 0), 0u) << d << program_.BoxLog();
  // Table > Field information page.
  ASSERT_TRUE(Xdo({"key", "alt+t"}));
  ASSERT_TRUE(Xdo({"key", "i"}));
  std::string page;
  for (int i = 0; i < 200 && page.find("Sex as the census asked it") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    page = program_.Request("sview source");
  }
  EXPECT_NE(page.find("Sex as the census asked it"), std::string::npos) << page;
  SaveShot(program_, "bbar-field-texts", "shot");

  // Back on the extract (the window list's first window): Edit > Definition summary, then
  // Table > Extract summary page.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && program_.Request("sview dump").rfind("error", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(Xdo({"key", "alt+e"}));
  ASSERT_TRUE(Xdo({"key", "e"}));
  d = WaitForDialog(program_, "3509");
  ASSERT_EQ(d.rfind("dialog: 3509", 0), 0u) << d;
  ASSERT_EQ(program_.Request("type 2335 Persons of the census"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  d = WaitForNoDialog(program_);
  ASSERT_EQ(d.rfind("dialog: none", 0), 0u) << d << program_.BoxLog();
  EXPECT_NE(testenv::ReadFile(dir_ + "/person.qxx").find("Persons of the census"), std::string::npos);
  ASSERT_TRUE(Xdo({"key", "alt+t"}));
  ASSERT_TRUE(Xdo({"key", "x"}));
  page.clear();
  for (int i = 0; i < 200 && page.find("Persons of the census") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    page = program_.Request("sview source");
  }
  EXPECT_NE(page.find("Persons of the census"), std::string::npos) << page;
  SaveShot(program_, "bbar-definition-summary", "shot");
}

// Two windows on one extract: a derived field made in the second is written into the file; the
// first window, which never saw it, is refused before its dialog opens, so its next field cannot
// write the definition back without the second window's field.
TEST_F(BuilderBarTest, AWindowOnAnExtractChangedInAnotherWindowDoesNotWriteItBack) {
  ASSERT_EQ(program_.Request("open " + dir_ + "/person.qxx"), "ok");
  ASSERT_EQ(Field(program_.WaitFor("documents", "2"), "documents"), "2") << program_.BoxLog();
  // Both windows have one title: the second is in front once its tab is the active one.
  for (int i = 0; i < 200 && Field(program_.Request("dump"), "active tab") != "2"; ++i)
    std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Field(program_.Request("dump"), "active tab"), "2");
  std::string d = Open(31604, "7370");
  ASSERT_EQ(d.rfind("dialog: 7370", 0), 0u) << d;
  ASSERT_EQ(program_.Request("type 7371 W2"), "ok");
  ASSERT_EQ(program_.Request("type 7373 WEIGHT * 2"), "ok");
  EXPECT_EQ(program_.Request("answers ok,ok"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u) << program_.BoxLog();
  EXPECT_NE(WaitDefinition(": W2 ").find(": W2 "), std::string::npos) << program_.BoxLog();
  const std::string written = testenv::ReadFile(dir_ + "/person.qxx");
  ASSERT_NE(written.find("W2,"), std::string::npos);

  // Back to the first window (its tab, clicked).
  const std::vector<int> tab = Ints(Field(program_.Request("where"), "first tab"));
  ASSERT_EQ(tab.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(tab[0] + tab[2] / 2), std::to_string(tab[1] + tab[3] / 2), "click", "1"}));
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "active tab") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("dump"), "active tab"), "1");
  EXPECT_EQ(program_.Request("definition").find(": W2 "), std::string::npos);
  ASSERT_EQ(program_.Request("command 31604"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("changed in another window") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("person.qxx was changed in another window"), std::string::npos)
      << program_.BoxLog();
  EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  EXPECT_EQ(testenv::ReadFile(dir_ + "/person.qxx"), written);
}

// The band dialog grows downwards when its band area opens: opened low on the screen, it moves up
// so that its buttons stay on the display.
TEST_F(BuilderBarTest, TheOpenedBandAreaStaysOnTheDisplay) {
  ASSERT_EQ(Open(31603, "6600").rfind("dialog: 6600", 0), 0u);
  ASSERT_TRUE(Xdo({"search", "--name", "Band a Field", "windowmove", "%1", "400", "700"}));
  for (int i = 0; i < 50 && program_.Request("dialogfit").find("offscreen") != std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("dialogfit").find("offscreen"), std::string::npos);
  ASSERT_EQ(program_.Request("click 6618"), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(DialogControl(program_, 6619).find(" count=1"), std::string::npos) << program_.Request("dialogstate");
  EXPECT_EQ(program_.Request("dialogfit").find("offscreen"), std::string::npos) << program_.Request("dialogfit");
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
}

}  // namespace
