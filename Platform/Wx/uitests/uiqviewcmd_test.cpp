// The menu commands of the query view as a user meets them with the query view in front: File >
// Print is greyed there (the query view prints nothing), and Table > Build table, chosen with the
// keys, builds the table of the definition as it does from the table's own window: an extract's
// table opens in a new window; a definition over a data file is built into the table's view, which
// closes the query view.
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
    EXPECT_EQ(program_.Request("answers no,no,no"), "ok");
    EXPECT_EQ(program_.Request("quit"), "ok");
    EXPECT_EQ(program_.WaitExit(), 0);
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
  bool EnabledSoon(int id, bool wanted) {
    bool enabled = !wanted;
    for (int i = 0; i < 100 && enabled != wanted; ++i) {
      enabled = HasWord(Field(program_.Request("dump"), "enabled"), std::to_string(id));
      if (enabled != wanted) std::this_thread::sleep_for(50ms);
    }
    return enabled;
  }

  wxInitializer wx_;
  std::string dir_;
  Program program_{Resources()};
};

TEST_F(QueryViewCommandTest, PrintIsGreyedAndBuildTableBuildsFromTheQueryView) {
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
    ASSERT_TRUE(EnabledSoon(31612, true)) << program_.Request("dump");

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
    // The working window's own table is built and the query view closes.
    std::string dump;
    for (int i = 0; i < 400; ++i) {
      dump = program_.Request("dump");
      if (Field(dump, "tab labels").find(" - Query") == std::string::npos &&
          Field(dump, "document").rfind("state=0 ", 0) == 0)
        break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(Field(dump, "tab labels").find(" - Query"), std::string::npos) << dump << program_.BoxLog();
    EXPECT_EQ(Field(dump, "document").rfind("state=0 ", 0), 0u) << dump << program_.BoxLog();
    EXPECT_EQ(Field(dump, "documents"), documents) << dump;
    EXPECT_EQ(program_.BoxLog().find("could not be completed"), std::string::npos) << program_.BoxLog();
    EXPECT_NE(program_.Request("cells").find("cell"), std::string::npos) << program_.BoxLog();
  }
}

}  // namespace
