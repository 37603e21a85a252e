// The menu commands of the query view as a user meets them with the query view in front: File >
// Print is greyed there (the query view prints nothing); Table > Build table, chosen with the keys,
// builds an extract's table into a new window, and is greyed for a definition over a data file,
// whose table is built from the table's own window (which the build reloads, closing the query
// view): the keys then do nothing and no box comes.
#include <wx/init.h>

#include "Samples/datafilegen.h"
#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

class QueryViewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("uiqviewcmd");
    ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, dir_));
  }
  void TearDown() override {
    QuitProgram(program_, "no,no,no");
  }
  // The definition turned into one over the generator's fixed-length data file.
  void OverDataFile() {
    const std::string path = dir_ + "/person.txt";
    ASSERT_EQ(GSamples_WriteDataFile(path, GSamplesDataFormat::kFixedCrLf, GSAMPLES_PERSON_COUNT), STATUS_OK);
    ASSERT_EQ(program_.Request("datasource QXTEXT.DLL -3 0 " + path), "ok");
    ASSERT_EQ(program_.Request("fieldat REGION 11 2 Character nocodes"), "ok");
    for (const char* field : {"SEX 13 1 Character", "AGE 14 3 Numeric", "YEAR 17 4 Character", "WEIGHT 21 5 Numeric",
                              "INCOME 26 16 Numeric"})
      ASSERT_EQ(program_.Request(std::string("fieldat ") + field), "ok");
  }
  bool EnabledSoon(int id, bool wanted) { return uitest::EnabledSoon(program_, id, wanted); }

  wxInitializer wx_;
  std::string dir_;
  Program program_{Resources()};
};

TEST_F(QueryViewCommandTest, PrintIsGreyedAndBuildTableBuildsAnExtractFromTheQueryView) {
  for (const bool dataFile : {false, true}) {
    SCOPED_TRACE(dataFile ? "data file" : "extract");
    if (dataFile) {
      // Back to the extract's working window, its query view closed.
      ASSERT_EQ(program_.Request("command 32701"), "ok");
      program_.WaitFor("active tab", "1");
      ASSERT_NO_FATAL_FAILURE(OverDataFile());
    }
    ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
    ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
    ASSERT_EQ(program_.Request("command 31609"), "ok");
    std::string q;
    for (int i = 0; i < 100 && (q = program_.Request("qview dump")).rfind("columns=", 0) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(q.rfind("columns=0 ", 0), 0u) << q;
    ASSERT_NE(Field(program_.Request("dump"), "tab labels").find(" - Query"), std::string::npos);
    EXPECT_FALSE(EnabledSoon(31109, false));
    ASSERT_EQ(EnabledSoon(31612, !dataFile), !dataFile) << program_.Request("dump");

    // Table > Build table by its keys.
    const std::string documents = Field(program_.Request("dump"), "documents");
    ASSERT_TRUE(Xdo({"key", "alt+t"}));
    ASSERT_TRUE(Xdo({"key", "b"}));
    if (!dataFile) {
      const std::string two = program_.WaitFor("documents", "2");
      EXPECT_EQ(Field(two, "documents"), "2") << two << program_.BoxLog();
      EXPECT_EQ(Field(two, "active"), "Region, Sex (person)") << two;
      continue;
    }
    // Greyed: the menu stays open on Build table; Escape closes it, and nothing was built.
    ASSERT_TRUE(Xdo({"key", "Escape", "key", "Escape"}));
    std::this_thread::sleep_for(500ms);
    const std::string dump = program_.Request("dump");
    EXPECT_NE(Field(dump, "tab labels").find(" - Query"), std::string::npos) << dump;
    EXPECT_EQ(Field(dump, "documents"), documents) << dump;
    EXPECT_EQ(program_.BoxLog(), "") << program_.BoxLog();
  }
}

}  // namespace

namespace {

using namespace uitest;

// A range of the numeric constraint dialog whose lower bound is above its upper one is refused in
// words and the dialog stays, as for a bound that is no number (it closed with "The command could
// not be completed.").
TEST_F(QueryViewCommandTest, AReversedRangeIsRefusedAndTheDialogStays) {
  ASSERT_EQ(program_.Request("command 31609"), "ok");
  for (int i = 0; i < 100 && program_.Request("qview dump").rfind("columns=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(DropOnQueryCell(program_, "INCOME", 0, 0), "move 11 drop 6");
  const auto [x, y] = QueryCell(program_, 0, 0);
  ASSERT_EQ(program_.Request("qview dclick " + std::to_string(x) + " " + std::to_string(y)), "ok");
  ASSERT_EQ(WaitForDialog(program_, "7211").rfind("dialog: 7211", 0), 0u);
  ASSERT_EQ(program_.Request("type 7225 500"), "ok");
  ASSERT_EQ(program_.Request("type 7228 100"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Count(program_.BoxLog(), "The lower bound is above the upper bound."), 1) << program_.BoxLog();
  EXPECT_EQ(program_.BoxLog().find("could not be completed"), std::string::npos) << program_.BoxLog();
  EXPECT_EQ(program_.Request("dialogstate").rfind("dialog: 7211", 0), 0u);
  // Bounds put right are taken.
  ASSERT_EQ(program_.Request("type 7225 100"), "ok");
  ASSERT_EQ(program_.Request("type 7228 500"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  EXPECT_EQ(Word(program_.Request("qview dump"), "columns"), "1");
}

}  // namespace
