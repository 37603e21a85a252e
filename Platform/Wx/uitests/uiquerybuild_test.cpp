// The builder's whole road on the real program: person.qxx opened, Region, Sex and Year tied to
// dimensions, the weight set, a query of two groups made in the query view (fields dropped on it,
// the group split by its button, items chosen in the constraint dialogs), the table built by the
// command 31612, and every cell of the new table compared with the weighted sums of the
// generator's records that the query selects.
#include <cmath>
#include <cstdlib>
#include <map>

#include <wx/init.h>

#include "Samples/extractgen.h"
#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

class QueryBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, testenv::NewDir("uiquerybuild")));
  }
  void TearDown() override {
    // A table built from the extract and not saved is a temporary table: Exit asks about it.
    QuitProgram(program_, "no,no,no");
  }

  std::string Q() { return program_.Request("qview dump"); }
  std::string DropOnCell(const std::string& field, int column, int row) {
    return DropOnQueryCell(program_, field, column, row);
  }
  // A real click of the first button at a point of the screen.
  static bool ClickAt(int x, int y) { return Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }
  // The coded dialog of a column, opened by a double click on its heading, keeps only the items.
  void KeepItems(int column, const std::string& items) {
    const auto [x, y] = QueryCell(program_, column, -1);
    ASSERT_EQ(program_.Request("qview dclick " + std::to_string(x) + " " + std::to_string(y)), "ok");
    const std::string dialog = WaitForDialog(program_, "7210");
    ASSERT_EQ(dialog.rfind("dialog: 7210", 0), 0u) << dialog;
    ASSERT_EQ(program_.Request("choose 7212 " + items), "ok");
    ASSERT_EQ(program_.Request("click ok"), "ok");
    ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  }

  wxInitializer wx_;
  Program program_{Resources()};
};

TEST_F(QueryBuildTest, BuildsOnlyTheRecordsTheEditedQuerySelects) {
  ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
  ASSERT_EQ(program_.Request("tie YEAR 2 0"), "ok");
  ASSERT_EQ(program_.Request("weight WEIGHT"), "ok");

  ASSERT_EQ(program_.Request("command 31609"), "ok");
  for (int i = 0; i < 100 && Q().rfind("columns=", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Q().rfind("columns=0 ", 0), 0u) << Q();

  // SEX, AGE and REGION dropped one after the other make one group.
  ASSERT_EQ(DropOnCell("SEX", 0, 0), "move 11 drop 6");
  ASSERT_EQ(DropOnCell("AGE", 1, -1), "move 11 drop 6");
  ASSERT_EQ(DropOnCell("REGION", 2, -1), "move 11 drop 6");
  std::string d = Q();
  ASSERT_EQ(Word(d, "columns"), "3") << d;
  EXPECT_EQ(Column(d, 0).substr(0, 16), "SEX coded ends=0") << d;
  EXPECT_EQ(Column(d, 1).substr(0, 16), "AGE coded ends=0") << d;
  EXPECT_EQ(Column(d, 2).substr(0, 19), "REGION coded ends=1") << d;

  // AGE made current by a click; the button ("or") ends its group there: (SEX and AGE) or REGION.
  const std::vector<int> view = Ints(Field(program_.Request("qview where"), "query"));
  ASSERT_EQ(view.size(), 4u);
  const auto [ax, ay] = QueryCell(program_, 1, 2);
  ASSERT_TRUE(ClickAt(view[0] + ax, view[1] + ay));
  for (int i = 0; i < 100 && Word(Q(), "current") != "1"; ++i) std::this_thread::sleep_for(50ms);
  d = Q();
  ASSERT_EQ(Word(d, "current"), "1") << d;
  ASSERT_NE(Field(d, "button").find("enabled=1 label=or"), std::string::npos) << d;
  const std::vector<int> button = Ints(Field(program_.Request("qview where"), "button"));
  ASSERT_EQ(button.size(), 4u);
  ASSERT_TRUE(ClickAt(button[0] + button[2] / 2, button[1] + button[3] / 2));
  for (int i = 0; i < 100 && Column(Q(), 1).find("ends=1") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);

  // The items: women aged 20 to 39, or anyone of region 03.
  KeepItems(0, "1");
  std::string ages;
  for (int a = 20; a <= 39; ++a) ages += std::to_string(a) + " ";
  KeepItems(1, ages);
  KeepItems(2, "2");
  d = Q();
  EXPECT_EQ(Column(d, 0), "SEX coded ends=0 values=1: =\"2\"") << d;
  EXPECT_EQ(Column(d, 1).substr(0, 26), "AGE coded ends=1 values=20") << d;
  EXPECT_EQ(Column(d, 2), "REGION coded ends=1 values=1: =\"03\"") << d;

  ASSERT_EQ(program_.Request("command 31612"), "ok");
  program_.WaitFor("documents", "2");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);

  // Expected: per region, sex and year (and their totals) the number of selected records and the
  // sum of their weights; a cell no selected record reaches is missing.
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  std::map<std::string, std::pair<int, double>> want;
  int selected = 0;
  for (const GSamplesPerson& p : people) {
    if (!((p.sex == "2" && p.age >= 20 && p.age <= 39) || p.region == "03")) continue;
    ++selected;
    for (const std::string& r : {p.region, std::string("Total")})
      for (const std::string& s : {p.sex, std::string("Total")})
        for (const std::string& y : {std::to_string(p.year), std::string("Total")}) {
          auto& w = want[r + "|" + s + "|" + y];
          ++w.first;
          w.second += p.weight;
        }
  }
  ASSERT_GT(selected, 0);
  ASSERT_LT(selected, GSAMPLES_PERSON_COUNT);

  const std::string cells = program_.Request("cells");
  ASSERT_EQ(Field(cells, "dimensions"), "3") << cells.substr(0, 400);
  // Ten regions, two sexes and twenty years, each with its total.
  const std::map<std::string, std::string> got = CellsByCodes(cells, {{11u, 0}, {3u, 1}, {21u, 2}});
  ASSERT_EQ(got.size(), 11u * 3u * 21u) << cells.substr(0, 400);
  int missing = 0;
  for (const auto& [key, value] : got) {
    const auto it = want.find(key);
    if (it == want.end()) {
      EXPECT_EQ(value, "missing") << key;
      ++missing;
    } else {
      EXPECT_NEAR(std::atof(value.c_str()), it->second.second, 1e-6) << key << " of " << it->second.first << " records";
    }
  }
  // The query leaves cells empty (no man outside region 03 is selected); an unfiltered build
  // fills every one of them.
  EXPECT_GT(missing, 0);
  EXPECT_EQ(got.size() - static_cast<std::size_t>(missing), want.size());
}

}  // namespace
